#pragma once

#include "document/list_item_node.h"
#include "document/mutable_document.h"

// The list item named by `nodeId`, or DocumentException "<command>: the node <id> is not a
// ListItemNode" when the node is absent or of another kind. Shared by the list-item commands.
std::shared_ptr<ListItemNode> requireListItem(const MutableDocument& document, const QString& nodeId,
                                              const QString& commandName);
