#pragma once

#include "document/editor_command.h"

#include <QString>

// Replaces a list item by a plain ParagraphNode with the same id and the very same text object
// (no metadata, ind 0, wid 1). Throws DocumentException when the node is not a ListItemNode.
class ConvertListItemToParagraphCommand : public EditorCommand {
public:
    explicit ConvertListItemToParagraphCommand(QString nodeId) : m_nodeId(std::move(nodeId)) {}

    const QString& nodeId() const { return m_nodeId; }

    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    QString m_nodeId;
};
