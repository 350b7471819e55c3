/*
 * Turns strokes into QPainter calls. drawStroke() picks a drawing function from the stroke's type
 * tag and the layer; each one sets the whole painter state through applyPaint() before it draws,
 * so strokes do not depend on what was drawn before them. Lassos are flattened into contours,
 * split by dashPieces() and cut out by piece(). drawStrokes() keeps the list order, which matters
 * because erasers on committed layers clear what is already on the canvas. LiveStrokePainter
 * remembers one stroke and its painted path elements between frames: ask canAppend(), clear the
 * layer if it says no, then call paint().
 */
#include "drawing_board/stroke_painter.h"

#include <QPolygonF>

#include <cmath>

namespace {

constexpr double kDash = 12;
constexpr double kPeriod = 21;
// Used by drawSmoothNew() for a committed segment whose end point has no width; drawSmoothOld()
// falls back to the paint's own width instead.
constexpr double kWidthWithoutPressure = 1.6;

// All of the state is set on every call because painters are reused: after a clearing eraser the
// composition mode is still Clear, and the next stroke would erase instead of draw without this
// reset.
void applyPaint(QPainter &canvas, const StrokePaint &paint)
{
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(paint.pen());
    canvas.setBrush(Qt::NoBrush);
    canvas.setCompositionMode(paint.blendMode);
}

// The piece of a polyline between the lengths `from` and `to` along it.
QPainterPath piece(const QPolygonF &polygon, const std::vector<double> &lengths, double from, double to)
{
    // Walks `segment` forward to the one that contains `at`, stopping at the last segment, then
    // interpolates. With lengths 0, 10, 30 and `at` 12 it ends on segment 1 with t = 2/20 = 0.1.
    // The lists need at least two points, and `segment` never moves back, so positions must be
    // asked for in rising order.
    const auto pointAt = [&](double at, size_t &segment) {
        while (segment + 2 < lengths.size() && lengths[segment + 1] < at)
            ++segment;
        const double span = lengths[segment + 1] - lengths[segment];
        // Repeated points make a segment of length zero; t = 0 then avoids dividing by it.
        const double t = span > 0 ? (at - lengths[segment]) / span : 0;
        return polygon[qsizetype(segment)] + (polygon[qsizetype(segment + 1)] - polygon[qsizetype(segment)]) * t;
    };
    QPainterPath result;
    size_t segment = 0;
    result.moveTo(pointAt(from, segment));
    size_t endSegment = segment;
    const QPointF end = pointAt(to, endSegment);
    // Adds the corners between both ends so that a dash follows a bend. For lengths 0, 10, 30 and
    // the dash 0 to 12, the start is on segment 0 and the end on segment 1, so point 1 is added
    // before the end.
    for (size_t i = segment + 1; i <= endSegment; ++i)
        result.lineTo(polygon[qsizetype(i)]);
    result.lineTo(end);
    return result;
}

} // namespace

double distanceTo(const QPointF &a, const QPointF &b)
{
    const QPointF d = a - b;
    return std::sqrt(d.x() * d.x() + d.y() * d.y());
}

void drawSmoothPath(QPainter &canvas, const SmoothLine &line, const QString &layer)
{
    if (line.isOld)
        drawSmoothOld(canvas, line);
    else
        drawSmoothNew(canvas, line, layer);
}

