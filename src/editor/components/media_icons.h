#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The icons of the image and file blocks, drawn as vectors in `rect` in `color` and named after
// their asset paths ("assets/images/resize.png"; the folder and extension may be left out).
// "format-<ext>" draws a page labelled with the extension. Besides the assets: "play", "pause",
// "broken-image". An unknown name draws nothing and returns false.
bool paintMediaIcon(QPainter* painter, const QString& name, const QRectF& rect, const QColor& color);

// The colour of the media blocks' tool buttons: 54 % black.
inline const QColor kMediaIconGrey(0, 0, 0, 138);
