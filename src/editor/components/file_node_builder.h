#pragma once

#include "document_editor/block_view.h"
#include "editor/components/media_block_host.h"

#include <memory>

// The component builder of file nodes: nothing for any other node; otherwise a NewFileComponent
// in a MediaBlockBox, with the node's actions (FileBlockActions) bound to the node and document.
[[nodiscard]] std::unique_ptr<BlockView> fileNodeBuilder(const ComponentContext& context, const MediaBlockHostPtr& host);
