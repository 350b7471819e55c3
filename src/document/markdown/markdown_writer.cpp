#include "document/markdown/markdown_writer.h"

#include "document/code_node.h"
#include "document/document_exception.h"
#include "document/file_node.h"
#include "document/horizontal_rule_node.h"
#include "document/image_node.h"
#include "document/latex_node.h"
#include "document/list_item_node.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_text.h"
#include "document/markdown/table_cell_text.h"
#include "document/multi_attribution_span.h"
#include "document/paragraph_node.h"
#include "document/span_marker.h"
#include "document/table_node.h"

#include <algorithm>
#include <initializer_list>
#include <array>
#include <typeinfo>
#include <vector>

using markdown::isAsciiDigit;
using markdown::isAsciiPunctuation;
using markdown::isFlankSpace;

namespace {

// Styles in their writing order; the link is outermost.
enum Style : int { Link = 0, Code, Bold, Underline, Italics, Strike, Label, Tt, StyleCount };

const std::array<QLatin1String, StyleCount> kMarkers = {
    QLatin1String(""),  QLatin1String("`"),  QLatin1String("**"), QLatin1String("~"),
    QLatin1String("__"), QLatin1String("~~"), QLatin1String("@@"), QLatin1String("%%"),
};

int styleOf(const Attribution& attribution)
{
    if (attribution.isLink())
        return Link;
    // The ids differ in length or first letter; one comparison confirms.
    const QString& id = attribution.id();
    const QString* known = nullptr;
    int kind = -1;
    switch (id.size()) {
    case 2: known = &Attributions::ttId; kind = Tt; break;
    case 4:
        if (id.at(0) == QLatin1Char('c')) {
            known = &Attributions::codeId;
            kind = Code;
        } else {
            known = &Attributions::boldId;
            kind = Bold;
        }
        break;
    case 5: known = &Attributions::labelId; kind = Label; break;
    case 7: known = &Attributions::italicsId; kind = Italics; break;
    case 9: known = &Attributions::underlineId; kind = Underline; break;
    case 13: known = &Attributions::strikethroughId; kind = Strike; break;
    default: return -1;
    }
    return id == *known ? kind : -1;
}

// A stretch [start, end) of the text whose characters all carry the same styles: a bit per
// marker style and the index of the link (or -1). The text is written from its segments, each
// one a maximal run of characters of equal styles.
struct Segment {
    int start;
    int end;
    unsigned mask;
    int link;
};

bool sameStyle(const Segment& a, const Segment& b)
{
    return a.mask == b.mask && a.link == b.link;
}

// An attribution's range of characters [start, end): a marker style, or a link's index.
struct StyleRange {
    int start;
    int end;
    int kind;
};

// A link address as the reader takes it back exactly. Reading removes two layers of escapes: the
// link destination keeps only the second character of a backslash pair before "\\", "(" or ")",
// and the link's address attribute then turns a backslash before punctuation into that character
// (before anything else into "%5C" and the character) and a quotation mark into "%22". So each
// backslash is written as four, "(" and ")" behind one backslash, a first "<" behind one too (it
// would start the bracketed form; the attribute layer drops that backslash again), and a
// quotation mark as "%22", the form it reads back as anyway. White space that would end the
// address (space, line ends, form feed), and white space at its start, is percent-encoded.
void appendLinkAddress(QString& out, const QString& address)
{
    // Characters go out in runs between the ones that need a backslash or a percent form.
    qsizetype runStart = 0;
    auto percent = [&out](char16_t u) {
        out += QLatin1Char('%');
        out += QLatin1Char("0123456789ABCDEF"[u >> 4]);
        out += QLatin1Char("0123456789ABCDEF"[u & 15]);
    };
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char16_t u = address.at(i).unicode();
        if (u > ' ' && u != '(' && u != ')' && u != '\\' && u != '"' && !(i == 0 && u == '<'))
            continue;
        out += QStringView(address).mid(runStart, i - runStart);
        if (u == '\\') {
            out += QLatin1String("\\\\\\\\");
            runStart = i + 1;
        } else if (u == '(' || u == ')' || (i == 0 && u == '<')) {
            out += QLatin1Char('\\');
            runStart = i;
        } else if (u == '"' || u == ' ' || u == '\n' || u == '\r' || u == 0x0c || (i == 0 && u >= 9 && u <= 13)) {
            percent(u);
            runStart = i + 1;
        } else {
            runStart = i;
        }
    }
    out += QStringView(address).mid(runStart);
}

