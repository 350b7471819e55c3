/*
 * Stands in for a hidden node with a filled box whose height is set by the owner and whose width
 * comes from layout. It stays bound to its component key for its whole life.
 */
#include "document_editor/hidden_node_view.h"

#include <QPainter>

HiddenNodeView::HiddenNodeView(ComponentKeyPtr key, double height, QColor color)
    : BlockView(std::move(key)), m_height(qMax(0.0, height)), m_color(std::move(color))
{
    setAcceptedMouseButtons(Qt::NoButton);
    componentKey()->bind(nullptr, this);
}

HiddenNodeView::~HiddenNodeView() { componentKey()->unbind(this); }

void HiddenNodeView::setNodeHeight(double height)
{
    // The scene must hear of the change while the old size is still in place.
    prepareGeometryChange();
    m_height = qMax(0.0, height);
}

void HiddenNodeView::layoutToWidth(double width)
{
    prepareGeometryChange();
    m_width = width;
}

void HiddenNodeView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(QRectF(QPointF(), size()), m_color);
}
