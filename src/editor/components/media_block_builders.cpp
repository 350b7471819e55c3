#include "editor/components/media_block_builders.h"

#include "editor/components/file_node_builder.h"
#include "editor/components/image_node_builder.h"

QList<ComponentBuilder> mediaBlockBuilders(MediaBlockHostPtr host)
{
    return {
        [host](const ComponentContext& context) { return imageNodeBuilder(context, host); },
        [host](const ComponentContext& context) { return fileNodeBuilder(context, host); },
    };
}
