/*
 * Keeps a formula's source and display settings; setters ignore equal values, and otherwise store
 * first so that listeners see the new state.
 */
#include "document/latex_node.h"

#include <typeinfo>

LatexNode::LatexNode(QString altText, QString id, QString text)
    : BlockNode(std::move(id)), m_altText(std::move(altText)), m_text(std::move(text))
{
}

void LatexNode::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    notifyListeners();
}

void LatexNode::setAltText(const QString& altText)
{
    if (altText == m_altText)
        return;
    m_altText = altText;
    notifyListeners();
}

void LatexNode::setAlignment(const QString& alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    notifyListeners();
}

void LatexNode::setIsRight(bool isRight)
{
    if (isRight == m_isRight)
        return;
    m_isRight = isRight;
    notifyListeners();
}

// Alignment and side are not compared, so realigning a formula leaves it equal to its former self.
bool LatexNode::equals(const DocumentNode& other) const
{
    if (!sameClassAndId(other))
        return false;
    const auto& o = static_cast<const LatexNode&>(other);
    return m_text == o.m_text && m_altText == o.m_altText;
}

size_t LatexNode::hashCode() const
{
    // Built from the fields equals compares; a new field there may be left out here, but never the
    // reverse.
    return qHash(id()) ^ (qHash(m_text) * 31) ^ (qHash(m_altText) * 37);
}