// The character of the plain text that the block level would read as a block marker when it
// starts the block: the first non-blank character when it can start a block kind, a table row
// or a formula, or the "." / ")" after a leading number.
qsizetype blockMarkerIndex(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    if (i >= text.size())
        return -1;
    switch (text.at(i).unicode()) {
    case '#': case '>': case '-': case '*': case '+': case '`': case '$': case '\\': case '[':
    case '!': case '<': case '|': case '_': case '~':
        return i;
    default:
        break;
    }
    qsizetype d = i;
    while (d < text.size() && isAsciiDigit(text.at(d)))
        ++d;
    if (d > i && d < text.size() && (text.at(d) == QLatin1Char('.') || text.at(d) == QLatin1Char(')')))
        return d;
    return -1;
}

bool isRunMarker(QChar c)
{
    const char16_t u = c.unicode();
    return u == '*' || u == '_' || u == '@' || u == '%';
}

// Appends text[from, to) escaped. `styled`: some style or link is open around these characters.
void appendEscaped(QString& out, const QString& text, qsizetype from, qsizetype to, bool styled,
                   qsizetype blockMarker)
{
    // Characters go out in runs between the escapes, not one by one. Only these ASCII
    // characters may need a backslash; any other character only when it is the block marker.
    static constexpr auto mayEscape = [] {
        std::array<bool, 128> table{};
        for (char c : {'\\', '`', '~', '[', ']', '*', '_', '@', '%', '!', '<'})
            table[size_t(c)] = true;
        return table;
    }();
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype runStart = from;
    qsizetype i = from;
    while (true) {
        // Up to the next character that may need a backslash, or the block marker.
        const qsizetype stop = blockMarker >= i && blockMarker < to ? blockMarker : to;
        while (i < stop && (data[i] >= 128 || !mayEscape[data[i]]))
            ++i;
        if (i >= to)
            break;
        const char16_t u = data[i];
        const QChar c(u);
        const bool first = i == from;
        const bool last = i + 1 == to;
        bool escape = false;
        if (i == blockMarker) {
            escape = true;
        } else if (u == '\\') {
            escape = last || isAsciiPunctuation(text.at(i + 1)) || text.at(i + 1) == QLatin1Char('\n');
        } else if (u == '`' || u == '~' || u == '[' || u == ']') {
            escape = true;
        } else if (isRunMarker(c)) {
            escape = styled || first || last || text.at(i - 1) == c || text.at(i + 1) == c;
        } else if (u == '!') {
            escape = last;
        } else if (u == '<') {
            // Could start an HTML tag or an autolink with whatever follows.
            escape = last || !markdown::isJsSpace(text.at(i + 1));
        }
        if (escape) {
            out += QStringView(text).mid(runStart, i - runStart);
            out += QLatin1Char('\\');
            runStart = i;
        }
        ++i;
    }
    out += QStringView(text).mid(runStart, to - runStart);
}

// Working space of one text's writing, kept per thread so that writing a note allocates it once.
struct InlineScratch {
    std::vector<Segment> segments;
    std::vector<Segment> splitSegments;
    std::vector<QString> links;
    std::vector<int> cuts;
    std::vector<StyleRange> named;
    std::vector<StyleRange> cleared;
    std::vector<std::array<int, StyleCount>> counts;
    std::vector<size_t> next;
    std::vector<std::pair<qsizetype, qsizetype>> runs[StyleCount];
    std::vector<const Attribution*> others;
};

bool hasStyle(const Segment& segment, int kind, int link)
{
    return kind == Link ? (segment.link >= 0 && segment.link == link) : (segment.mask & (1u << kind)) != 0;
}

// Joins neighbouring segments of equal styles.
void mergeEqual(std::vector<Segment>& segments)
{
    size_t kept = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (kept > 0 && sameStyle(segments[kept - 1], segments[i]))
            segments[kept - 1].end = segments[i].end;
        else
            segments[kept++] = segments[i];
    }
    segments.resize(kept);
}

// Sorts the cut offsets and drops repeats.
void sortCuts(std::vector<int>& cuts)
{
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
}

// The index of the segment starting at `offset` (a cut of the segments), or the count at the end.
size_t segmentAt(const std::vector<Segment>& segments, int offset)
{
    const auto it = std::lower_bound(segments.begin(), segments.end(), offset,
                                     [](const Segment& segment, int value) { return segment.start < value; });
    return size_t(it - segments.begin());
}

// Splits the segments of [0, n) at every cut inside them.
void splitAt(std::vector<Segment>& segments, std::vector<int>& cuts, std::vector<Segment>& out)
{
    sortCuts(cuts);
    out.clear();
    size_t c = 0;
    for (const Segment& segment : segments) {
        int from = segment.start;
        while (c < cuts.size() && cuts[c] <= from)
            ++c;
        for (; c < cuts.size() && cuts[c] < segment.end; ++c) {
            out.push_back({from, cuts[c], segment.mask, segment.link});
            from = cuts[c];
        }
        out.push_back({from, segment.end, segment.mask, segment.link});
    }
    segments.swap(out);
}

