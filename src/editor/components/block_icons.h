#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The small icons of the block tools, by their asset name ("assets/images/copy.png", ...).
//
// The application's icon of that name (see app_icons.h) in `color`; for a name it does not
// carry, a vector drawing of the same meaning. `turns` rotates the icon
// clockwise by that many half turns (pi), as the table menus do with "insert-left.png".
void paintBlockIcon(QPainter& painter, const QString& asset, const QRectF& box, const QColor& color,
                    double turns = 0);

// Whether a vector drawing exists for the asset (for tests).
[[nodiscard]] bool hasBlockIconDrawing(const QString& asset);
