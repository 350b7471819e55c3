#pragma once

#include "document/attribution_set.h"

// One segment of a collapsed text: the attributions that cover start..end (both included).
struct MultiAttributionSpan {
    AttributionSet attributions;
    int start = 0;
    int end = 0;

    friend bool operator==(const MultiAttributionSpan& a, const MultiAttributionSpan& b)
    {
        return a.start == b.start && a.end == b.end && a.attributions == b.attributions;
    }
};
