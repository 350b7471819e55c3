/*
 * Draws the teardrop handle as a single filled path. outline() builds the shape from the type and
 * radius, and both painting and hit shape use it; boundingRect() has to enclose it for each type.
 */
#include "document_editor/android_selection_handle.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

AndroidSelectionHandle::AndroidSelectionHandle(HandleType type, const QColor& color, double radius,
                                               QGraphicsItem* parent)
    : QGraphicsItem(parent), m_type(type), m_color(color), m_radius(radius)
{
    // Mouse presses pass through to whatever lies beneath.
    setAcceptedMouseButtons(Qt::NoButton);
}

void AndroidSelectionHandle::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QPainterPath AndroidSelectionHandle::outline() const
{
    const double r = m_radius;
    const double d = 2 * r;
    // A disc with one corner squared off: the disc united with the square quarter at that corner.
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, d, d));
    QPainterPath corner;
    const bool squareTopLeft = m_type == HandleType::downstream;
    corner.addRect(QRectF(squareTopLeft ? 0 : r, 0, r, r));
    QPainterPath path = disc.united(corner);
    if (m_type == HandleType::collapsed) {
        // Turns about the disc's centre; the last call applies to the points first. With a radius
        // of 10 the square corner moves from (20, 0) to about (10, -4.1).
        QTransform turn;
        turn.translate(r, r);
        turn.rotate(-45);
        turn.translate(-r, -r);
        path = turn.map(path);
    }
    return path;
}

QRectF AndroidSelectionHandle::boundingRect() const
{
    // The turned shape reaches a little beyond its box at the square corner.
    const double reach = m_radius * (std::sqrt(2.0) - 1) + 1;
    return QRectF(0, 0, 2 * m_radius, 2 * m_radius).adjusted(-reach, -reach, reach, reach);
}

void AndroidSelectionHandle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPath(outline());
}
