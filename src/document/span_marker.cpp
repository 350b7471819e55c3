/*
 * Prints span markers and hashes them over the same three fields that equality compares, so equal
 * markers hash alike.
 */
#include "document/span_marker.h"

QString toString(SpanMarkerType type)
{
    return type == SpanMarkerType::start ? QStringLiteral("SpanMarkerType.start") : QStringLiteral("SpanMarkerType.end");
}

QString SpanMarker::toString() const
{
    // The leading :: is needed because the member toString() hides the free function.
    return QStringLiteral("[SpanMarker] - attribution: ") + m_attribution.toString() + QStringLiteral(", offset: ")
        + QString::number(m_offset) + QStringLiteral(", type: ") + ::toString(m_markerType);
}

size_t qHash(const SpanMarker& marker, size_t seed) noexcept
{
    return qHash(marker.attribution(), seed) ^ qHash(marker.offset(), seed)
        ^ qHash(int(marker.markerType()), seed);
}
