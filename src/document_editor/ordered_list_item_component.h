#pragma once

#include "document_editor/list_item_row_view.h"

// An ordered list item: a marker column (indent + 1) x u + 2 wide (u = 33 from number 10 on, else
// 27) showing the number and "." in the base style, 5 px from its right edge (inside a 1-px
// border), on the text's first baseline. The number comes from the node's `index`, which the
// layout's numbering pass keeps up to date before views are built.
class OrderedListItemComponent : public ListItemRowView {
public:
    OrderedListItemComponent(ComponentKeyPtr key, int listIndex, TextComponentConfig textConfig, int indent);
    void setNumbering(int listIndex, int indent);
    int listIndex() const { return m_listIndex; }
    bool updateContext(const ComponentContext& context) override;

    [[nodiscard]] static double markerWidth(int listIndex, int indent);

protected:
    void paintMarker(QPainter* painter, const QRectF& box) override;

private:
    int m_listIndex = 1;
};

[[nodiscard]] std::unique_ptr<BlockView> orderedListItemBuilder(const ComponentContext& context);
