/*
 * Adds type, indent, number and check state to a text node. The factories fix the type and fill in
 * defaults, and the setters notify listeners after a real change. Equality and hash extend those
 * of the text node with type and indent.
 */
#include "document/list_item_node.h"

QString toString(ListItemType type)
{
    // No default case, so compilers that check enum switches can warn about a new type left out
    // here; a value outside the enum gives a null string.
    switch (type) {
    case ListItemType::ordered:
        return QStringLiteral("ListItemType.ordered");
    case ListItemType::unordered:
        return QStringLiteral("ListItemType.unordered");
    case ListItemType::checkbox:
        return QStringLiteral("ListItemType.checkbox");
    case ListItemType::blockquote:
        return QStringLiteral("ListItemType.blockquote");
    }
    return QString();
}

ListItemNode::ListItemNode(QString id, ListItemType type, int indent, std::shared_ptr<AttributedText> text, int index,
                           bool isCheck)
    : TextNode(std::move(id), std::move(text)), m_type(type), m_indent(indent), m_index(index), m_isCheck(isCheck)
{
}

ListItemNode::ListItemNode(QString id, ListItemType type, int indent, const AttributedText& text, int index,
                           bool isCheck)
    : TextNode(std::move(id), text), m_type(type), m_indent(indent), m_index(index), m_isCheck(isCheck)
{
}

std::shared_ptr<ListItemNode> ListItemNode::ordered(QString id, int indent, int index, const AttributedText& text)
{
    // The one factory that takes a number; the others leave index at 0.
    return std::make_shared<ListItemNode>(std::move(id), ListItemType::ordered, indent, text, index);
}

std::shared_ptr<ListItemNode> ListItemNode::unordered(QString id, int indent, const AttributedText& text)
{
    return std::make_shared<ListItemNode>(std::move(id), ListItemType::unordered, indent, text);
}

std::shared_ptr<ListItemNode> ListItemNode::checkbox(QString id, int indent, const AttributedText& text)
{
    // A new item starts unchecked; a checked one needs the constructor or triggerCheck.
    return std::make_shared<ListItemNode>(std::move(id), ListItemType::checkbox, indent, text);
}

std::shared_ptr<ListItemNode> ListItemNode::blockquote(QString id, int indent, const AttributedText& text)
{
    return std::make_shared<ListItemNode>(std::move(id), ListItemType::blockquote, indent, text);
}

void ListItemNode::setIndent(int indent)
{
    if (indent == m_indent)
        return;
    m_indent = indent;
    notifyListeners();
}

void ListItemNode::setIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    notifyListeners();
}

void ListItemNode::triggerCheck()
{
    // A flip is a change by definition, so no comparison guards the notification.
    m_isCheck = !m_isCheck;
    notifyListeners();
}

bool ListItemNode::equals(const DocumentNode& other) const
{
    // Runs first because the cast below relies on the other node being a list item too.
    if (!TextNode::equals(other))
        return false;
    const auto& o = static_cast<const ListItemNode&>(other);
    return m_type == o.m_type && m_indent == o.m_indent;
}

size_t ListItemNode::hashCode() const
{
    // Different seeds keep type and indent from cancelling when their numbers match, such as
    // unordered (1) at indent 1. Index and check state stay out, as in equals.
    return TextNode::hashCode() ^ qHash(int(m_type), 7) ^ qHash(m_indent, 13);
}
