#pragma once

#include "document_editor/component_context.h"
#include "editor/components/media_block_host.h"

#include <QList>

// The builders of the image and file blocks, bound to the host: {image, file}. The note page
// installs them among the special builders of the editor (see defaultComponentBuilders); each
// answers only its own node kind.
[[nodiscard]] QList<ComponentBuilder> mediaBlockBuilders(MediaBlockHostPtr host);
