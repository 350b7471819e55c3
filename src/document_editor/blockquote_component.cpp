/*
 * Builds and updates quote lines on top of the list row view, adding the tinted box and bar and
 * leaving the marker empty.
 */
#include "document_editor/blockquote_component.h"

#include "document/list_item_node.h"

#include <QPainter>

BlockquoteComponent::BlockquoteComponent(ComponentKeyPtr key, TextComponentConfig textConfig, int indent, QColor tint)
    : ListItemRowView(std::move(key), std::move(textConfig)), m_tint(std::move(tint))
{
    setIndent(indent);
}

void BlockquoteComponent::setIndent(int indent)
{
    // Indent 0 reserves 20 px after the bar, indent 2 reserves 60.
    setLeadingBox(barWidth, (indent + 1) * 20.0, baseStyle().effectiveFontSize(), 0);
}

bool BlockquoteComponent::updateContext(const ComponentContext& context)
{
    // A node that has become another list type is refused, so the layout builds a new view for it.
    const auto node = nodeAs<ListItemNode>(context.documentNode);
    if (!node || node->type() != ListItemType::blockquote)
        return false;
    setTextConfig(textConfigFor(*node, context, "blockquoteBuilder"));
    m_tint = context.palette.onSurface;
    // Runs after the text config is set, because setIndent() reads the base style's font size.
    setIndent(node->indent());
    return true;
}

void BlockquoteComponent::paintBackground(QPainter* painter)
{
    // The alpha is set on copies, so m_tint keeps the palette colour for the next paint.
    QColor tint = m_tint;
    tint.setAlphaF(0.06);
    QColor bar = m_tint;
    bar.setAlphaF(0.28);
    const QRectF box(QPointF(), size());
    painter->fillRect(box, tint);
    painter->fillRect(QRectF(0, 0, barWidth, box.height()), bar);
}

void BlockquoteComponent::paintMarker(QPainter*, const QRectF&) {}

std::unique_ptr<BlockView> blockquoteBuilder(const ComponentContext& context)
{
    const auto node = nodeAs<ListItemNode>(context.documentNode);
    if (!node || node->type() != ListItemType::blockquote)
        return nullptr;
    return std::make_unique<BlockquoteComponent>(
        context.componentKey, ListItemRowView::textConfigFor(*node, context, "blockquoteBuilder"), node->indent(),
        context.palette.onSurface);
}
