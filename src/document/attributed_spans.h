#pragma once

#include "document/attribution_set.h"
#include "document/attribution_span.h"
#include "document/multi_attribution_span.h"
#include "document/span_marker.h"

#include <QList>
#include <optional>

// The attributions of one text as a flat list of start and end markers, sorted by offset (a
// start marker stands before an end marker of the same offset). For each attribution, start and
// end markers alternate, beginning with a start; spans of one attribution never overlap; two
// non-mergeable attributions of one id (links to different addresses) never cover one offset.
//
// All offsets are UTF-16 code units and both ends of a span are included.
//
// How it works: every query pairs the markers of the attributions involved into spans in one
// pass over the list, and answers from those spans, so a range query costs in proportion to the
// markers, never to the length of the range. Changes build the new list aside, check that every
// attribution's markers still balance and only then take it over: a change that would leave
// unbalanced markers throws DocumentException and changes nothing.
class AttributedSpans {
public:
    AttributedSpans() = default;
    // Copies and sorts the given markers.
    explicit AttributedSpans(const QList<SpanMarker>& attributions);

    const QList<SpanMarker>& markers() const { return m_markers; }
    bool isEmpty() const { return m_markers.isEmpty(); }

    // Attributions covering the offset, in the order of their first marker in the list.
    [[nodiscard]] AttributionSet getAllAttributionsAt(int offset) const;
    // Whether the attribution (any attribution when absent) covers the offset.
    [[nodiscard]] bool hasAttributionAt(int offset, const std::optional<Attribution>& attribution = std::nullopt) const;
    // True when every attribution of the set lies somewhere in start..end; false for an empty
    // set or start after end.
    [[nodiscard]] bool hasAttributionsWithin(const AttributionSet& attributions, int start, int end) const;
    // Every attribution present in start..end whose id equals the id of one of the given ones
    // (whether it can merge with it or not), ordered by the first offset where it is present.
    [[nodiscard]] AttributionSet getMatchingAttributionsWithin(const AttributionSet& attributions, int start,
                                                               int end) const;

    // Adds a span of the attribution over start..end, joining the spans of it that overlap the
    // range. Does nothing when start is negative or after end. Throws
    // IncompatibleOverlappingAttributionsException when a non-mergeable attribution of the same
    // id lies in the range.
    void addAttribution(const Attribution& newAttribution, int start, int end);
    // Removes the attribution from start..end, splitting or cutting back its spans. Throws
    // DocumentException when start is negative or end is before start.
    void removeAttribution(const Attribution& attribution, int start, int end);
    // Removes every attribution found in start..end from start..end in one pass (the spans'
    // side of AttributedText::clearAttributions). Does nothing for start after end.
    void removeAttributionsWithin(int start, int end);
    // Removes the attribution when one span covers start..end, else adds it.
    void toggleAttribution(const Attribution& attribution, int start, int end);

    // The spans of start..end, re-based so that start becomes 0.
    [[nodiscard]] AttributedSpans copyAttributionRegion(int start, int end) const;
    [[nodiscard]] AttributedSpans copy() const { return AttributedSpans(m_markers); }
    // Moves every marker by count.
    void pushAttributionsBack(int count);
    // Appends the other's markers moved by offset; spans of one attribution that meet at the
    // seam (offset - 1 and offset) become one. Throws when a marker of this list lies at or after
    // offset.
    void addAt(int offset, const AttributedSpans& other);
    // Shrinks the spans for count characters removed at startOffset.
    void contractAttributions(int startOffset, int count);
    // Cuts 0 .. contentLength - 1 into segments over which the set of attributions is constant.
    [[nodiscard]] QList<MultiAttributionSpan> collapseSpans(int contentLength) const;

    // The whole span of the attribution around the offset. Throws when it is absent there.
    [[nodiscard]] AttributionSpan expandAttributionToSpan(const Attribution& attribution, int offset) const;
    // The nearest start marker at or before the offset, then the nearest end marker at or after
    // it, each when there is one.
    [[nodiscard]] QList<SpanMarker> getAttributionMarkersAt(int offset, const Attribution& attribution) const;
    // Every span of every attribution that covers some offset of start..end, once each.
    [[nodiscard]] QList<AttributionSpan> getAttributionSpansInRange(int start, int end) const;
    // The spans of one attribution, in offset order.
    [[nodiscard]] QList<AttributionSpan> spansOf(const Attribution& attribution) const;

    // Whether every attribution's markers alternate start/end and each end follows its start.
    [[nodiscard]] bool isBalanced() const { return isBalanced(m_markers); }

    // "[AttributedSpans] (n spans):" and one "\n - marker" line per marker.
    QString toString() const;

    // Equal when both hold the same markers, in any order.
    friend bool operator==(const AttributedSpans& a, const AttributedSpans& b);
    friend bool operator!=(const AttributedSpans& a, const AttributedSpans& b) { return !(a == b); }

private:
    static bool isBalanced(const QList<SpanMarker>& markers);
    static void sortMarkers(QList<SpanMarker>& markers);
    static void insertMarker(QList<SpanMarker>& markers, const SpanMarker& marker);
    void takeOver(QList<SpanMarker> markers, const Attribution* changed);

    int upperBound(int offset) const;
    std::optional<int> startingMarkerAtOrBefore(int offset, const std::optional<Attribution>& attribution) const;
    std::optional<int> endingMarkerAtOrAfter(int offset, const std::optional<Attribution>& attribution,
                                             int fromIndex = 0) const;
    bool isContinuousAttribution(const Attribution& attribution, int start, int end) const;

    QList<SpanMarker> m_markers;
};

// Order-independent, so it agrees with equality.
size_t qHash(const AttributedSpans& spans, size_t seed = 0) noexcept;
