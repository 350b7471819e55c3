/*
 * Merges a text node into the one directly above it. Every check runs before the first edit, so a
 * refused merge is logged and leaves both nodes as they were. The edit itself has a fixed order:
 * the first node receives the joined text, then the second node is deleted through the
 * transaction.
 */
#include "document/commands/combine_paragraphs_command.h"

#include "document/document_editor_transaction.h"
#include "document/document_log.h"
#include "document/markdown/markdown_reader.h"
#include "document/mutable_document.h"
#include "document/text_node.h"

CombineParagraphsCommand::CombineParagraphsCommand(QString firstNodeId, QString secondNodeId)
    : m_firstNodeId(std::move(firstNodeId)), m_secondNodeId(std::move(secondNodeId))
{
}

void CombineParagraphsCommand::execute(MutableDocument& document, DocumentEditorTransaction& transaction)
{
    qCInfo(lcDocument).noquote() << "Executing CombineParagraphsCommand";
    qCInfo(lcDocument).noquote() << " - merging" << m_secondNodeId << "into" << m_firstNodeId;
    const DocumentNodePtr second = document.getNodeById(m_secondNodeId);
    const auto secondText = nodeAs<TextNode>(second);
    if (!secondText) {
        // `second` is null when no node has the id, hence the fallback text; otherwise the node
        // exists but is not a text node.
        qCWarning(lcDocument).noquote() << "WARNING: Cannot merge node of type: "
                                               + (second ? second->toString() : QStringLiteral("null"))
                                               + " into node above.";
        return;
    }
    const DocumentNodePtr first = document.getNodeBefore(second);
    if (!first) {
        qCWarning(lcDocument).noquote() << "At top of document. Cannot merge with node above.";
        return;
    }
    // The merge target is found by position, and the given id only confirms it, so a command built
    // for an older node order does nothing.
    if (first->id() != m_firstNodeId) {
        qCWarning(lcDocument).noquote() << "The specified `firstNodeId` is not the node before `secondNodeId`.";
        return;
    }
    const auto firstText = nodeAs<TextNode>(first);
    if (!firstText) {
        qCWarning(lcDocument).noquote() << "Cannot merge ParagraphNode into node of type: " + first->toString();
        return;
    }

    // A block kept whole is neither absorbed (its text would become the message shown for it) nor
    // grown (what is typed into it is not part of its text).
    if (isKeptWhole(first.get()) || isKeptWhole(second.get())) {
        qCInfo(lcDocument).noquote() << "A block kept whole is not merged with another.";
        return;
    }
    qCInfo(lcDocument).noquote() << " - appending the second text to the first";
    // The joined text is a new object handed to setText(): "ab" and "cd" give "abcd" in the first
    // node.
    firstText->setText(firstText->text()->copyAndAppend(*secondText->text()));
    qCInfo(lcDocument).noquote() << " - deleting the second node";
    if (!transaction.deleteNode(second))
        qCWarning(lcDocument).noquote() << "ERROR: Failed to delete the currently selected node from the document.";
}
