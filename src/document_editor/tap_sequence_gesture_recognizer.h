#pragma once

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <functional>
#include <optional>

// Counts mouse clicks into single, double and triple taps. A press counts only with exactly the
// primary button. A further press joins the sequence when it comes within 300 ms of the last
// release, at least 40 ms after the previous press, within 100 (global coordinates) of it and
// with the same buttons; a press too far away is ignored altogether; one too soon or with other
// buttons starts a new sequence without a down callback. A pointer that moves more than 18 from
// its press gives no tap. Times come from an injectable clock (milliseconds).
class TapSequenceGestureRecognizer : public QObject {
    Q_OBJECT

public:
    static constexpr int doubleTapTimeoutMs = 300;
    static constexpr int doubleTapMinTimeMs = 40;
    static constexpr double doubleTapSlop = 100;
    static constexpr double tapSlop = 18;

    explicit TapSequenceGestureRecognizer(QObject* parent = nullptr);

    std::function<void(const QPointF& position)> onTapDown;
    std::function<void(const QPointF& position)> onTapUp;
    std::function<void(const QPointF& position)> onDoubleTapDown;
    std::function<void()> onDoubleTap;
    std::function<void(const QPointF& position)> onTripleTapDown;
    std::function<void()> onTripleTap;
    std::function<void()> onTimeout;

    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // `position` is handed to the callbacks; `global` measures distances.
    void pointerDown(const QPointF& position, const QPointF& global, Qt::MouseButtons buttons, bool isMouse);
    void pointerMove(const QPointF& global);
    void pointerUp(const QPointF& position);
    // The press lost to another gesture (a drag): no tap for it.
    void rejectPointer();
    void reset();

    // 0 idle, 1 after the first tap, 2 after the second.
    int tapCount() const { return m_second ? 2 : m_first ? 1 : 0; }

private:
    struct Tap {
        QPointF global;
        Qt::MouseButtons buttons;
        qint64 pressTime = 0;
    };
    std::optional<Tap> m_tracker;
    std::optional<Tap> m_first;
    std::optional<Tap> m_second;
    QTimer m_timer;
    std::function<qint64()> m_clock;
};
