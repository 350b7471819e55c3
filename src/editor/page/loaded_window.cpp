/*
 * Guesses block heights and picks the run of nodes to load from their positions. The search relies
 * on positions never decreasing down the list. Keeping bands whole can widen a window past
 * kWindowSize.
 */
#include "editor/page/loaded_window.h"

#include "document/text_node.h"
#include "document_editor/default_document_layout.h"

#include <algorithm>
#include <cmath>

double estimatedBlockHeight(const DocumentNode &node, double width)
{
    const auto *text = dynamic_cast<const TextNode *>(&node);
    if (!text)
        return 40;
    const QString &plain = text->plainText();
    const int breaks = int(plain.count(QLatin1Char('\n')));
    // At width 400, 100 characters give ceil(850 / 400) = 3 lines; empty text still counts as one.
    const int lines = qMax(1, int(std::ceil(plain.size() * 8.5 / qMax(40.0, width)))) + breaks;
    return lines * 28.8 + DefaultDocumentLayout::slotBorder;
}

std::optional<NodeWindow> windowForScroll(const QList<DocumentNodePtr> &nodes, double y, double windowTop,
                                          double windowBottom)
{
    const int count = int(nodes.size());
    if (y < kWindowStartZone)
        return NodeWindow{0, qMin(kWindowSize, count)};
    if (windowBottom - y >= kWindowKeepMargin && y - windowTop >= kWindowKeepMargin)
        return std::nullopt;
    const auto firstFrom = [&nodes, count](double top) {
        // Null nodes count as above `top`.
        const auto at = std::partition_point(nodes.cbegin(), nodes.cend(), [top](const DocumentNodePtr &node) {
            return !node || node->position() < top;
        });
        return int(at - nodes.cbegin());
    };
    int start = firstFrom(y - kWindowLead);
    if (start >= count)
        return std::nullopt;
    // With 20-pixel blocks and y at 20000, the lead gives start 500, whose 400 nodes end at 18000,
    // above y; firstFrom(22000) - 400 moves it to 700, ending at 22000.
    start = qMax(start, firstFrom(y + kWindowKeepMargin) - kWindowSize);
    return NodeWindow{start, qMin(start + kWindowSize, count)};
}

NodeWindow bandAligned(const QList<DocumentNodePtr> &nodes, NodeWindow window)
{
    const int count = int(nodes.size());
    window.start = qBound(0, window.start, count);
    window.end = qBound(window.start, window.end, count);
    // Nodes at both edges are dereferenced, so none there may be null.
    while (window.start > 0 && window.start < count && sharesBand(*nodes.at(window.start - 1), *nodes.at(window.start)))
        --window.start;
    while (window.end > window.start && window.end < count && sharesBand(*nodes.at(window.end - 1), *nodes.at(window.end)))
        ++window.end;
    return window;
}
