#pragma once

#include <QString>

#include <optional>

class LatexNode;

// The rules of a formula block's source text. A formula is stored without its delimiters; the
// delimiter kind it is written with ("\(", "\[" or "$$") is the node's `altText`, and its
// alignment ("l", "r" or "" for centre) is the node's `alignment`, so that aligning a formula
// never changes how it is written.

// The delimiter kind of an edited source: "\[" when it starts with "\[", "\(" when it starts
// with "\(", else "$$" (also for "$").
[[nodiscard]] QString latexDelimiterKind(const QString& source);

// The formula without its delimiters: for a source that starts with "\(", "\[", "$$" or "$",
// the text after that opening up to the last closing delimiter ("\)", "\]", "$$" or "$") after
// it; the whole source when it starts with none or has no closing delimiter.
[[nodiscard]] QString latexBody(const QString& source);

// The text the source editor starts with when Edit is pressed: the formula with every "$" removed.
[[nodiscard]] QString latexEditText(const QString& text);

// The text the block renders: the formula, or `placeholder` when it is empty after trimming.
[[nodiscard]] QString latexShownText(const QString& text, const QString& placeholder);

// A formula that LaTeX refused for a minor fault, mended so that the fault shows as a red
// placeholder and the rest still renders: an unknown command (named in `log`, LaTeX's log of the
// failed run) becomes its name in red; a brace left open is closed; a closing brace without an
// opening one becomes a red "}". None when the log names no such fault (the formula cannot be
// mended and shows as source text).
[[nodiscard]] std::optional<QString> markMinorLatexFault(const QString& formula, const QString& log);

// Stores an edited source in the node: its body as `text`, then its delimiter kind as `altText`
// (each setter notifies only on change). The alignment is left alone.
void applyLatexSource(LatexNode& node, const QString& source);

// The alignment of a formula: the node's own, or for a node read from an older note whose
// `altText` holds an alignment letter, that letter. "l", "r" or "" (centre).
[[nodiscard]] QString latexAlignment(const LatexNode& node);
