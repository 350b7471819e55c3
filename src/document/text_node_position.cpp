/*
 * Prints text positions and selections, and hashes them over the same fields their equality
 * operators compare.
 */
#include "document/text_node_position.h"

QString toString(TextAffinity affinity)
{
    return affinity == TextAffinity::upstream ? QStringLiteral("TextAffinity.upstream")
                                              : QStringLiteral("TextAffinity.downstream");
}

QString TextNodePosition::toString() const
{
    return QStringLiteral("[TextNodePosition] - ") + QString::number(offset) + QStringLiteral(", ")
        + ::toString(affinity);
}

size_t qHash(const TextNodePosition& position, size_t seed) noexcept
{
    // Both fields are hashed as int. With one shared seed, offset 0 upstream and offset 1
    // downstream would each XOR to zero; the shifted seed prevents that.
    return qHash(position.offset, seed) ^ qHash(int(position.affinity), seed + 1);
}

QString TextNodeSelection::toString() const
{
    return QStringLiteral("[TextNodeSelection] - base: ") + QString::number(baseOffset) + QStringLiteral(", extent: ")
        + QString::number(extentOffset) + QStringLiteral(", ") + ::toString(affinity);
}

size_t qHash(const TextNodeSelection& selection, size_t seed) noexcept
{
    // Separate seeds make the order of base and extent count: 3 to 7 and 7 to 3 are unequal
    // selections, yet a shared seed would give them the same hash.
    return qHash(selection.baseOffset, seed) ^ qHash(selection.extentOffset, seed + 1)
        ^ qHash(int(selection.affinity), seed + 2) ^ qHash(selection.isDirectional, seed + 3);
}
