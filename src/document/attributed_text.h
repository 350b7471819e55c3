#pragma once

#include "document/attributed_spans.h"
#include "document/change_notifier.h"
#include "document/document_exception.h"
#include "document/styled_text_span.h"

#include <QString>
#include <functional>
#include <optional>
#include <type_traits>

enum class AttributionVisitEvent { start, end };

// "AttributionVisitEvent.start" / "AttributionVisitEvent.end".
QString toString(AttributionVisitEvent event);

// A text range for attributions: both ends included.
struct SpanRange {
    int start = 0;
    int end = 0;
    friend bool operator==(const SpanRange& a, const SpanRange& b) { return a.start == b.start && a.end == b.end; }
};

// A text block's characters plus the attributions laid over them. Observable: only
// addAttribution notifies; callers that change `spans()` in place call notifyListeners().
// The copying operations (copyText, copyAndAppend, insertString, removeRegion) leave the
// receiver unchanged and return a new value. Copying an AttributedText never copies listeners.
//
// No operation splits a surrogate pair: a boundary between the two halves of a pair moves past
// the pair when copying or inserting; a removed region or an attribution range widens to whole
// pairs.
class AttributedText : public ChangeNotifier {
public:
    using Visitor = std::function<void(const AttributedText& text, int offset, const AttributionSet& attributions,
                                       AttributionVisitEvent event)>;

    explicit AttributedText(QString text = QString(), AttributedSpans spans = AttributedSpans());

    const QString& text() const { return m_text; }
    // Takes `same`, which holds the same characters, in place of the text's own string, so that
    // the text shares its storage (a block read from a note's text shares the note's). Changes
    // nothing that can be seen, so it does not notify.
    void shareCharacters(const QString& same)
    {
        Q_ASSERT(same == m_text);
        m_text = same;
    }
    int length() const { return int(m_text.size()); }
    AttributedSpans& spans() { return m_spans; }
    const AttributedSpans& spans() const { return m_spans; }

    // start included, end excluded (absent: the text's end).
    [[nodiscard]] AttributedText copyText(int startOffset, std::optional<int> endOffset = std::nullopt) const;
    // This text followed by the other; spans of one attribution meeting at the seam join.
    [[nodiscard]] AttributedText copyAndAppend(const AttributedText& other) const;
    // Inserts the text at the offset; the inserted characters carry exactly the given attributions.
    [[nodiscard]] AttributedText insertString(const QString& textToInsert, int startOffset,
                                              const AttributionSet& applyAttributions = AttributionSet()) const;
    // start included, end excluded.
    [[nodiscard]] AttributedText removeRegion(int startOffset, int endOffset) const;

    // spans().addAttribution over the range, then notifies.
    void addAttribution(const Attribution& attribution, SpanRange range);
    // Removes every attribution found in the range from the range. Does not notify.
    void clearAttributions(SpanRange range);
    [[nodiscard]] bool hasAttributionsWithin(const AttributionSet& attributions, SpanRange range) const;
    [[nodiscard]] AttributionSet getAllAttributionsAt(int offset) const { return m_spans.getAllAttributionsAt(offset); }
    [[nodiscard]] QList<AttributionSpan> getAttributionSpansInRange(SpanRange range) const;
    [[nodiscard]] QList<SpanMarker> getSpanMakersAt(int offset, const Attribution& attribution) const
    {
        return m_spans.getAttributionMarkersAt(offset, attribution);
    }

    // Calls the visitor for every segment of collapseSpans, in text order: (start offset, start)
    // then (end offset, end), both offsets inclusive. An empty text gives no calls.
    void visitAttributions(const Visitor& visitor) const;

    // The styled runs of the text: one run when there is one segment (or the text is empty or
    // its markers are broken), else a parent without text, styled for the empty set, holding one
    // run per segment. The style builder maps an attribution set to a style.
    template <typename StyleBuilder>
    auto computeTextSpan(StyleBuilder&& styleBuilder) const
        -> StyledTextSpan<std::decay_t<std::invoke_result_t<StyleBuilder&, const AttributionSet&>>>;

    // "[AttributedText] - \"text\"\n" + spans' text form.
    QString toString() const;

    friend bool operator==(const AttributedText& a, const AttributedText& b)
    {
        return a.m_text == b.m_text && a.m_spans == b.m_spans;
    }
    friend bool operator!=(const AttributedText& a, const AttributedText& b) { return !(a == b); }

private:
    // The spans copyText(x, y) gives, without copying the text (x and y already snapped).
    AttributedSpans copiedSpans(int x, std::optional<int> y) const;
    int snapUp(int offset) const;
    int snapDown(int offset) const;
    SpanRange widen(SpanRange range) const;

    QString m_text;
    AttributedSpans m_spans;
};

size_t qHash(const AttributedText& text, size_t seed = 0) noexcept;

template <typename StyleBuilder>
auto AttributedText::computeTextSpan(StyleBuilder&& styleBuilder) const
    -> StyledTextSpan<std::decay_t<std::invoke_result_t<StyleBuilder&, const AttributionSet&>>>
{
    using Style = std::decay_t<std::invoke_result_t<StyleBuilder&, const AttributionSet&>>;
    StyledTextSpan<Style> empty;
    empty.style = styleBuilder(AttributionSet());
    if (m_text.isEmpty())
        return empty;
    try {
        const QList<MultiAttributionSpan> segments = m_spans.collapseSpans(length());
        std::vector<StyledTextSpan<Style>> runs;
        runs.reserve(segments.size());
        for (const MultiAttributionSpan& segment : segments) {
            StyledTextSpan<Style> run;
            run.text = m_text.mid(segment.start, segment.end - segment.start + 1);
            run.attributions = segment.attributions;
            run.style = styleBuilder(segment.attributions);
            runs.push_back(std::move(run));
        }
        if (runs.size() == 1)
            return runs.front();
        empty.children = std::move(runs);
        return empty;
    } catch (const DocumentException&) {
        return empty;
    }
}
