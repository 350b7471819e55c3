#pragma once

#include "document/editor_command.h"
#include "document/text_node_position.h"

#include <QString>

// Splits a list item at `splitPosition`: the item keeps the text before it; a new item
// `newNodeId` of the same type and indent takes the rest (an ordered item's index + 1, a
// checkbox unchecked). Throws DocumentException when the node is not a ListItemNode.
class SplitListItemCommand : public EditorCommand {
public:
    SplitListItemCommand(QString nodeId, TextNodePosition splitPosition, QString newNodeId);

    const QString& nodeId() const { return m_nodeId; }
    const TextNodePosition& splitPosition() const { return m_splitPosition; }
    const QString& newNodeId() const { return m_newNodeId; }

    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    QString m_nodeId;
    TextNodePosition m_splitPosition;
    QString m_newNodeId;
};
