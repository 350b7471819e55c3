#pragma once

#include "drawing_board/paint_contents/paint_content.h"

#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

// Drawing of one stroke on a canvas (a QPainter), chosen by the stroke's kind.
// Every function sets the painter's pen, brush and composition mode itself.

// The layer name of the stroke being drawn; any other name means a layer of
// committed strokes.
inline const QString kUpLayer = QStringLiteral("upLayer");
inline const QString kDeepLayer = QStringLiteral("deepLayer");

// The pen: drawSmoothOld for legacy strokes, else drawSmoothNew.
void drawSmoothPath(QPainter &canvas, const SmoothLine &line, const QString &layer);
// While drawn ("upLayer"): the live path at one width. Committed: with widths,
// each segment at the width of the point it ends at (1.6 without one); without,
// one polyline through the points.
// With `area`, committed segments that lie wholly outside it (board coordinates) are left out:
// a caller drawing only that part of the board saves the rest of a long stroke.
void drawSmoothNew(QPainter &canvas, const SmoothLine &line, const QString &layer, const QRectF *area = nullptr);
// A legacy stroke of quadratic items (control point "x", "y", end "x2", "y2").
void drawSmoothOld(QPainter &canvas, const SmoothLine &line);
void drawPath(QPainter &canvas, const PathContent &stroke);
void drawLightPen(QPainter &canvas, const LightPen &stroke);
void drawLine(QPainter &canvas, const ShapeContent &line);
void drawRect(QPainter &canvas, const ShapeContent &rect);
// A square anchored at the start point, always extending right and down.
void drawSquare(QPainter &canvas, const ShapeContent &square);
void drawCircle(QPainter &canvas, const ShapeContent &circle);
void drawEllipse(QPainter &canvas, const ShapeContent &ellipse);
void drawSelectNew(QPainter &canvas, const PathContent &lasso);
// Each contour of `path` in dashes of 12 every 21, the last piece solid to the end.
void drawDashedLine(QPainter &canvas, const QPainterPath &path, const StrokePaint &paint);
// The eraser: in the background colour over what lies beneath (clear false, the
// live layer), or clearing what was drawn beneath on the same canvas (clear true).
void eraser(QPainter &canvas, const PathContent &stroke, bool clear);

[[nodiscard]] double distanceTo(const QPointF &a, const QPointF &b);

// The pieces (from, to) along a contour of `length` that drawDashedLine draws.
[[nodiscard]] std::vector<std::pair<double, double>> dashPieces(double length);

// The painted layers of the whiteboard, each drawing a kind its own way.
enum class StrokeLayer { live, center, select, deep };

// Draws one stroke as `layer` draws it (the live layer by the stroke's kind,
// committed layers with clearing erasers; lassos only where they show).
// With `area` (board coordinates), a caller that shows only that part lets long pen strokes leave
// out what lies outside it.
void drawStroke(QPainter &canvas, const PaintContent &stroke, StrokeLayer layer, const QRectF *area = nullptr);
// Draws a list of strokes in order.
void drawStrokes(QPainter &canvas, const std::vector<PaintContentPtr> &strokes, StrokeLayer layer);

// The live layer of a stroke being drawn, painted frame by frame onto pixels
// that the layer keeps between frames: a freehand stroke of opaque ink gets only
// the segments it gained since the last frame, so a frame costs the same at
// 20 points or 20,000. Any other stroke (shapes, translucent ink) is drawn whole.
// Widths and colours are those of drawStroke(); where a new segment meets the
// last one, the anti-aliased rim of the joint is painted twice.
class LiveStrokePainter {
public:
    // True when `stroke` can be brought up to date on the pixels this painter left
    // (the same stroke, grown, appendable). Otherwise the caller clears the layer
    // before paint().
    [[nodiscard]] bool canAppend(const PaintContentPtr &stroke) const;
    // Paints what `stroke` gained since the last call when canAppend(), else the
    // whole stroke (the layer is expected to be clear).
    void paint(QPainter &canvas, const PaintContentPtr &stroke);
    // Forgets what was painted (the layer was cleared).
    void reset();

private:
    std::weak_ptr<const PaintContent> m_stroke;
    int m_painted = 0; // path elements already on the layer; 0 when it was drawn whole
};
