#pragma once

#include "document/document_node.h"

#include <QList>

#include <optional>

// The loaded window of a long note: the part of the note's node list that is in the live
// document. A note of more than kWindowSize nodes is loaded in batches of that size and then
// shown through a window of at most that many nodes that follows the scroll position.

inline constexpr int kWindowSize = 400;
// Above this page y the window follows the scroll position; below it, it is the note's start.
inline constexpr double kWindowStartZone = 4000;
// The window stays while the scroll position is at least this far inside both of its edges.
inline constexpr double kWindowKeepMargin = 2000;
// A new window starts at the first node at most this far above the scroll position.
inline constexpr double kWindowLead = 10000;
// A long note's page reaches this far below its text.
inline constexpr double kPageMarginBelowText = 600;

struct NodeWindow
{
    int start = 0; // first node, an index into the note's node list
    int end = 0;   // one past the last node

    [[nodiscard]] int size() const { return end - start; }
    bool operator==(const NodeWindow &) const = default;
};

// The window for page y (the scroll position divided by the zoom) over `nodes` (with measured
// `position`s): the note's start below kWindowStartZone; otherwise none (the window stays) while
// y lies at least kWindowKeepMargin inside both `windowTop` and `windowBottom`, else up to
// kWindowSize nodes from the first whose top is at least y - kWindowLead (none when no node is),
// started later where that many nodes would end less than kWindowKeepMargin below y (small
// blocks).
[[nodiscard]] std::optional<NodeWindow> windowForScroll(const QList<DocumentNodePtr> &nodes, double y,
                                                        double windowTop, double windowBottom);

// Adjacent blocks sharing a non-zero row-group number stand side by side in one band.
[[nodiscard]] inline bool sharesBand(const DocumentNode &a, const DocumentNode &b)
{
    return a.ind() != 0 && a.ind() == b.ind();
}

// A block's page height estimated from its text before it is laid out: lines of about 8.5 pixels a
// character across `width` (the text's width inside the page's margins), 28.8 pixels high.
[[nodiscard]] double estimatedBlockHeight(const DocumentNode &node, double width);

// Stacks nodes[from, to) band under band from `top`: each node gets its band's top and height (the
// tallest of the band's `heightOf`). `to` is moved on to the end of its band. Returns the bottom
// of the last band stacked.
template <typename HeightOf>
double chainBands(const QList<DocumentNodePtr> &nodes, int from, int to, double top, HeightOf heightOf)
{
    const int count = qMin(to, int(nodes.size()));
    int i = from;
    while (i < count) {
        int j = i + 1;
        double height = heightOf(*nodes.at(i));
        while (j < count && sharesBand(*nodes.at(j - 1), *nodes.at(j)))
            height = qMax(height, heightOf(*nodes.at(j++)));
        for (int k = i; k < j; ++k) {
            DocumentNode &node = *nodes.at(k);
            node.setPosition(top);
            node.setHeight(height);
        }
        top += height;
        i = j;
    }
    return top;
}

// `window` within `nodes` (end clamped), widened so that it splits no band.
[[nodiscard]] NodeWindow bandAligned(const QList<DocumentNodePtr> &nodes, NodeWindow window);
