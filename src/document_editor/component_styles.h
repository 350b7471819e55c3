#pragma once

#include "document_editor/component_context.h"
#include "document_editor/selection_style.h"
#include "document_editor/text_run_style.h"

// Reading the editor's extensions from a component context.

// The "editor.text_styles" builder, or one that answers the default style.
[[nodiscard]] TextStyleBuilder textStyleBuilderOf(const ComponentContext& context);
// The "editor.selection_styles" value, or none.
[[nodiscard]] std::optional<SelectionStyle> selectionStyleOf(const ComponentContext& context);
// The same, or DocumentException "<builder> requires the editor.selection_styles extension".
[[nodiscard]] SelectionStyle requireSelectionStyle(const ComponentContext& context, const char* builder);
