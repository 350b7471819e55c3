/*
 * Gives a span its text form and a hash over the same three fields that its equality compares.
 */
#include "document/attribution_span.h"

QString AttributionSpan::toString() const
{
    return QStringLiteral("[AttributionSpan] - ") + attribution.toString() + QStringLiteral(", ")
        + QString::number(start) + QStringLiteral(" -> ") + QString::number(end);
}

size_t qHash(const AttributionSpan& span, size_t seed) noexcept
{
    return qHash(span.attribution, seed) ^ qHash(span.start, seed) ^ qHash(span.end, seed);
}
