/*
 * Draws the grid in unscaled canvas units: the size is divided by the scale, while the offset is
 * reduced to less than one gap. The number of lines therefore depends on the visible size, not on
 * how far the canvas was moved.
 */
#include "diagram_editor/utils/painter/grid_painter.h"

#include <QPainter>

#include <cmath>

namespace {
// The remainder of `value` by `gap`, in [0, gap).
double positiveMod(double value, double gap)
{
    // fmod keeps the sign of the value: -10 by 30 gives -10, which becomes 20.
    const double r = std::fmod(value, gap);
    return r < 0 ? r + gap : r;
}
} // namespace

void GridPainter::paint(QPainter &painter, QSizeF size) const
{
    const double s = scale != 0 && std::isfinite(scale) ? scale : 1.0;
    const double w = size.width();
    const double h = size.height();
    const double ox = positiveMod(offset.x(), horizontalGap);
    const double oy = positiveMod(offset.y(), verticalGap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, lineWidth));
    // At height 600 and scale 2 this is 10 rows, so i runs from -9 to 9.
    const int rows = int(std::lround(h / s / verticalGap));
    for (int i = 1 - rows; i <= rows - 1; ++i)
        painter.drawLine(QPointF(-w / s + ox, i * verticalGap + oy), QPointF(w / s + ox, i * verticalGap + oy));
    const int columns = int(std::lround(w / s / horizontalGap));
    for (int i = 1 - columns; i <= columns - 1; ++i)
        painter.drawLine(QPointF(i * horizontalGap + ox, -h / s + oy), QPointF(i * horizontalGap + ox, h / s + oy));
    painter.restore();
}
