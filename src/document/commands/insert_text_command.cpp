/*
 * Puts a string into one text node: the offset is settled first, then the text that insertString
 * returns is set on the node.
 */
#include "document/commands/insert_text_command.h"

#include "document/document_log.h"
#include "document/mutable_document.h"
#include "document/text_node.h"

#include <algorithm>

InsertTextCommand::InsertTextCommand(DocumentPosition documentPosition, QString textToInsert,
                                     AttributionSet attributions, std::optional<int> insertOffset)
    : m_documentPosition(std::move(documentPosition)),
      m_textToInsert(std::move(textToInsert)),
      m_attributions(std::move(attributions)),
      m_insertOffset(insertOffset)
{
}

void InsertTextCommand::execute(MutableDocument& document, DocumentEditorTransaction&)
{
    const DocumentNodePtr node = document.getNodeById(m_documentPosition.nodeId);
    const auto textNode = nodeAs<TextNode>(node);
    const TextNodePosition* position = m_documentPosition.nodePosition.asText();
    // An explicit insert offset makes the kind of the position irrelevant; without one, a position
    // that isn't a text position is refused too.
    if (!textNode || (!m_insertOffset && !position)) {
        qCWarning(lcDocument).noquote() << "ERROR: can't insert text in a node that isn't a TextNode: "
                                               + (node ? node->toString() : QStringLiteral("null"));
        return;
    }
    // Clamping accepts an offset outside the text: with 5 characters, 9 inserts at 5 and -2 at 0.
    const int offset = std::clamp(m_insertOffset ? *m_insertOffset : position->offset, 0, textNode->text()->length());
    qCInfo(lcDocument).noquote() << "Executing InsertTextCommand: inserting" << m_textToInsert << "at" << offset
                                 << "in node" << textNode->id();
    textNode->setText(textNode->text()->insertString(m_textToInsert, offset, m_attributions));
}
