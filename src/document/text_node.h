#pragma once

#include "document/attributed_text.h"
#include "document/document_node.h"

#include <QVariantMap>
#include <memory>

// A node with attributed text and a metadata map. It listens to its text and passes each of the
// text's notifications on to its own listeners. Positions are TextNodePositions.
//
// The text object is shared: a conversion that replaces this node (same id, another class) may
// hand the same text object to the replacement.
class TextNode : public DocumentNode {
public:
    TextNode(QString id, std::shared_ptr<AttributedText> text, QVariantMap metadata = QVariantMap());
    TextNode(QString id, const AttributedText& text, QVariantMap metadata = QVariantMap());
    ~TextNode() override;

    const std::shared_ptr<AttributedText>& text() const { return m_text; }
    // Does nothing when the new text equals the current one (characters and spans); otherwise
    // stops listening to the old text, takes the new one, listens to it and notifies.
    void setText(std::shared_ptr<AttributedText> text);
    void setText(const AttributedText& text);
    // The plain characters.
    const QString& plainText() const { return m_text->text(); }

    // The node's own metadata map. Changing it in place does not notify: call notifyListeners().
    QVariantMap& metadata() { return m_metadata; }
    const QVariantMap& metadata() const { return m_metadata; }

    QString typeName() const override { return QStringLiteral("TextNode"); }
    NodePosition beginningPosition() const override;
    NodePosition endPosition() const override;
    NodePosition selectUpstreamPosition(const NodePosition& position1, const NodePosition& position2) const override;
    NodePosition selectDownstreamPosition(const NodePosition& position1, const NodePosition& position2) const override;
    NodeSelection computeSelection(const NodePosition& base, const NodePosition& extent) const override;
    QString copyContent(const NodeSelection& selection) const override;

    // Same class, id, text and metadata (any key order, nested values compared deeply).
    bool equals(const DocumentNode& other) const override;
    size_t hashCode() const override;
    // "[TextNode] - text: ..., metadata: ..."
    QString toString() const override;

    // Stops listening to the text, then drops the node's listeners.
    void dispose() override;

protected:
    // Throws the "Expected a TextNodePosition for positionN but received a ..." error.
    static const TextNodePosition& requireText(const NodePosition& position, const char* name);

private:
    void listenToText();
    void stopListeningToText();

    std::shared_ptr<AttributedText> m_text;
    QVariantMap m_metadata;
    ChangeNotifier::ListenerKey m_textListenerKey = ChangeNotifier::newListenerKey();
};
