/*
 * Keeps a paragraph's block type as an entry in the metadata map inherited from TextNode. Reading
 * goes through blockTypeAttribution(), which accepts a stored Attribution or a plain string, while
 * setBlockType() writes an Attribution and notifies.
 */
#include "document/paragraph_node.h"

ParagraphNode::ParagraphNode(QString id, std::shared_ptr<AttributedText> text, QVariantMap metadata)
    : TextNode(std::move(id), std::move(text), std::move(metadata))
{
}

ParagraphNode::ParagraphNode(QString id, const AttributedText& text, QVariantMap metadata)
    : TextNode(std::move(id), text, std::move(metadata))
{
}

QVariant blockTypeValue(const QString& blockTypeId)
{
    return QVariant::fromValue<Attribution>(NamedAttribution(blockTypeId));
}

std::optional<Attribution> ParagraphNode::blockTypeAttribution() const
{
    const QVariant v = metadata().value(blockTypeKey);
    if (!v.isValid())
        return std::nullopt;
    // The exact type is tested, so another valid value falls through to its string form: a stored
    // string "code" becomes NamedAttribution("code").
    if (v.metaType() == QMetaType::fromType<Attribution>())
        return v.value<Attribution>();
    const QString id = v.toString();
    if (id.isEmpty())
        return std::nullopt;
    return NamedAttribution(id);
}

QString ParagraphNode::blockType() const
{
    const std::optional<Attribution> a = blockTypeAttribution();
    return a ? a->id() : QString();
}

void ParagraphNode::setBlockType(const QString& blockTypeId)
{
    // An absent entry reads as empty, so clearing a plain paragraph ends here without a
    // notification.
    if (blockType() == blockTypeId)
        return;
    if (blockTypeId.isEmpty())
        metadata().remove(blockTypeKey);
    else
        metadata().insert(blockTypeKey, blockTypeValue(blockTypeId));
    notifyListeners();
}
