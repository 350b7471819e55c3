#pragma once

#include "document_editor/text_component.h"

class ParagraphNode;

// The view of a paragraph (also headings, quote and code paragraphs through their "blockType"):
// a TextComponent whose direction follows the text's first letter and whose alignment comes from
// the metadata entry "textAlign" ("left", "center", "right", "justify"), else the direction's.
class ParagraphComponent : public TextComponent {
public:
    explicit ParagraphComponent(const ComponentContext& context);
    bool updateContext(const ComponentContext& context) override;

    // The configuration of a paragraph node in a context.
    [[nodiscard]] static TextComponentConfig configFor(const ParagraphNode& node, const ComponentContext& context);
};

// The view of a ParagraphNode; nullptr for any other node.
[[nodiscard]] std::unique_ptr<BlockView> paragraphBuilder(const ComponentContext& context);
