#pragma once

#include "editor/components/highlight_span.h"
#include "editor/components/highlight_theme.h"

#include <QString>

#include <vector>

// One styled stretch of a code block's text: `style` indexes CodeRuns::styles.
struct CodeRun
{
    int start = 0;
    int length = 0;
    int style = 0;

    bool operator==(const CodeRun&) const = default;
};

// The highlight of a code block as flat runs over the block's own text (tabs as they are), with
// the merged styles they use. Text between runs shows in the base style, styles[0].
struct CodeRuns
{
    QString text;                       // the text the runs describe
    std::vector<CodeRun> runs;          // sorted, not overlapping, never empty
    std::vector<HighlightStyle> styles; // [0]: the base style
    QString themeName;
    // The runs come from the highlighter for `text` (not carried over an edit, not plain).
    bool exact = false;
};

// The runs of a highlight span made for `source` (the highlighter saw each tab as four spaces;
// the runs are mapped back onto the tabs). A span whose text does not match the source gives the
// plain runs.
[[nodiscard]] CodeRuns codeRunsOf(const HighlightSpan& span, const QString& source, const HighlightTheme& theme);

// How an edit turned `before` into `after`: the length of the start and of the end they share
// (not overlapping). Compared a block of characters at a time (the texts are whole code blocks).
struct CodeTextChange
{
    int prefix = 0;
    int suffix = 0;
};
[[nodiscard]] CodeTextChange codeTextChange(const QString& before, const QString& after);

// The source in the theme's base style only.
[[nodiscard]] CodeRuns plainCodeRuns(const QString& source, const HighlightTheme& theme);

// The runs of `runs.text` carried over an edit that turned it into `newText`: the unchanged
// start and end keep their styles, and the changed middle takes the style of the character
// before it. What a block shows between a keystroke and the new highlight.
[[nodiscard]] CodeRuns carryCodeRuns(const CodeRuns& runs, const QString& newText);
// The same in place: only the runs about the change are made again.
void carryCodeRunsInPlace(CodeRuns& runs, const QString& newText);
