#pragma once

#include "document/block_node.h"

// A formula: `text` is the source without delimiters; `altText` the delimiter kind ("\(",
// "\[", "$$"; notes written by older versions may hold an alignment letter there instead).
// `alignment` ("l", "r", or "" for centre) is where the block shows it; the note text has no
// place for it, so it lasts while the note is open.
class LatexNode : public BlockNode {
public:
    LatexNode(QString altText, QString id, QString text);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    const QString& altText() const { return m_altText; }
    void setAltText(const QString& altText);
    const QString& alignment() const { return m_alignment; }
    void setAlignment(const QString& alignment);
    bool isRight() const { return m_isRight; }
    void setIsRight(bool isRight);

    QString typeName() const override { return QStringLiteral("LatexNode"); }
    bool equals(const DocumentNode& other) const override;
    size_t hashCode() const override;

protected:
    QString binaryContent() const override { return m_text; }

private:
    QString m_altText;
    QString m_text;
    QString m_alignment;
    bool m_isRight = true;
};