void drawSmoothNew(QPainter &canvas, const SmoothLine &line, const QString &layer, const QRectF *area)
{
    // The live layer draws the stroke's path, not its points, and ignores both the widths and
    // `area`.
    if (layer == kUpLayer) {
        applyPaint(canvas, line.paint);
        canvas.drawPath(line.path);
        return;
    }
    if (line.points.empty())
        return;
    if (line.widthType == 1) {
        // Each segment takes the width of the point it ends at. A run of segments
        // of one width is drawn as one polyline: the same pixels as separate
        // round-capped segments, with far fewer strokes (smoothed strokes come in
        // runs of five samples per width).
        applyPaint(canvas, line.paint);
        QPen pen = line.paint.pen();
        QPolygonF run;
        double runWidth = 0;
        const auto flush = [&] {
            // A run of one point has no segment, so a stroke of a single point draws nothing here.
            if (run.size() < 2)
                return;
            if (area) {
                // Half the pen width reaches past the points, plus one unit for the soft edge.
                // Widening also matters for a flat run: its bounding box has no height, and QRectF
                // never reports an intersection for an empty rectangle.
                const double reach = runWidth / 2 + 1;
                if (!run.boundingRect().adjusted(-reach, -reach, reach, reach).intersects(*area))
                    return;
            }
            pen.setWidthF(runWidth);
            canvas.setPen(pen);
            canvas.drawPolyline(run);
        };
        auto it = line.points.begin();
        run.append(it->pos());
        for (++it; it != line.points.end(); ++it) {
            const StrokePoint &point = *it;
            const double width = point.w.value_or(kWidthWithoutPressure);
            // With end widths 2, 2, 3 after the first point, points 0 to 2 form a run of width 2,
            // and points 2 and 3 one of width 3. The first point's own width is not used.
            if (run.size() >= 2 && width != runWidth) {
                // Copied before clear(), since back() refers into the run. The new run starts at
                // this point so that no gap opens where the width changes.
                const QPointF last = run.back();
                flush();
                run.clear();
                run.append(last);
            }
            runWidth = width;
            run.append(point.pos());
        }
        flush();
        return;
    }
    QPolygonF polyline;
    polyline.reserve(qsizetype(line.points.size()));
    for (const StrokePoint &point : line.points)
        polyline.append(point.pos());
    applyPaint(canvas, line.paint);
    canvas.drawPolyline(polyline);
}

void drawSmoothOld(QPainter &canvas, const SmoothLine &line)
{
    applyPaint(canvas, line.paint);
    const std::vector<StrokePoint> points = line.points.toVector();
    if (line.widthType == 1) {
        QPen pen = line.paint.pen();
        for (size_t i = 0; i < points.size(); ++i) {
            const StrokePoint &point = points[i];
            QPainterPath segment;
            // Each piece starts where the previous one ended: at its end point when it has one,
            // else at its position. The first starts at the stroke's start point, which is not
            // among the points.
            if (i == 0)
                segment.moveTo(line.startPoint);
            else if (points[i - 1].hasControlEnd())
                segment.moveTo(*points[i - 1].x2, *points[i - 1].y2);
            else
                segment.moveTo(points[i - 1].pos());
            if (point.hasControlEnd())
                segment.quadTo(point.pos(), QPointF(*point.x2, *point.y2));
            else
                segment.lineTo(point.pos()); // an item without its end point: a straight piece
            pen.setWidthF(point.w.value_or(line.paint.width));
            canvas.setPen(pen);
            canvas.drawPath(segment);
        }
        return;
    }
    // Without widths all pieces share the paint's width, so they are collected in one path and
    // stroked once.
    QPainterPath path;
    for (size_t i = 0; i < points.size(); ++i) {
        const StrokePoint &point = points[i];
        if (i == 0)
            path.moveTo(line.startPoint);
        else if (points[i - 1].x2)
            path.moveTo(*points[i - 1].x2, points[i - 1].y2.value_or(points[i - 1].y));
        else
            path.moveTo(points[i - 1].pos());
        if (point.hasControlEnd())
            path.quadTo(point.pos(), QPointF(*point.x2, *point.y2));
        else
            path.lineTo(point.pos());
    }
    canvas.drawPath(path);
}

void drawPath(QPainter &canvas, const PathContent &stroke)
{
    applyPaint(canvas, stroke.paint);
    canvas.drawPath(stroke.outline());
}

void drawLightPen(QPainter &canvas, const LightPen &stroke)
{
    drawPath(canvas, stroke);
}

void drawLine(QPainter &canvas, const ShapeContent &line)
{
    applyPaint(canvas, line.paint);
    canvas.drawLine(line.startPoint, line.endPoint);
}

void drawRect(QPainter &canvas, const ShapeContent &rect)
{
    applyPaint(canvas, rect.paint);
    // Dragging up or left gives a negative width or height; normalized() swaps the corners.
    canvas.drawRect(QRectF(rect.startPoint, rect.endPoint).normalized());
}

void drawSquare(QPainter &canvas, const ShapeContent &square)
{
    // The longer of the two distances is the side: from (10, 10) to (4, 30) it is max(6, 20) = 20,
    // and the square covers 10 to 30 both ways.
    const double side = std::max(std::abs(square.endPoint.x() - square.startPoint.x()),
                                 std::abs(square.endPoint.y() - square.startPoint.y()));
    applyPaint(canvas, square.paint);
    canvas.drawRect(QRectF(square.startPoint, QSizeF(side, side)));
}

