/*
 * Turns a highlight tree into flat styled runs over a block's text and keeps those runs usable
 * while the text is edited. codeRunsOf() flattens the tree over the tab-expanded text and maps the
 * result back to source offsets, falling back to plainCodeRuns() when the lengths disagree.
 * Between highlights, carryCodeRunsInPlace() finds the edit with codeTextChange() and rebuilds the
 * runs around it. New runs go through appendRun(), which drops empty ones and joins equal
 * neighbours; their style indexes refer to the styles vector of the same CodeRuns.
 */
#include "editor/components/code_runs.h"

#include "editor/components/highlight_view.h"

#include <algorithm>
#include <cstring>

namespace {

// Lays a child's style over the one it inherits. A child can switch a flag on but not off, and an
// unset colour, an empty font family or a letter spacing of 0 leaves the inherited value standing.
void mergeStyle(HighlightStyle& into, const HighlightStyle& style)
{
    if (style.color)
        into.color = style.color;
    if (style.background)
        into.background = style.background;
    into.bold = into.bold || style.bold;
    into.italic = into.italic || style.italic;
    into.underline = into.underline || style.underline;
    if (!style.fontFamily.isEmpty())
        into.fontFamily = style.fontFamily;
    if (style.letterSpacing != 0)
        into.letterSpacing = style.letterSpacing;
}

// Looks the style up by value, so equal merged styles share one index; without that appendRun()
// could not join neighbours that look the same. The base style, pushed first, is found at 0.
int styleIndex(std::vector<HighlightStyle>& styles, const HighlightStyle& style)
{
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i] == style)
            return int(i);
    styles.push_back(style);
    return int(styles.size() - 1);
}

// Appends a run, joining it to the previous one when they touch and share the style.
void appendRun(std::vector<CodeRun>& runs, int start, int length, int style)
{
    if (length <= 0)
        return;
    if (!runs.empty() && runs.back().style == style && runs.back().start + runs.back().length == start) {
        runs.back().length += length;
        return;
    }
    runs.push_back({start, length, style});
}

} // namespace

CodeTextChange codeTextChange(const QString& before, const QString& after)
{
    const int oldLength = int(before.size());
    const int newLength = int(after.size());
    const int most = qMin(oldLength, newLength);
    const QChar* a = before.constData();
    const QChar* b = after.constData();
    constexpr int chunk = 64;
    CodeTextChange change;
    int& prefix = change.prefix;
    while (prefix + chunk <= most && std::memcmp(a + prefix, b + prefix, chunk * sizeof(QChar)) == 0)
        prefix += chunk;
    while (prefix < most && a[prefix] == b[prefix])
        ++prefix;
    int& suffix = change.suffix;
    // The suffix may use only what the prefix left of the shorter text, or the two would overlap:
    // for "aa" becoming "aaa" the prefix is 2, the room is 0, and the change is an insertion at 2.
    const int room = most - prefix;
    while (suffix + chunk <= room
           && std::memcmp(a + oldLength - suffix - chunk, b + newLength - suffix - chunk, chunk * sizeof(QChar)) == 0)
        suffix += chunk;
    while (suffix < room && a[oldLength - 1 - suffix] == b[newLength - 1 - suffix])
        ++suffix;
    return change;
}

CodeRuns plainCodeRuns(const QString& source, const HighlightTheme& theme)
{
    CodeRuns out;
    out.text = source;
    out.themeName = theme.name();
    out.styles.push_back(highlightBaseStyle(theme));
    appendRun(out.runs, 0, int(source.size()), 0);
    return out;
}

CodeRuns codeRunsOf(const HighlightSpan& span, const QString& source, const HighlightTheme& theme)
{
    CodeRuns out;
    out.text = source;
    out.themeName = theme.name();
    const HighlightStyle base = span.style ? *span.style : highlightBaseStyle(theme);
    out.styles.push_back(base);

    // Runs over the highlighted (tab-expanded) text, depth first with merged styles.
    std::vector<CodeRun> expanded;
    int offset = 0;
    struct Frame
    {
        const HighlightSpan* span;
        size_t next;
        HighlightStyle style;
    };
    std::vector<Frame> stack{{&span, 0, base}};
    auto addText = [&](const QString& text, const HighlightStyle& style) {
        if (text.isEmpty())
            return;
        appendRun(expanded, offset, int(text.size()), styleIndex(out.styles, style));
        offset += int(text.size());
    };
    addText(span.text, base);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.span->children.size()) {
            stack.pop_back();
            continue;
        }
        const HighlightSpan& child = frame.span->children[frame.next++];
        HighlightStyle style = frame.style;
        if (child.style)
            mergeStyle(style, *child.style);
        addText(child.text, style);
        // Pushing may move the stack's storage and leave `frame` dangling, so it comes last, after
        // the style was copied and `next` advanced.
        if (!child.children.empty())
            stack.push_back({&child, 0, style});
    }

    const QString shown = highlightSourceText(source);
    if (offset != shown.size())
        return plainCodeRuns(source, theme);
    if (!source.contains(QLatin1Char('\t'))) {
        out.runs = std::move(expanded);
    } else {
        // Expanded offset -> source offset (a tab's four spaces all map to the tab).
        std::vector<int> toSource;
        toSource.reserve(size_t(shown.size()) + 1);
        for (int i = 0; i < source.size(); ++i) {
            const int width = source.at(i) == QLatin1Char('\t') ? 4 : 1;
            for (int k = 0; k < width; ++k)
                toSource.push_back(i);
        }
        toSource.push_back(int(source.size()));
        for (const CodeRun& run : expanded) {
            // For a tab followed by x the map is 0,0,0,0,1,2: the expanded run of length 4 at 0
            // gets start 0 and end 1, and the x at 4 gets start 1 and end 2. The end comes from
            // the run's last character, so a run that stops inside a tab still takes in the whole
            // tab.
            const int start = toSource[size_t(run.start)];
            const int end = toSource[size_t(run.start + run.length - 1)] + 1;
            // A tab split between two runs stays with the first.
            const int from = out.runs.empty() ? start : qMax(start, out.runs.back().start + out.runs.back().length);
            appendRun(out.runs, from, end - from, run.style);
        }
    }
    out.exact = true;
    return out;
}

