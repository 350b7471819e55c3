#pragma once

#include "document_editor/box_component.h"

// The placeholder of a node that no other builder shows: a box as wide as the space allows and
// 100 high with a crossed rectangle (0xFF455A64, stroke 2). It answers as a box component, so the
// caret passes over the block like over any block without text.
class UnknownComponent : public BoxComponent {
public:
    static constexpr double placeholderHeight = 100;
    explicit UnknownComponent(ComponentKeyPtr key);
    bool updateContext(const ComponentContext& context) override;
};

// Accepts every node: put it last in the builder list.
[[nodiscard]] std::unique_ptr<BlockView> unknownComponentBuilder(const ComponentContext& context);
