#pragma once

// Synthesized touch input for the note viewer (a screen without a touch device, such as Xvfb):
// a script of steps separated by ";", points in the page view's viewport pixels:
//   tap X Y | doubletap X Y | tripletap X Y | longpress X Y   (a finger's taps, or a 600 ms press)
//   press X Y | move X Y | release X Y                        (one finger, step by step)
//   drag X1 Y1 X2 Y2                                          (press, 12 moves 16 ms apart, release)
//   wait MS
// Each step is sent as QTouchEvents from a synthesized touch screen, through the window system,
// the way a real touch screen's events arrive.

#include <QList>
#include <QPointF>
#include <QString>
#include <optional>

class QWidget;

struct TouchStep {
    enum class Kind { tap, doubleTap, tripleTap, longPress, press, move, release, drag, wait };
    Kind kind = Kind::wait;
    QPointF point;
    QPointF to;
    int ms = 0;
};

[[nodiscard]] std::optional<QList<TouchStep>> parseTouchScript(const QString& script, QString* error = nullptr);
// Plays the steps on the widget, waiting (with the event loop running) as the steps say.
void playTouchScript(QWidget* target, const QList<TouchStep>& steps);
