/*
 * Turns pointer events into scroll and scale changes on the editor. A press records the pointer in
 * m_pointers and m_order, a move is measured against the last position or the last two-finger
 * distance and midpoint, and a release forgets the pointer. Two-finger steps work in rounds: both
 * positions are consumed after a step, so the next one waits until both pointers have reported
 * again. Touchpad pinches bypass this state and set the scale directly.
 */
#include "editor/page/page_gesture_tracker.h"

#include "editor/page/editor_machine.h"

#include <QLineF>

PageGestureTracker::PageGestureTracker(EditorMachine &editor, bool isDesktop)
    : m_editor(editor)
    , m_isDesktop(isDesktop)
    , m_gestureScale(editor.scale())
{
    m_resetTimer.setSingleShot(true);
    QObject::connect(&m_resetTimer, &QTimer::timeout, [this] {
        m_count = 0;
        m_pointers.clear();
        m_order.clear();
    });
}

bool PageGestureTracker::accepts(PointerKind kind) const
{
    if (kind == PointerKind::stylus || kind == PointerKind::invertedStylus)
        return false;
    return !m_isDesktop || kind == PointerKind::touch;
}

void PageGestureTracker::setGesture(bool active)
{
    if (m_gesture == active)
        return;
    m_gesture = active;
    if (onGestureActive)
        onGestureActive(active);
}

bool PageGestureTracker::twoPositions(QPointF *a, QPointF *b) const
{
    // A third finger fails this test, so panning and zooming pause until exactly two pointers are
    // down.
    if (m_pointers.size() != 2 || m_order.size() != 2)
        return false;
    const std::optional<QPointF> first = m_pointers.value(m_order.at(0));
    const std::optional<QPointF> second = m_pointers.value(m_order.at(1));
    if (!first || !second)
        return false;
    *a = *first;
    *b = *second;
    return true;
}

void PageGestureTracker::consumeAll()
{
    for (auto it = m_pointers.begin(); it != m_pointers.end(); ++it)
        it.value().reset();
}

void PageGestureTracker::pointerDown(int id, PointerKind kind, const QPointF &position, bool secondaryButton)
{
    if (secondaryButton) {
        if (onRightClick)
            onRightClick();
        return;
    }
    if (!accepts(kind))
        return;
    ++m_count;
    m_resetTimer.stop();
    if (!m_pointers.contains(id))
        m_order.append(id);
    m_pointers.insert(id, position);
    m_lastPosition = position;
    QPointF a;
    QPointF b;
    if (twoPositions(&a, &b)) {
        // The second press only sets the baseline; consuming both positions then makes the first
        // step wait for a move from each finger.
        m_lastDistance = QLineF(a, b).length();
        m_gestureScale = m_editor.scale();
        if (m_order.constLast() == id)
            m_lastMidpoint = (a + b) / 2;
        consumeAll();
    }
}

void PageGestureTracker::pointerMove(int id, PointerKind kind, const QPointF &position)
{
    if (!accepts(kind))
        return;
    m_resetTimer.stop();
    // In PAINT mode a single finger may scroll only while the drawing controller is set to PEN.
    const bool fingerMayScroll = m_editor.mode() != QLatin1String("PAINT")
        || (m_editor.drawingController() && m_editor.drawingController()->modeType() == QLatin1String("PEN"));
    if (m_count == 1 && fingerMayScroll && m_lastPosition) {
        const QPointF delta = position - *m_lastPosition;
        if (m_verticalScrolling && delta.x() != 0) {
            // At position 0 a drag to the right is dropped, as it would take the position below
            // zero.
            if (!(m_editor.positionX() == 0 && delta.x() > 0))
                m_editor.setPositionX(m_editor.positionX() - delta.x(), true);
        } else if (m_horizontalScrolling && delta.y() != 0) {
            if (!(m_editor.position() == 0 && delta.y() > 0))
                m_editor.setPositionY(m_editor.position() - delta.y(), true);
        }
    }
    if (m_pointers.contains(id)) {
        m_pointers.insert(id, position);
        QPointF a;
        QPointF b;
        if (twoPositions(&a, &b) && m_lastDistance && m_lastMidpoint) {
            const QPointF midpoint = (a + b) / 2;
            const double distance = QLineF(a, b).length();
            const double change = qAbs(distance - *m_lastDistance);
            const double moved = QLineF(*m_lastMidpoint, midpoint).length();
            // A steady distance with a moving midpoint is a pan: 200 to 202 with the midpoint 5
            // away gives change 2 and moved 5. From 200 to 210 with the midpoint 1 away is a zoom.
            if (change < 4 && moved > 2) {
                setGesture(true);
                const QPointF shift = midpoint - *m_lastMidpoint;
                if (shift.y() != 0)
                    m_editor.setPositionY(m_editor.position() - shift.y(), true);
                if (shift.x() != 0)
                    m_editor.setPositionX(m_editor.positionX() - shift.x(), true);
                setGesture(false);
            } else if (change > 2 && moved < 10 && *m_lastDistance > 0) {
                setGesture(true);
                // Builds on the gesture's own running scale: from 1.0, a distance going from 200
                // to 210 gives 1.05.
                m_gestureScale = m_gestureScale * distance / *m_lastDistance;
                m_editor.setScale(m_gestureScale, true);
                setGesture(false);
            }
            // The baseline moves on even when neither branch ran, so changes below the thresholds
            // do not add up over rounds.
            m_lastDistance = distance;
            m_lastMidpoint = midpoint;
            consumeAll();
        }
    }
    m_lastPosition = position;
}

void PageGestureTracker::pointerUp(int id, PointerKind kind)
{
    if (!accepts(kind))
        return;
    // The reset timer may have zeroed the count already, so a late release must not take it below
    // zero.
    if (m_count > 0)
        --m_count;
    m_lastPosition.reset();
    m_pointers.remove(id);
    m_order.removeAll(id);
    if (m_pointers.size() < 2) {
        m_lastDistance.reset();
        m_gestureScale = m_editor.scale();
    }
    // If the remaining pointers send nothing more, the timer drops them, so a lost release cannot
    // keep the count raised.
    if (m_count > 0 || !m_pointers.isEmpty())
        m_resetTimer.start(resetDelayMs);
}

void PageGestureTracker::nativeZoom(double delta)
{
    // The delta is relative to the current scale: 0.1 at scale 2 gives 2.2.
    m_editor.setScale(m_editor.scale() * (1 + delta), true);
}

void PageGestureTracker::pinchStarted()
{
    m_pinchStart = m_editor.scale();
}

void PageGestureTracker::pinchChanged(double totalScaleFactor)
{
    // The factor is a total since the start, so it multiplies the scale saved by pinchStarted;
    // using the current scale would compound it.
    m_editor.setScale(m_pinchStart * totalScaleFactor, true);
}
