/*
 * Moves a list item one level out, or hands it to the paragraph conversion when no level is left,
 * running that command in the same transaction.
 */
#include "document/commands/un_indent_list_item_command.h"

#include "document/commands/convert_list_item_to_paragraph_command.h"
#include "document/commands/list_item_commands_support.h"

void UnIndentListItemCommand::execute(MutableDocument& document, DocumentEditorTransaction& transaction)
{
    const auto item = requireListItem(document, m_nodeId, QStringLiteral("UnIndentListItemCommand"));
    if (item->indent() <= 0) {
        ConvertListItemToParagraphCommand(m_nodeId).execute(document, transaction);
        return;
    }
    item->setIndent(item->indent() - 1);
}
