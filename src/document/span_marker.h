#pragma once

#include "document/attribution.h"

enum class SpanMarkerType { start, end };

// "SpanMarkerType.start" / "SpanMarkerType.end".
QString toString(SpanMarkerType type);

// One end of one attribution's span: the first (start) or last (end) character it covers.
// Immutable.
class SpanMarker {
public:
    SpanMarker(Attribution attribution, int offset, SpanMarkerType markerType)
        : m_attribution(std::move(attribution)), m_offset(offset), m_markerType(markerType)
    {
    }

    const Attribution& attribution() const { return m_attribution; }
    int offset() const { return m_offset; }
    SpanMarkerType markerType() const { return m_markerType; }
    bool isStart() const { return m_markerType == SpanMarkerType::start; }
    bool isEnd() const { return m_markerType == SpanMarkerType::end; }

    // This offset minus the other's: orders by offset only.
    int compareTo(const SpanMarker& other) const { return m_offset - other.m_offset; }
    // The same attribution and kind at another offset.
    [[nodiscard]] SpanMarker copyWith(int offset) const { return SpanMarker(m_attribution, offset, m_markerType); }

    // "[SpanMarker] - attribution: ..., offset: n, type: SpanMarkerType.start"
    QString toString() const;

    friend bool operator==(const SpanMarker& a, const SpanMarker& b)
    {
        return a.m_offset == b.m_offset && a.m_markerType == b.m_markerType && a.m_attribution == b.m_attribution;
    }
    friend bool operator!=(const SpanMarker& a, const SpanMarker& b) { return !(a == b); }

private:
    Attribution m_attribution;
    int m_offset;
    SpanMarkerType m_markerType;
};

size_t qHash(const SpanMarker& marker, size_t seed = 0) noexcept;