CodeRuns carryCodeRuns(const CodeRuns& runs, const QString& newText)
{
    CodeRuns out = runs;
    carryCodeRunsInPlace(out, newText);
    return out;
}

void carryCodeRunsInPlace(CodeRuns& runs, const QString& newText)
{
    const QString oldText = runs.text;
    runs.text = newText;
    runs.exact = false;
    // Index 0 must exist, because inserted text falls back to it.
    if (runs.styles.empty())
        runs.styles.push_back(HighlightStyle());
    const int oldLength = int(oldText.size());
    const int newLength = int(newText.size());
    const auto [prefix, suffix] = codeTextChange(oldText, newText);
    const int oldChangedEnd = oldLength - suffix;
    const int delta = newLength - oldLength;
    std::vector<CodeRun>& list = runs.runs;
    // Gives the index of the first run that ends after `offset`, or list.size(). The binary search
    // relies on the runs being sorted and not overlapping.
    const auto reachingPast = [&list](int offset) {
        return size_t(std::partition_point(list.begin(), list.end(),
                                           [offset](const CodeRun& run) { return run.start + run.length <= offset; })
                      - list.begin());
    };

    // The style of the character before the change (or at it, for a change at the start).
    int insertedStyle = 0;
    // If no run covers the probed character, it shows in the base style and the insertion keeps
    // index 0.
    const int probe = prefix > 0 ? prefix - 1 : prefix;
    if (const size_t at = reachingPast(probe); at < list.size() && list[at].start <= probe)
        insertedStyle = list[at].style;

    // Runs ending at or before the change stay as they are; runs reaching past its old end keep
    // their part after it, moved. Only the runs between (and one beside each end, which the
    // changed middle may join) are made again; the rest is moved in place (a keystroke in a long
    // block allocates nothing).
    const size_t firstTouched = reachingPast(prefix);
    const size_t firstAfter = reachingPast(oldChangedEnd);
    const size_t from = firstTouched > 0 ? firstTouched - 1 : 0;
    const size_t to = std::min(list.size(), firstAfter + 1);
    std::vector<CodeRun> middle;
    bool insertedAdded = false;
    auto addInserted = [&, changedFrom = prefix, changedTail = suffix] {
        if (!insertedAdded) {
            appendRun(middle, changedFrom, newLength - changedTail - changedFrom, insertedStyle);
            insertedAdded = true;
        }
    };
    for (size_t i = from; i < to; ++i) {
        const CodeRun& run = list[i];
        const int start = run.start;
        const int end = run.start + run.length;
        // The part before the change.
        if (start < prefix)
            appendRun(middle, start, qMin(end, prefix) - start, run.style);
        // The part after it, shifted.
        if (end > oldChangedEnd) {
            // The inserted text has to go in before the first kept tail for the runs to stay
            // sorted. For "int x" becoming "int yx" with runs 0+3 and 4+1, the prefix is 4 and
            // delta is 1, so the middle becomes 0+3, 4+1 for the y and 5+1 for the x.
            addInserted();
            const int after = qMax(start, oldChangedEnd);
            appendRun(middle, after + delta, end - after, run.style);
        }
    }
    // When no run reaches past the change, the loop has not added the insertion; otherwise the
    // flag makes this call do nothing.
    if (to == list.size())
        addInserted();
    // These runs lie wholly behind the change, so only their start moves.
    for (size_t i = to; i < list.size(); ++i)
        list[i].start += delta;
    const size_t replaced = to - from;
    const auto at = list.begin() + std::ptrdiff_t(from);
    std::copy(middle.begin(), middle.begin() + std::ptrdiff_t(std::min(replaced, middle.size())), at);
    if (middle.size() > replaced)
        list.insert(at + std::ptrdiff_t(replaced), middle.begin() + std::ptrdiff_t(replaced), middle.end());
    else if (middle.size() < replaced)
        list.erase(at + std::ptrdiff_t(middle.size()), at + std::ptrdiff_t(replaced));
}
