#pragma once

#include "document/text_node.h"

enum class ListItemType { ordered = 0, unordered = 1, checkbox = 2, blockquote = 3 };

// "ListItemType.ordered" etc.
QString toString(ListItemType type);

// A list item, checkbox item or quote line. The type never changes: converting replaces the node.
class ListItemNode : public TextNode {
public:
    ListItemNode(QString id, ListItemType type, int indent, std::shared_ptr<AttributedText> text, int index = 0,
                 bool isCheck = false);
    ListItemNode(QString id, ListItemType type, int indent, const AttributedText& text, int index = 0,
                 bool isCheck = false);

    static std::shared_ptr<ListItemNode> ordered(QString id, int indent, int index, const AttributedText& text);
    static std::shared_ptr<ListItemNode> unordered(QString id, int indent, const AttributedText& text);
    static std::shared_ptr<ListItemNode> checkbox(QString id, int indent, const AttributedText& text);
    static std::shared_ptr<ListItemNode> blockquote(QString id, int indent, const AttributedText& text);

    ListItemType type() const { return m_type; }
    int indent() const { return m_indent; }
    // Stores and notifies only when the value changes.
    void setIndent(int indent);
    int index() const { return m_index; }
    void setIndex(int index);
    bool isCheck() const { return m_isCheck; }
    // Flips isCheck and notifies.
    void triggerCheck();

    QString typeName() const override { return QStringLiteral("ListItemNode"); }
    // TextNode equality plus type and indent (index and isCheck are not compared).
    bool equals(const DocumentNode& other) const override;
    size_t hashCode() const override;

private:
    ListItemType m_type;
    int m_indent;
    int m_index;
    bool m_isCheck;
};
