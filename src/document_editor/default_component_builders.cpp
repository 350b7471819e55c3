/*
 * Assembles the ordered list of builders from which the layout takes the first view returned for a
 * node, so the position in the list decides which builder wins.
 */
#include "document_editor/default_component_builders.h"

#include "document_editor/block_view.h"
#include "document_editor/blockquote_component.h"
#include "document_editor/checkbox_item_component.h"
#include "document_editor/code_component.h"
#include "document_editor/horizontal_rule_component.h"
#include "document_editor/ordered_list_item_component.h"
#include "document_editor/paragraph_component.h"
#include "document_editor/unknown_component.h"
#include "document_editor/unordered_list_item_component.h"

QList<ComponentBuilder> defaultComponentBuilders(const QList<ComponentBuilder>& specialBlockBuilders)
{
    QList<ComponentBuilder> builders;
    builders << ComponentBuilder(paragraphBuilder);
    // The caller's builders come before codeBuilder, so that a special view can claim a node
    // before the plain one is asked.
    builders << specialBlockBuilders;
    builders << ComponentBuilder(unorderedListItemBuilder) << ComponentBuilder(checkboxItemBuilder)
             << ComponentBuilder(orderedListItemBuilder) << ComponentBuilder(blockquoteBuilder)
             << ComponentBuilder(codeBuilder) << ComponentBuilder(horizontalRuleBuilder)
             << ComponentBuilder(unknownComponentBuilder);
    return builders;
}
