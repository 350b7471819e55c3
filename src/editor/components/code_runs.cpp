#include "editor/components/code_runs.h"

#include "editor/components/highlight_view.h"

namespace {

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
    CodeRuns out;
    out.text = newText;
    out.styles = runs.styles;
    out.themeName = runs.themeName;
    if (out.styles.empty())
        out.styles.push_back(HighlightStyle());
    const QString& oldText = runs.text;
    const int oldLength = int(oldText.size());
    const int newLength = int(newText.size());
    int prefix = 0;
    const int most = qMin(oldLength, newLength);
    while (prefix < most && oldText.at(prefix) == newText.at(prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < most - prefix && oldText.at(oldLength - 1 - suffix) == newText.at(newLength - 1 - suffix))
        ++suffix;
    const int oldChangedEnd = oldLength - suffix;
    const int delta = newLength - oldLength;

    // The style of the character before the change (or at it, for a change at the start).
    int insertedStyle = 0;
    const int probe = prefix > 0 ? prefix - 1 : prefix;
    for (const CodeRun& run : runs.runs) {
        if (probe >= run.start && probe < run.start + run.length) {
            insertedStyle = run.style;
            break;
        }
    }

    out.runs.reserve(runs.runs.size() + 1);
    bool insertedAdded = false;
    auto addInserted = [&] {
        if (!insertedAdded) {
            appendRun(out.runs, prefix, newLength - suffix - prefix, insertedStyle);
            insertedAdded = true;
        }
    };
    for (const CodeRun& run : runs.runs) {
        const int start = run.start;
        const int end = run.start + run.length;
        // The part before the change.
        if (start < prefix)
            appendRun(out.runs, start, qMin(end, prefix) - start, run.style);
        // The part after it, shifted.
        if (end > oldChangedEnd) {
            addInserted();
            const int from = qMax(start, oldChangedEnd);
            appendRun(out.runs, from + delta, end - from, run.style);
        }
    }
    addInserted();
    return out;
}