// Adds (`set`) or clears the marker styles of the ranges; the ranges' ends are cuts of the
// segments. Each style is counted per segment, so overlapping ranges cost no more than others.
void applyRanges(std::vector<Segment>& segments, const std::vector<StyleRange>& ranges, bool set,
                 std::vector<std::array<int, StyleCount>>& delta)
{
    delta.assign(segments.size() + 1, std::array<int, StyleCount>{});
    for (const StyleRange& range : ranges) {
        ++delta[segmentAt(segments, range.start)][size_t(range.kind)];
        --delta[segmentAt(segments, range.end)][size_t(range.kind)];
    }
    std::array<int, StyleCount> count{};
    for (size_t i = 0; i < segments.size(); ++i) {
        for (int kind = 0; kind < StyleCount; ++kind) {
            count[size_t(kind)] += delta[i][size_t(kind)];
            if (count[size_t(kind)] > 0) {
                if (set)
                    segments[i].mask |= 1u << kind;
                else
                    segments[i].mask &= ~(1u << kind);
            }
        }
    }
}

// Writes the text with markers, keeping open styles on a stack; at each change the styles that
// end are closed (with those above them) and the new ones opened, the longest-lasting first so
// that it encloses the others. Records each style's emitted runs as character ranges.
void emitStyled(QString& out, const QString& text, const std::vector<Segment>& segments,
                const std::vector<QString>& links, qsizetype blockMarker,
                std::vector<std::pair<qsizetype, qsizetype>>* runs, std::vector<std::array<int, StyleCount>>& lasts)
{
    const qsizetype n = text.size();
    const size_t count = segments.size();
    // How far each style of a segment lasts from its end on (a link: the same link).
    lasts.resize(count);
    for (size_t s = count; s-- > 0;) {
        const Segment& segment = segments[s];
        for (int kind = 0; kind < StyleCount; ++kind) {
            if (!hasStyle(segment, kind, segment.link))
                continue;
            lasts[s][size_t(kind)] = s + 1 < count && hasStyle(segments[s + 1], kind, segment.link)
                ? lasts[s + 1][size_t(kind)]
                : segment.end;
        }
    }
    struct Open {
        int kind;
        qsizetype from;
    };
    // At most one of each style is open.
    struct {
        std::array<Open, StyleCount> items;
        size_t count = 0;
        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        const Open* begin() const { return items.data(); }
        const Open* end() const { return items.data() + count; }
        const Open& operator[](size_t i) const { return items[i]; }
        const Open& back() const { return items[count - 1]; }
        void pop_back() { --count; }
        void push_back(Open o) { items[count++] = o; }
    } open;
    int openLink = -1;
    auto closeFrom = [&](size_t k, qsizetype at) {
        while (open.size() > k) {
            const Open top = open.back();
            open.pop_back();
            runs[top.kind].push_back({top.from, at});
            if (top.kind == Link) {
                out += QLatin1String("](");
                appendLinkAddress(out, links[size_t(openLink)]);
                out += QLatin1Char(')');
                openLink = -1;
            } else {
                out += kMarkers[size_t(top.kind)];
            }
        }
    };
    std::array<std::pair<qsizetype, int>, StyleCount> opening;
    for (size_t s = 0; s < count; ++s) {
        const Segment& segment = segments[s];
        const qsizetype i = segment.start;
        size_t keep = 0;
        while (keep < open.size() && hasStyle(segment, open[keep].kind, openLink))
            ++keep;
        closeFrom(keep, i);
        // Styles to open, by how far they last from here (longest first), then link, then rank.
        size_t openingCount = 0;
        for (int kind = 0; kind < StyleCount; ++kind) {
            if (!hasStyle(segment, kind, segment.link))
                continue;
            if (std::any_of(open.begin(), open.end(), [kind](const Open& o) { return o.kind == kind; }))
                continue;
            // Inserted after those lasting as long: the order stays stable.
            const std::pair<qsizetype, int> entry{lasts[s][size_t(kind)], kind};
            size_t at = openingCount++;
            for (; at > 0 && opening[at - 1].first < entry.first; --at)
                opening[at] = opening[at - 1];
            opening[at] = entry;
        }
        for (size_t o = 0; o < openingCount; ++o) {
            const auto [last, kind] = opening[o];
            if (kind == Link) {
                out += QLatin1Char('[');
                openLink = segment.link;
            } else {
                out += kMarkers[size_t(kind)];
            }
            open.push_back({kind, i});
        }
        appendEscaped(out, text, i, segment.end, !open.empty(), blockMarker);
    }
    closeFrom(0, n);
}

