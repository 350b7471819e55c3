/*
 * Keeps text attributions as one flat list of start and end markers sorted by offset, where a span
 * includes both its end offsets. Whole spans are not stored: queries that need them pair the
 * markers afresh with pairMarkers(). Adding and removing build a new list beside the old one and
 * hand it to takeOver(), which checks the balance before it replaces m_markers, so a refused edit
 * changes nothing. Shifting, appending and contracting write the list directly. Searches stop
 * early or bisect on the strength of the sort order, so an edit has to leave the list sorted.
 */
#include "document/attributed_spans.h"

#include "document/document_exception.h"
#include "document/document_log.h"
#include "document/incompatible_overlapping_attributions_exception.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <climits>

namespace {

// List order: by offset; at one offset start markers stand before end markers, so a
// one-character span's start precedes its own end.
bool markerLess(const SpanMarker& a, const SpanMarker& b)
{
    if (a.offset() != b.offset())
        return a.offset() < b.offset();
    // Two starts or two ends at one offset compare as equal, whatever their attributions, so
    // stable sorting keeps the order in which they were given.
    return a.isStart() && b.isEnd();
}

QString markerListToString(const QList<SpanMarker>& markers)
{
    QStringList parts;
    parts.reserve(markers.size());
    for (const SpanMarker& m : markers)
        parts << m.toString();
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QString intListToString(const std::vector<int>& values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// Maps attributions to small indexes. Texts use few distinct attributions, so a linear scan
// (remembering the last hit) beats hashing; many distinct ones (links) switch to a hash.
class AttributionIndex {
public:
    // The index of the attribution, adding it when new.
    int indexOf(const Attribution& a)
    {
        // Neighbouring markers often carry the same attribution, so the last hit is tried before
        // either kind of search.
        if (m_last >= 0 && m_items.at(m_last) == a)
            return m_last;
        int found = -1;
        if (m_useHash) {
            found = m_hash.value(a, -1);
        } else {
            for (int i = 0; i < m_items.size(); ++i) {
                if (m_items.at(i) == a) {
                    found = i;
                    break;
                }
            }
        }
        if (found < 0) {
            // New indexes are handed out consecutively from 0. Callers rely on this: they keep a
            // parallel list and append one slot when the returned index equals that list's size.
            found = int(m_items.size());
            m_items.append(a);
            if (m_useHash) {
                // Once the hash is in use it has to learn each new item as well, or a later lookup
                // would miss it and add the attribution a second time.
                m_hash.insert(a, found);
            } else if (m_items.size() > 16) {
                // The 17th distinct attribution triggers the switch. The items collected so far
                // are all entered here, because lookups no longer scan the list from now on.
                m_useHash = true;
                for (int i = 0; i < m_items.size(); ++i)
                    m_hash.insert(m_items.at(i), i);
            }
        }
        m_last = found;
        return found;
    }
    int size() const { return int(m_items.size()); }
    const Attribution& at(int i) const { return m_items.at(i); }
    const QList<Attribution>& items() const { return m_items; }

private:
    QList<Attribution> m_items;
    QHash<Attribution, int> m_hash;
    bool m_useHash = false;
    int m_last = -1;
};

// The markers paired into spans in one pass. `distinct` lists the attributions in the order of
// their first marker; spans are in the order of their start markers. A start without an end, or
// an end without a start, makes no span (such markers cover nothing).
struct PairedSpan {
    int attribution; // index into distinct
    // Both offsets belong to the span, so a span over a single character has start equal to end.
    int start;
    int end;
    int startIndex; // marker indexes
    int endIndex;
};

struct Pairing {
    QList<Attribution> distinct;
    QList<PairedSpan> spans;
};

// With `only` set, markers of other attributions are skipped and `distinct` holds that one
// attribution even when no span is found. Without it, the open start of each attribution is
// tracked side by side, so spans of different attributions may overlap freely.
Pairing pairMarkers(const QList<SpanMarker>& markers, const std::optional<Attribution>& only = std::nullopt)
{
    Pairing result;
    if (only) {
        // One attribution: no index needed.
        int open = -1;
        for (int i = 0; i < markers.size(); ++i) {
            const SpanMarker& m = markers.at(i);
            if (!(m.attribution() == *only))
                continue;
            if (m.isStart()) {
                // A second start while one is open is ignored, so the span runs from the earlier
                // start to the next end.
                if (open < 0)
                    open = i;
            } else if (open >= 0) {
                // Spans of a single attribution close in the order they open, so this branch needs
                // no sort.
                result.spans.append({0, markers.at(open).offset(), m.offset(), open, i});
                open = -1;
            }
        }
        result.distinct.append(*only);
        return result;
    }
    AttributionIndex index;
    QList<int> openStart; // per distinct attribution: index of its open start marker, or -1
    for (int i = 0; i < markers.size(); ++i) {
        const SpanMarker& m = markers.at(i);
        const int a = index.indexOf(m.attribution());
        // An attribution seen for the first time gets the next index, so growing the list by one
        // slot is enough.
        if (a == openStart.size())
            openStart.append(-1);
        if (m.isStart()) {
            if (openStart[a] < 0)
                openStart[a] = i;
        } else if (openStart[a] >= 0) {
            const SpanMarker& s = markers.at(openStart[a]);
            result.spans.append({a, s.offset(), m.offset(), openStart[a], i});
            openStart[a] = -1;
        }
    }
    // This lists every attribution that has a marker, including one whose markers form no span, so
    // presence has to be judged by the spans.
    result.distinct = index.items();
    // Spans were appended as they closed. With A over 0..9 and B over 2..4, B is found first;
    // sorting by start marker puts A in front again.
    std::stable_sort(result.spans.begin(), result.spans.end(),
                     [](const PairedSpan& x, const PairedSpan& y) { return x.startIndex < y.startIndex; });
    return result;
}

bool intersects(const PairedSpan& span, int start, int end)
{
    // Both ranges include their ends: span 2..4 meets 4..7 but not 5..7.
    return span.start <= end && span.end >= start;
}

struct Presence {
    Attribution attribution;
    int firstOffset; // first offset of the queried range where it is present
    int order;       // place of its first marker
};

// Attributions whose id is among `ids` present somewhere in start..end, ordered by the first
// offset where they are present (then by their first marker).
QList<Presence> matchingWithin(const QList<SpanMarker>& markers, const QSet<QString>& ids, int start, int end)
{
    QList<Presence> result;
    if (start > end)
        return result;
    // Pairs all attributions rather than one, since several different attributions can share an id
    // and each has to be reported.
    const Pairing pairing = pairMarkers(markers);
    QHash<int, int> slot; // distinct index -> result index
    for (const PairedSpan& span : pairing.spans) {
        const Attribution& a = pairing.distinct.at(span.attribution);
        if (!ids.contains(a.id()) || !intersects(span, start, end))
            continue;
        // A span that begins before the range counts from the range's start: for 0..5 queried over
        // 3..8 this is 3.
        const int first = qMax(start, span.start);
        auto it = slot.constFind(span.attribution);
        // Several spans of one attribution give one entry, which keeps the smallest first offset.
        if (it == slot.constEnd()) {
            slot.insert(span.attribution, int(result.size()));
            result.append({a, first, span.attribution});
        } else if (first < result[it.value()].firstOffset) {
            result[it.value()].firstOffset = first;
        }
    }
    // Spans that begin before the range all clip to the same first offset, so the order of their
    // first markers decides between them.
    std::stable_sort(result.begin(), result.end(), [](const Presence& x, const Presence& y) {
        return x.firstOffset != y.firstOffset ? x.firstOffset < y.firstOffset : x.order < y.order;
    });
    return result;
}

// The markers that stay when every span of `pairing` meeting start..end is cut out of that
// range, and the markers of the pieces left outside it; none when no span meets the range.
struct RangeCut {
    QList<SpanMarker> kept;
    QList<SpanMarker> pieces;
};

// Builds the lists without changing anything. `kept` stays in list order, but `pieces` follows the
// order of the spans, so the caller has to insert each piece at its sorted place. For example,
// cutting 4..6 out of a span 2..9 drops both its markers and gives pieces for 2..3 and 7..9.
std::optional<RangeCut> cutOutRange(const QList<SpanMarker>& markers, const Pairing& pairing, int start, int end)
{
    // Indexed by marker position, which is why the pairing must have been made from this same
    // list.
    std::vector<bool> dropped(markers.size(), false);
    RangeCut cut;
    bool touched = false;
    for (const PairedSpan& span : pairing.spans) {
        if (!intersects(span, start, end))
            continue;
        touched = true;
        const Attribution& a = pairing.distinct.at(span.attribution);
        dropped[span.startIndex] = true;
        dropped[span.endIndex] = true;
        // The strict comparison means something of the span remains on the left, so start - 1 is
        // never smaller than span.start.
        if (span.start < start) {
            cut.pieces.append(SpanMarker(a, span.start, SpanMarkerType::start));
            cut.pieces.append(SpanMarker(a, start - 1, SpanMarkerType::end));
        }
        // Likewise on the right: the remainder begins just after the range and holds at least one
        // offset.
        if (span.end > end) {
            cut.pieces.append(SpanMarker(a, end + 1, SpanMarkerType::start));
            cut.pieces.append(SpanMarker(a, span.end, SpanMarkerType::end));
        }
    }
    if (!touched)
        return std::nullopt;
    // Leaves room for the pieces, which the callers insert into this list afterwards.
    cut.kept.reserve(markers.size() + cut.pieces.size());
    for (int i = 0; i < markers.size(); ++i)
        if (!dropped[i])
            cut.kept.append(markers.at(i));
    return cut;
}

} // namespace

AttributedSpans::AttributedSpans(const QList<SpanMarker>& attributions) : m_markers(attributions)
{
    // Sorts but does not check the balance, so a list with unpaired markers is accepted here.
    sortMarkers(m_markers);
}

void AttributedSpans::sortMarkers(QList<SpanMarker>& markers)
{
    // Checks first, so a list already in order is not rewritten. The stable sort keeps markers
    // that compare equal in their given order.
    if (!std::is_sorted(markers.cbegin(), markers.cend(), markerLess))
        std::stable_sort(markers.begin(), markers.end(), markerLess);
}

void AttributedSpans::insertMarker(QList<SpanMarker>& markers, const SpanMarker& marker)
{
    // Goes behind markers that compare equal. A start therefore lands after the other starts at
    // its offset but before the ends there, which keeps a one-character span in the right order.
    auto it = std::upper_bound(markers.begin(), markers.end(), marker, markerLess);
    markers.insert(it, marker);
}

// Balanced means that for each attribution starts and ends alternate, beginning with a start and
// finishing with an end. Different attributions are judged independently. An empty list is
// balanced.
bool AttributedSpans::isBalanced(const QList<SpanMarker>& markers)
{
    AttributionIndex index;
    // Stands for "no open start"; ordinary offsets are not expected to reach it.
    constexpr int closed = INT_MIN;
    QList<int> openOffset; // per attribution: offset of its open start
    for (const SpanMarker& m : markers) {
        const int a = index.indexOf(m.attribution());
        if (a == openOffset.size())
            openOffset.append(closed);
        if (m.isStart()) {
            // Two starts in a row would mean overlapping spans of one attribution, which the
            // marker list cannot tell apart.
            if (openOffset[a] != closed)
                return false;
            openOffset[a] = m.offset();
        } else {
            if (openOffset[a] == closed || m.offset() < openOffset[a])
                return false;
            openOffset[a] = closed;
        }
    }
    // A start still open after the last marker has no end.
    for (int open : openOffset)
        if (open != closed)
            return false;
    return true;
}

// The last step of adding and removing. `changed` serves the error message alone and may be null
// when an edit concerns several attributions. The list must already be sorted, since it is stored
// as it comes.
void AttributedSpans::takeOver(QList<SpanMarker> markers, const Attribution* changed)
{
    // Throws before m_markers is touched, so the object keeps its former state when the result is
    // refused.
    if (!isBalanced(markers)) {
        throw DocumentException(QStringLiteral("Refused to change attribution (")
                                + (changed ? changed->toString() : QString())
                                + QStringLiteral("): the result would hold an unbalanced number of `start` and `end` "
                                                 "markers: ")
                                + markerListToString(markers));
    }
    m_markers = std::move(markers);
}

// Bisects for the index of the first marker behind `offset`, which is also the number of markers
// at or before it. Returns the list size when there is none behind it.
int AttributedSpans::upperBound(int offset) const
{
    auto it = std::upper_bound(m_markers.cbegin(), m_markers.cend(), offset,
                               [](int x, const SpanMarker& m) { return x < m.offset(); });
    return int(it - m_markers.cbegin());
}

std::optional<int> AttributedSpans::startingMarkerAtOrBefore(int offset,
                                                             const std::optional<Attribution>& attribution) const
{
    // Walks backwards from the last marker at or before the offset, so the first match is the
    // nearest one.
    for (int i = upperBound(offset) - 1; i >= 0; --i) {
        const SpanMarker& m = m_markers.at(i);
        if (m.isStart() && (!attribution || m.attribution() == *attribution))
            return i;
    }
    return std::nullopt;
}

std::optional<int> AttributedSpans::endingMarkerAtOrAfter(int offset, const std::optional<Attribution>& attribution,
                                                          int fromIndex) const
{
    // The scan starts at fromIndex, so a caller that already holds a start marker can pass the
    // index after it and skip everything earlier. A negative index counts as 0.
    for (int i = qMax(0, fromIndex); i < m_markers.size(); ++i) {
        const SpanMarker& m = m_markers.at(i);
        if (m.isEnd() && m.offset() >= offset && (!attribution || m.attribution() == *attribution))
            return i;
    }
    return std::nullopt;
}

bool AttributedSpans::hasAttributionAt(int offset, const std::optional<Attribution>& attribution) const
{
    const std::optional<int> b = startingMarkerAtOrBefore(offset, attribution);
    if (!b)
        return false;
    // Ends at the start's own offset sort after it, so the search can begin there.
    const std::optional<int> f = endingMarkerAtOrAfter(m_markers.at(*b).offset(), attribution, *b + 1);
    if (!f)
        return false;
    // The end belongs to the nearest start, and may lie before the offset. With spans 0..2 and
    // 6..8, offset 4 finds the start at 0 and the end at 2, so the answer is false.
    return m_markers.at(*b).offset() <= offset && offset <= m_markers.at(*f).offset();
}

AttributionSet AttributedSpans::getAllAttributionsAt(int offset) const
{
    // One pairing pass answers for all attributions at once. The flags are indexed like
    // `distinct`, so an attribution is inserted at most once, in the order of first markers.
    const Pairing pairing = pairMarkers(m_markers);
    QList<bool> present(pairing.distinct.size(), false);
    for (const PairedSpan& span : pairing.spans)
        if (span.start <= offset && offset <= span.end)
            present[span.attribution] = true;
    AttributionSet result;
    for (int i = 0; i < pairing.distinct.size(); ++i)
        if (present.at(i))
            result.insert(pairing.distinct.at(i));
    return result;
}

// True when each of the attributions appears somewhere in the range. They need not overlap one
// another or fill the range. An empty set or a reversed range gives false.
bool AttributedSpans::hasAttributionsWithin(const AttributionSet& attributions, int start, int end) const
{
    if (attributions.isEmpty() || start > end)
        return false;
    for (const Attribution& wanted : attributions) {
        bool found = false;
        for (const PairedSpan& span : pairMarkers(m_markers, wanted).spans) {
            if (intersects(span, start, end)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

AttributionSet AttributedSpans::getMatchingAttributionsWithin(const AttributionSet& attributions, int start,
                                                              int end) const
{
    // Only the ids of the wanted attributions are compared, so the result may hold attributions
    // that differ from those passed in but share an id with one of them.
    QSet<QString> ids;
    for (const Attribution& a : attributions)
        ids.insert(a.id());
    AttributionSet result;
    for (const Presence& p : matchingWithin(m_markers, ids, start, end))
        result.insert(p.attribution);
    return result;
}

// Covers start..end, both included, and ignores a negative or reversed range. Conflicts are looked
// for before anything is built, so the exception leaves the markers unchanged.
void AttributedSpans::addAttribution(const Attribution& newAttribution, int start, int end)
{
    if (start < 0 || start > end)
        return;

    // Looks at every attribution with the same id in the range. The results come in order of first
    // offset, so the exception names the earliest conflict.
    for (const Presence& p : matchingWithin(m_markers, {newAttribution.id()}, start, end)) {
        if (newAttribution.canMergeWith(p.attribution))
            continue;
        throw IncompatibleOverlappingAttributionsException(p.attribution, newAttribution, p.firstOffset);
    }

    // The new span is the union of the range and every span of the attribution that overlaps it;
    // spans that merely touch the range stay separate.
    const Pairing pairing = pairMarkers(m_markers, newAttribution);
    // Adding over 3..6 when 5..9 exists widens the new span to 3..9 and drops the old pair of
    // markers, while a span 0..2 stays as it is. Keeping the old markers would leave two open
    // starts for one attribution.
    int newStart = start;
    int newEnd = end;
    std::vector<bool> dropped(m_markers.size(), false);
    for (const PairedSpan& span : pairing.spans) {
        // Tested against the range asked for, not against the widened span.
        if (!intersects(span, start, end))
            continue;
        newStart = qMin(newStart, span.start);
        newEnd = qMax(newEnd, span.end);
        dropped[span.startIndex] = true;
        dropped[span.endIndex] = true;
    }
    QList<SpanMarker> markers;
    // Room for the two markers inserted below.
    markers.reserve(m_markers.size() + 2);
    for (int i = 0; i < m_markers.size(); ++i)
        if (!dropped[i])
            markers.append(m_markers.at(i));
    // The remaining markers are still in order, so each new marker can be placed by bisection
    // instead of sorting again.
    insertMarker(markers, SpanMarker(newAttribution, newStart, SpanMarkerType::start));
    insertMarker(markers, SpanMarker(newAttribution, newEnd, SpanMarkerType::end));
    takeOver(std::move(markers), &newAttribution);
}

// Takes the attribution out of start..end, both included; spans reaching beyond it are shortened
// or split in two. A bad range throws here, where addAttribution() simply returns.
void AttributedSpans::removeAttribution(const Attribution& attribution, int start, int end)
{
    if (start < 0 || end < start) {
        throw DocumentException(QStringLiteral("removeAttribution() did not satisfy start < 0 and start > end, start: ")
                                + QString::number(start) + QStringLiteral(", end: ") + QString::number(end));
    }
    // Nothing to remove is not an error, and the list is left untouched.
    if (!hasAttributionsWithin({attribution}, start, end))
        return;

    std::optional<RangeCut> cut = cutOutRange(m_markers, pairMarkers(m_markers, attribution), start, end);
    if (!cut)
        return;
    // The pieces arrive in span order, which need not be list order, so each is inserted at its
    // own sorted place before the balance check.
    for (const SpanMarker& piece : cut->pieces)
        insertMarker(cut->kept, piece);
    takeOver(std::move(cut->kept), &attribution);
}

// Clears every attribution from the range. Unlike removeAttribution(), it moves a negative start
// up to 0 and ignores a reversed range.
void AttributedSpans::removeAttributionsWithin(int start, int end)
{
    start = qMax(0, start);
    if (start > end)
        return;
    std::optional<RangeCut> cut = cutOutRange(m_markers, pairMarkers(m_markers), start, end);
    if (!cut)
        return;
    for (const SpanMarker& piece : cut->pieces)
        insertMarker(cut->kept, piece);
    // No single attribution is being changed, so the error message is given none.
    takeOver(std::move(cut->kept), nullptr);
}

// True when one span covers the whole of start..end. Two spans that only adjoin do not count: over
// 0..5, the spans 0..2 and 3..5 give false, because the first end found is at 2.
bool AttributedSpans::isContinuousAttribution(const Attribution& attribution, int start, int end) const
{
    // The nearest start marker of the attribution at or before start.
    int b = -1;
    for (int i = 0; i < m_markers.size(); ++i) {
        const SpanMarker& m = m_markers.at(i);
        if (!m.isStart() || !(m.attribution() == attribution))
            continue;
        // Markers are sorted, so no later one can lie at or before start.
        if (m.offset() > start)
            break;
        b = i;
    }
    if (b < 0)
        return false;
    const SpanMarker& startMarker = m_markers.at(b);
    for (int i = b + 1; i < m_markers.size(); ++i) {
        const SpanMarker& m = m_markers.at(i);
        // Skips other attributions, and also repeats of the same start marker, which would
        // otherwise be reported as an inconsistency.
        if (!(m.attribution() == attribution) || m.offset() < startMarker.offset() || m == startMarker)
            continue;
        // A different start before any end means the markers do not alternate. This is logged and
        // answered with false rather than thrown, so that a query does not fail.
        if (m.isStart()) {
            qCWarning(lcAttributions) << "Inconsistent attributions state. Found a `start` marker following a "
                                         "`start` marker.";
            qCWarning(lcAttributions).noquote() << toString();
            return false;
        }
        // The first end after the start closes the span, so its offset alone decides.
        return m.offset() >= end;
    }
    qCWarning(lcAttributions) << "Inconsistent attribution markers. Found a `start` marker with no matching `end`.";
    qCWarning(lcAttributions).noquote() << toString();
    return false;
}

void AttributedSpans::toggleAttribution(const Attribution& attribution, int start, int end)
{
    // A range that is covered only in part, or by several spans, counts as not covered, so the
    // first toggle fills it and the next one clears it.
    if (isContinuousAttribution(attribution, start, end))
        removeAttribution(attribution, start, end);
    else
        addAttribution(attribution, start, end);
}

// Copies start..end, both included, with offsets counted from start. Spans that cross an edge are
// closed off there: copying 4..6 from a span 2..8 gives 0..2. Three steps collect the starts open
// at the left edge, the markers inside, and the ends missing at the right edge.
AttributedSpans AttributedSpans::copyAttributionRegion(int start, int end) const
{
    QList<SpanMarker> out;
    out.reserve(m_markers.size() + 8);

    AttributionIndex openIndex;
    QList<int> openCount;
    for (const SpanMarker& m : m_markers) {
        if (m.offset() >= start)
            break;
        const int a = openIndex.indexOf(m.attribution());
        if (a == openCount.size())
            openCount.append(0);
        // After the loop the sum is 1 for a span still open at the left edge and 0 when all
        // earlier spans have closed. Any other value means unbalanced markers.
        openCount[a] += m.isStart() ? 1 : -1;
    }
    for (int a = 0; a < openIndex.size(); ++a) {
        const int count = openCount.at(a);
        if (count == 1) {
            // The span began before the region, so in the copy it begins at its first offset.
            out.append(SpanMarker(openIndex.at(a), 0, SpanMarkerType::start));
        } else if (count != 0) {
            throw DocumentException(QStringLiteral("Found an unbalanced number of `start` and `end` markers before offset: ")
                                    + QString::number(start) + QStringLiteral(" - ") + markerListToString(m_markers));
        }
    }

    for (const SpanMarker& m : m_markers)
        if (m.offset() >= start && m.offset() <= end)
            out.append(m.copyWith(m.offset() - start));

    // The mirror image of the first step: it walks from the back, and an end without its start
    // behind `end` belongs to a span that reaches over the right edge.
    AttributionIndex closeIndex;
    QList<int> closeCount;
    for (int i = int(m_markers.size()) - 1; i >= 0; --i) {
        const SpanMarker& m = m_markers.at(i);
        if (m.offset() <= end)
            break;
        const int a = closeIndex.indexOf(m.attribution());
        if (a == closeCount.size())
            closeCount.append(0);
        closeCount[a] += m.isEnd() ? 1 : -1;
    }
    for (int a = 0; a < closeIndex.size(); ++a) {
        const int count = closeCount.at(a);
        if (count == 1) {
            // Offsets in the copy run from 0 to end - start, so the cut span ends on the last of
            // them.
            out.append(SpanMarker(closeIndex.at(a), end - start, SpanMarkerType::end));
        } else if (count != 0) {
            throw DocumentException(QStringLiteral("Found an unbalanced number of `start` and `end` markers after offset: ")
                                    + QString::number(end) + QStringLiteral(" - ") + markerListToString(m_markers));
        }
    }
    // The markers were appended in three steps; the constructor puts them in list order.
    return AttributedSpans(out);
}

void AttributedSpans::pushAttributionsBack(int count)
{
    // All offsets move by the same amount, so the order is kept and no sort is needed.
    for (SpanMarker& m : m_markers)
        m = m.copyWith(m.offset() + count);
}

// Appends the spans of `other`, moved by `offset`, and fuses those that meet at the seam. With
// offset 5, a span 2..4 here and 0..3 of the same attribution in `other` become one span 2..8.
void AttributedSpans::addAt(int offset, const AttributedSpans& other)
{
    // Everything held here must lie before the seam, at offset - 1 at the latest; otherwise the
    // two lists could not simply be joined end to end. An empty list accepts any offset.
    if (!m_markers.isEmpty() && m_markers.last().offset() >= offset) {
        throw DocumentException(QStringLiteral("Another AttributedSpans can only be appended after the final marker in "
                                               "this AttributedSpans. Final marker: ")
                                + m_markers.last().toString());
    }
    AttributedSpans shifted = other.copy();
    shifted.pushAttributionsBack(offset);

    // Join spans of one attribution that meet at the seam: an end at offset - 1 (the tail of this
    // list, which is sorted and ends before offset) and a start at offset (the head of the
    // shifted list).
    std::vector<bool> dropLeft(m_markers.size(), false);
    std::vector<bool> dropRight(shifted.m_markers.size(), false);
    // Both loops stay at the seam: the sort order lets each stop at the first marker with another
    // offset.
    for (int r = 0; r < shifted.m_markers.size() && shifted.m_markers.at(r).offset() == offset; ++r) {
        const SpanMarker& right = shifted.m_markers.at(r);
        if (!right.isStart())
            continue;
        for (int l = int(m_markers.size()) - 1; l >= 0 && m_markers.at(l).offset() == offset - 1; --l) {
            const SpanMarker& left = m_markers.at(l);
            // An end already dropped is passed over, so each end is matched with one start at
            // most.
            if (!dropLeft[l] && left.isEnd() && left.attribution() == right.attribution()) {
                dropLeft[l] = true;
                dropRight[r] = true;
                break;
            }
        }
    }
    // Leaving out the matched end and start makes the outer two markers a pair, which is what
    // fuses the spans.
    QList<SpanMarker> combined;
    combined.reserve(m_markers.size() + shifted.m_markers.size());
    for (int i = 0; i < m_markers.size(); ++i)
        if (!dropLeft[i])
            combined.append(m_markers.at(i));
    for (int i = 0; i < shifted.m_markers.size(); ++i)
        if (!dropRight[i])
            combined.append(shifted.m_markers.at(i));
    m_markers = std::move(combined);
}

// Follows a deletion of `count` characters at startOffset. Markers before the run stay, those
// behind it move back by `count`, and those within it vanish, or are set again at the edge when
// their partner survives. Deleting 4 at offset 2 turns a span 3..8 into 2..4.
void AttributedSpans::contractAttributions(int startOffset, int count)
{
    const int x = startOffset;
    const int runEnd = startOffset + count; // excluded
    QList<SpanMarker> out;
    out.reserve(m_markers.size());

    for (const SpanMarker& m : m_markers)
        if (m.offset() < x)
            out.append(m);

    // An attribution in lostEnd has an end in the run whose start lies before it; one in lostStart
    // has a start in the run whose end comes later.
    AttributionSet lostEnd;
    AttributionSet lostStart;
    for (const SpanMarker& m : m_markers) {
        if (m.offset() < x || m.offset() >= runEnd)
            continue;
        if (m.isStart()) {
            // A start cancels an earlier lost end. With spans 0..3 and 5..8 and the run 2..5, the
            // end at 3 and the start at 5 both vanish, and the two spans become one, 0..4.
            if (!lostEnd.remove(m.attribution()))
                lostStart.insert(m.attribution());
        } else {
            // An end cancels a start lost in the same run, so a span wholly inside the run
            // disappears without trace.
            if (!lostStart.remove(m.attribution()))
                lostEnd.insert(m.attribution());
        }
    }
    // The first character behind the run moves to x, so the surviving part begins there.
    for (const Attribution& a : lostStart)
        out.append(SpanMarker(a, x, SpanMarkerType::start));
    // The last character that stays before the run is at x - 1.
    for (const Attribution& a : lostEnd)
        out.append(SpanMarker(a, x > 0 ? x - 1 : 0, SpanMarkerType::end));

    for (const SpanMarker& m : m_markers)
        if (m.offset() >= runEnd)
            out.append(m.copyWith(m.offset() - count));

    // The restored ends at x - 1 were appended after the restored starts at x: put them in list
    // order, so every query can rely on the list being sorted.
    sortMarkers(out);
    m_markers = std::move(out);
}

// Divides 0..contentLength - 1 into adjoining segments, each with the set of attributions that
// holds throughout it. For length 10 and one span 3..5 the segments are 0..2, 3..5 and 6..9, the
// outer two with empty sets. No content gives an empty list.
QList<MultiAttributionSpan> AttributedSpans::collapseSpans(int contentLength) const
{
    QList<MultiAttributionSpan> result;
    if (contentLength <= 0)
        return result;
    const int last = contentLength - 1;

    // Start and end points; duplicates are dropped after sorting.
    std::vector<int> starts{0};
    std::vector<int> ends;
    starts.reserve(m_markers.size() + 1);
    ends.reserve(m_markers.size() + 1);
    for (const SpanMarker& m : m_markers) {
        // Markers behind the content make no boundary. A span that reaches beyond it still fills
        // the segments up to the last one, since attributions are assigned from the paired spans
        // below.
        if (m.offset() > last)
            break;
        const int p = m.offset();
        if (m.isStart()) {
            starts.push_back(p);
            // Each boundary adds a start and the end just before it, so the two lists match in
            // length. At offset 0 there is nothing before, and the initial 0 in starts already
            // covers it.
            if (p > 0)
                ends.push_back(p - 1);
        } else {
            ends.push_back(p);
            // The same from the other side: the next segment begins after this end, unless the
            // content stops here.
            if (p < last)
                starts.push_back(p + 1);
        }
    }
    ends.push_back(last);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());

    if (starts.size() != ends.size()) {
        throw DocumentException(QStringLiteral(" - mismatch between number of start points and end points. Content length: ")
                                + QString::number(contentLength) + QStringLiteral(", Start: ")
                                + QString::number(starts.size()) + QStringLiteral(" -> ") + intListToString(starts)
                                + QStringLiteral(", End: ") + QString::number(ends.size()) + QStringLiteral(" -> ")
                                + intListToString(ends) + QStringLiteral(", from attributions: ")
                                + markerListToString(m_markers));
    }
    result.reserve(qsizetype(starts.size()));
    for (size_t i = 0; i < starts.size(); ++i)
        result.append({AttributionSet(), starts[i], ends[i]});

    // Every span boundary is a segment boundary, so each span covers whole segments: add its
    // attribution to the segments whose start it covers, attribution by attribution in the order
    // of their first marker.
    const Pairing pairing = pairMarkers(m_markers);
    // The pointers refer into pairing.spans, which is const and outlives them.
    QList<QList<const PairedSpan*>> byAttribution(pairing.distinct.size());
    for (const PairedSpan& span : pairing.spans)
        byAttribution[span.attribution].append(&span);
    for (int a = 0; a < pairing.distinct.size(); ++a) {
        for (const PairedSpan* span : byAttribution.at(a)) {
            // Finds the segment that begins where the span does, then goes on through all segments
            // beginning inside the span.
            auto first = std::lower_bound(starts.cbegin(), starts.cend(), span->start);
            for (auto it = first; it != starts.cend() && *it <= span->end; ++it)
                result[int(it - starts.cbegin())].attributions.insert(pairing.distinct.at(a));
        }
    }
    return result;
}

// Returns the whole span around the offset. Throws when the attribution is not there, so callers
// that are unsure have to ask hasAttributionAt() first.
AttributionSpan AttributedSpans::expandAttributionToSpan(const Attribution& attribution, int offset) const
{
    if (!hasAttributionAt(offset, attribution)) {
        throw DocumentException(QStringLiteral("Tried to expand attribution (") + attribution.toString()
                                + QStringLiteral(") at offset \"") + QString::number(offset)
                                + QStringLiteral("\" but the given attribution does not exist at that offset."));
    }
    // Both searches are the ones hasAttributionAt() has just made with success, so neither result
    // can be empty here.
    const int b = *startingMarkerAtOrBefore(offset, attribution);
    const int f = *endingMarkerAtOrAfter(m_markers.at(b).offset(), attribution, b + 1);
    return {attribution, m_markers.at(b).offset(), m_markers.at(f).offset()};
}

// Gives the nearest matching start at or before the offset, followed by the nearest matching end
// at or after it. The two are searched for separately, so the result holds none, one or two
// markers.
QList<SpanMarker> AttributedSpans::getAttributionMarkersAt(int offset, const Attribution& attribution) const
{
    QList<SpanMarker> result;
    auto matches = [&](const SpanMarker& m) {
        // Looser than equality: an attribution with the same id matches when it can merge with the
        // given one.
        return m.attribution().id() == attribution.id() && m.attribution().canMergeWith(attribution);
    };
    for (int i = upperBound(offset) - 1; i >= 0; --i) {
        const SpanMarker& m = m_markers.at(i);
        if (m.isStart() && matches(m)) {
            result.append(m);
            break;
        }
    }
    // Bisects to the first marker at the offset itself, so an end exactly there is found.
    auto from = std::lower_bound(m_markers.cbegin(), m_markers.cend(), offset,
                                 [](const SpanMarker& m, int x) { return m.offset() < x; });
    for (auto it = from; it != m_markers.cend(); ++it) {
        if (it->isEnd() && matches(*it)) {
            result.append(*it);
            break;
        }
    }
    return result;
}

QList<AttributionSpan> AttributedSpans::getAttributionSpansInRange(int start, int end) const
{
    struct Found {
        AttributionSpan span;
        int firstOffset;
        int order;
    };
    QList<Found> found;
    if (start > end)
        return {};
    const Pairing pairing = pairMarkers(m_markers);
    for (const PairedSpan& span : pairing.spans) {
        if (!intersects(span, start, end))
            continue;
        // The span keeps its full extent, even outside the range; the clipped offset serves for
        // sorting only.
        found.append({{pairing.distinct.at(span.attribution), span.start, span.end}, qMax(start, span.start),
                      span.attribution});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
        return x.firstOffset != y.firstOffset ? x.firstOffset < y.firstOffset : x.order < y.order;
    });
    QList<AttributionSpan> result;
    result.reserve(found.size());
    // Drops spans with equal attribution and bounds, keeping the first.
    for (const Found& f : found)
        if (!result.contains(f.span))
            result.append(f.span);
    return result;
}

QList<AttributionSpan> AttributedSpans::spansOf(const Attribution& attribution) const
{
    QList<AttributionSpan> result;
    for (const PairedSpan& span : pairMarkers(m_markers, attribution).spans)
        result.append({attribution, span.start, span.end});
    return result;
}

QString AttributedSpans::toString() const
{
    // Two markers make a span; an odd count is rounded up, so 3 markers read as 2 spans.
    QString text = QStringLiteral("[AttributedSpans] (") + QString::number(qRound(m_markers.size() / 2.0))
        + QStringLiteral(" spans):");
    for (const SpanMarker& m : m_markers)
        text += QStringLiteral("\n - ") + m.toString();
    return text;
}

// Compares the markers as a multiset: order does not matter, but the number of repeats does. The
// direct comparison comes first because lists in the same order need no counting.
bool operator==(const AttributedSpans& a, const AttributedSpans& b)
{
    if (a.m_markers.size() != b.m_markers.size())
        return false;
    if (a.m_markers == b.m_markers)
        return true;
    QHash<SpanMarker, int> counts;
    for (const SpanMarker& m : a.m_markers)
        ++counts[m];
    for (const SpanMarker& m : b.m_markers) {
        auto it = counts.find(m);
        // With equal sizes, finding each marker of b among those counted from a is enough; no
        // second pass is needed.
        if (it == counts.end() || it.value() == 0)
            return false;
        --it.value();
    }
    return true;
}

size_t qHash(const AttributedSpans& spans, size_t seed) noexcept
{
    size_t h = 0;
    // Adding the marker hashes makes the result independent of their order, as operator==
    // requires: objects that compare equal must hash alike.
    for (const SpanMarker& m : spans.markers())
        h += qHash(m, seed);
    return h;
}