void drawCircle(QPainter &canvas, const ShapeContent &circle)
{
    // The start point is the centre and the end point lies on the rim: (0, 0) to (3, 4) gives
    // radius 5.
    const double radius = distanceTo(circle.startPoint, circle.endPoint);
    applyPaint(canvas, circle.paint);
    canvas.drawEllipse(circle.startPoint, radius, radius);
}

void drawEllipse(QPainter &canvas, const ShapeContent &ellipse)
{
    applyPaint(canvas, ellipse.paint);
    canvas.drawEllipse(QRectF(ellipse.startPoint, ellipse.endPoint).normalized());
}

void drawSelectNew(QPainter &canvas, const PathContent &lasso)
{
    drawDashedLine(canvas, lasso.path, lasso.paint);
}

std::vector<std::pair<double, double>> dashPieces(double length)
{
    std::vector<std::pair<double, double>> pieces;
    // Written as a negation so that a NaN length is turned away along with zero and negative ones.
    if (!(length > 0))
        return pieces;
    // Only whole periods get a dash and a gap; the remainder is one solid piece. Length 50 has 2
    // periods: (0, 12), (21, 33), then the rest (42, 50). Length 40 gives (0, 12) and (21, 40),
    // and length 63 has no remainder, so it ends in a gap.
    const int count = int(length / kPeriod);
    for (int k = 0; k < count; ++k)
        pieces.emplace_back(k * kPeriod, k * kPeriod + kDash);
    const double last = length - std::fmod(length, kPeriod);
    if (last < length)
        pieces.emplace_back(last, length);
    return pieces;
}

void drawDashedLine(QPainter &canvas, const QPainterPath &path, const StrokePaint &paint)
{
    applyPaint(canvas, paint);
    for (const QPolygonF &contour : path.toSubpathPolygons()) {
        if (contour.size() < 2)
            continue;
        // Running length at each point. Dashes start anew on every contour.
        std::vector<double> lengths(size_t(contour.size()), 0.0);
        for (qsizetype i = 1; i < contour.size(); ++i)
            lengths[size_t(i)] = lengths[size_t(i - 1)] + distanceTo(contour[i - 1], contour[i]);
        for (const auto &[from, to] : dashPieces(lengths.back()))
            canvas.drawPath(piece(contour, lengths, from, std::min(to, lengths.back())));
    }
}

void eraser(QPainter &canvas, const PathContent &stroke, bool clear)
{
    StrokePaint eraserPaint = stroke.paint;
    if (clear) {
        eraserPaint.color = Qt::transparent;
        eraserPaint.blendMode = QPainter::CompositionMode_Clear;
    } else {
        // Source-over has to be set here because the stroke's stored paint may carry the Clear
        // mode, as dataToPaintContent() gives to erasers.
        eraserPaint.color = stroke.paint.color;
        eraserPaint.blendMode = QPainter::CompositionMode_SourceOver;
    }
    applyPaint(canvas, eraserPaint);
    canvas.drawPath(stroke.outline());
}

void drawStroke(QPainter &canvas, const PaintContent &stroke, StrokeLayer layer, const QRectF *area)
{
    const bool live = layer == StrokeLayer::live;
    switch (stroke.type) {
    case PaintType::smoothLine: {
        const auto &line = static_cast<const SmoothLine &>(stroke);
        // drawSmoothPath() takes no area, so a committed stroke goes straight to drawSmoothNew(),
        // which can skip runs outside it.
        if (!line.isOld && !live)
            drawSmoothNew(canvas, line, kDeepLayer, area);
        else
            drawSmoothPath(canvas, line, live ? kUpLayer : kDeepLayer);
        break;
    }
    case PaintType::simpleLine:
        drawPath(canvas, static_cast<const PathContent &>(stroke));
        break;
    case PaintType::lightPen:
        drawLightPen(canvas, static_cast<const LightPen &>(stroke));
        break;
    case PaintType::straightLine:
        drawLine(canvas, static_cast<const ShapeContent &>(stroke));
        break;
    case PaintType::rectangle:
        drawRect(canvas, static_cast<const ShapeContent &>(stroke));
        break;
    case PaintType::square:
        drawSquare(canvas, static_cast<const ShapeContent &>(stroke));
        break;
    case PaintType::circle:
        drawCircle(canvas, static_cast<const ShapeContent &>(stroke));
        break;
    case PaintType::ellipse:
        drawEllipse(canvas, static_cast<const ShapeContent &>(stroke));
        break;
    case PaintType::eraser:
        eraser(canvas, static_cast<const PathContent &>(stroke), !live);
        break;
    // This lasso shows on every layer but the deep one, while selectPen below shows only on the
    // select and deep layers.
    case PaintType::selectPenNew:
        if (layer != StrokeLayer::deep)
            drawDashedLine(canvas, static_cast<const PathContent &>(stroke).path, stroke.paint);
        break;
    case PaintType::selectPen:
        if (layer == StrokeLayer::select || layer == StrokeLayer::deep)
            drawDashedLine(canvas, static_cast<const PathContent &>(stroke).path, stroke.paint);
        break;
    default:
        break; // empty (and kinds never drawn)
    }
}

