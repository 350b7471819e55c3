#pragma once

#include "document_editor/component_context.h"

#include <QList>

// The builder list of the text page, in the order the layout tries them: paragraph, then the
// special blocks' builders (highlighted code, image, file, formula, table: whatever the caller
// passes), then unordered, checkbox, ordered and quote items, plain code, rule, and last the
// placeholder that accepts every node.
[[nodiscard]] QList<ComponentBuilder> defaultComponentBuilders(const QList<ComponentBuilder>& specialBlockBuilders = {});
