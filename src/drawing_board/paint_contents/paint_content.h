#pragma once

#include "drawing_board/paint_contents/stroke_point_list.h"
#include "drawing_board/paint_type.h"
#include "drawing_board/stroke_paint.h"
#include "drawing_board/stroke_point.h"

#include <QPainterPath>
#include <QPointF>

#include <memory>
#include <optional>
#include <vector>

// The drawables of the whiteboard: one object per stroke that the layer painters
// draw, chosen by `type`. Points are board coordinates. The controller's lists
// own them through shared pointers; the deep painter tells lists apart by the
// identity of these objects.
class PaintContent {
public:
    explicit PaintContent(PaintType type)
        : type(type)
    {
    }
    virtual ~PaintContent() = default;

    PaintType type;
    StrokePaint paint;
    // Position of the stroke's record in the history; none for a lasso.
    std::optional<int> currentIndex{};
};

using PaintContentPtr = std::shared_ptr<PaintContent>;

// Strokes drawn along a vector path (pencil, highlighter, eraser, lassos).
// A stroke being drawn, a lasso and a stroke read from items that are not
// packed keep their `path`. A loaded pencil, highlighter or eraser stroke keeps
// no path of its own: it shares its record's packed items (`items`, canvas
// coordinates, moved by -`itemsOffset` onto the board) and its outline is made
// when it is drawn, so a board of many strokes holds their points once.
class PathContent : public PaintContent {
public:
    using PaintContent::PaintContent;
    QPainterPath path;
    std::shared_ptr<const PackedPathItems> items;
    QPointF itemsOffset;

    // What is drawn: `path`, or the polyline through the shared items.
    [[nodiscard]] QPainterPath outline() const;
    // The number of points drawn.
    [[nodiscard]] int pointCount() const;
};

class SimpleLine final : public PathContent {
public:
    SimpleLine()
        : PathContent(PaintType::simpleLine)
    {
    }
};

class LightPen final : public PathContent {
public:
    LightPen()
        : PathContent(PaintType::lightPen)
    {
    }
};

class Eraser final : public PathContent {
public:
    Eraser()
        : PathContent(PaintType::eraser)
    {
    }
};

// The older lasso: its path is filled by the even-odd rule.
class SelectPen final : public PathContent {
public:
    SelectPen()
        : PathContent(PaintType::selectPen)
    {
        path.setFillRule(Qt::OddEvenFill);
    }
};

class SelectPenNew final : public PathContent {
public:
    SelectPenNew()
        : PathContent(PaintType::selectPenNew)
    {
        path.setFillRule(Qt::OddEvenFill);
    }
};

// The pen: `points` carry a width "w" each when `widthType` is 1; `path` grows
// while the stroke is drawn. `isOld` marks a stroke read from legacy quadratic
// items (control point "x", "y", end point "x2", "y2").
class SmoothLine final : public PaintContent {
public:
    SmoothLine()
        : PaintContent(PaintType::smoothLine)
    {
    }
    QPainterPath path;
    StrokePointList points;
    int widthType = 0;
    bool isOld = false;
    QPointF startPoint;
};

// The five shapes, drawn from two points.
class ShapeContent : public PaintContent {
public:
    using PaintContent::PaintContent;
    QPointF startPoint;
    QPointF endPoint;
};

class StraightLine final : public ShapeContent {
public:
    StraightLine()
        : ShapeContent(PaintType::straightLine)
    {
    }
};

class RectangleNew final : public ShapeContent {
public:
    RectangleNew()
        : ShapeContent(PaintType::rectangle)
    {
    }
};

class Square final : public ShapeContent {
public:
    Square()
        : ShapeContent(PaintType::square)
    {
    }
};

class Circle final : public ShapeContent {
public:
    Circle()
        : ShapeContent(PaintType::circle)
    {
    }
};

class EllipseNew final : public ShapeContent {
public:
    EllipseNew()
        : ShapeContent(PaintType::ellipse)
    {
    }
};

// Takes a selected stroke's place in the deep layer: carries its paint and index,
// draws nothing.
class Empty final : public PaintContent {
public:
    Empty()
        : PaintContent(PaintType::empty)
    {
    }
};

// The shape drawable of a shape kind (nullptr for any other kind).
[[nodiscard]] std::shared_ptr<ShapeContent> makeShapeContent(PaintType type);
// The path drawable of a path kind (nullptr for any other kind).
[[nodiscard]] std::shared_ptr<PathContent> makePathContent(PaintType type);
