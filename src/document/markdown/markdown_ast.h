#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

// The syntax tree the Markdown parser produces for one block of note text: elements with a
// tag, string attributes (kept in insertion order) and children, plain text runs, and inline
// content the block level leaves unparsed.
namespace markdown {

class NodeVisitor;
class Element;
class Text;

class Node {
public:
    virtual ~Node() = default;
    virtual void accept(NodeVisitor& visitor) = 0;
    virtual QString textContent() const = 0;
    // Appends the text content to `out` (cheaper than concatenating returned strings).
    virtual void appendTextContent(QString& out) const = 0;
};

using NodePtr = std::shared_ptr<Node>;
using NodeList = std::vector<NodePtr>;

class Element : public Node {
public:
    // An element with an (empty) children list.
    Element(QString tag, NodeList children);
    // An element without a children list ("empty").
    static std::shared_ptr<Element> empty(const QString& tag);
    // An element with exactly one `Text` child.
    static std::shared_ptr<Element> withText(const QString& tag, const QString& text);

    const QString& tag() const { return m_tag; }
    bool isEmpty() const { return !m_hasChildren; }
    const NodeList& children() const { return m_children; }
    NodeList& children() { return m_children; }
    void setChildren(NodeList children);

    // Attributes in insertion order; setting an existing one replaces its value in place.
    void setAttribute(const QString& name, const QString& value);
    bool hasAttribute(const QString& name) const;
    QString attribute(const QString& name, const QString& fallback = QString()) const;
    const QList<QPair<QString, QString>>& attributes() const { return m_attributes; }

    void accept(NodeVisitor& visitor) override;
    QString textContent() const override;
    void appendTextContent(QString& out) const override;

private:
    QString m_tag;
    bool m_hasChildren = true;
    NodeList m_children;
    QList<QPair<QString, QString>> m_attributes;
};

class Text : public Node {
public:
    explicit Text(QString text) : m_text(std::move(text)) {}
    const QString& text() const { return m_text; }
    void setText(QString text) { m_text = std::move(text); }

    void accept(NodeVisitor& visitor) override;
    QString textContent() const override { return m_text; }
    void appendTextContent(QString& out) const override { out += m_text; }

private:
    QString m_text;
};

// Inline Markdown that the block level does not parse; a visitor passes over it.
class UnparsedContent : public Node {
public:
    explicit UnparsedContent(QString text) : m_text(std::move(text)) {}
    const QString& text() const { return m_text; }

    void accept(NodeVisitor&) override {}
    QString textContent() const override { return m_text; }
    void appendTextContent(QString& out) const override { out += m_text; }

private:
    QString m_text;
};

class NodeVisitor {
public:
    virtual ~NodeVisitor() = default;
    // Returns whether the children of `element` are visited (and `visitElementAfter` called).
    virtual bool visitElementBefore(Element& element) = 0;
    virtual void visitText(Text& text) = 0;
    virtual void visitElementAfter(Element& element) = 0;
};

// Text contents of a node list joined without a separator.
QString textContentOf(const NodeList& nodes);

} // namespace markdown
