#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

class QPainter;

// The background grid: lines 30 pixels apart in both directions, through the canvas offset.
struct GridPainter
{
    double lineWidth = 0.4;
    QColor color;
    double horizontalGap = 30;
    double verticalGap = 30;
    QPointF offset;
    double scale = 1;

    void paint(QPainter &painter, QSizeF size) const;
};
