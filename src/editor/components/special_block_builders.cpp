#include "editor/components/special_block_builders.h"

#include "editor/components/block_host.h"
#include "editor/components/code_component.h"
#include "editor/components/latex_component.h"
#include "editor/components/table_component.h"

QList<ComponentBuilder> specialBlockBuilders(std::shared_ptr<BlockHost> host)
{
    if (!host)
        host = std::make_shared<BlockHost>();
    return {
        [host](const ComponentContext& context) { return blocks::codeNodeBuilder(context, host); },
        [host](const ComponentContext& context) { return blocks::latexNodeBuilder(context, host); },
        [host](const ComponentContext& context) { return blocks::tableNodeBuilder(context, host); },
    };
}
