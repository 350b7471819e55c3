#pragma once

#include "document_editor/box_component.h"

// A horizontal rule: a grey divider line (thickness 1) in a 16-px band, framed by a 1-px border
// in the selection colour while the rule is selected (transparent otherwise).
class HorizontalRuleComponent : public BoxComponent {
public:
    static constexpr double bandHeight = 16;

    HorizontalRuleComponent(ComponentKeyPtr key, QColor color, double thickness, QColor selectionColor,
                            bool selected);

    void setSelected(bool selected, const QColor& selectionColor);
    bool isSelected() const;
    bool updateContext(const ComponentContext& context) override;
};

// The rule of a HorizontalRuleNode; nullptr for any other node.
[[nodiscard]] std::unique_ptr<BlockView> horizontalRuleBuilder(const ComponentContext& context);
