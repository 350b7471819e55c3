/*
 * Names, prints and hashes a node position by handing over to whichever of its two kinds, text or
 * binary, it holds.
 */
#include "document/node_position.h"

QString NodePosition::typeName() const
{
    return isText() ? QStringLiteral("TextNodePosition") : QStringLiteral("BinaryNodePosition");
}

QString NodePosition::toString() const
{
    if (const TextNodePosition* text = asText())
        return text->toString();
    // Dereferenced without a check: a position that is not text must be binary.
    return asBinary()->toString();
}

size_t qHash(const NodePosition& position, size_t seed) noexcept
{
    if (const TextNodePosition* text = position.asText())
        return qHash(*text, seed);
    return qHash(*position.asBinary(), seed);
}
