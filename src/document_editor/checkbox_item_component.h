#pragma once

#include "document_editor/list_item_row_view.h"

#include <functional>

// A task list item: a marker column (indent + 1) x 25 - 2 wide, 4 px before the text, holding a
// 16 x 16 check box in the theme's on-surface colour 4 px from its right edge (inside a 1-px
// border). A click on the marker column runs the tap action (the node's `triggerCheck`).
class CheckboxItemComponent : public ListItemRowView {
public:
    CheckboxItemComponent(ComponentKeyPtr key, TextComponentConfig textConfig, int indent, bool checked,
                          QColor checkColor, std::function<void()> onTap);
    ~CheckboxItemComponent() override;

    bool isChecked() const { return m_checked; }
    void setChecked(bool checked, int indent);
    bool updateContext(const ComponentContext& context) override;
    void layoutToWidth(double width) override;
    // Runs the tap action (what a click on the marker column does).
    void tap();

protected:
    void paintMarker(QPainter* painter, const QRectF& box) override;

private:
    class TapTarget;
    bool m_checked;
    QColor m_checkColor;
    std::function<void()> m_onTap;
    TapTarget* m_target;
};

[[nodiscard]] std::unique_ptr<BlockView> checkboxItemBuilder(const ComponentContext& context);
