#pragma once

#include "editor/components/highlight_node.h"
#include "editor/components/highlight_span.h"
#include "editor/components/highlight_theme.h"

#include <QList>
#include <QTextLayout>

// The text handed to the highlighter for a code block's source: every tab becomes four spaces
// (for display only: the node keeps its tabs).
[[nodiscard]] QString highlightSourceText(const QString& source);

// The base style of a highlighted block: the theme's "root" colour (black without one), the
// "monospace" family and letter spacing 0.6. No size: it comes from the surrounding text.
[[nodiscard]] HighlightStyle highlightBaseStyle(const HighlightTheme& theme);

// The styled span of a parse result: one span with the base style whose children are the nodes
// turned into spans depth first (a leaf styled by its class when the theme has one, unstyled
// otherwise; a node with children styled by its class, its children nested under it).
[[nodiscard]] HighlightSpan highlightView(const std::vector<HighlightNode>& nodes, const HighlightTheme& theme);

// The unhighlighted span of `text` (plain text in the base style): shown before the first
// highlight arrives and for languages the highlighter does not know.
[[nodiscard]] HighlightSpan plainHighlightView(const QString& text, const HighlightTheme& theme);

// A span flattened for QTextLayout: its text and one format range per styled run, each format
// the merge of the styles from the root down to the run.
struct HighlightedText
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
};
[[nodiscard]] HighlightedText flattenHighlight(const HighlightSpan& span);
