#pragma once

#include "document_editor/list_item_row_view.h"

// A quote line (a quote-type list item): a lightly tinted box with a 6-px bar on its left edge,
// an empty column (indent + 1) x 20 wide after the bar, then the text.
class BlockquoteComponent : public ListItemRowView {
public:
    static constexpr double barWidth = 6;

    BlockquoteComponent(ComponentKeyPtr key, TextComponentConfig textConfig, int indent, QColor tint);
    void setIndent(int indent);
    bool updateContext(const ComponentContext& context) override;

protected:
    void paintMarker(QPainter* painter, const QRectF& box) override;
    void paintBackground(QPainter* painter) override;

private:
    QColor m_tint;
};

[[nodiscard]] std::unique_ptr<BlockView> blockquoteBuilder(const ComponentContext& context);
