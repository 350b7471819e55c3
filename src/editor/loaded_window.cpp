/*
 * Chooses the run of nodes to keep loaded for a scroll position; nullopt tells the caller to keep
 * the window it has.
 */
#include "editor/loaded_window.h"

std::optional<NodeWindow> windowForScroll(const QList<DocumentNodePtr> &nodes, double y, double windowTop,
                                          double windowBottom)
{
    const int count = int(nodes.size());
    if (y < kWindowStartZone)
        return NodeWindow{0, qMin(kWindowSize, count)};
    if (windowBottom - y >= kWindowKeepMargin && y - windowTop >= kWindowKeepMargin)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        // Null nodes are skipped, and a window near the end may hold fewer than kWindowSize nodes.
        if (nodes.at(i) && nodes.at(i)->position() >= y - kWindowLead)
            return NodeWindow{i, qMin(i + kWindowSize, count)};
    }
    return std::nullopt;
}
