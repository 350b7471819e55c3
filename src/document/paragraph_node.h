#pragma once

#include "document/text_node.h"

// A paragraph. Its metadata entry "blockType" (a NamedAttribution: "header1".."header6",
// "blockquote", "code") makes it a heading, quote or code paragraph; absent = plain paragraph.
class ParagraphNode : public TextNode {
public:
    ParagraphNode(QString id, std::shared_ptr<AttributedText> text, QVariantMap metadata = QVariantMap());
    ParagraphNode(QString id, const AttributedText& text, QVariantMap metadata = QVariantMap());

    static inline const QString blockTypeKey = QStringLiteral("blockType");

    // The id of the block type, or "" for a plain paragraph.
    QString blockType() const;
    std::optional<Attribution> blockTypeAttribution() const;
    // Stores the block type (removes it for an empty id) and notifies when it changed.
    void setBlockType(const QString& blockTypeId);

    QString typeName() const override { return QStringLiteral("ParagraphNode"); }
};

// The metadata value for a block type.
QVariant blockTypeValue(const QString& blockTypeId);
