#pragma once

#include "diagram_editor/canvas_context/link_style.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Draws a link as a styled polyline with its two tips, and tells whether a point hits it (a band
// of line width + 5 on each side of every segment). Holds nothing but its inputs; made anew for
// every paint.
class LinkPainter
{
public:
    LinkPainter(QList<QPointF> points, double scale, LinkStyle style)
        : m_points(std::move(points))
        , m_scale(scale)
        , m_style(std::move(style))
    {
    }
    virtual ~LinkPainter() = default;

    virtual void paint(QPainter &painter, QSizeF size) const;
    [[nodiscard]] bool hitTest(QPointF point) const;
    // The union (non-zero fill) of the bands of `width` around each segment.
    [[nodiscard]] QPainterPath makeWiderLinePath(double width) const;
    // makeWiderLinePath(width).boundingRect(), without building the path.
    [[nodiscard]] QRectF widerLineBounds(double width) const;
    // How far a link end is pulled back for the tip drawn there.
    [[nodiscard]] static double getTipShortening(ArrowType type, double size);

    // The segment paths and tip paths paint() draws, for tests and for items that cache them.
    [[nodiscard]] QList<QPainterPath> segmentPaths() const;
    [[nodiscard]] QPainterPath endTipPath() const;
    [[nodiscard]] QPainterPath startTipPath() const;

protected:
    QList<QPointF> m_points;
    double m_scale;
    LinkStyle m_style;
};

// A three-point link drawn as one quadratic curve through the middle point as control point:
// always solid, without tips. Hit tests follow the two straight segments.
//
// A long curve (the root's links to far topics of a big map span tens of thousands of pixels) is
// drawn in pieces of at most kPieceLength along its control polygon, split at fixed parameters,
// and only the pieces that reach the painter's device: the rasterizer walks every row a drawn line
// spans, shown or not, for each band of rows it fills. A piece is always drawn the same, so a part
// of the view painted alone shows what painting the whole view shows there; the pieces together
// follow the curve at least as closely as the whole stroke (their smoothed edges differ from it
// by a few levels). A curve whose control polygon is at most kLongLength is drawn whole.
class LinkSmoothPainter : public LinkPainter
{
public:
    using LinkPainter::LinkPainter;

    static constexpr double kLongLength = 1024;
    static constexpr double kPieceLength = 128;

    void paint(QPainter &painter, QSizeF size) const override;
    // Whether its control polygon is longer than kLongLength.
    [[nodiscard]] bool isLong() const;
    [[nodiscard]] QPainterPath curvePath() const;
    // The pieces of the curve that may show within `area` (curvePath() itself for a curve that is
    // not long, or for a null area).
    [[nodiscard]] QPainterPath curvePath(const QRectF &area) const;
};
