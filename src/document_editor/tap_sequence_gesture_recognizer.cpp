/*
 * Turns a stream of pointer presses, moves and releases into tap callbacks. A press sits in
 * `m_tracker` while the button is held; its release moves it to `m_first`, then to `m_second`, and
 * a third release ends the sequence. The timer runs only between a release and the next accepted
 * press, and its expiry clears all the state.
 */
#include "document_editor/tap_sequence_gesture_recognizer.h"

#include <QDateTime>
#include <QLineF>

TapSequenceGestureRecognizer::TapSequenceGestureRecognizer(QObject* parent)
    : QObject(parent), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(doubleTapTimeoutMs);
    m_timer.callOnTimeout([this] {
        // Called before the reset, so the callback can still read from `tapCount()` whether one or
        // two taps were made.
        if (onTimeout)
            onTimeout();
        reset();
    });
}

void TapSequenceGestureRecognizer::reset()
{
    m_timer.stop();
    m_first.reset();
    m_second.reset();
    m_tracker.reset();
}

void TapSequenceGestureRecognizer::pointerDown(const QPointF& position, const QPointF& global,
                                               Qt::MouseButtons buttons, bool isMouse)
{
    if ((!isMouse && !m_acceptsTouch) || buttons != Qt::LeftButton)
        return;
    const qint64 now = m_clock();
    const std::optional<Tap>& previous = m_second ? m_second : m_first;
    bool fresh = true;
    if (previous) {
        if (QLineF(global, previous->global).length() > doubleTapSlop)
            return; // ignored altogether
        if (now - previous->pressTime < doubleTapMinTimeMs || buttons != previous->buttons) {
            // `previous` refers to a member that `reset()` empties, so it must not be read from
            // here on. With presses at 1000 and 1030 the gap of 30 ms lands here, and the second
            // release then counts as a first tap.
            reset();
            m_tracker = Tap{global, buttons, now};
            m_timer.stop();
            return;
        }
        fresh = false;
        if (m_second) {
            if (onTripleTapDown)
                onTripleTapDown(position);
        } else if (onDoubleTapDown) {
            onDoubleTapDown(position);
        }
    }
    if (fresh && onTapDown)
        onTapDown(position);
    m_timer.stop();
    m_tracker = Tap{global, buttons, now};
}

void TapSequenceGestureRecognizer::pointerMove(const QPointF& global)
{
    if (m_tracker && QLineF(global, m_tracker->global).length() > tapSlop)
        rejectPointer();
}

void TapSequenceGestureRecognizer::rejectPointer()
{
    if (!m_tracker)
        return;
    m_tracker.reset();
    // Losing a later press also drops the taps already counted: its press stopped the timer that
    // would have cleared them.
    if (m_first || m_second)
        reset();
}

void TapSequenceGestureRecognizer::pointerUp(const QPointF& position)
{
    if (!m_tracker)
        return;
    const Tap tap = *m_tracker;
    m_tracker.reset();
    if (!m_first) {
        if (!m_timer.isActive())
            m_timer.start();
        m_first = tap;
        if (onTapUp)
            onTapUp(position);
    } else if (!m_second) {
        if (!m_timer.isActive())
            m_timer.start();
        m_second = tap;
        if (onDoubleTap)
            onDoubleTap();
    } else {
        if (onTripleTap)
            onTripleTap();
        reset();
    }
}

#include "moc_tap_sequence_gesture_recognizer.cpp"