enum class Sweep { done, unpaired, general };

// The usual case in one pass: every marker within the text and in the list's order, links that
// do not overlap. Each style then holds from its start marker to its end marker, and the
// segments come out in order. Gives `general` for anything else.
Sweep sweepSegments(const QList<SpanMarker>& markers, int n, InlineScratch& scratch, bool& anyStyle)
{
    std::vector<Segment>& segments = scratch.segments;
    std::vector<QString>& links = scratch.links;
    std::vector<const Attribution*>& others = scratch.others;
    segments.clear();
    others.clear();
    std::array<int, StyleCount> open{};
    const QString* openLink = nullptr;
    unsigned mask = 0;
    int link = -1;
    int segmentStart = 0;
    bool styled = false;
    // The styles change at `at`: the characters before it form a segment of the styles so far.
    auto changeAt = [&](int at) {
        if (at <= segmentStart)
            return;
        if (!segments.empty() && segments.back().mask == mask && segments.back().link == link)
            segments.back().end = at;
        else
            segments.push_back({segmentStart, at, mask, link});
        segmentStart = at;
    };
    const int last = n - 1;
    for (const SpanMarker& marker : markers) {
        const int offset = marker.offset();
        if (offset < 0 || offset > last)
            return Sweep::general;
        const Attribution& attribution = marker.attribution();
        const int kind = styleOf(attribution);
        if (marker.isStart()) {
            if (offset < segmentStart)
                return Sweep::general;
            if (kind < 0) {
                others.push_back(&attribution);
                continue;
            }
            changeAt(offset);
            styled = true;
            if (kind == Link) {
                if (openLink)
                    return Sweep::general;
                openLink = &attribution.address();
                if (links.empty() || links.back() != *openLink)
                    links.push_back(*openLink);
                link = int(links.size()) - 1;
            } else {
                ++open[size_t(kind)];
                mask |= 1u << kind;
            }
            continue;
        }
        if (offset + 1 < segmentStart)
            return Sweep::general;
        if (kind < 0) {
            auto it = others.rbegin();
            while (it != others.rend() && !(**it == attribution))
                ++it;
            if (it == others.rend())
                return Sweep::unpaired;
            others.erase(std::next(it).base());
            continue;
        }
        if (kind == Link) {
            if (!openLink || *openLink != attribution.address())
                return Sweep::unpaired;
            changeAt(offset + 1);
            openLink = nullptr;
            link = -1;
            continue;
        }
        if (open[size_t(kind)] == 0)
            return Sweep::unpaired;
        changeAt(offset + 1);
        if (--open[size_t(kind)] == 0)
            mask &= ~(1u << kind);
    }
    if (openLink || !others.empty() || std::any_of(open.begin(), open.end(), [](int count) { return count > 0; }))
        return Sweep::unpaired;
    changeAt(n);
    anyStyle = styled;
    return Sweep::done;
}

