/*
 * Draws a square button in a graphics scene and runs a stored callback when it is clicked. Hover
 * events flip a flag that paint reads, and a left press followed by a release inside the box leads
 * to click. Size, colours and action can be changed at any time from outside.
 */
#include "editor/components/icon_button_item.h"

#include "editor/components/block_icons.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

IconButtonItem::IconButtonItem(QString asset, QString toolTip, std::function<void()> action, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_asset(std::move(asset)), m_action(std::move(action))
{
    setToolTip(toolTip);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
}

void IconButtonItem::setSize(double size, double iconSize)
{
    // Must come before m_size changes, because boundingRect is computed from it and the scene
    // needs to know the old area.
    prepareGeometryChange();
    m_size = size;
    m_iconSize = iconSize;
}

void IconButtonItem::setColors(const QColor& icon, const QColor& hover)
{
    if (icon == m_icon && hover == m_hover)
        return;
    m_icon = icon;
    m_hover = hover;
    update();
}

void IconButtonItem::click()
{
    if (m_action) {
        // The action may remove this button (a rebuild of its block): run a copy.
        const std::function<void()> action = m_action;
        // The button may be gone once this returns, so nothing after it may touch a member.
        action();
    }
}

void IconButtonItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = boundingRect();
    if (m_hovered) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_hover);
        painter->drawRoundedRect(box, 4, 4);
    }
    // Centres the icon: with the default sizes (24 - 18) / 2 gives 3 on each side.
    const double inset = (m_size - m_iconSize) / 2;
    paintBlockIcon(*painter, m_asset, box.adjusted(inset, inset, -inset, -inset), m_icon, m_turns);
}

void IconButtonItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = true;
    update();
}

void IconButtonItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hovered = false;
    update();
}

// Accepting the press makes this item the mouse grabber; without it the release would not arrive
// here.
void IconButtonItem::mousePressEvent(QGraphicsSceneMouseEvent* event) { event->accept(); }

void IconButtonItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (boundingRect().contains(event->pos()))
        click();
}
