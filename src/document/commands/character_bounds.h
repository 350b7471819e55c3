#pragma once

#include <QString>

// Grapheme-cluster steps over UTF-16 text, so that carets and deletions never
// land inside a surrogate pair, an emoji sequence or a base with combining marks.

// The offset just after the grapheme cluster that starts at, or contains,
// `offset`; `offset` itself at (or beyond) the text's end.
[[nodiscard]] int getCharacterEndBounds(const QString &text, int offset);

// The offset at which the grapheme cluster ending at, or containing, `offset`
// starts; 0 for offset 0 (or below).
[[nodiscard]] int getCharacterStartBounds(const QString &text, int offset);

// `offset` moved to the nearest cluster boundary: unchanged when it already is
// one, else to the start (towardsEnd false) or the end of its cluster.
[[nodiscard]] int snapToCharacterBoundary(const QString &text, int offset, bool towardsEnd);
