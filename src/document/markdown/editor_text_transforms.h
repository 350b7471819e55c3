#pragma once

#include <QString>

// The note editor's rewrites around reading and writing note text.

// Before reading: removes every "![placeholder::::l]()" and makes a run of line ends at the end
// of the text exactly ten line ends.
[[nodiscard]] QString prepareNoteTextForReading(const QString& text);

// After writing: doubled markers between letters, digits or CJK characters are merged, in this
// order: "@@", "%%", "**", "__", "~~" (each W "XXXX" W) and "~" W "~~" W "~", where the outer
// markers are not part of a longer run. Every occurrence of a matched text is replaced by that
// text without the first occurrence of its inner marker.
[[nodiscard]] QString mergeDoubledMarkers(const QString& text);
