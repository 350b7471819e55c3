/*
 * Extends a text node with a language string that takes part in equality and hashing, and whose
 * changes are announced to listeners.
 */
#include "document/code_node.h"

CodeNode::CodeNode(QString id, std::shared_ptr<AttributedText> text, QString altText)
    : TextNode(std::move(id), std::move(text)), m_altText(std::move(altText))
{
}

CodeNode::CodeNode(QString id, const AttributedText& text, QString altText)
    : TextNode(std::move(id), text), m_altText(std::move(altText))
{
}

void CodeNode::setAltText(const QString& altText)
{
    // Setting the same value again must not wake the listeners.
    if (altText == m_altText)
        return;
    m_altText = altText;
    notifyListeners();
}

bool CodeNode::equals(const DocumentNode& other) const
{
    if (this == &other)
        return true;
    // Exact type match, which also makes the static_cast below valid.
    if (typeid(*this) != typeid(other))
        return false;
    const auto& o = static_cast<const CodeNode&>(other);
    return id() == o.id() && m_altText == o.m_altText;
}

size_t CodeNode::hashCode() const
{
    // Only what equality compares: the code text is left out of both.
    return qHash(id()) ^ (qHash(m_altText) * 31);
}
