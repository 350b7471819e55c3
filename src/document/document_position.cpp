/*
 * Gives a document position its text form and its hash.
 */
#include "document/document_position.h"

QString DocumentPosition::toString() const
{
    return QStringLiteral("[DocumentPosition] - node: \"") + nodeId + QStringLiteral("\", position: (")
        + nodePosition.toString() + QStringLiteral(")");
}

// Covers the same two fields as operator==, so equal positions hash alike.
size_t qHash(const DocumentPosition& position, size_t seed) noexcept
{
    return qHash(position.nodeId, seed) ^ qHash(position.nodePosition, seed);
}
