#pragma once

#include "document/editor_command.h"

#include <QString>

// Raises a list item's indent by one, up to 6 (beyond it prints a warning and changes nothing).
// Throws DocumentException when the node is not a ListItemNode.
class IndentListItemCommand : public EditorCommand {
public:
    static constexpr int maxIndent = 6;

    explicit IndentListItemCommand(QString nodeId) : m_nodeId(std::move(nodeId)) {}

    const QString& nodeId() const { return m_nodeId; }

    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    QString m_nodeId;
};
