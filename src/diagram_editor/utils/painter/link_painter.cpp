#include "diagram_editor/utils/painter/link_painter.h"

#include "diagram_editor/utils/painter/vector_utils.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
QPen linePen(const LinkStyle &style)
{
    QPen pen(style.color, style.lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}
} // namespace

double LinkPainter::getTipShortening(ArrowType type, double size)
{
    switch (type) {
    case ArrowType::none:
    case ArrowType::centerCircle:
        return 0;
    case ArrowType::arrow:
    case ArrowType::circle:
    case ArrowType::semiCircle:
        return size - 0.05;
    case ArrowType::pointedArrow:
        return 2 * size - 0.05;
    }
    return 0;
}

QList<QPainterPath> LinkPainter::segmentPaths() const
{
    QList<QPainterPath> paths;
    const qsizetype n = m_points.size();
    if (n < 2)
        return paths;
    const double backShortening = getTipShortening(m_style.backArrowType, m_style.backArrowSize * m_scale);
    const double endShortening = getTipShortening(m_style.arrowType, m_style.arrowSize * m_scale);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        QPointF start = m_points[i];
        QPointF end = m_points[i + 1];
        if (i == 0)
            start = m_points[0] + VectorUtils::normalizeVector(m_points[1] - m_points[0]) * backShortening;
        if (i == n - 2)
            end = m_points[n - 1] - VectorUtils::normalizeVector(m_points[n - 1] - m_points[n - 2]) * endShortening;
        paths.append(m_style.getLinePath(start, end));
    }
    return paths;
}

QPainterPath LinkPainter::endTipPath() const
{
    const qsizetype n = m_points.size();
    if (n < 2)
        return QPainterPath();
    return LinkStyle::getArrowTipPath(m_style.arrowType, m_points[n - 2], m_points[n - 1],
                                      m_style.arrowSize * m_scale);
}

QPainterPath LinkPainter::startTipPath() const
{
    if (m_points.size() < 2)
        return QPainterPath();
    return LinkStyle::getArrowTipPath(m_style.backArrowType, m_points[1], m_points[0],
                                      m_style.backArrowSize * m_scale);
}

void LinkPainter::paint(QPainter &painter, QSizeF) const
{
    if (m_points.size() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(m_style));
    painter.setBrush(Qt::NoBrush);
    for (const QPainterPath &segment : segmentPaths())
        painter.drawPath(segment);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.color);
    painter.drawPath(endTipPath());
    painter.drawPath(startTipPath());
    painter.restore();
}

QPainterPath LinkPainter::makeWiderLinePath(double width) const
{
    QPainterPath band;
    band.setFillRule(Qt::WindingFill);
    for (qsizetype i = 0; i + 1 < m_points.size(); ++i)
        band.addPath(VectorUtils::getRectAroundLine(m_points[i], m_points[i + 1], width));
    band.setFillRule(Qt::WindingFill);
    return band;
}

QRectF LinkPainter::widerLineBounds(double width) const
{
    // The corners of the bands, as the path would hold them (it leaves out points that are not
    // finite, and a segment of no length leaves nothing that counts).
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    const auto take = [&](QPointF p) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
        if (!any) {
            any = true;
            left = right = p.x();
            top = bottom = p.y();
            return;
        }
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    for (qsizetype i = 0; i + 1 < m_points.size(); ++i) {
        const QPointF a = m_points[i];
        const QPointF b = m_points[i + 1];
        if (a.x() == b.x() && a.y() == b.y())
            continue;
        const QPointF m = VectorUtils::normalizeVector(VectorUtils::getPerpendicularVector(a, b)) * width;
        take(a + m);
        take(b + m);
        take(b - m);
        take(a - m);
    }
    if (!any)
        return QRectF();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

bool LinkPainter::hitTest(QPointF point) const
{
    return makeWiderLinePath(m_style.lineWidth + 5).contains(point);
}

QPainterPath LinkSmoothPainter::curvePath() const
{
    QPainterPath path;
    if (m_points.size() < 3)
        return path;
    path.moveTo(m_points[0]);
    path.quadTo(m_points[1], m_points[2]);
    return path;
}

namespace {

// A point of the polar form of the quadratic curve `p`: (s, s) is the curve at s, and (s, t) the
// control point of its part from s to t. Neighbouring pieces compute their common end alike.
QPointF blossom(const std::array<QPointF, 3> &p, double s, double t)
{
    return (1 - s) * (1 - t) * p[0] + ((1 - s) * t + s * (1 - t)) * p[1] + s * t * p[2];
}

// Adds the pieces of the curve between parameters t0 and t1, split `depth` times more, that reach
// `area`. Each piece lies within the triangle of its ends and its control point.
void addPieces(QPainterPath &path, const std::array<QPointF, 3> &p, double t0, double t1, int depth,
               const QRectF &area)
{
    const QPointF start = blossom(p, t0, t0);
    const QPointF control = blossom(p, t0, t1);
    const QPointF end = blossom(p, t1, t1);
    const auto [left, right] = std::minmax({start.x(), control.x(), end.x()});
    const auto [top, bottom] = std::minmax({start.y(), control.y(), end.y()});
    if (right < area.left() || left > area.right() || bottom < area.top() || top > area.bottom())
        return;
    if (depth == 0) {
        // A subpath of its own: the stroke of each piece is the same whichever pieces go with it,
        // and overlapping strokes fill once.
        path.moveTo(start);
        path.quadTo(control, end);
        return;
    }
    const double middle = (t0 + t1) / 2;
    addPieces(path, p, t0, middle, depth - 1, area);
    addPieces(path, p, middle, t1, depth - 1, area);
}

} // namespace

bool LinkSmoothPainter::isLong() const
{
    return m_points.size() >= 3
           && QLineF(m_points[0], m_points[1]).length() + QLineF(m_points[1], m_points[2]).length() > kLongLength;
}

QPainterPath LinkSmoothPainter::curvePath(const QRectF &area) const
{
    if (!isLong() || area.isNull())
        return curvePath();
    const double length = QLineF(m_points[0], m_points[1]).length() + QLineF(m_points[1], m_points[2]).length();
    int depth = 0;
    while (depth < 16 && length > kPieceLength * double(1 << depth))
        ++depth;
    QPainterPath path;
    addPieces(path, {m_points[0], m_points[1], m_points[2]}, 0, 1, depth, area);
    return path;
}

void LinkSmoothPainter::paint(QPainter &painter, QSizeF) const
{
    if (m_points.size() < 3)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(m_style));
    painter.setBrush(Qt::NoBrush);
    // The part of the device that can be painted, in the painter's coordinates, with room for
    // the line's width and its smoothed edge.
    QRectF area;
    bool invertible = false;
    const QTransform toLogical = painter.combinedTransform().inverted(&invertible);
    const QPaintDevice *device = painter.device();
    if (device && device->width() > 0 && device->height() > 0 && invertible) {
        area = toLogical.mapRect(QRectF(0, 0, device->width(), device->height()).adjusted(-2, -2, 2, 2));
        if (painter.hasClipping())
            area = area.intersected(painter.clipBoundingRect());
        if (area.isEmpty()) {
            painter.restore();
            return;
        }
        const double pad = std::max(1.0, m_style.lineWidth * m_scale);
        area.adjust(-pad, -pad, pad, pad);
    }
    painter.drawPath(curvePath(area));
    painter.restore();
}
