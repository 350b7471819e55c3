#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QSizeF>

#include <utility>

class QPainter;

// The dashed frame around a selected component, drawn from the painter's origin (the component's
// top-left corner). Dashes are 10 long with gaps of 5 and run 2 pixels past each corner; a side of
// 16 pixels or less is one line.
struct ComponentHighlightPainter
{
    double width = 0;
    double height = 0;
    QColor color;
    double strokeWidth = 4;
    double dashWidth = 10;
    double dashGap = 5;

    void paint(QPainter &painter, QSizeF size) const;
    [[nodiscard]] QPainterPath framePath() const;
    // The runs (from, to) along one side of length `side`, from -2 to side + 2.
    [[nodiscard]] static QList<std::pair<double, double>> sideRuns(double side);
};
