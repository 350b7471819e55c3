/*
 * Keeps an image's reference, packed text and transfer state; setters here store first and then
 * notify, skipping values that change nothing.
 */
#include "document/image_node.h"

#include <cmath>

ImageNode::ImageNode(QString altText, QString id, QString imageUrl)
    : BlockNode(std::move(id)), m_altText(std::move(altText)), m_imageUrl(std::move(imageUrl))
{
}

void ImageNode::setImageUrl(const QString& imageUrl)
{
    if (imageUrl == m_imageUrl)
        return;
    m_imageUrl = imageUrl;
    notifyListeners();
}

void ImageNode::setAltText(const QString& altText)
{
    if (altText == m_altText)
        return;
    m_altText = altText;
    notifyListeners();
}

void ImageNode::setProgress(double progress)
{
    // The equality test fails for NaN, so a repeated NaN is stored and announced again.
    if (progress == m_progress && !std::isnan(progress))
        return;
    m_progress = progress;
    notifyListeners();
}

void ImageNode::setIsRight(bool isRight)
{
    if (isRight == m_isRight)
        return;
    m_isRight = isRight;
    notifyListeners();
}

// Progress, completion and side are not compared, so a transfer moving on does not make two nodes
// unequal.
bool ImageNode::equals(const DocumentNode& other) const
{
    if (!sameClassAndId(other))
        return false;
    const auto& o = static_cast<const ImageNode&>(other);
    return m_imageUrl == o.m_imageUrl && m_altText == o.m_altText;
}

size_t ImageNode::hashCode() const
{
    return qHash(id()) ^ (qHash(m_imageUrl) * 31) ^ (qHash(m_altText) * 37);
}
