/*
 * Keeps a string and its attribution markers in step while text is cut, joined, inserted or
 * removed. The copying operations first move each boundary off the middle of a surrogate pair and
 * clamp it to the text, then apply the same offsets to the string and to the spans. Text ranges
 * here exclude their end while span ranges include it, so a 1 is subtracted where one becomes the
 * other.
 */
#include "document/attributed_text.h"

QString toString(AttributionVisitEvent event)
{
    return event == AttributionVisitEvent::start ? QStringLiteral("AttributionVisitEvent.start")
                                                 : QStringLiteral("AttributionVisitEvent.end");
}

AttributedText::AttributedText(QString text, AttributedSpans spans) : m_text(std::move(text)), m_spans(std::move(spans))
{
}

// With a surrogate pair at offsets 1 and 2, offset 2 becomes 3; other offsets come back unchanged,
// even those outside the text, so callers clamp the result.
int AttributedText::snapUp(int offset) const
{
    if (offset > 0 && offset < m_text.size() && m_text.at(offset - 1).isHighSurrogate()
        && m_text.at(offset).isLowSurrogate())
        return offset + 1;
    return offset;
}

int AttributedText::snapDown(int offset) const
{
    if (offset > 0 && offset < m_text.size() && m_text.at(offset - 1).isHighSurrogate()
        && m_text.at(offset).isLowSurrogate())
        return offset - 1;
    return offset;
}

// With a pair at 1 and 2, both 1..1 and 2..2 become 1..2. Nothing is clamped to the text here.
SpanRange AttributedText::widen(SpanRange range) const
{
    // Inclusive ends: a start on a low surrogate moves to its high half, an end on a high
    // surrogate moves to its low half.
    range.start = snapDown(range.start);
    if (range.end >= 0 && range.end + 1 < m_text.size() && m_text.at(range.end).isHighSurrogate()
        && m_text.at(range.end + 1).isLowSurrogate())
        ++range.end;
    return range;
}

AttributedSpans AttributedText::copiedSpans(int x, std::optional<int> y) const
{
    const int length = this->length();
    // A start at the text's end has no character of its own, so it falls back to the last one.
    const int copyStart = x < length ? x : length - 1;
    int copyEnd;
    // An empty range still asks for the region of one character, so insertString must drop the
    // spans of empty pieces itself.
    if (y && *y == x)
        copyEnd = copyStart;
    else if (y)
        copyEnd = *y - 1;
    else
        copyEnd = length - 1;
    return m_spans.copyAttributionRegion(copyStart, copyEnd);
}

AttributedText AttributedText::copyText(int startOffset, std::optional<int> endOffset) const
{
    const int length = this->length();
    int x = qBound(0, snapUp(startOffset), length);
    std::optional<int> y;
    // The lower bound x turns a reversed range into an empty one: copyText(4, 2) on five
    // characters gives y = 4.
    if (endOffset)
        y = qBound(x, snapUp(*endOffset), length);
    const int to = y ? *y : length;
    return AttributedText(m_text.mid(x, to - x), copiedSpans(x, y));
}

AttributedText AttributedText::copyAndAppend(const AttributedText& other) const
{
    if (other.m_text.isEmpty())
        return AttributedText(m_text, m_spans.copy());
    if (m_text.isEmpty())
        return AttributedText(other.m_text, other.m_spans.copy());
    AttributedSpans spans = m_spans.copy();
    // The other text's offset 0 lands on length(): bold over all of "ab" and all of "cd" becomes
    // one span 0..3.
    spans.addAt(length(), other.m_spans);
    return AttributedText(m_text + other.m_text, std::move(spans));
}

AttributedText AttributedText::insertString(const QString& textToInsert, int startOffset,
                                            const AttributionSet& applyAttributions) const
{
    // The text before, the inserted text and the text after, appended as copyAndAppend does; the
    // spans are cut and joined piece by piece, the text is built once (a keystroke in a long
    // block copies it once, not four times).
    const int length = this->length();
    const int x = qBound(0, snapUp(startOffset), length);
    const int inserted = int(textToInsert.size());
    AttributedSpans insertedSpans;
    if (inserted > 0) {
        // Two links to different addresses in the set make addAttribution throw, as both would
        // cover the same range.
        for (const Attribution& a : applyAttributions)
            insertedSpans.addAttribution(a, 0, inserted - 1);
    }
    const auto append = [](int lengthA, const AttributedSpans& a, int lengthB, const AttributedSpans& b) {
        // An empty piece must add no markers, since copiedSpans can return some for it.
        if (lengthB == 0)
            return a.copy();
        if (lengthA == 0)
            return b.copy();
        AttributedSpans spans = a.copy();
        spans.addAt(lengthA, b);
        return spans;
    };
    AttributedSpans spans = append(x, copiedSpans(0, x), inserted, insertedSpans);
    // Inserting two plain characters at 2 into bold 0..3 leaves bold 0..1 and 4..5; inserting them
    // bold gives 0..5.
    spans = append(x + inserted, spans, length - x, copiedSpans(x, std::nullopt));
    QString text;
    text.reserve(length + inserted);
    text.append(QStringView(m_text).left(x));
    text.append(textToInsert);
    text.append(QStringView(m_text).mid(x));
    return AttributedText(std::move(text), std::move(spans));
}

AttributedText AttributedText::removeRegion(int startOffset, int endOffset) const
{
    const int length = this->length();
    // The start snaps down and the end up, so removing 2..3 with a pair at 1 and 2 takes out both
    // halves.
    const int x = qBound(0, snapDown(startOffset), length);
    const int y = qBound(x, snapUp(endOffset), length);
    const QString text = (x < 1 ? QString() : m_text.left(x)) + (y >= length ? QString() : m_text.mid(y));
    AttributedSpans spans = m_spans.copy();
    spans.contractAttributions(x, y - x);
    return AttributedText(text, std::move(spans));
}

void AttributedText::addAttribution(const Attribution& attribution, SpanRange range)
{
    range = widen(range);
    m_spans.addAttribution(attribution, range.start, range.end);
    // Not reached when the spans throw, so listeners hear nothing of a rejected change.
    notifyListeners();
}

void AttributedText::clearAttributions(SpanRange range)
{
    range = widen(range);
    m_spans.removeAttributionsWithin(range.start, range.end);
}

bool AttributedText::hasAttributionsWithin(const AttributionSet& attributions, SpanRange range) const
{
    return m_spans.hasAttributionsWithin(attributions, range.start, range.end);
}

QList<AttributionSpan> AttributedText::getAttributionSpansInRange(SpanRange range) const
{
    return m_spans.getAttributionSpansInRange(range.start, range.end);
}

void AttributedText::visitAttributions(const Visitor& visitor) const
{
    // Both events carry the segment's full set, not the difference from its neighbour. Bold on
    // 0..1 of "abcd" gives start 0, end 1, start 2, end 3.
    for (const MultiAttributionSpan& segment : m_spans.collapseSpans(length())) {
        visitor(*this, segment.start, segment.attributions, AttributionVisitEvent::start);
        visitor(*this, segment.end, segment.attributions, AttributionVisitEvent::end);
    }
}

QString AttributedText::toString() const
{
    return QStringLiteral("[AttributedText] - \"") + m_text + QStringLiteral("\"\n") + m_spans.toString();
}

size_t qHash(const AttributedText& text, size_t seed) noexcept
{
    // Listeners take no part, as in equality.
    return qHash(text.text(), seed) ^ qHash(text.spans(), seed);
}
