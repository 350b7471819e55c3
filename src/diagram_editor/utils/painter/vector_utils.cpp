/*
 * Builds the filled band around a line segment by rotating its direction a quarter turn, scaling
 * that to unit length and offsetting both ends.
 */
#include "diagram_editor/utils/painter/vector_utils.h"

#include <cmath>

namespace VectorUtils {

QPointF getPerpendicularVector(QPointF a, QPointF b)
{
    return QPointF(b.y() - a.y(), -(b.x() - a.x()));
}

QPointF normalizeVector(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    // Dividing by zero would give NaN coordinates, so such a vector comes back unchanged.
    if (length == 0 || !std::isfinite(length))
        return v;
    return v / length;
}

QPainterPath getRectAroundLine(QPointF a, QPointF b, double width)
{
    const QPointF m = normalizeVector(getPerpendicularVector(a, b)) * width;
    QPainterPath path;
    path.moveTo(a + m);
    path.lineTo(b + m);
    path.lineTo(b - m);
    path.lineTo(a - m);
    path.closeSubpath();
    return path;
}

} // namespace VectorUtils
