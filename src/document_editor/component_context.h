#pragma once

#include "document/document_node.h"
#include "document/document_node_selection.h"
#include "document/mutable_document.h"
#include "document_editor/component_extensions.h"
#include "document_editor/component_key.h"
#include "document_editor/editor_palette.h"

#include <functional>
#include <memory>
#include <optional>

class BlockView;

// What a component builder receives for one node.
struct ComponentContext {
    // The theme colours (the "build context" of the page).
    const EditorPalette& palette;
    const MutableDocument& document;
    DocumentNodePtr documentNode;
    // The component must hand this key to whatever answers the node's geometry questions.
    ComponentKeyPtr componentKey;
    // The layout's caret flag (editor focused and taking mouse input).
    bool showCaret = false;
    // The node's share of the selection; none when the node holds no part of it.
    std::optional<DocumentNodeSelection> nodeSelection;
    const ComponentExtensions& extensions;

    // The node's selection when it is a text selection.
    std::optional<TextNodeSelection> textSelection() const
    {
        if (nodeSelection && nodeSelection->nodeSelection.isText())
            return *nodeSelection->nodeSelection.asText();
        return std::nullopt;
    }
    // Carets may be shown and the node holds the selection's extent.
    bool caretInNode() const { return showCaret && nodeSelection && nodeSelection->isExtent; }
};

// Turns a context into the node's view, or nullptr when the node is not its kind.
using ComponentBuilder = std::function<std::unique_ptr<BlockView>(const ComponentContext&)>;
