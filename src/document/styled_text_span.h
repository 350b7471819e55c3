#pragma once

#include "document/attribution_set.h"

#include <QString>
#include <vector>

// A run of styled text as the text view draws it: either a leaf with text, or a parent without
// text of its own whose children are the runs in order.
template <typename Style>
struct StyledTextSpan {
    QString text;
    AttributionSet attributions;
    Style style{};
    std::vector<StyledTextSpan<Style>> children;
};