// The segments of the text from its markers: each attribution's start marker pairs with its next
// end marker. A link gets the index of its address, a new one whenever the address differs from
// the one before (in offset order); a character covered by several links takes the first.
// Returns false when the markers do not pair.
bool segmentsFromMarkers(const QList<SpanMarker>& markers, int n, InlineScratch& scratch, bool& anyStyle)
{
    switch (sweepSegments(markers, n, scratch, anyStyle)) {
    case Sweep::done:
        return true;
    case Sweep::unpaired:
        return false;
    case Sweep::general:
        break;
    }
    std::vector<Segment>& segments = scratch.segments;
    std::vector<QString>& links = scratch.links;
    links.clear();
    struct Open {
        const Attribution* attribution;
        int offset;
    };
    struct LinkRange {
        int start;
        int end;
        const QString* address;
    };
    std::vector<Open> open;
    std::vector<StyleRange>& named = scratch.named;
    named.clear();
    std::vector<LinkRange> linkRanges;
    std::vector<int>& cuts = scratch.cuts;
    cuts.assign({0, n});
    const int last = n - 1;
    for (const SpanMarker& marker : markers) {
        if (marker.isStart()) {
            open.push_back({&marker.attribution(), marker.offset()});
            continue;
        }
        auto it = open.rbegin();
        while (it != open.rend() && !(*it->attribution == marker.attribution()))
            ++it;
        if (it == open.rend())
            return false;
        const Attribution& attribution = *it->attribution;
        const int start = std::max(0, it->offset);
        const int end = std::min(last, marker.offset());
        open.erase(std::next(it).base());
        const int kind = styleOf(attribution);
        if (kind < 0 || start > end)
            continue;
        cuts.push_back(start);
        cuts.push_back(end + 1);
        if (kind == Link)
            linkRanges.push_back({start, end + 1, &attribution.address()});
        else
            named.push_back({start, end + 1, kind});
    }
    if (!open.empty())
        return false;
    if (named.empty() && linkRanges.empty())
        return true;
    anyStyle = true;
    sortCuts(cuts);
    segments.clear();
    segments.reserve(cuts.size());
    for (size_t c = 0; c + 1 < cuts.size(); ++c)
        segments.push_back({cuts[c], cuts[c + 1], 0, -1});
    applyRanges(segments, named, true, scratch.counts);
    if (linkRanges.empty()) {
        mergeEqual(segments);
        return true;
    }
    std::stable_sort(linkRanges.begin(), linkRanges.end(),
                     [](const LinkRange& a, const LinkRange& b) { return a.start < b.start; });
    // Each segment takes the first link over it: `next` skips the segments already taken.
    std::vector<size_t>& next = scratch.next;
    next.resize(segments.size() + 1);
    for (size_t i = 0; i < next.size(); ++i)
        next[i] = i;
    auto firstFree = [&next](size_t i) {
        size_t root = i;
        while (next[root] != root)
            root = next[root];
        while (next[i] != root) {
            const size_t up = next[i];
            next[i] = root;
            i = up;
        }
        return root;
    };
    for (const LinkRange& range : linkRanges) {
        if (links.empty() || links.back() != *range.address)
            links.push_back(*range.address);
        const int index = int(links.size()) - 1;
        const size_t to = segmentAt(segments, range.end);
        for (size_t i = firstFree(segmentAt(segments, range.start)); i < to; i = firstFree(i + 1)) {
            segments[i].link = index;
            next[i] = i + 1;
        }
    }
    mergeEqual(segments);
    return true;
}

// Appends the written form of `attributed` to `out`, after what `out` already holds.
void appendInlineForm(QString& out, const AttributedText& attributed)
{
    const QString& text = attributed.text();
    const qsizetype n = text.size();
    if (n == 0)
        return;
    const qsizetype base = out.size();
    const qsizetype blockMarker = blockMarkerIndex(text);

    thread_local InlineScratch scratch;
    scratch.links.clear();
    bool anyStyle = false;
    // Without markers every character is plain; markers that do not pair leave it plain too.
    if (!attributed.spans().isEmpty() && !segmentsFromMarkers(attributed.spans().markers(), int(n), scratch, anyStyle))
        anyStyle = false;

    if (!anyStyle) {
        appendEscaped(out, text, 0, n, false, blockMarker);
    } else {
        // A marker run next to white space can neither open nor close, so no style may open
        // before or close after white space: such characters are written outside the markers
        // (they lose the style, never their text). Emitting can force a style to close and open
        // again where spans cross; repeat until every emitted run is clean.
        std::vector<Segment>& segments = scratch.segments;
        auto& runs = scratch.runs;
        std::vector<StyleRange>& cleared = scratch.cleared;
        std::vector<int>& cuts = scratch.cuts;
        for (int round = 0; round <= n; ++round) {
            out.truncate(base);
            for (auto& kindRuns : runs)
                kindRuns.clear();
            emitStyled(out, text, segments, scratch.links, blockMarker, runs, scratch.counts);
            cleared.clear();
            // Links have no flanking rule; only the marker styles are trimmed.
            for (int kind = Code; kind < StyleCount; ++kind) {
                for (const auto& [from, to] : runs[kind]) {
                    qsizetype a = from;
                    while (a < to && isFlankSpace(text.at(a)))
                        ++a;
                    qsizetype b = to;
                    while (b > a && isFlankSpace(text.at(b - 1)))
                        --b;
                    if (a > from)
                        cleared.push_back({int(from), int(a), kind});
                    if (b < to)
                        cleared.push_back({int(b), int(to), kind});
                }
            }
            if (cleared.empty())
                break;
            cuts.clear();
            for (const StyleRange& range : cleared) {
                cuts.push_back(range.start);
                cuts.push_back(range.end);
            }
            splitAt(segments, cuts, scratch.splitSegments);
            applyRanges(segments, cleared, false, scratch.counts);
            mergeEqual(segments);
        }
    }

    // "\[" … "\]" as a whole block reads as a formula: leave the first bracket bare. A bare
    // "[" stays text: every "]" of the text is escaped, so only a link of ours could close it,
    // and a link's own "[" stands nearer.
    const QStringView written = QStringView(out).mid(base);
    if (written.size() >= 4 && written.startsWith(QLatin1String("\\["))
        && written.endsWith(QLatin1String("\\]")))
        out.remove(base, 1);
    // A written start that reads as a row prefix or as a disable-Markdown block.
    if (QStringView(out).mid(base).startsWith(QLatin1String("[-]"))) {
        out.insert(base + 1, QLatin1Char('\\'));
    } else if (QStringView(out).mid(base).startsWith(QLatin1Char('['))) {
        qsizetype d = base + 1;
        while (d < out.size() && isAsciiDigit(out.at(d)))
            ++d;
        if (d > base + 1 && d < out.size() && out.at(d) == QLatin1Char('|'))
            out.insert(d, QLatin1Char('\\'));
    }
}

