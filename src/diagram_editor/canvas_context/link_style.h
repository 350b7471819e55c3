#pragma once

#include "store/json_util.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <optional>

// How each segment of a link is stroked; stored by index.
enum class LineType { solid = 0, dashed = 1, dotted = 2 };
// The tip drawn at an end of a link; stored by index.
enum class ArrowType { none = 0, arrow = 1, pointedArrow = 2, circle = 3, centerCircle = 4, semiCircle = 5 };

// "LineType.dashed", "ArrowType.none": the text form of a member.
[[nodiscard]] QString lineTypeName(LineType type);
[[nodiscard]] QString arrowTypeName(ArrowType type);

// The drawing style a link owns. It has no defaults: whoever makes one sets every field. It also
// turns its line type and tip types into the vector paths the link painter strokes and fills.
struct LinkStyle
{
    LineType lineType = LineType::solid;
    ArrowType arrowType = ArrowType::none;     // at the last point (the target end)
    ArrowType backArrowType = ArrowType::none; // at the first point (the source end)
    double arrowSize = 5;
    double backArrowSize = 5;
    double lineWidth = 1.5;
    QString labelText;
    QColor color;

    friend bool operator==(const LinkStyle &, const LinkStyle &) = default;

    // {"line_type", "arrow_type", "back_arrow_type", "arrow_size", "back_arrow_size", "line_width",
    // "labelText", "color"}, in that order.
    [[nodiscard]] OrderedJson toJson() const;
    // All eight keys are required; indexes must name a member; an unreadable colour text gives
    // 0xFF212121.
    [[nodiscard]] static std::optional<LinkStyle> fromJson(const OrderedJson &map, QString *error = nullptr);

    // ---- Paths of one segment from `from` to `to` and of its tips ----

    // Solid, dashed (16 on, 16 off) or dotted (`lineWidth` on, 5 × `lineWidth` off) by `lineType`.
    [[nodiscard]] QPainterPath getLinePath(QPointF from, QPointF to) const;
    [[nodiscard]] static QPainterPath getSolidLinePath(QPointF from, QPointF to);
    // Dashes from `from`, the last one cut at `to`, and a closing piece of `lineWidth` that ends
    // exactly on `to` whatever remains of the pattern.
    [[nodiscard]] QPainterPath getDashedLinePath(QPointF from, QPointF to, double dash, double gap) const;
    // The outline of a tip whose point is `to`, the segment arriving from `from`.
    [[nodiscard]] static QPainterPath getArrowTipPath(ArrowType type, QPointF from, QPointF to, double size);
    // A closed triangle with its point on `to`, its base factor × size behind and 2 × size wide.
    [[nodiscard]] static QPainterPath getArrowPath(QPointF from, QPointF to, double size, double factor);
    // A circle of radius `size`, centred on `to` or touching it from behind.
    [[nodiscard]] static QPainterPath getCirclePath(QPointF from, QPointF to, bool centred, double size);
    // The half of the circle of radius `size` behind `to` that faces `to`, as an open arc.
    [[nodiscard]] static QPainterPath getSemiCirclePath(QPointF from, QPointF to, double size);
};
