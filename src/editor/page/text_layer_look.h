#pragma once

#include "document_editor/component_context.h"
#include "document_editor/editor_palette.h"
#include "document_editor/keyboard_action.h"
#include "document_editor/selection_style.h"
#include "document_editor/text_run_style.h"

#include <QList>
#include <QMarginsF>

#include <functional>

class BlockEditor;

// How the text layer of the note page looks and reacts: what the note editor screen hands to
// every text layer the editor state builds (style builder, selection style, palette, block
// builders, keyboard actions).
struct TextLayerLook
{
    TextStyleBuilder styles;
    SelectionStyle selection;
    EditorPalette palette;
    // Empty: the framework's default builders.
    QList<ComponentBuilder> builders;
    // The text layer's keyboard actions (the note page's key handler).
    QList<KeyboardAction> keyboardActions;
    QMarginsF padding;
    // Runs on every text layer built (the page's clipboard actions, add and tap callbacks).
    std::function<void(BlockEditor &)> configure;
};