// Text blocks end without a line end: the reader drops it anyway, and a final line end would
// join the separator and move into the next block.
void appendTextBlock(QString& buffer, const TextNode& node)
{
    const qsizetype base = buffer.size();
    appendInlineForm(buffer, *node.text());
    qsizetype end = buffer.size();
    while (end > base && buffer.at(end - 1) == QLatin1Char('\n'))
        --end;
    buffer.truncate(end);
}

// "![alt](address)" of an image or file node, written as it stands except that a backslash in
// the address is doubled: the reader takes "\\\\" for one, so an address holding one would
// lose half its backslashes on every save.
void appendAttachment(QString& buffer, const QString& alt, const QString& address)
{
    buffer += QLatin1String("![");
    buffer += alt;
    buffer += QLatin1String("](");
    if (address.contains(QLatin1Char('\\'))) {
        QString doubled = address;
        doubled.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        buffer += doubled;
    } else {
        buffer += address;
    }
    buffer += QLatin1Char(')');
}

// A block written as it stands (kept as read, or a disable-Markdown paragraph). A final line end
// would join the separator and start the next block with it, so it is left out, as for text
// blocks: the text then reads back the same from the first save on.
void appendVerbatim(QString& buffer, QStringView block)
{
    qsizetype end = block.size();
    while (end > 0 && block.at(end - 1) == QLatin1Char('\n'))
        --end;
    buffer += QStringView(block).left(end);
}

// A blank line always ends a block, so a code or formula block keeps its blank lines as lines
// holding one space: the block stays whole (the reader would otherwise cut it there and read
// the rest as Markdown). The pieces, joined, are appended in one pass, without a copy of the
// joined block: a code block can be long, and the autosave writes it again after every change.
void appendWithoutBlankLines(QString& buffer, std::initializer_list<QStringView> pieces)
{
    qsizetype size = 0;
    for (QStringView piece : pieces)
        size += piece.size();
    buffer.reserve(buffer.size() + size + size / 32 + 16);
    bool afterBreak = false;
    for (QStringView piece : pieces) {
        qsizetype from = 0;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            if (piece[i] != u'\n') {
                afterBreak = false;
                continue;
            }
            if (afterBreak) {
                buffer.append(piece.mid(from, i - from));
                buffer.append(u' ');
                from = i;
            }
            afterBreak = true;
        }
        buffer.append(piece.mid(from));
    }
}

QString withoutBlankLines(const QString& block)
{
    QString out;
    appendWithoutBlankLines(out, {block});
    return out;
}

void appendTable(const TableNode& table, QString& buffer)
{
    auto appendRow = [&buffer](const QStringList& cells) {
        QString row;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            row += QLatin1String("| ") + escapeTableCell(cells.at(i)) + QLatin1Char(' ');
            if (i + 1 == cells.size())
                row += QLatin1Char('|');
        }
        buffer += row;
        buffer += QLatin1String("\n\n");
    };
    const QList<QStringList>& rows = table.rows();
    const auto& colAlign = table.colAlign();
    const auto& colWidth = table.colWidth();
    auto dashes = [&colWidth](qsizetype i) {
        if (!colWidth)
            return QString(4, QLatin1Char('-'));
        return QString(i < colWidth->size() ? qMax(0, colWidth->at(i)) : 4, QLatin1Char('-'));
    };
    if (table.hasHeader() && !rows.isEmpty())
        appendRow(rows.first());
    if (colAlign && !colAlign->isEmpty()) {
        QStringList cells;
        for (qsizetype i = 0; i < colAlign->size(); ++i) {
            const QString& align = colAlign->at(i);
            const QString d = dashes(i);
            if (align == QLatin1String("right"))
                cells.append(d + QLatin1Char(':'));
            else if (align == QLatin1String("center"))
                cells.append(QLatin1Char(':') + d + QLatin1Char(':'));
            else
                cells.append(QLatin1Char(':') + d);
        }
        appendRow(cells);
    } else if (!colAlign && table.hasHeader() && !rows.isEmpty()) {
        QStringList cells;
        for (qsizetype i = 0; i < rows.first().size(); ++i)
            cells.append(QLatin1Char(':') + dashes(i));
        appendRow(cells);
    } else if (!colAlign && !table.hasHeader() && colWidth && !colWidth->isEmpty()) {
        QStringList cells;
        for (qsizetype i = 0; i < colWidth->size(); ++i)
            cells.append(QLatin1Char(':') + QString(qMax(0, colWidth->at(i)), QLatin1Char('-'))
                         + QLatin1Char(':'));
        appendRow(cells);
    }
    for (qsizetype r = table.hasHeader() ? 1 : 0; r < rows.size(); ++r)
        appendRow(rows.at(r));
}

} // namespace

