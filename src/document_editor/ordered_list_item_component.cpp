/*
 * Shows a numbered list item by turning its index and indent into a marker column and a
 * right-aligned numeral. The base row places the text after that column, and the numeral shares
 * the text's font and first baseline.
 */
#include "document_editor/ordered_list_item_component.h"

#include "document/list_item_node.h"

#include <QFontMetricsF>
#include <QPainter>

OrderedListItemComponent::OrderedListItemComponent(ComponentKeyPtr key, int listIndex, TextComponentConfig textConfig,
                                                   int indent)
    : ListItemRowView(std::move(key), std::move(textConfig))
{
    setNumbering(listIndex, indent);
}

double OrderedListItemComponent::markerWidth(int listIndex, int indent)
{
    // Numbers from 10 up get wider steps: at indent 1, index 9 gives 2 x 27 + 2 = 56 and index 10
    // gives 2 x 33 + 2 = 68.
    const double unit = listIndex >= 10 ? 33 : 27;
    return (indent + 1) * unit + 2;
}

void OrderedListItemComponent::setNumbering(int listIndex, int indent)
{
    // Going from 3 to 4 keeps the column's width, and setLeadingBox returns early when nothing
    // differs, so the repaint is asked for here.
    if (listIndex != m_listIndex)
        update();
    m_listIndex = listIndex;
    setLeadingBox(0, markerWidth(listIndex, indent), baseStyle().effectiveFontSize(), 0);
}

bool OrderedListItemComponent::updateContext(const ComponentContext& context)
{
    const auto node = nodeAs<ListItemNode>(context.documentNode);
    if (!node || node->type() != ListItemType::ordered)
        return false;
    // Comes before setNumbering, which takes the column's height from the new configuration's base
    // font size.
    setTextConfig(textConfigFor(*node, context, "orderedListItemBuilder"));
    setNumbering(node->index(), node->indent());
    return true;
}

void OrderedListItemComponent::paintMarker(QPainter* painter, const QRectF& box)
{
    const TextRunStyle style = baseStyle();
    const QFont font = style.font();
    const QString numeral = QString::number(m_listIndex) + QLatin1Char('.');
    const QFontMetricsF metrics(font);
    // The numeral ends 6 before the column's right edge, at 23 for index 3 without indent; longer
    // numbers grow to the left and the dots stay aligned.
    const double right = box.right() - 1 - 5;
    painter->setFont(font);
    painter->setPen(style.color.isValid() ? style.color : QColor(Qt::black));
    painter->drawText(QPointF(right - metrics.horizontalAdvance(numeral), firstBaselineY()), numeral);
}

std::unique_ptr<BlockView> orderedListItemBuilder(const ComponentContext& context)
{
    // Gives null for any node that is not an ordered list item, the same test updateContext uses
    // to refuse a node.
    const auto node = nodeAs<ListItemNode>(context.documentNode);
    if (!node || node->type() != ListItemType::ordered)
        return nullptr;
    return std::make_unique<OrderedListItemComponent>(
        context.componentKey, node->index(), ListItemRowView::textConfigFor(*node, context, "orderedListItemBuilder"),
        node->indent());
}
