#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>

class EditorMachine;

// The picture of the note page for an image export.

// The area an export of `kind` covers, from the page's origin: "TEXT" the title row and the text
// column (at least the page width); otherwise everything drawn on the page (text, strokes,
// diagram components) and at least the page size. Each side is capped at 8000.
[[nodiscard]] QSizeF exportArea(const EditorMachine &editor, const QString &kind);

// The page area `area` (scene coordinates) as PNG bytes, drawn on `background` (transparent
// allowed) at a pixel ratio of 2, lowered so the image stays within 16000 pixels a side and
// 100 million pixels. Empty when the page has no scene.
[[nodiscard]] QByteArray capturePage(EditorMachine &editor, const QRectF &area, const QColor &background);
