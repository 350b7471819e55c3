#pragma once

#include "document/editor_command.h"

#include <QString>

// Lowers a list item's indent by one; at indent 0 the item becomes a plain paragraph with the
// same id and text (ConvertListItemToParagraphCommand). Throws DocumentException when the node
// is not a ListItemNode.
class UnIndentListItemCommand : public EditorCommand {
public:
    explicit UnIndentListItemCommand(QString nodeId) : m_nodeId(std::move(nodeId)) {}

    const QString& nodeId() const { return m_nodeId; }

    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    QString m_nodeId;
};
