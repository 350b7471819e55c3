#pragma once

#include <QString>

// Whether pasted text looks like Markdown, so that the paste follow-up reads the note back and
// the syntax becomes structure. A paragraph counts when one of the line-start patterns (table
// row, list markers, heading, numbered item, task, quote, code fence, rule, image) or of the
// inline patterns (web address, rule, image or link parts, emphasis and strike-through pairs)
// finds a match in it. "^" and "$" mean the start and end of the whole paragraph, "." stops at
// line breaks. Every pattern runs in time linear in the text's length.

// True when one paragraph of `text` looks like Markdown. Line breaks are normalised first (CR LF,
// and the escaped texts backslash-r-backslash-n and backslash-n, become a blank line); the text
// is then split at blank lines.
[[nodiscard]] bool isLinesMarkdown(const QString &text);
// True when some pattern finds a match anywhere in `paragraph`.
[[nodiscard]] bool isLineMarkdown(const QString &paragraph);
