/*
 * Draws one bullet item of the document as a text row with a round dot in front. The builder makes
 * the row and updateContext() later feeds it new contexts; both accept nothing but an unordered
 * ListItemNode and take text settings under the same builder name. A refused update returns false
 * before changing the component.
 */
#include "document_editor/unordered_list_item_component.h"

#include "document/list_item_node.h"

#include <QPainter>

UnorderedListItemComponent::UnorderedListItemComponent(ComponentKeyPtr key, TextComponentConfig textConfig,
                                                       int indent)
    : ListItemRowView(std::move(key), std::move(textConfig))
{
    setIndent(indent);
}

void UnorderedListItemComponent::setIndent(int indent)
{
    // Each level adds 25 px: indent 0 gives a 23 px column, indent 2 gives 73.
    setLeadingBox(0, (indent + 1) * 25.0 - 2, baseStyle().effectiveFontSize(), 3);
}

bool UnorderedListItemComponent::updateContext(const ComponentContext& context)
{
    const auto node = nodeAs<ListItemNode>(context.documentNode);
    if (!node || node->type() != ListItemType::unordered)
        return false;
    setTextConfig(textConfigFor(*node, context, "unorderedListItemBuilder"));
    setIndent(node->indent());
    return true;
}

void UnorderedListItemComponent::paintMarker(QPainter* painter, const QRectF& box)
{
    const TextRunStyle style = baseStyle();
    // With the box's right edge at 23 the dot spans x 8 to 12.
    const QRectF dot(box.right() - 1 - 10 - 4, box.center().y() - 2, 4, 4);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(style.color.isValid() ? style.color : QColor(Qt::black));
    painter->drawEllipse(dot);
}

std::unique_ptr<BlockView> unorderedListItemBuilder(const ComponentContext& context)
{
    const auto node = nodeAs<ListItemNode>(context.documentNode);
    if (!node || node->type() != ListItemType::unordered)
        return nullptr;
    return std::make_unique<UnorderedListItemComponent>(
        context.componentKey, ListItemRowView::textConfigFor(*node, context, "unorderedListItemBuilder"),
        node->indent());
}
