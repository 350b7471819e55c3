/*
 * Sorts one item's pointer events into taps, drags and long presses by stepping a phase. A press
 * waits in the pressed phase until distance, the timer or a release settles it, and the target
 * then hears only that gesture's calls. Leaving the pressed phase ends the timer's part, so a drag
 * and a long press cannot both come from one press.
 */
#include "diagram_editor/diagram_gesture_recognizer.h"

#include <QLineF>

DiagramGestureRecognizer::DiagramGestureRecognizer(DiagramGestureTarget &target)
    : m_target(target)
{
    m_longPressTimer.setSingleShot(true);
    QObject::connect(&m_longPressTimer, &QTimer::timeout, [this] { longPressReached(); });
}

void DiagramGestureRecognizer::press(QPointF global, QPointF scene, QPointF local)
{
    m_phase = Phase::pressed;
    m_pressGlobal = global;
    m_pressLocal = local;
    m_lastScene = scene;
    m_velocity = QPointF();
    m_moveClock.start();
    m_longPressTimer.start(longPressMs);
}

void DiagramGestureRecognizer::move(QPointF global, QPointF scene, QPointF local)
{
    switch (m_phase) {
    case Phase::idle:
        return;
    case Phase::pressed: {
        if (QLineF(global, m_pressGlobal).length() <= slop)
            return;
        m_longPressTimer.stop();
        m_phase = Phase::scaling;
        // The start reports the press point, not the current one. The update that follows carries
        // the whole way from there: a press at scene x 100 moved to 104 gives a delta of 4.
        m_target.gestureScaleStart(ScaleStartDetails{m_pressGlobal, m_pressLocal, 1});
        [[fallthrough]];
    }
    case Phase::scaling: {
        const QPointF delta = scene - m_lastScene;
        const qint64 ms = m_moveClock.restart();
        // Pixels per second over the last step: 8 pixels in 16 ms give 500. Two moves within one
        // millisecond keep the earlier velocity, avoiding a division by zero.
        if (ms > 0)
            m_velocity = delta * (1000.0 / double(ms));
        m_lastScene = scene;
        m_target.gestureScaleUpdate(ScaleUpdateDetails{global, local, delta, 1, 1});
        return;
    }
    case Phase::longPress:
        m_target.gestureLongPressMoveUpdate(LongPressDetails{global, local, global - m_longPressGlobal});
        return;
    }
}

void DiagramGestureRecognizer::release(QPointF global, QPointF, QPointF local)
{
    // The phase is idle before the target is called, so isDragging() is already false in its
    // handlers. Ending a long press sends nothing.
    const Phase phase = m_phase;
    m_phase = Phase::idle;
    m_longPressTimer.stop();
    if (phase == Phase::pressed) {
        m_target.gestureTapUp(TapUpDetails{global, local});
        m_target.gestureTap();
    } else if (phase == Phase::scaling) {
        m_target.gestureScaleEnd(ScaleEndDetails{1, m_velocity});
    }
}

void DiagramGestureRecognizer::cancel()
{
    const Phase phase = m_phase;
    m_phase = Phase::idle;
    m_longPressTimer.stop();
    if (phase == Phase::scaling)
        m_target.gestureScaleEnd(ScaleEndDetails{1, QPointF()});
}

void DiagramGestureRecognizer::longPressReached()
{
    if (m_phase != Phase::pressed)
        return;
    m_phase = Phase::longPress;
    m_longPressGlobal = m_pressGlobal;
    m_target.gestureLongPressStart(LongPressDetails{m_pressGlobal, m_pressLocal, QPointF()});
}
