#pragma once

#include "document/editor_command.h"

#include <QString>

// Appends the text node `secondNodeId` to the text node before it, which must be `firstNodeId`,
// and deletes the second node (its kind, metadata and list properties are dropped). Wrong or
// missing nodes are logged and nothing changes.
class CombineParagraphsCommand : public EditorCommand {
public:
    CombineParagraphsCommand(QString firstNodeId, QString secondNodeId);

    const QString& firstNodeId() const { return m_firstNodeId; }
    const QString& secondNodeId() const { return m_secondNodeId; }

    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    QString m_firstNodeId;
    QString m_secondNodeId;
};
