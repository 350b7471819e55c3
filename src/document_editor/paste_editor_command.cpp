/*
 * Cuts pasted text into paragraph nodes and puts them into the document at a position. Execution
 * merges the first part into the text node there when its type allows, then inserts the remaining
 * parts after that node in one step and places the caret. With any other node or position kind, no
 * part is merged and all of them become new nodes. The edits go through the given transaction,
 * while the caret is set on the composer at the very end.
 */
#include "document_editor/paste_editor_command.h"

#include "document/code_node.h"
#include "document/commands/insert_text_command.h"
#include "document/commands/split_paragraph_command.h"
#include "document/document_editor.h"
#include "document/document_editor_transaction.h"
#include "document/document_exception.h"
#include "document/list_item_node.h"
#include "document/logger.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"

PasteEditorCommand::PasteEditorCommand(QString content, DocumentPosition pastePosition,
                                       std::shared_ptr<DocumentComposer> composer)
    : PasteEditorCommand(blocksOf(content), std::move(pastePosition), std::move(composer))
{
}

PasteEditorCommand::PasteEditorCommand(NodeList blocks, DocumentPosition pastePosition,
                                       std::shared_ptr<DocumentComposer> composer)
    : m_blocks(std::move(blocks)), m_pastePosition(std::move(pastePosition)), m_composer(std::move(composer))
{
}

// Never returns an empty list: empty content gives one empty paragraph, and content ending in
// "\n\n" gives an empty last one. A third line break stays with the next part, so "a\n\n\nb"
// becomes "a" and "\nb".
NodeList PasteEditorCommand::blocksOf(const QString& content)
{
    NodeList blocks;
    qsizetype from = 0;
    for (;;) {
        const qsizetype cut = content.indexOf(QLatin1String("\n\n"), from);
        const qsizetype end = cut < 0 ? content.size() : cut;
        blocks.append(std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(),
                                                      AttributedText(content.mid(from, end - from))));
        if (cut < 0)
            return blocks;
        from = cut + 2;
    }
}

void PasteEditorCommand::execute(MutableDocument& document, DocumentEditorTransaction& transaction)
{
    const Logger log(QStringLiteral("document_keyboard_actions"));
    // A copy of the list, because the first part is removed below and m_blocks has to stay
    // complete.
    NodeList newNodes = m_blocks;
    // The pasted text itself is never logged: it may be anything the user copied.
    log.log(QStringLiteral("_PasteEditorCommand"), QStringLiteral("Split content: %1 parts").arg(newNodes.size()));
    // Only the constructor taking blocks can bring an empty list; first() below needs at least one
    // part.
    if (newNodes.isEmpty())
        return;

    DocumentNodePtr node = document.getNode(m_pastePosition);
    std::optional<DocumentPosition> caret;
    const auto textNode = nodeAs<TextNode>(node);
    const TextNodePosition* textPosition = m_pastePosition.nodePosition.asText();
    if (textNode && textPosition
        && (nodeAs<ParagraphNode>(node) || nodeAs<ListItemNode>(node) || nodeAs<CodeNode>(node))) {
        const int offset = qBound(0, textPosition->offset, textNode->text()->length());
        // Read before the split, while the text around the offset is still whole, so that the
        // inserted part takes on the formatting found there.
        const AttributionSet attributions = textNode->text()->getAllAttributionsAt(offset);
        // Pasting "X\n\nY" at offset 2 of "abcd" gives "abX", "Y" and "cd": the split moves the
        // tail into its own node, and the new paragraphs go in between. A single part, or a paste
        // at the end of the text, leaves no tail to move. The exception comes before any edit, so
        // the document is unchanged then.
        if (newNodes.size() > 1 && offset < textNode->text()->length()) {
            if (!nodeAs<ParagraphNode>(node))
                throw DocumentException(QStringLiteral("Can't handle pasting text within node of type: ")
                                        + node->toString());
            SplitParagraphCommand(node->id(), TextNodePosition(offset), DocumentEditor::createNodeId(), false)
                .execute(document, transaction);
        }
        const QString first = nodeAs<TextNode>(newNodes.first())->plainText();
        InsertTextCommand(DocumentPosition(node->id(), TextNodePosition(offset)), first, attributions)
            .execute(document, transaction);
        // Holds only if this was the sole part; otherwise the end of the last new node replaces it
        // below.
        caret = DocumentPosition(node->id(), TextNodePosition(offset + int(first.size())));
        newNodes.removeFirst();
    }

    log.log(QStringLiteral("_PasteEditorCommand"), QStringLiteral(" - new nodes: %1").arg(newNodes.size()));

    // Looked up again by id, since the commands above have edited the document and the insertion
    // needs a node that is still in it.
    node = document.getNodeById(m_pastePosition.nodeId);
    if (!node)
        throw DocumentException(QStringLiteral(
            "Failed to complete paste process because the node being pasted into disappeared from the document "
            "unexpectedly."));
    // All at once: a long paste is one change of the document, not one per paragraph.
    transaction.insertNodesAfter(newNodes, node);
    if (!newNodes.isEmpty())
        caret = DocumentPosition(newNodes.constLast()->id(), newNodes.constLast()->endPosition());
    if (caret)
        m_composer->setSelection(DocumentSelection::collapsed(*caret));
    log.log(QStringLiteral("_PasteEditorCommand"), QStringLiteral("Done with paste command."));
}
