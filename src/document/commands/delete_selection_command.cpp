/*
 * Deletes whatever lies between the two ends of a selection. Within one node it removes either the
 * whole block or a stretch of text. Across several nodes it first classifies both ends, which may
 * throw, then deletes the nodes strictly between them, trims or replaces each end, and finally
 * joins the ends if both are text. If either end was a block, the two end nodes stay separate.
 */
#include "document/commands/delete_selection_command.h"

#include "document/document_editor_transaction.h"
#include "document/document_exception.h"
#include "document/logger.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"

#include <algorithm>

namespace {

const Logger &log()
{
    static const Logger logger(QStringLiteral("multi_node_editing"));
    return logger;
}

const QString tag = QStringLiteral("DeleteSelectionCommand");

// Being noreturn, it lets classifyEnd() finish without a return value.
[[noreturn]] void throwUnknownPosition(const NodePosition &position, const DocumentNode &node)
{
    throw DocumentException(QStringLiteral("Unknown node position type: ") + position.toString()
                            + QStringLiteral(", for node: ") + node.toString());
}

// What one end of a multi-node deletion does to its node.
enum class EndKind { blockNode, textNode };

// The kind of position decides how the node is treated; a text position on a node that is not a
// TextNode throws.
EndKind classifyEnd(const DocumentNodePtr &node, const NodePosition &position)
{
    if (position.isBinary())
        return EndKind::blockNode;
    if (position.isText() && nodeAs<TextNode>(node))
        return EndKind::textNode;
    throwUnknownPosition(position, *node);
}

// Forces the offset into the text as it is now: 12 in a text of length 5 becomes 5, and -1 becomes
// 0. The position must already be known to be a text position, since asText() is dereferenced
// unchecked.
int clampedOffset(const TextNode &node, const NodePosition &position)
{
    return std::clamp(position.asText()->offset, 0, node.text()->length());
}

// Reuses the id, so the replacement can still be found under the id of the block it stands in for.
DocumentNodePtr emptyParagraphFor(const DocumentNode &node)
{
    return std::make_shared<ParagraphNode>(node.id(), AttributedText());
}

} // namespace

DeleteSelectionCommand::DeleteSelectionCommand(DocumentSelection documentSelection)
    : m_documentSelection(std::move(documentSelection))
{
}

