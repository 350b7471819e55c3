/*
 * Cuts the text of one list item in two. Both halves are copied first, then the old item is
 * shortened in place, and a new item of the same kind is placed right after it through the
 * transaction.
 */
#include "document/commands/split_list_item_command.h"

#include "document/commands/list_item_commands_support.h"
#include "document/document_editor_transaction.h"
#include "document/logger.h"

#include <algorithm>

SplitListItemCommand::SplitListItemCommand(QString nodeId, TextNodePosition splitPosition, QString newNodeId)
    : m_nodeId(std::move(nodeId)), m_splitPosition(splitPosition), m_newNodeId(std::move(newNodeId))
{
}

void SplitListItemCommand::execute(MutableDocument& document, DocumentEditorTransaction& transaction)
{
    static const QString tag = QStringLiteral("SplitListItemCommand");
    const Logger log(QStringLiteral("list_items"));
    const auto item = requireListItem(document, m_nodeId, tag);
    const AttributedText& text = *item->text();
    const int offset = std::clamp(m_splitPosition.offset, 0, text.length());

    log.log(tag, QStringLiteral("Splitting list item:"));
    log.log(tag, QStringLiteral(" - text: ") + text.text());
    log.log(tag, QStringLiteral(" - splitting at offset: ") + QString::number(offset));

    // Both halves must be copied before setText, since `text` refers to the item's current text
    // and not to a copy of it.
    const AttributedText startText = text.copyText(0, offset);
    // At the text end there is nothing left to copy: "abc" split at 3 stays "abc" and the new item
    // starts empty.
    const AttributedText endText = offset < text.length() ? text.copyText(offset) : AttributedText();
    item->setText(startText);

    std::shared_ptr<ListItemNode> newItem;
    switch (item->type()) {
    case ListItemType::ordered:
        // Splitting item 2 makes the new item 3; the items after it are not renumbered here.
        newItem = ListItemNode::ordered(m_newNodeId, item->indent(), item->index() + 1, endText);
        break;
    case ListItemType::unordered:
        newItem = ListItemNode::unordered(m_newNodeId, item->indent(), endText);
        break;
    case ListItemType::checkbox:
        newItem = ListItemNode::checkbox(m_newNodeId, item->indent(), endText);
        break;
    case ListItemType::blockquote:
        newItem = ListItemNode::blockquote(m_newNodeId, item->indent(), endText);
        break;
    }
    log.log(tag, QStringLiteral(" - new node: ") + m_newNodeId + QStringLiteral(", text: ") + endText.text());
    transaction.insertNodeAfter(newItem, item);
    log.log(tag, QStringLiteral(" - inserted the new list item"));
}
