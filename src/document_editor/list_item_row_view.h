#pragma once

#include "document_editor/text_component.h"

class ListItemNode;

// The shape shared by list items and quote lines: a leading box (the marker column) and then the
// item's TextComponent, which carries the component key and fills the rest of the width. The
// marker is centred on the first line's text (the middle of its lower-case letters), so it lines
// up with the text whatever the line height.
class ListItemRowView : public BlockView {
public:
    ListItemRowView(ComponentKeyPtr key, TextComponentConfig textConfig);

    TextComponent& textComponent() const { return *m_text; }
    // The marker column's width (without the gap after it).
    double leadingBoxWidth() const { return m_leadingWidth; }
    // The marker column in this view's coordinates.
    QRectF leadingBox() const;
    double textLeft() const { return m_leadingLeft + m_leadingWidth + m_gapAfter; }

    void layoutToWidth(double width) override;
    QSizeF size() const override { return m_size; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The configuration of a list item's text: empty metadata, so no block-type style.
    [[nodiscard]] static TextComponentConfig textConfigFor(const ListItemNode& node, const ComponentContext& context,
                                                           const char* builder);

protected:
    // Sets the marker column: left offset, width, height (the base font size), gap after it.
    void setLeadingBox(double left, double width, double height, double gapAfter);
    void setTextConfig(TextComponentConfig config);
    // The base style (the style builder's answer for no attributions).
    TextRunStyle baseStyle() const;
    // The y of the middle of the first line's lower-case letters, and of its baseline.
    double markerCentreY() const;
    double firstBaselineY() const;
    virtual void paintMarker(QPainter* painter, const QRectF& box) = 0;
    // Paints behind the text (the quote's tint); nothing by default.
    virtual void paintBackground(QPainter* painter);
    double m_width = 0;

private:
    TextComponent* m_text;
    double m_leadingLeft = 0;
    double m_leadingWidth = 0;
    double m_leadingHeight = 0;
    double m_gapAfter = 0;
    QSizeF m_size;
};
