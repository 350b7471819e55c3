#pragma once

#include "document_editor/component_context.h"

#include <QList>
#include <memory>

class BlockHost;
struct TextLayerLook;

// The component builders of the special blocks this library shows (highlighted code, LaTeX
// formula, table), in the order the editor asks them, bound to the note page's host (none: a
// host whose methods do nothing). They go right after the paragraph builder, as
// `defaultComponentBuilders` places them.
[[nodiscard]] QList<ComponentBuilder> specialBlockBuilders(std::shared_ptr<BlockHost> host);

// Registers those builders in the look the editor state gives every text layer it builds
// (`EditorMachine::setTextLayerLook`): an empty builder list becomes the framework's default
// list with them; a list already set (the defaults with other blocks' builders) gets them right
// after its first, the paragraph builder. Call it once per look, before the note is opened.
void installSpecialBlockBuilders(TextLayerLook& look, std::shared_ptr<BlockHost> host);
