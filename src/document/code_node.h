#pragma once

#include "document/text_node.h"

// A code block: text plus its language (`altText`, "" = the default language).
class CodeNode : public TextNode {
public:
    CodeNode(QString id, std::shared_ptr<AttributedText> text, QString altText = QString());
    CodeNode(QString id, const AttributedText& text, QString altText = QString());

    const QString& altText() const { return m_altText; }
    // Stores and notifies when the text differs.
    void setAltText(const QString& altText);

    QString typeName() const override { return QStringLiteral("CodeNode"); }
    // Same class, id and language; the code text is not compared.
    bool equals(const DocumentNode& other) const override;
    size_t hashCode() const override;

private:
    QString m_altText;
};
