/*
 * Builds a dashed outline from short separate segments, then fills and strokes it inside one saved
 * painter state. Painting records the size first, because the path is computed from the recorded
 * size.
 */
#include "flow_editor/component/lane_select_painter.h"

#include <QPainter>

QPainterPath LaneSelectPainter::componentPath() const
{
    QPainterPath path;
    if (!m_size)
        return path;
    const double w = m_size->width();
    const double h = m_size->height();
    for (int i = 0; i < (w - 1) / 5; ++i) {
        path.moveTo(5 * i, 0);
        path.lineTo(5 * i + 2, 0);
    }
    for (int j = 0; j < (h - 1) / 5; ++j) {
        path.moveTo(w, 5 * j);
        path.lineTo(w, 5 * j + 2);
    }
    // The bottom and left edges are dashed backwards from the far corner: w = 100 gives k = 0 to
    // 19, dashes from 100 to 98 down to 5 to 3.
    for (int k = 0; k < (w - 1) / 5; ++k) {
        path.moveTo(w - 5 * k, h);
        path.lineTo(w - 5 * k - 2, h);
    }
    for (int k = 0; k < (h - 1) / 5; ++k) {
        path.moveTo(0, h - 5 * k);
        path.lineTo(0, h - 5 * k - 2);
    }
    path.closeSubpath();
    return path;
}

void LaneSelectPainter::paint(QPainter &painter, QSizeF size)
{
    m_size = size;
    const QPainterPath path = componentPath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, fillColor);
    painter.strokePath(path, QPen(borderColor, borderWidth));
    painter.restore();
}
