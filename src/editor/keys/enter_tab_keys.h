#pragma once

#include "editor/keys/editor_key_event_target.h"

#include <QString>

// Enter, Shift+Enter, Tab, Shift+Tab, Home and End of the key map. In a code block the page's key
// handler sends Enter as "Shift + ENTER" and Tab as "Inner + Tab" so that code keeps its
// indentation. Without a selection every handler changes nothing and answers ignored.

// Enter: in a plain paragraph (not "[-]" raw text) a leading Markdown marker first becomes
// structure (table row, rule, image, heading, to-do, ordered, bullet, quote, code fence); then a
// block-level new line. Handled.
KeyMapResult handleEnter(EditorKeyEventTarget &target);
// A line break inside the block; in code with the caret line's indentation. Skip.
KeyMapResult handleShiftEnter(EditorKeyEventTarget &target);
// A list item is indented; any other text block gets four spaces at its start. Handled.
KeyMapResult handleTab(EditorKeyEventTarget &target);
// A list item is unindented; four leading spaces of another block are removed. Skip.
KeyMapResult handleShiftTab(EditorKeyEventTarget &target);
// Four spaces at the start of the caret's code line; and removed again. Handled.
KeyMapResult handleInnerTab(EditorKeyEventTarget &target);
KeyMapResult handleInnerShiftTab(EditorKeyEventTarget &target);
// The whole block in text blocks, the caret's line in code blocks. Skip.
KeyMapResult handleHome(EditorKeyEventTarget &target);
KeyMapResult handleShiftHome(EditorKeyEventTarget &target);
KeyMapResult handleEnd(EditorKeyEventTarget &target);
KeyMapResult handleShiftEnd(EditorKeyEventTarget &target);

// The caret line of a code text: its start (`isNext` false), or one past its end, that is one
// past the "\n" that ends it or the text's length + 1 (`isNext` true). A "\n" at offset 0 never
// counts as a line break here.
[[nodiscard]] int getCodeNearlyIndex(const QString &text, int offset, bool isNext = false);
