#pragma once

#include "document_editor/block_view.h"
#include "editor/components/media_block_host.h"

#include <memory>

// The component builder of image nodes: nothing for any other node; an EmptyImageComponent (the
// chooser) when the node has no media; otherwise an ImageComponent. Either comes in a
// MediaBlockBox, which answers the layout for the block, with the node's actions
// (ImageBlockActions) bound to the node and the document.
[[nodiscard]] std::unique_ptr<BlockView> imageNodeBuilder(const ComponentContext& context, const MediaBlockHostPtr& host);
