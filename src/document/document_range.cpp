#include "document/document_range.h"

QString DocumentRange::toString() const
{
    return QStringLiteral("[DocumentRange] - from: (") + start.toString() + QStringLiteral("), to: (")
        + end.toString() + QStringLiteral(")");
}

size_t qHash(const DocumentRange& range, size_t seed) noexcept
{
    // Not a plain xor of the two: a range from p to p would always hash to 0.
    return qHash(range.start, seed) ^ (qHash(range.end, seed) * 31);
}
