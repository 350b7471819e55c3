#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <functional>
#include <optional>

// The tap, double-tap and long-press recognisers of the Android touch mode, combined on one
// pointer with the toolkit's standard timing:
// - a press held 500 ms without moving more than 18 is a long press (reported when it starts);
// - a second press within 300 ms of the first release, at least 40 ms after the first press and
//   within 100 of it, is a double tap (reported at the second press);
// - otherwise a release is a tap, reported (with the release point) once no second press can come:
//   300 ms later, or at once when a press comes that cannot be its second.
// A pointer that moves more than 18 from its press (a drag) gives none of them. Positions are
// handed to the callbacks; global points measure distances. Times come from an injectable clock.
class TapAndLongPressRecognizer : public QObject {
    Q_OBJECT

public:
    static constexpr int longPressTimeoutMs = 500;
    static constexpr int doubleTapTimeoutMs = 300;
    static constexpr int doubleTapMinTimeMs = 40;
    static constexpr double doubleTapSlop = 100;
    static constexpr double touchSlop = 18;

    explicit TapAndLongPressRecognizer(QObject* parent = nullptr);

    std::function<void(const QPointF& position)> onTapUp;
    std::function<void(const QPointF& position)> onDoubleTapDown;
    std::function<void(const QPointF& position)> onLongPressStart;

    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    void pointerDown(const QPointF& position, const QPointF& global);
    void pointerMove(const QPointF& global);
    void pointerUp(const QPointF& position);
    // The press lost to another gesture (a drag, a cancel): nothing for it.
    void rejectPointer();
    void reset();

    bool isTracking() const { return m_press.has_value(); }
    bool hasPendingTap() const { return m_firstTap.has_value(); }

private:
    struct Press {
        QPointF position;
        QPointF global;
        qint64 time = 0;
        bool second = false;
    };
    struct FirstTap {
        QPointF upPosition;
        QPointF global;
        qint64 pressTime = 0;
    };
    void flushTap();

    std::optional<Press> m_press;
    std::optional<FirstTap> m_firstTap;
    bool m_longPressed = false;
    QTimer m_longPressTimer;
    QTimer m_doubleTapTimer;
    std::function<qint64()> m_clock;
};
