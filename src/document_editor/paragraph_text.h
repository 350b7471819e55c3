#pragma once

#include "document/text_node_position.h"

#include <QString>

// Text helpers of the editor that need no layout. The grapheme steps (getCharacterStartBounds,
// getCharacterEndBounds) live with the editing commands in document/commands/character_bounds.h.

// Right to left when the first code point of the trimmed text is a Hebrew, Arabic, Syriac,
// Thaana or NKo letter or an Arabic presentation form; left to right otherwise (also when blank).
[[nodiscard]] Qt::LayoutDirection getParagraphDirection(const QString& text);

// The stretch between line breaks around the position: base on the line break before it (or 0),
// extent on the line break after it (or the text's end). An empty text gives the selection
// collapsed at -1.
[[nodiscard]] TextNodeSelection expandPositionToParagraph(const QString& text, const TextNodePosition& position);
