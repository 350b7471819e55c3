/*
 * Draws a plain two-colour progress bar as a graphics item, repainting when the value changes and
 * moving when its rectangle does.
 */
#include "editor/components/progress_strip.h"

#include <QPainter>

ProgressStrip::ProgressStrip(QGraphicsItem* parent) : QGraphicsItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(true); // for the tooltip
}

void ProgressStrip::setGeometry(const QRectF& rect)
{
    if (rect == m_rect)
        return;
    // Must come before m_rect changes: boundingRect() reads m_rect, and the scene needs the old
    // area to clear it.
    prepareGeometryChange();
    m_rect = rect;
    setPos(rect.topLeft());
}

void ProgressStrip::setValue(double value)
{
    value = qBound(0.0, value, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void ProgressStrip::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = boundingRect();
    painter->fillRect(box, QColor(0xFFE0E0E0));
    // A value of 0.25 on a 200-pixel bar fills 50 pixels.
    painter->fillRect(QRectF(box.topLeft(), QSizeF(box.width() * m_value, box.height())), QColor(0xFF448AFF));
}
