/*
 * Lays out a row whose marker position depends on its text. The text is placed to the right of the
 * marker column, then its first baseline gives the marker's vertical place, and the row's height
 * covers both. Subclasses set the column and the text configuration and draw the marker in the box
 * they are handed.
 */
#include "document_editor/list_item_row_view.h"

#include "document/list_item_node.h"
#include "document_editor/component_styles.h"

#include <QFontMetricsF>
#include <QPainter>

ListItemRowView::ListItemRowView(ComponentKeyPtr key, TextComponentConfig textConfig)
    : BlockView(key), m_text(new TextComponent(key, std::move(textConfig), this))
{
    setAcceptedMouseButtons(Qt::NoButton);
}

TextComponentConfig ListItemRowView::textConfigFor(const ListItemNode& node, const ComponentContext& context,
                                                   const char* builder)
{
    const SelectionStyle style = requireSelectionStyle(context, builder);
    TextComponentConfig config;
    config.text = *node.text();
    config.styleBuilder = textStyleBuilderOf(context);
    config.textSelection = context.textSelection();
    config.selectionColor = style.selectionColor;
    config.showCaret = context.caretInNode();
    config.caretColor = style.caretColor;
    return config;
}

void ListItemRowView::setLeadingBox(double left, double width, double height, double gapAfter)
{
    if (left == m_leadingLeft && width == m_leadingWidth && height == m_leadingHeight && gapAfter == m_gapAfter)
        return;
    m_leadingLeft = left;
    m_leadingWidth = width;
    m_leadingHeight = height;
    m_gapAfter = gapAfter;
    // Before the first layout the width is 0, so the values are only stored and the first
    // layoutToWidth picks them up.
    if (m_width > 0)
        layoutToWidth(m_width);
}

void ListItemRowView::setTextConfig(TextComponentConfig config)
{
    m_text->setConfig(std::move(config));
    // The row's height also covers the marker box, so when that box reaches below the text the two
    // heights differ and the layout runs again.
    if (m_size.height() != m_text->size().height() && m_width > 0)
        layoutToWidth(m_width);
    update();
}

TextRunStyle ListItemRowView::baseStyle() const
{
    const TextStyleBuilder& builder = m_text->config().styleBuilder;
    return builder ? builder(AttributionSet()) : TextRunStyle();
}

double ListItemRowView::firstBaselineY() const { return m_text->pos().y() + m_text->selectableText().baselineOffset(); }

double ListItemRowView::markerCentreY() const
{
    const QFontMetricsF metrics(baseStyle().font());
    // A baseline at 20 and an x-height of 8 put the centre at 16; a box 16 high then spans 8 to
    // 24.
    return firstBaselineY() - metrics.xHeight() / 2;
}

QRectF ListItemRowView::leadingBox() const
{
    const double top = markerCentreY() - m_leadingHeight / 2;
    return QRectF(m_leadingLeft, top, m_leadingWidth, m_leadingHeight);
}

void ListItemRowView::layoutToWidth(double width)
{
    prepareGeometryChange();
    m_width = width;
    const double left = textLeft();
    m_text->setPos(left, 0);
    // A row narrower than the marker column gives the text a width of 0, not a negative one.
    m_text->layoutToWidth(qMax(0.0, width - left));
    // Read after the text is laid out, because leadingBox depends on the text's position and
    // baseline.
    const double height = qMax(m_text->size().height(), leadingBox().bottom());
    m_size = QSizeF(width, height);
}

void ListItemRowView::paintBackground(QPainter*) {}

void ListItemRowView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paintBackground(painter);
    paintMarker(painter, leadingBox());
}