void DeleteSelectionCommand::execute(MutableDocument &document, DocumentEditorTransaction &transaction)
{
    log().log(tag, QStringLiteral("DocumentEditor: deleting selection: ") + m_documentSelection.toString());
    const DocumentPosition &base = m_documentSelection.base;
    const DocumentPosition &extent = m_documentSelection.extent;
    const NodeList nodes = document.getNodesInside(base, extent);

    if (nodes.size() == 1) {
        const DocumentNodePtr node = nodes.first();
        if (base.nodePosition.isBinary()) {
            // A block position names a whole block; on a text node it is stale, and deleting the
            // node would lose its text.
            if (nodeAs<TextNode>(node))
                throwUnknownPosition(base.nodePosition, *node);
            log().log(tag, QStringLiteral(" - deleting the selected block node ") + node->id());
            // A block selected alone disappears entirely, whereas one at the end of a longer
            // selection leaves an empty paragraph behind.
            transaction.deleteNode(node);
            return;
        }
        const auto textNode = nodeAs<TextNode>(node);
        if (textNode && base.nodePosition.isText() && extent.nodePosition.isText()) {
            const int baseOffset = clampedOffset(*textNode, base.nodePosition);
            const int extentOffset = clampedOffset(*textNode, extent.nodePosition);
            // The extent may precede the base: base 7 and extent 3 delete from 3 to 7.
            const int start = std::min(baseOffset, extentOffset);
            const int end = std::max(baseOffset, extentOffset);
            log().log(tag, QStringLiteral(" - deleting from ") + QString::number(start) + QStringLiteral(" to ")
                               + QString::number(end) + QStringLiteral(" in node ") + node->id());
            textNode->setText(textNode->text()->removeRegion(start, end));
        }
        // Also reached when the node or its positions do not fit the text case; nothing is changed
        // then.
        return;
    }

    // From here on the code works with the range's start and end instead of base and extent,
    // because the steps below need the first node to come before the last.
    const DocumentRange range = document.getRangeBetween(base, extent);
    const DocumentNodePtr startNode = document.getNode(range.start);
    if (!startNode)
        throw DocumentException(QStringLiteral("Could not locate start node for DeleteSelectionCommand: ")
                                + range.start.toString());
    const DocumentNodePtr endNode = document.getNode(range.end);
    if (!endNode)
        throw DocumentException(QStringLiteral("Could not locate end node for DeleteSelectionCommand: ")
                                + range.end.toString());
    const NodePosition startPosition = range.start.nodePosition;
    const NodePosition endPosition = range.end.nodePosition;
    // Check both ends before anything changes.
    const EndKind startKind = classifyEnd(startNode, startPosition);
    const EndKind endKind = classifyEnd(endNode, endPosition);

    // Both indices are read before any deletion shifts the nodes.
    const int startIndex = document.getNodeIndex(startNode);
    const int endIndex = document.getNodeIndex(endNode);
    log().log(tag, QStringLiteral(" - deleting the nodes between ") + QString::number(startIndex)
                       + QStringLiteral(" and ") + QString::number(endIndex));
    // Walking backwards keeps the remaining indices valid: with ends at 2 and 5, node 4 goes
    // first, then 3. Neighbouring ends leave nothing to delete.
    for (int index = endIndex - 1; index > startIndex; --index) {
        const DocumentNodePtr node = document.nodeAt(index);
        log().log(QStringLiteral("_deleteNodesBetweenFirstAndLast"),
                  QStringLiteral(" - deleting node ") + QString::number(index) + QStringLiteral(": ")
                      + (node ? node->id() : QString()));
        document.deleteNodeAt(index);
    }

    // Tracks the node that now stands at the start, since a block is swapped for a new paragraph.
    DocumentNodePtr currentStart = startNode;
    if (startKind == EndKind::blockNode) {
        log().log(tag, QStringLiteral(" - replacing the block node at the start with an empty paragraph"));
        currentStart = emptyParagraphFor(*startNode);
        transaction.replaceNode(startNode, currentStart);
    } else {
        const auto text = nodeAs<TextNode>(startNode);
        const int offset = clampedOffset(*text, startPosition);
        log().log(tag, QStringLiteral(" - deleting the start node's text from ") + QString::number(offset));
        // Keeps what precedes the offset: "hello" cut at 2 leaves "he".
        text->setText(text->text()->removeRegion(offset, text->text()->length()));
    }

    if (endKind == EndKind::blockNode) {
        log().log(tag, QStringLiteral(" - replacing the block node at the end with an empty paragraph"));
        transaction.replaceNode(endNode, emptyParagraphFor(*endNode));
    } else {
        const auto text = nodeAs<TextNode>(endNode);
        const int offset = clampedOffset(*text, endPosition);
        log().log(tag, QStringLiteral(" - deleting the end node's text up to ") + QString::number(offset));
        // Keeps what follows the offset: "world" cut at 3 leaves "ld".
        text->setText(text->text()->removeRegion(0, offset));
    }

    // Both texts are already trimmed, so "he" and "ld" join as "held". The start node survives
    // with its id and kind, and the end node can go because its remaining text has moved.
    if (startKind == EndKind::textNode && endKind == EndKind::textNode) {
        log().log(tag, QStringLiteral(" - joining the end node's text to the start node"));
        const auto startText = nodeAs<TextNode>(currentStart);
        const auto endText = nodeAs<TextNode>(endNode);
        startText->setText(startText->text()->copyAndAppend(*endText->text()));
        transaction.deleteNode(endNode);
    }
}