QString encodeMarkdownStyle(const Attribution& attribution)
{
    const int kind = styleOf(attribution);
    return kind > 0 ? QString(kMarkers[size_t(kind)]) : QString();
}

QString attributedTextToMarkdown(const AttributedText& text)
{
    QString out;
    out.reserve(text.length() + 16);
    appendInlineForm(out, text);
    return out;
}

namespace {

// What the writer needs to know of a node's class, found once per class: the casts are asked
// in the writer's order, and the answer is kept by the class's type information.
struct NodeClass {
    const TextNode* text = nullptr;
    const ParagraphNode* paragraph = nullptr;
    const ListItemNode* item = nullptr;
    const CodeNode* code = nullptr;
    bool rule = false;
    const LatexNode* latex = nullptr;
    const ImageNode* image = nullptr;
    const FileNode* file = nullptr;
    const TableNode* table = nullptr;
};

NodeClass classOf(const DocumentNode& node)
{
    // Offsets of each cast within an object of the class (the same for every object of it).
    struct Entry {
        const std::type_info* type;
        std::array<std::ptrdiff_t, 9> offsets; // -1: the cast fails
    };
    thread_local std::vector<Entry> known;
    const std::type_info* type = &typeid(node);
    const char* base = reinterpret_cast<const char*>(&node);
    auto offsetOf = [base](const void* cast) {
        return cast ? reinterpret_cast<const char*>(cast) - base : std::ptrdiff_t(-1);
    };
    const Entry* entry = nullptr;
    for (const Entry& candidate : known) {
        if (candidate.type == type) {
            entry = &candidate;
            break;
        }
    }
    if (!entry) {
        known.push_back({type,
                         {offsetOf(dynamic_cast<const TextNode*>(&node)),
                          offsetOf(dynamic_cast<const ParagraphNode*>(&node)),
                          offsetOf(dynamic_cast<const ListItemNode*>(&node)),
                          offsetOf(dynamic_cast<const CodeNode*>(&node)),
                          offsetOf(dynamic_cast<const HorizontalRuleNode*>(&node)),
                          offsetOf(dynamic_cast<const LatexNode*>(&node)),
                          offsetOf(dynamic_cast<const ImageNode*>(&node)),
                          offsetOf(dynamic_cast<const FileNode*>(&node)),
                          offsetOf(dynamic_cast<const TableNode*>(&node))}});
        entry = &known.back();
    }
    auto at = [&](size_t i) -> const void* { return entry->offsets[i] < 0 ? nullptr : base + entry->offsets[i]; };
    NodeClass result;
    result.text = static_cast<const TextNode*>(at(0));
    result.paragraph = static_cast<const ParagraphNode*>(at(1));
    result.item = static_cast<const ListItemNode*>(at(2));
    result.code = static_cast<const CodeNode*>(at(3));
    result.rule = at(4) != nullptr;
    result.latex = static_cast<const LatexNode*>(at(5));
    result.image = static_cast<const ImageNode*>(at(6));
    result.file = static_cast<const FileNode*>(at(7));
    result.table = static_cast<const TableNode*>(at(8));
    return result;
}

void writeNode(const DocumentNode& node, QString& buffer, int indentShift);

} // namespace

void nodeToMarkdown(const DocumentNode& node, QString& buffer)
{
    writeNode(node, buffer, 0);
}

