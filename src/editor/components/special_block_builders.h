#pragma once

#include "document_editor/component_context.h"

#include <QList>
#include <memory>

class BlockHost;

// The component builders of the special blocks this library shows (highlighted code, LaTeX
// formula, table), in the order the editor asks them, bound to the note page's host. The note
// page hands them to `defaultComponentBuilders` (which places them after the paragraph builder).
[[nodiscard]] QList<ComponentBuilder> specialBlockBuilders(std::shared_ptr<BlockHost> host);
