/*
 * Implements a node that holds a shared text object and relays its notifications. The current text
 * carries one listener under m_textListenerKey: the constructor adds it, setText() moves it to the
 * new text, and dispose() or the destructor removes it. Methods that take positions or selections
 * throw DocumentException for binary ones. copyContent() clamps offsets to the text; the other
 * methods use them as given.
 */
#include "document/text_node.h"

#include "document/document_exception.h"

#include <QStringList>

TextNode::TextNode(QString id, std::shared_ptr<AttributedText> text, QVariantMap metadata)
    : DocumentNode(std::move(id))
    , m_text(text ? std::move(text) : std::make_shared<AttributedText>())
    , m_metadata(std::move(metadata))
{
    // m_text is non-null here because a null argument was replaced by an empty text.
    listenToText();
}

TextNode::TextNode(QString id, const AttributedText& text, QVariantMap metadata)
    : TextNode(std::move(id), std::make_shared<AttributedText>(text), std::move(metadata))
{
}

TextNode::~TextNode()
{
    stopListeningToText();
}

void TextNode::listenToText()
{
    // The callback captures this, so it has to be removed before the node dies: the text is shared
    // and can outlive the node.
    m_text->addListener(m_textListenerKey, [this] { notifyListeners(); });
}

void TextNode::stopListeningToText()
{
    if (m_text)
        m_text->removeListener(m_textListenerKey);
}

void TextNode::setText(std::shared_ptr<AttributedText> text)
{
    if (!text)
        text = std::make_shared<AttributedText>();
    // Pointer identity is tested first to spare the content comparison. An equal but distinct
    // object is discarded, and the node keeps its current one.
    if (text == m_text || *text == *m_text)
        return;
    // The old text must lose the listener before m_text is reassigned; otherwise other holders of
    // that text could still trigger this node.
    stopListeningToText();
    m_text = std::move(text);
    listenToText();
    notifyListeners();
}

void TextNode::setText(const AttributedText& text)
{
    if (text == *m_text)
        return;
    setText(std::make_shared<AttributedText>(text));
}

const TextNodePosition& TextNode::requireText(const NodePosition& position, const char* name)
{
    // The returned reference points into the argument, so it lives no longer than that position
    // does.
    if (const TextNodePosition* text = position.asText())
        return *text;
    throw DocumentException(QStringLiteral("Expected a TextNodePosition for ") + QLatin1String(name)
                            + QStringLiteral(" but received a ") + position.typeName());
}

NodePosition TextNode::beginningPosition() const
{
    return TextNodePosition(0);
}

NodePosition TextNode::endPosition() const
{
    return TextNodePosition(m_text->length());
}

NodePosition TextNode::selectUpstreamPosition(const NodePosition& position1, const NodePosition& position2) const
{
    const TextNodePosition& p1 = requireText(position1, "position1");
    const TextNodePosition& p2 = requireText(position2, "position2");
    // Affinity is ignored, and equal offsets give position2. Offsets 3 and 7 give position1.
    return p1.offset < p2.offset ? position1 : position2;
}

NodePosition TextNode::selectDownstreamPosition(const NodePosition& position1, const NodePosition& position2) const
{
    const TextNodePosition& p1 = requireText(position1, "position1");
    const TextNodePosition& p2 = requireText(position2, "position2");
    // A tie gives position2 here as well.
    return p2.offset < p1.offset ? position1 : position2;
}

NodeSelection TextNode::computeSelection(const NodePosition& base, const NodePosition& extent) const
{
    const TextNodePosition& b = requireText(base, "position1");
    const TextNodePosition& e = requireText(extent, "position2");
    // Direction is kept: base 7 and extent 3 stay in that order. The affinities of both positions
    // are dropped.
    return TextNodeSelection(b.offset, e.offset, TextAffinity::downstream, false);
}

QString TextNode::copyContent(const NodeSelection& selection) const
{
    const TextNodeSelection* text = selection.asText();
    if (!text)
        throw DocumentException(typeName() + QStringLiteral(" can only copy content from a TextNodeSelection."));
    const int length = m_text->length();
    // Bounding end from below by start keeps the length from going negative. In a text of length
    // 5, a selection from 3 to 9 copies 3 to 5, and one from 8 to 9 gives an empty string.
    const int start = qBound(0, text->start(), length);
    const int end = qBound(start, text->end(), length);
    return m_text->text().mid(start, end - start);
}

bool TextNode::equals(const DocumentNode& other) const
{
    if (this == &other)
        return true;
    // The exact class match makes the cast below valid and keeps a ParagraphNode from equalling a
    // plain TextNode with the same content.
    if (typeid(*this) != typeid(other))
        return false;
    const auto& o = static_cast<const TextNode&>(other);
    return id() == o.id() && *m_text == *o.m_text && m_metadata == o.m_metadata;
}

size_t TextNode::hashCode() const
{
    // Keys only for the metadata: equal maps have equal keys, and QVariant has no hash.
    size_t h = qHash(id()) ^ qHash(*m_text);
    for (auto it = m_metadata.cbegin(); it != m_metadata.cend(); ++it)
        h ^= qHash(it.key()) * 31;
    return h;
}

QString TextNode::toString() const
{
    QStringList entries;
    for (auto it = m_metadata.cbegin(); it != m_metadata.cend(); ++it) {
        const QVariant& v = it.value();
        const QString value = v.canConvert<Attribution>() && v.metaType() == QMetaType::fromType<Attribution>()
            ? v.value<Attribution>().toString()
            : v.toString();
        entries << it.key() + QStringLiteral(": ") + value;
    }
    return QStringLiteral("[TextNode] - text: ") + m_text->text() + QStringLiteral(", metadata: {")
        + entries.join(QStringLiteral(", ")) + QStringLiteral("}");
}

void TextNode::dispose()
{
    stopListeningToText();
    DocumentNode::dispose();
}
