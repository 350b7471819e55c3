/*
 * Looks a node up by id and casts it, so callers get a non-null list item or an exception.
 */
#include "document/commands/list_item_commands_support.h"

#include "document/document_exception.h"

std::shared_ptr<ListItemNode> requireListItem(const MutableDocument& document, const QString& nodeId,
                                              const QString& commandName)
{
    const DocumentNodePtr node = document.getNodeById(nodeId);
    auto item = nodeAs<ListItemNode>(node);
    // An unknown id ends here too; the message tells the cases apart.
    if (!item)
        throw DocumentException(commandName + QStringLiteral(": expected a ListItemNode but found ")
                                + (node ? node->toString() : QStringLiteral("no node with id ") + nodeId));
    return item;
}
