/*
 * Holds a glass item at a fixed distance from an anchor by moving this invisible parent to the
 * point the link gives on each follow().
 */
#include "document_editor/following_magnifier.h"

FollowingMagnifier::FollowingMagnifier(const LayerLink& link, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_link(link)
{
    setFlag(ItemIgnoresTransformations);
    setFlag(ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
    follow();
}

void FollowingMagnifier::setGlass(QGraphicsItem* glass)
{
    delete m_glass;
    m_glass = glass;
    if (m_glass) {
        m_glass->setParentItem(this);
        m_glass->setPos(followOffset);
    }
}

void FollowingMagnifier::follow()
{
    // When the link gives no point the item stays where it was, yet the glass is still repainted.
    if (const std::optional<QPointF> at = m_link.follow(parentItem()))
        setPos(*at);
    // The page behind the glass moved: repaint what shows it.
    if (m_glass) {
        m_glass->update();
        for (QGraphicsItem* child : m_glass->childItems())
            child->update();
    }
}
