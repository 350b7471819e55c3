/*
 * Builds the dashes of a selection frame as explicit path segments and strokes them in one call.
 * Opposite sides share the same runs, so their dashes line up.
 */
#include "diagram_editor/utils/painter/component_highlight_painter.h"

#include <QPainter>

QList<std::pair<double, double>> ComponentHighlightPainter::sideRuns(double side)
{
    QList<std::pair<double, double>> runs;
    const double total = side + 4;
    if (total > 20) {
        // The last dash is cut at the end: side 30 gives -2 to 8, 13 to 23 and 28 to 32.
        for (double s = 0; s < total; s += 15)
            runs.append({s - 2, std::min(s + 8, side + 2)});
    } else {
        runs.append({-2, side + 2});
    }
    return runs;
}

QPainterPath ComponentHighlightPainter::framePath() const
{
    QPainterPath path;
    for (const auto &[from, to] : sideRuns(width)) {
        path.moveTo(from, 0);
        path.lineTo(to, 0);
        path.moveTo(from, height);
        path.lineTo(to, height);
    }
    for (const auto &[from, to] : sideRuns(height)) {
        path.moveTo(0, from);
        path.lineTo(0, to);
        path.moveTo(width, from);
        path.lineTo(width, to);
    }
    return path;
}

void ComponentHighlightPainter::paint(QPainter &painter, QSizeF) const
{
    painter.save();
    QPen pen(color, strokeWidth);
    // QPen's default square cap would lengthen each dash by half the stroke width at both ends and
    // narrow the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(framePath());
    painter.restore();
}
