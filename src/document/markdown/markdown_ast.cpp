/*
 * Builds Markdown elements and walks their tree in two ways: accept() goes depth first through a
 * visitor, and the text functions collect characters in document order. Collecting hands one
 * output string down the tree and includes unparsed content, which a visitor is never shown.
 */
#include "document/markdown/markdown_ast.h"

namespace markdown {

Element::Element(QString tag, NodeList children)
    : m_tag(std::move(tag)), m_children(std::move(children))
{
}

std::shared_ptr<Element> Element::empty(const QString& tag)
{
    auto element = std::make_shared<Element>(tag, NodeList{});
    // The constructor leaves the flag true even for no children; clearing it is what makes
    // isEmpty() hold.
    element->m_hasChildren = false;
    return element;
}

std::shared_ptr<Element> Element::withText(const QString& tag, const QString& text)
{
    return std::make_shared<Element>(tag, NodeList{std::make_shared<Text>(text)});
}

void Element::setChildren(NodeList children)
{
    m_children = std::move(children);
    // Set even for an empty list, so an element from empty() stops being empty here.
    m_hasChildren = true;
}

void Element::setAttribute(const QString& name, const QString& value)
{
    // Replacing in place keeps names unique, which lets the lookups stop at the first hit.
    for (auto& attribute : m_attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    m_attributes.append({name, value});
}

bool Element::hasAttribute(const QString& name) const
{
    for (const auto& attribute : m_attributes) {
        if (attribute.first == name)
            return true;
    }
    return false;
}

QString Element::attribute(const QString& name, const QString& fallback) const
{
    for (const auto& attribute : m_attributes) {
        if (attribute.first == name)
            return attribute.second;
    }
    // Reached only when the name is absent; a stored empty value is returned as it is.
    return fallback;
}

void Element::accept(NodeVisitor& visitor)
{
    if (!visitor.visitElementBefore(*this))
        return;
    if (m_hasChildren) {
        // Visitors never change the tree they walk, so the children are visited in place.
        for (const auto& child : m_children)
            child->accept(visitor);
    }
    visitor.visitElementAfter(*this);
}

QString Element::textContent() const
{
    QString out;
    appendTextContent(out);
    return out;
}

void Element::appendTextContent(QString& out) const
{
    for (const auto& child : m_children)
        child->appendTextContent(out);
}

void Text::accept(NodeVisitor& visitor)
{
    visitor.visitText(*this);
}

QString textContentOf(const NodeList& nodes)
{
    QString out;
    // Pointers are followed unchecked, so the list must hold no null.
    for (const auto& node : nodes)
        node->appendTextContent(out);
    return out;
}

} // namespace markdown
