/*
 * Raises the indent of one list item by a single level per run, writing to the node directly
 * instead of going through the transaction.
 */
#include "document/commands/indent_list_item_command.h"

#include "document/commands/list_item_commands_support.h"
#include "document/logger.h"

void IndentListItemCommand::execute(MutableDocument& document, DocumentEditorTransaction&)
{
    static const QString tag = QStringLiteral("IndentListItemCommand");
    const auto item = requireListItem(document, m_nodeId, tag);
    if (item->indent() >= maxIndent) {
        Logger(QStringLiteral("list_items"))
            .log(tag, QStringLiteral("WARNING: Editor does not support an indent level beyond 6."));
        return;
    }
    // A negative indent is left as it is, not raised.
    if (item->indent() < 0)
        return;
    item->setIndent(item->indent() + 1);
}
