/*
 * Sorts the presses of one pointer into taps, double taps and long presses. A press starts the
 * long-press timer; its release stores a first tap and starts the double-tap timer. The next press
 * either completes the double tap or sends the stored tap out before starting afresh. Both timers
 * are single-shot, and the callbacks may be left unset.
 */
#include "document_editor/tap_and_long_press_recognizer.h"

#include <QDateTime>
#include <QLineF>

TapAndLongPressRecognizer::TapAndLongPressRecognizer(QObject* parent)
    : QObject(parent), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setInterval(longPressTimeoutMs);
    m_longPressTimer.callOnTimeout([this] {
        if (!m_press || m_press->second)
            return;
        // Set before the callback, so that a reset made inside it is not overwritten. The flag
        // makes the coming release report nothing.
        m_longPressed = true;
        if (onLongPressStart)
            onLongPressStart(m_press->position);
    });
    m_doubleTapTimer.setSingleShot(true);
    m_doubleTapTimer.setInterval(doubleTapTimeoutMs);
    m_doubleTapTimer.callOnTimeout([this] { flushTap(); });
}

void TapAndLongPressRecognizer::flushTap()
{
    m_doubleTapTimer.stop();
    if (!m_firstTap)
        return;
    const QPointF position = m_firstTap->upPosition;
    // Cleared before the callback, so the tap can't be reported twice if the callback calls back
    // in here.
    m_firstTap.reset();
    if (onTapUp)
        onTapUp(position);
}

void TapAndLongPressRecognizer::pointerDown(const QPointF& position, const QPointF& global)
{
    const qint64 now = m_clock();
    m_longPressTimer.stop();
    m_longPressed = false;
    if (m_firstTap) {
        // Both distance and time run from press to press; the upper limit is the timer started at
        // release. Presses at 0 and 30 ms are too close, so the first is reported as a tap and the
        // second starts anew.
        if (QLineF(global, m_firstTap->global).length() <= doubleTapSlop
            && now - m_firstTap->pressTime >= doubleTapMinTimeMs) {
            m_doubleTapTimer.stop();
            m_firstTap.reset();
            m_press = Press{position, global, now, true};
            if (onDoubleTapDown)
                onDoubleTapDown(position);
            return;
        }
        flushTap();
    }
    m_press = Press{position, global, now, false};
    m_longPressTimer.start();
}

void TapAndLongPressRecognizer::pointerMove(const QPointF& global)
{
    if (m_press && QLineF(global, m_press->global).length() > touchSlop)
        rejectPointer();
}

void TapAndLongPressRecognizer::pointerUp(const QPointF& position)
{
    m_longPressTimer.stop();
    if (!m_press)
        return;
    // Copied because the reset on the next line ends the tracking, whatever the release turns out
    // to be.
    const Press press = *m_press;
    m_press.reset();
    if (m_longPressed) {
        m_longPressed = false;
        return;
    }
    // The double tap was already reported at the press, and its release must not count as the
    // first tap of another.
    if (press.second)
        return;
    m_firstTap = FirstTap{position, press.global, press.time};
    m_doubleTapTimer.start();
}

// Leaves a tap that is already released and waiting untouched; reset() drops that one too, without
// reporting it.
void TapAndLongPressRecognizer::rejectPointer()
{
    m_longPressTimer.stop();
    m_press.reset();
    m_longPressed = false;
}

void TapAndLongPressRecognizer::reset()
{
    rejectPointer();
    m_doubleTapTimer.stop();
    m_firstTap.reset();
}

#include "moc_tap_and_long_press_recognizer.cpp"
