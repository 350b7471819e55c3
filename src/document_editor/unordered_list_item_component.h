#pragma once

#include "document_editor/list_item_row_view.h"

// An unordered list item: a marker column (indent + 1) x 25 - 2 wide, 3 px before the text,
// holding a 4 x 4 dot in the base style's colour 10 px from its right edge (inside a 1-px border).
class UnorderedListItemComponent : public ListItemRowView {
public:
    UnorderedListItemComponent(ComponentKeyPtr key, TextComponentConfig textConfig, int indent);
    void setIndent(int indent);
    bool updateContext(const ComponentContext& context) override;

protected:
    void paintMarker(QPainter* painter, const QRectF& box) override;
};

[[nodiscard]] std::unique_ptr<BlockView> unorderedListItemBuilder(const ComponentContext& context);
