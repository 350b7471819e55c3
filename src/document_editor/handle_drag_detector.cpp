/*
 * Turns touches and left-button mouse events into one pan gesture. Both sources feed down(),
 * move() and up(), which work in global points and hold back until the pointer has left the slop
 * radius. The press point marks a gesture in progress: without it, moves are ignored. A pan that
 * was reported as started finishes with either the end or the cancel callback.
 */
#include "document_editor/handle_drag_detector.h"

#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QTouchEvent>

HandleDragDetector::HandleDragDetector(std::function<QPointF(const QPointF&)> sceneToGlobal, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_sceneToGlobal(std::move(sceneToGlobal))
{
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void HandleDragDetector::setBox(const QRectF& box)
{
    if (box == m_box)
        return;
    prepareGeometryChange();
    m_box = box;
}

bool HandleDragDetector::sceneEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        for (const QEventPoint& point : touch->points()) {
            // The first finger pressed is tracked by its id; other fingers are ignored until it is
            // released.
            if (point.state() == QEventPoint::Pressed && !m_touchId) {
                m_touchId = point.id();
                down(point.scenePosition());
            } else if (m_touchId && point.id() == *m_touchId) {
                if (point.state() == QEventPoint::Released) {
                    // The release position is reported as a last move, so the pan ends where the
                    // finger lifted.
                    move(point.scenePosition());
                    m_touchId.reset();
                    up();
                } else {
                    move(point.scenePosition());
                }
            }
        }
        // Accepting the begin event is what makes Qt deliver the later updates and the end of this
        // touch here.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        m_touchId.reset();
        cancel();
        event->accept();
        return true;
    default:
        return QGraphicsObject::sceneEvent(event);
    }
}

void HandleDragDetector::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    down(event->scenePos());
    event->accept();
}

void HandleDragDetector::mouseMoveEvent(QGraphicsSceneMouseEvent* event) { move(event->scenePos()); }

void HandleDragDetector::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    move(event->scenePos());
    up();
}

void HandleDragDetector::down(const QPointF& scenePoint)
{
    m_press = m_sceneToGlobal(scenePoint);
    m_last = *m_press;
    m_panning = false;
}

void HandleDragDetector::move(const QPointF& scenePoint)
{
    if (!m_press)
        return;
    const QPointF global = m_sceneToGlobal(scenePoint);
    if (!m_panning) {
        // With a press at (100, 100), a pointer at (100, 118) is exactly 18 away and still no pan;
        // at (100, 119) the pan starts and its first update has delta (0, 19).
        if (QLineF(global, *m_press).length() <= panSlop)
            return;
        // The pan starts where the finger went down, so the handle keeps its place under it.
        m_panning = true;
        m_last = *m_press;
        if (onPanStart)
            onPanStart(*m_press);
    }
    if (global == m_last)
        return;
    const QPointF delta = global - m_last;
    m_last = global;
    if (onPanUpdate)
        onPanUpdate(global, delta);
}

void HandleDragDetector::up()
{
    // The state is cleared before the callback runs, so a handler that calls cancel() finds no pan
    // and no second ending is reported.
    const bool panning = m_panning;
    m_press.reset();
    m_panning = false;
    if (panning && onPanEnd)
        onPanEnd();
}

void HandleDragDetector::cancel()
{
    const bool panning = m_panning;
    m_press.reset();
    m_panning = false;
    if (panning && onPanCancel)
        onPanCancel();
}

#include "moc_handle_drag_detector.cpp"