namespace {

void writeNode(const DocumentNode& node, QString& buffer, int indentShift)
{
    if (node.ind() != 0) {
        buffer += QLatin1Char('[') + QString::number(node.ind()) + QLatin1Char('|')
            + QString::number(node.wid()) + QLatin1Char(']');
    }
    static const QString separator = QStringLiteral("\n\n");
    const NodeClass nodeClass = classOf(node);

    if (const auto* textNode = nodeClass.text) {
        // A block kept as it was read is written back unchanged while the node still shows it.
        const QVariantMap& metadata = textNode->metadata();
        const auto source = metadata.constFind(markdownSourceKey);
        // A block too long to show is only ever written from its kept text: what the node shows
        // is a message about it.
        if (source != metadata.constEnd()
            && (metadata.value(markdownWholeKey).toBool()
                || metadata.value(markdownShownKey).toString() == textNode->plainText())) {
            appendVerbatim(buffer, keptBlockText(*source));
            buffer += separator;
            return;
        }
    }

    if (const auto* paragraph = nodeClass.paragraph) {
        const QString blockType = paragraph->blockType();
        if (blockType.startsWith(QLatin1String("header")) && blockType.size() == 7
            && blockType.at(6) >= QLatin1Char('1') && blockType.at(6) <= QLatin1Char('6')) {
            buffer += QString(blockType.at(6).unicode() - '0', QLatin1Char('#')) + QLatin1Char(' ');
            const qsizetype contentStart = buffer.size();
            appendTextBlock(buffer, *paragraph);
            // A final "#" would be taken for the heading's closing sequence.
            if (buffer.size() > contentStart && buffer.endsWith(QLatin1Char('#')))
                buffer += QLatin1Char(' ');
        } else if (blockType == Attributions::blockquoteId) {
            buffer += QLatin1String("> ");
            appendTextBlock(buffer, *paragraph);
        } else if (blockType == Attributions::codeId) {
            buffer += withoutBlankLines(QLatin1String("```\n") + paragraph->plainText()
                                        + QLatin1String("\n```"));
        } else if (paragraph->plainText().startsWith(QLatin1String("[-]"))) {
            appendVerbatim(buffer, paragraph->plainText());
        } else {
            appendTextBlock(buffer, *paragraph);
        }
        buffer += separator;
        return;
    }
    if (const auto* item = nodeClass.item) {
        buffer += QString((qMax(0, item->indent()) + indentShift) * 2, QLatin1Char(' '));
        switch (item->type()) {
        case ListItemType::ordered:
            buffer += QString::number(item->index()) + QLatin1String(". ");
            break;
        case ListItemType::unordered:
            buffer += QLatin1String("* ");
            break;
        case ListItemType::checkbox:
            buffer += item->isCheck() ? QLatin1String("- [x] ") : QLatin1String("- [] ");
            break;
        case ListItemType::blockquote:
            buffer += QLatin1String("> ");
            break;
        }
        appendTextBlock(buffer, *item);
        buffer += separator;
        return;
    }
    if (const auto* code = nodeClass.code) {
        appendWithoutBlankLines(buffer, {u"```", code->altText(), u"\n", code->plainText(), u"```"});
        buffer += separator;
        return;
    }
    if (nodeClass.rule) {
        buffer += QLatin1String("---");
        buffer += separator;
        return;
    }
    if (const auto* latex = nodeClass.latex) {
        if (latex->altText() == QLatin1String("\\("))
            buffer += withoutBlankLines(QLatin1String("\\(") + latex->text() + QLatin1String("\\)"));
        else if (latex->altText() == QLatin1String("\\["))
            buffer += withoutBlankLines(QLatin1String("\\[") + latex->text() + QLatin1String("\\]"));
        else
            buffer += withoutBlankLines(QLatin1String("$$") + latex->text() + QLatin1String("$$"));
        buffer += separator;
        return;
    }
    if (const auto* image = nodeClass.image) {
        appendAttachment(buffer, image->altText(), image->imageUrl());
        buffer += separator;
        return;
    }
    if (const auto* file = nodeClass.file) {
        appendAttachment(buffer, file->altText(), file->src());
        buffer += separator;
        return;
    }
    if (const auto* table = nodeClass.table) {
        appendTable(*table, buffer);
        return;
    }
}

} // namespace

QString serializeDocumentToMarkdown(const QList<DocumentNodePtr>& nodes)
{
    // The reader takes a note none of whose list items stands at depth 0 one level shallower;
    // such a note is written one level deeper so that it reads back at its own depths (and a
    // save never moves the items).
    bool anyItem = false;
    bool topLevelItem = false;
    // Room for the whole note up front, so the buffer is not copied over and over as it grows.
    qsizetype estimate = 0;
    for (const auto& node : nodes) {
        if (!node)
            continue;
        const NodeClass nodeClass = classOf(*node);
        if (const auto* item = nodeClass.item) {
            anyItem = true;
            if (item->indent() <= 0)
                topLevelItem = true;
        }
        estimate += (nodeClass.text ? nodeClass.text->plainText().size() : 0) + 32;
    }
    const int indentShift = anyItem && !topLevelItem ? 1 : 0;
    QString buffer;
    buffer.reserve(estimate + estimate / 8);
    for (const auto& node : nodes) {
        if (node)
            writeNode(*node, buffer, indentShift);
    }
    return buffer;
}
