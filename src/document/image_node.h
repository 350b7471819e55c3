#pragma once

#include "document/block_node.h"

// An image or video. `imageUrl` is an attachment reference, a "{Link}/" web link or empty;
// `altText` packs caption "::" size "::" alignment.
class ImageNode : public BlockNode {
public:
    ImageNode(QString altText, QString id, QString imageUrl);

    const QString& imageUrl() const { return m_imageUrl; }
    void setImageUrl(const QString& imageUrl);
    const QString& altText() const { return m_altText; }
    void setAltText(const QString& altText);
    // Upload or download progress, 0 to 1. A NaN always counts as a change.
    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool isCompleted() const { return m_isCompleted; }
    // Sets the flag; never notifies.
    void setIsCompleted() { m_isCompleted = true; }
    bool isRight() const { return m_isRight; }
    void setIsRight(bool isRight);

    QString typeName() const override { return QStringLiteral("ImageNode"); }
    bool equals(const DocumentNode& other) const override;
    size_t hashCode() const override;

protected:
    QString binaryContent() const override { return m_imageUrl; }

private:
    QString m_altText;
    QString m_imageUrl;
    double m_progress = 0;
    bool m_isCompleted = false;
    bool m_isRight = true;
};
