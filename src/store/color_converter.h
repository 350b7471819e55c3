#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

// Stored colour text: the colour's 32-bit ARGB value as unsigned decimal text
// ("4278190080" is opaque black). Theme settings, whiteboard strokes and
// diagram JSON all store colours this way.

// The stored text of `color`; "null" for an invalid colour.
[[nodiscard]] QString colorToString(const QColor& color);

// The stored text of a value that may hold a colour: a QColor gives its ARGB
// text; anything else gives its own text form, cut down to the run inside
// "Color(...)" when it has one; a null value gives "null".
[[nodiscard]] QString colorValueToString(const QVariant& value);

// The colour a stored or hand-written text denotes; never fails (unreadable
// text gives opaque 0xFF212121). Accepted: decimal ARGB as colorToString
// writes it, "0x" hexadecimal, 6 or 8 hexadecimal digits with or without "#"
// (6 digits are opaque), and "Color(0x...)". A text of only decimal digits is
// always read as decimal, so every text colorToString writes reads back as
// the same colour.
[[nodiscard]] QColor stringToColor(const QString& text);

// Opaque 0xFF212121, the colour of unreadable colour texts.
[[nodiscard]] QColor defaultStoredColor();
