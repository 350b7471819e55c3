/*
 * Binds the code, formula and table builders to one shared host and inserts them into a look's
 * builder list.
 */
#include "editor/components/special_block_builders.h"

#include "document_editor/default_component_builders.h"
#include "editor/components/block_host.h"
#include "editor/components/code_component.h"
#include "editor/components/latex_component.h"
#include "editor/components/table_component.h"
#include "editor/page/text_layer_look.h"

QList<ComponentBuilder> specialBlockBuilders(std::shared_ptr<BlockHost> host)
{
    // The lambdas share ownership of this host, so it lives as long as any of them.
    if (!host)
        host = std::make_shared<BlockHost>();
    return {
        [host](const ComponentContext& context) { return blocks::codeNodeBuilder(context, host); },
        [host](const ComponentContext& context) { return blocks::latexNodeBuilder(context, host); },
        [host](const ComponentContext& context) { return blocks::tableNodeBuilder(context, host); },
    };
}

void installSpecialBlockBuilders(TextLayerLook& look, std::shared_ptr<BlockHost> host)
{
    const QList<ComponentBuilder> special = specialBlockBuilders(std::move(host));
    if (look.builders.isEmpty()) {
        look.builders = defaultComponentBuilders(special);
        return;
    }
    // Index 1 needs the non-empty list checked above. [P, X] becomes [P, code, formula, table, X];
    // a second call would insert them again.
    for (qsizetype i = 0; i < special.size(); ++i)
        look.builders.insert(1 + i, special.at(i));
}
