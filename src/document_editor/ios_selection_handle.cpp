/*
 * Draws the handle from two rectangles worked out on demand from the type, ball radius and caret
 * height. The bounds and the painting both use them, so a change of shape made there reaches both.
 */
#include "document_editor/ios_selection_handle.h"

#include <QPainter>
#include <stdexcept>

IOSSelectionHandle::IOSSelectionHandle(const QColor& color, double caretHeight, double ballRadius, HandleType type,
                                       QGraphicsItem* parent)
    : QGraphicsItem(parent), m_color(color), m_caretHeight(caretHeight), m_ballRadius(ballRadius), m_type(type)
{
    // The geometry below tests only for upstream, so a collapsed type would be drawn as
    // downstream.
    if (type != HandleType::upstream && type != HandleType::downstream)
        throw std::invalid_argument("Bad handle type: HandleType.collapsed");
    setAcceptedMouseButtons(Qt::NoButton);
}

void IOSSelectionHandle::setCaretHeight(double height)
{
    if (height == m_caretHeight)
        return;
    // Has to run before the height changes, while boundingRect still gives the old area.
    prepareGeometryChange();
    m_caretHeight = height;
}

QRectF IOSSelectionHandle::ballRect() const
{
    const double d = 2 * m_ballRadius;
    // With radius 4 and caret height 20, the disc spans -4 to 4 upstream and 28 to 36 downstream.
    const double top = m_type == HandleType::upstream ? -m_ballRadius : m_ballRadius + m_caretHeight + m_ballRadius;
    return QRectF(0, top, d, d);
}

QRectF IOSSelectionHandle::barRect() const
{
    const double height = m_caretHeight + m_ballRadius;
    // Both branches come to one ball radius: with those numbers the bar runs from 4 to 28 and
    // touches either disc.
    const double top = m_type == HandleType::upstream ? -m_ballRadius + 2 * m_ballRadius : m_ballRadius;
    return QRectF(m_ballRadius - 1, top, 2, height);
}

QRectF IOSSelectionHandle::boundingRect() const { return ballRect().united(barRect()).adjusted(-1, -1, 1, 1); }

void IOSSelectionHandle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawEllipse(ballRect());
    painter->fillRect(barRect(), m_color);
}