void drawStrokes(QPainter &canvas, const std::vector<PaintContentPtr> &strokes, StrokeLayer layer)
{
    for (const PaintContentPtr &stroke : strokes) {
        if (stroke)
            drawStroke(canvas, *stroke, layer);
    }
    // The last stroke may have been an eraser; what the caller draws next must not inherit its
    // Clear mode.
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

namespace {

// The path of a stroke whose live drawing only ever adds line segments in
// opaque ink over what is there; none for every other stroke.
const QPainterPath *appendablePath(const PaintContent &stroke)
{
    // Appending paints the joint with the previous frame's segments twice, which would show as a
    // darker spot in translucent ink.
    if (stroke.paint.color.alpha() != 255 || stroke.paint.blendMode != QPainter::CompositionMode_SourceOver)
        return nullptr;
    switch (stroke.type) {
    case PaintType::smoothLine:
        // An old stroke is drawn from its points, not its path.
        return static_cast<const SmoothLine &>(stroke).isOld ? nullptr : &static_cast<const SmoothLine &>(stroke).path;
    case PaintType::simpleLine:
    {
        // A loaded stroke draws from its shared items and never grows.
        const auto &path = static_cast<const PathContent &>(stroke);
        return path.items ? nullptr : &path.path;
    }
    default:
        // The eraser paints the background colour live, but its paint clears; the
        // highlighter is translucent; shapes and lassos change as a whole.
        return nullptr;
    }
}

} // namespace

bool LiveStrokePainter::canAppend(const PaintContentPtr &stroke) const
{
    // A zero count means that nothing was painted or that the last stroke could not be appended
    // to. An expired weak reference locks to null and so never matches.
    if (!stroke || m_painted <= 0 || m_stroke.lock() != stroke)
        return false;
    const QPainterPath *path = appendablePath(*stroke);
    // Fewer elements than were painted means that the path was replaced or cut back, which needs a
    // full redraw.
    return path && path->elementCount() >= m_painted;
}

void LiveStrokePainter::paint(QPainter &canvas, const PaintContentPtr &stroke)
{
    if (!stroke) {
        reset();
        return;
    }
    const QPainterPath *path = appendablePath(*stroke);
    if (!canAppend(stroke)) {
        drawStroke(canvas, *stroke, StrokeLayer::live);
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_stroke = stroke;
        // Zero for a stroke without an appendable path makes canAppend() refuse it next time, so
        // it is drawn whole on each frame.
        m_painted = path ? int(path->elementCount()) : 0;
        return;
    }
    const int count = int(path->elementCount());
    if (count > m_painted) {
        // The segments from the last painted element on, as one polyline.
        QPolygonF added;
        added.reserve(count - m_painted + 1);
        // Starts at the last painted element so that the new piece joins on: with 10 painted and
        // 13 now, elements 9 to 12 give 4 points and 3 new segments. This relies on the path
        // growing by lines only.
        for (int i = m_painted - 1; i < count; ++i) {
            const QPainterPath::Element element = path->elementAt(i);
            added.append(QPointF(element.x, element.y));
        }
        applyPaint(canvas, stroke->paint);
        canvas.drawPolyline(added);
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    m_painted = count;
}

// Must follow any clearing of the layer; otherwise paint() would add only the newest segments and
// leave the earlier part blank.
void LiveStrokePainter::reset()
{
    m_stroke.reset();
    m_painted = 0;
}
