#pragma once

#include "editor/components/highlight_style.h"

#include <vector>

// A styled text span: its own text and/or child spans, each styled on top of its parent.
// A span without a style inherits its parent's.
struct HighlightSpan
{
    QString text;
    std::optional<HighlightStyle> style;
    std::vector<HighlightSpan> children;

    bool operator==(const HighlightSpan&) const = default;
};
