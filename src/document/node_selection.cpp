/*
 * Answers name, string and hash requests for a node selection by forwarding to the alternative it
 * holds.
 */
#include "document/node_selection.h"

QString NodeSelection::typeName() const
{
    return isText() ? QStringLiteral("TextNodeSelection") : QStringLiteral("BinarySelection");
}

QString NodeSelection::toString() const
{
    if (const TextNodeSelection* text = asText())
        return text->toString();
    // The variant has two alternatives, so a selection that is not text is read as binary.
    return asBinary()->toString();
}

size_t qHash(const NodeSelection& selection, size_t seed) noexcept
{
    if (const TextNodeSelection* text = selection.asText())
        return qHash(*text, seed);
    return qHash(*selection.asBinary(), seed);
}
