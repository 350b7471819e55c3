#pragma once

#include "document/editor_command.h"
#include "document/text_node_position.h"

#include <QString>

// Splits a ParagraphNode at `splitPosition`: the node keeps the text before it, a new paragraph
// `newNodeId` with the rest follows it. The new paragraph copies the metadata (block type) only
// when `replicateExistingMetadata` is set. Any other node is logged and left alone.
class SplitParagraphCommand : public EditorCommand {
public:
    SplitParagraphCommand(QString nodeId, TextNodePosition splitPosition, QString newNodeId,
                          bool replicateExistingMetadata);

    const QString& nodeId() const { return m_nodeId; }
    const TextNodePosition& splitPosition() const { return m_splitPosition; }
    const QString& newNodeId() const { return m_newNodeId; }
    bool replicateExistingMetadata() const { return m_replicateExistingMetadata; }

    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    QString m_nodeId;
    TextNodePosition m_splitPosition;
    QString m_newNodeId;
    bool m_replicateExistingMetadata;
};
