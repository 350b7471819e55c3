/*
 * Turns a text script into a list of touch steps and replays them on a widget as synthesized touch
 * events. Parsing is all or nothing: the first bad step gives no list, so the player gets complete
 * steps. The player breaks gestures down into the press, move and release helpers, which share one
 * device and one finger. It blocks its caller until the script ends, but its waits keep the event
 * loop running, so timers in the widget still fire.
 */
#include "touch_script.h"

#include <QPointingDevice>
#include <QTest>
#include <QWidget>

namespace {

// Created on first use and kept, so the events of a gesture come from the same device.
QPointingDevice* touchScreen()
{
    static QPointingDevice* device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

// The temporary sequence sends its event when it is destroyed at the end of the statement. The
// touch id 0 is the same in the three helpers, which makes their events one finger's path. Points
// are rounded to whole pixels.
void press(QWidget* target, const QPointF& at) { QTest::touchEvent(target, touchScreen()).press(0, at.toPoint()); }
void move(QWidget* target, const QPointF& at) { QTest::touchEvent(target, touchScreen()).move(0, at.toPoint()); }
void release(QWidget* target, const QPointF& at)
{
    QTest::touchEvent(target, touchScreen()).release(0, at.toPoint());
}

// The finger is down for 30 ms and up for 80 ms between taps, so three taps take 30 + 80 + 30 + 80
// + 30 = 250 ms. No pause follows the last release.
void taps(QWidget* target, const QPointF& at, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            QTest::qWait(80);
        press(target, at);
        QTest::qWait(30);
        release(target, at);
    }
}

} // namespace

// "tap 10 20; wait 100" gives two steps. An empty script gives an empty list, which is not a
// failure.
std::optional<QList<TouchStep>> parseTouchScript(const QString& script, QString* error)
{
    QList<TouchStep> steps;
    const QStringList parts = script.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString& name = words.first();
        QList<double> numbers;
        // The numbers are read before the name is looked up, so "foo bar" is reported as not a
        // number, not as an unknown step.
        for (int i = 1; i < words.size(); ++i) {
            bool ok = false;
            numbers.append(words.at(i).toDouble(&ok));
            if (!ok) {
                if (error)
                    *error = QStringLiteral("not a number in \"%1\"").arg(part.simplified());
                return std::nullopt;
            }
        }
        // Steps made of a single point share this table; drag and wait take other counts of
        // numbers and are handled after it.
        static const QList<std::pair<QString, TouchStep::Kind>> pointSteps = {
            {QStringLiteral("tap"), TouchStep::Kind::tap},
            {QStringLiteral("doubletap"), TouchStep::Kind::doubleTap},
            {QStringLiteral("tripletap"), TouchStep::Kind::tripleTap},
            {QStringLiteral("longpress"), TouchStep::Kind::longPress},
            {QStringLiteral("press"), TouchStep::Kind::press},
            {QStringLiteral("move"), TouchStep::Kind::move},
            {QStringLiteral("release"), TouchStep::Kind::release}};
        TouchStep step;
        bool known = false;
        for (const auto& [word, kind] : pointSteps) {
            // The count must match too: "tap 10" finds no entry and ends as an unknown step.
            if (name == word && numbers.size() == 2) {
                step.kind = kind;
                step.point = QPointF(numbers[0], numbers[1]);
                known = true;
            }
        }
        if (name == QLatin1String("drag") && numbers.size() == 4) {
            step.kind = TouchStep::Kind::drag;
            step.point = QPointF(numbers[0], numbers[1]);
            step.to = QPointF(numbers[2], numbers[3]);
            known = true;
        } else if (name == QLatin1String("wait") && numbers.size() == 1) {
            step.kind = TouchStep::Kind::wait;
            step.ms = int(numbers[0]);
            known = true;
        }
        if (!known) {
            if (error)
                *error = QStringLiteral("unknown touch step \"%1\"").arg(part.simplified());
            return std::nullopt;
        }
        steps.append(step);
    }
    return steps;
}

void playTouchScript(QWidget* target, const QList<TouchStep>& steps)
{
    for (const TouchStep& step : steps) {
        switch (step.kind) {
        case TouchStep::Kind::tap: taps(target, step.point, 1); break;
        case TouchStep::Kind::doubleTap: taps(target, step.point, 2); break;
        case TouchStep::Kind::tripleTap: taps(target, step.point, 3); break;
        case TouchStep::Kind::longPress:
            press(target, step.point);
            // The event loop runs during the wait, so a long-press timer can fire while the finger
            // is still down.
            QTest::qWait(600);
            release(target, step.point);
            break;
        case TouchStep::Kind::press: press(target, step.point); break;
        case TouchStep::Kind::move: move(target, step.point); break;
        case TouchStep::Kind::release: release(target, step.point); break;
        case TouchStep::Kind::drag:
            press(target, step.point);
            // Dividing by 12.0 keeps the fraction. From (0,0) to (120,60) the first move is at
            // (10,5) and the twelfth at (120,60), where the release follows, 192 ms after the
            // press.
            for (int i = 1; i <= 12; ++i) {
                QTest::qWait(16);
                move(target, step.point + (step.to - step.point) * (i / 12.0));
            }
            release(target, step.to);
            break;
        case TouchStep::Kind::wait: QTest::qWait(step.ms); break;
        }
    }
}
