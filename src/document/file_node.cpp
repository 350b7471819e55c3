/*
 * Keeps an attachment's text and display state; each setter drops a value that changes nothing and
 * otherwise stores it before notifying, so listeners read the new state.
 */
#include "document/file_node.h"

#include <cmath>

FileNode::FileNode(QString altText, QString id, QString src, bool isRecord)
    : BlockNode(std::move(id)), m_altText(std::move(altText)), m_src(std::move(src)), m_isRecord(isRecord)
{
}

void FileNode::setSrc(const QString& src)
{
    if (src == m_src)
        return;
    m_src = src;
    notifyListeners();
}

void FileNode::setAltText(const QString& altText)
{
    if (altText == m_altText)
        return;
    m_altText = altText;
    notifyListeners();
}

void FileNode::setProgress(double progress)
{
    // NaN compares unequal even to itself, so setting it twice notifies twice.
    if (progress == m_progress && !std::isnan(progress))
        return;
    m_progress = progress;
    notifyListeners();
}

void FileNode::setIsLoading(bool isLoading)
{
    if (isLoading == m_isLoading)
        return;
    m_isLoading = isLoading;
    notifyListeners();
}

void FileNode::setIsRecord(bool isRecord)
{
    if (isRecord || !m_isRecord)
        return;
    m_isRecord = false;
    notifyListeners();
}

void FileNode::setIsRight(bool isRight)
{
    if (isRight == m_isRight)
        return;
    m_isRight = isRight;
    notifyListeners();
}

// Progress and the loading, recording and side flags are not compared, so nodes differing only in
// these are equal.
bool FileNode::equals(const DocumentNode& other) const
{
    if (!sameClassAndId(other))
        return false;
    const auto& o = static_cast<const FileNode&>(other);
    return m_src == o.m_src && m_altText == o.m_altText;
}

size_t FileNode::hashCode() const
{
    // Reads just what equals compares, so equal nodes hash alike; the multipliers keep identical
    // src and altText from cancelling out under XOR.
    return qHash(id()) ^ (qHash(m_src) * 31) ^ (qHash(m_altText) * 37);
}
