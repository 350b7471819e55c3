#pragma once

#include <QPainterPath>
#include <QPointF>

// The vector operations of the link paths and painters.
namespace VectorUtils {

// (b.y - a.y, -(b.x - a.x)).
[[nodiscard]] QPointF getPerpendicularVector(QPointF a, QPointF b);
// v / |v|; the zero vector stays zero.
[[nodiscard]] QPointF normalizeVector(QPointF v);
// The closed path a + m, b + m, b - m, a - m with m the unit perpendicular times `width`.
[[nodiscard]] QPainterPath getRectAroundLine(QPointF a, QPointF b, double width);

} // namespace VectorUtils
