#include "diagram_editor/utils/painter/link_painter.h"

#include "diagram_editor/utils/painter/vector_utils.h"

#include <QPainter>

#include <algorithm>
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

void LinkSmoothPainter::paint(QPainter &painter, QSizeF) const
{
    if (m_points.size() < 3)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(m_style));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curvePath());
    painter.restore();
}
