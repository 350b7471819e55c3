#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

// The default looks of topics by level and map theme.

// The strong and light colours of palette entry `index` (taken modulo 10).
[[nodiscard]] QColor paletteStrong(int index);
[[nodiscard]] QColor paletteLight(int index);

// The colours of a level-2 topic: fill and border, the colour its children take, the colour of
// the links from it, and its text colour.
struct TopicColors
{
    QColor fill;
    QColor child;
    QColor line;
    QColor text;
};
// By map theme ("dark", "blue", anything else is the colour theme, which uses palette entry
// `paletteIndex`).
[[nodiscard]] TopicColors levelTwoColors(const QString &theme, int paletteIndex);

// Size, minimum size, text size, border width and first offset from the parent of a new topic
// at `level` (2, or deeper).
struct LevelStyle
{
    QSizeF size;
    QSizeF minSize;
    double textSize;
    double borderWidth;
    QPointF firstOffset; // added to the parent's position + its size
};
[[nodiscard]] LevelStyle levelStyle(int level);

// Width of the tree link from a parent at `parentLevel`: 3 from the root, 2 from level 2, 1.5
// deeper.
[[nodiscard]] double treeLinkWidth(int parentLevel);

// The text colour of topics below level 2.
inline constexpr QRgb kDeepTextColor = 0xFF303030;
