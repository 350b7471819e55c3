/*
 * Gives flowchart overlays a contentless holder, a dashed frame and a drag handle, and lets chosen
 * items live on while the overlay around them is rebuilt. During a drag the handle turns pointer
 * steps into parent coordinates and passes them to its callback, which may rebuild the overlay.
 * keepAcrossRebuilds must then lift the handle onto the old holder's parent before that holder is
 * deleted, and disposeKeptItem finally ends such an item's life.
 */
#include "flow_editor/overlay/overlay_items.h"

#include "diagram_editor/utils/painter/component_highlight_painter.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

FlowOverlayGroup::FlowOverlayGroup(QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    setFlag(ItemHasNoContents);
}

void keepAcrossRebuilds(QGraphicsItem *item, QGraphicsItem *group)
{
    QGraphicsItem *current = item->parentItem();
    if (!current) {
        item->setParentItem(group);
        return;
    }
    // An item whose parent is not a FlowOverlayGroup already sits on a lasting parent and stays
    // there.
    if (current->toGraphicsObject() && qobject_cast<FlowOverlayGroup *>(current->toGraphicsObject())) {
        QGraphicsItem *lasting = current->parentItem();
        item->setParentItem(lasting ? lasting : group);
    }
}

void disposeKeptItem(QGraphicsObject *item)
{
    if (!item)
        return;
    item->hide();
    // Out of its overlay at once: the overlay being replaced would otherwise delete it with itself,
    // perhaps while the item's own handler (a keystroke in an editor) is still running.
    if (QGraphicsScene *scene = item->scene())
        scene->removeItem(item);
    else
        item->setParentItem(nullptr);
    item->deleteLater();
}

FlowHighlightFrame::FlowHighlightFrame(QSizeF size, QColor color, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , m_size(size)
    , m_color(color)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

QRectF FlowHighlightFrame::boundingRect() const
{
    return QRectF(QPointF(), m_size).adjusted(-6, -6, 6, 6);
}

void FlowHighlightFrame::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    ComponentHighlightPainter frame;
    frame.width = m_size.width();
    frame.height = m_size.height();
    frame.color = m_color;
    frame.strokeWidth = 4;
    frame.dashWidth = 10;
    frame.dashGap = 5;
    frame.paint(*painter, m_size);
}

FlowDragHandle::FlowDragHandle(QString ownerId, Qt::CursorShape cursor, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_ownerId(std::move(ownerId))
{
    setCursor(cursor);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void FlowDragHandle::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(QPen(QColor::fromRgba(0xFFEEEEEE), 1.6));
    painter->setBrush(Qt::black);
    painter->drawRect(QRectF(7, 7, 10, 10));
}

void FlowDragHandle::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting the press makes the handle the mouse grabber, so the moves and the release come
    // here even when the pointer leaves its 24 × 24 square.
    event->accept();
    m_dragging = true;
}

void FlowDragHandle::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem *parent = parentItem();
    // Both points go through the parent's current transform, so its offset cancels out and its
    // scale is divided away: under a parent scaled by 2, a scene step of 10 gives a delta of 5.
    const QPointF now = parent ? parent->mapFromScene(event->scenePos()) : event->scenePos();
    const QPointF before = parent ? parent->mapFromScene(event->lastScenePos()) : event->lastScenePos();
    const QPointF delta = now - before;
    if (onDrag && !delta.isNull())
        onDrag(delta); // may rebuild the overlay, which hands this handle on
}

void FlowDragHandle::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    // Cleared before the callback, so an overlay rebuilt from onEnd already sees the drag as over.
    m_dragging = false;
    if (onEnd)
        onEnd();
}

#include "moc_overlay_items.cpp"
