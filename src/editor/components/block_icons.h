#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The small icons of the block tools, by their asset name ("assets/images/copy.png", ...).
//
// When the application carries the asset (a resource ":/assets/images/NAME"), that picture is
// drawn; otherwise a vector drawing of the same meaning, in `color`. `turns` rotates the icon
// clockwise by that many half turns (pi), as the table menus do with "insert-left.png".
void paintBlockIcon(QPainter& painter, const QString& asset, const QRectF& box, const QColor& color,
                    double turns = 0);

// Whether a vector drawing exists for the asset (for tests).
[[nodiscard]] bool hasBlockIconDrawing(const QString& asset);
