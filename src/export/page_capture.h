#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>

class EditorMachine;

// The picture of the note page for an image export.

// The pixel ratio of the picture of `area`: twice the screen's ratio and at least 4, lowered so
// the picture stays within 16000 pixels a side and 100 million pixels (what fits in memory).
[[nodiscard]] double exportPixelRatio(const QSizeF &area, double screenRatio);

// The page area `area` (scene coordinates) as PNG bytes, drawn on `background` (transparent
// allowed) at exportPixelRatio for the screen's ratio. Empty when the page has no scene.
[[nodiscard]] QByteArray capturePage(EditorMachine &editor, const QRectF &area, const QColor &background);
