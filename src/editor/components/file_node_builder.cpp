/*
 * Assembles the view of a file node from the inside out: the actions go into the component and the
 * component into the box, each handing over its ownership. A node of another type or a missing
 * host gives null.
 */
#include "editor/components/file_node_builder.h"

#include "document/file_node.h"
#include "editor/components/file_block_actions.h"
#include "editor/components/media_block_box.h"
#include "editor/components/new_file_component.h"

std::unique_ptr<BlockView> fileNodeBuilder(const ComponentContext& context, const MediaBlockHostPtr& host)
{
    const auto node = nodeAs<FileNode>(context.documentNode);
    if (!node || !host)
        return nullptr;
    auto actions = std::make_unique<FileBlockActions>(node, &context.document, host);
    auto view = std::make_unique<NewFileComponent>(context.componentKey, *FileBlockInputs::from(context),
                                                   std::move(actions));
    return std::make_unique<MediaBlockBox>(context.componentKey, std::move(view));
}
