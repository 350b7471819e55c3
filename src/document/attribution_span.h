#pragma once

#include "document/attribution.h"

// One attribution over one range, both ends included.
struct AttributionSpan {
    Attribution attribution;
    int start = 0;
    int end = 0;

    // "[AttributionSpan] - attribution, start -> end"
    QString toString() const;

    friend bool operator==(const AttributionSpan& a, const AttributionSpan& b)
    {
        return a.start == b.start && a.end == b.end && a.attribution == b.attribution;
    }
    friend bool operator!=(const AttributionSpan& a, const AttributionSpan& b) { return !(a == b); }
};

size_t qHash(const AttributionSpan& span, size_t seed = 0) noexcept;
