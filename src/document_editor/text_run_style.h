#pragma once

#include "document/attribution_set.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextCharFormat>
#include <functional>

// The look of one run of text: what a style builder answers for a set of attributions.
struct TextRunStyle {
    // Tried in order; empty: the toolkit's default font.
    QStringList families;
    // Logical pixels; 0 means unset (the text views then use 16).
    double fontSize = 16;
    int weight = 400;
    bool italic = false;
    double letterSpacing = 0;
    // Line height as a factor of the font size; 0 means none.
    double lineHeight = 0;
    // Invalid colours mean "none" (text falls back to black, the others are not drawn).
    QColor color;
    QColor background;
    bool underline = false;
    bool lineThrough = false;
    QColor decorationColor;

    double effectiveFontSize() const { return fontSize > 0 ? fontSize : 16.0; }
    QFont font() const;
    QTextCharFormat charFormat() const;

    bool operator==(const TextRunStyle&) const = default;
};

// A function from a set of attributions to the style of text carrying them ("editor.text_styles").
using TextStyleBuilder = std::function<TextRunStyle(const AttributionSet&)>;
