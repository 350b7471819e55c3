/*
 * Cuts a plain paragraph in two. The halves are copied from the old text, the metadata for the
 * second half is prepared, the old paragraph is shortened in place, and the new one is inserted
 * after it through the transaction.
 */
#include "document/commands/split_paragraph_command.h"

#include "document/document_editor_transaction.h"
#include "document/document_log.h"
#include "document/markdown/markdown_reader.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"

#include <algorithm>

SplitParagraphCommand::SplitParagraphCommand(QString nodeId, TextNodePosition splitPosition, QString newNodeId,
                                             bool replicateExistingMetadata)
    : m_nodeId(std::move(nodeId)),
      m_splitPosition(splitPosition),
      m_newNodeId(std::move(newNodeId)),
      m_replicateExistingMetadata(replicateExistingMetadata)
{
}

void SplitParagraphCommand::execute(MutableDocument& document, DocumentEditorTransaction& transaction)
{
    qCInfo(lcDocument).noquote() << "Executing SplitParagraphCommand";
    const DocumentNodePtr node = document.getNodeById(m_nodeId);
    const auto paragraph = nodeAs<ParagraphNode>(node);
    // Only a ParagraphNode itself is split; its subclasses, if any appear, are not.
    if (!paragraph || paragraph->typeName() != QStringLiteral("ParagraphNode")) {
        qCWarning(lcDocument).noquote() << "WARNING: Cannot split paragraph for node of type: "
                                               + (node ? node->toString() : QStringLiteral("null")) + ".";
        return;
    }

    const AttributedText& text = *paragraph->text();
    // An offset outside the text is clamped: 12 in a text of 7 characters splits at 7 and leaves
    // the new paragraph empty.
    const int offset = std::clamp(m_splitPosition.offset, 0, text.length());
    // Taken before setText below, because `text` refers to the paragraph's current text.
    const AttributedText startText = text.copyText(0, offset);
    const AttributedText endText = text.copyText(offset);
    qCInfo(lcDocument).noquote() << " - splitting at offset" << offset << "into" << startText.text() << "and"
                                 << endText.text();

    QVariantMap metadata = m_replicateExistingMetadata ? paragraph->metadata() : QVariantMap();
    // A kept block's text belongs to one node only.
    metadata.remove(markdownSourceKey);
    // The removals work on the local map, so the original paragraph keeps its own entries; on an
    // empty map they do nothing.
    metadata.remove(markdownShownKey);
    metadata.remove(markdownWholeKey);
    paragraph->setText(startText);
    const auto newParagraph = std::make_shared<ParagraphNode>(m_newNodeId, endText, metadata);
    qCInfo(lcDocument).noquote() << " - inserting new paragraph" << m_newNodeId;
    // Inserted last, when both paragraphs already hold their final text.
    transaction.insertNodeAfter(newParagraph, paragraph);
}
