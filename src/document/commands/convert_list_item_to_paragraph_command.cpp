/*
 * Swaps a list item for a paragraph holding the same id and text. requireListItem() runs first, so
 * a wrong node throws before the document is touched.
 */
#include "document/commands/convert_list_item_to_paragraph_command.h"

#include "document/commands/list_item_commands_support.h"
#include "document/document_editor_transaction.h"
#include "document/paragraph_node.h"

void ConvertListItemToParagraphCommand::execute(MutableDocument& document, DocumentEditorTransaction& transaction)
{
    const auto item = requireListItem(document, m_nodeId, QStringLiteral("ConvertListItemToParagraphCommand"));
    const auto paragraph = std::make_shared<ParagraphNode>(item->id(), item->text());
    transaction.replaceNode(item, paragraph);
}
