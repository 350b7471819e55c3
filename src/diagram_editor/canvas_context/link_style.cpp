/*
 * Stores the look of a link as JSON and builds the painter paths for its line and tips. The line
 * and tip types are saved as their numbers, not as the names given by the two name functions. For
 * drawing, getLinePath() picks a solid or broken line, and getArrowTipPath() picks a tip shape
 * that points from `from` towards `to`. The path helpers work from the unit vector between those
 * two points and change nothing in the style.
 */
#include "diagram_editor/canvas_context/link_style.h"

#include "diagram_editor/canvas_context/diagram_json.h"
#include "diagram_editor/utils/painter/vector_utils.h"
#include "store/color_converter.h"

#include <QLineF>

#include <cmath>

// The switch has no default, so a compiler can warn when a new member is left out. A value outside
// the enum gives an empty string.
QString lineTypeName(LineType type)
{
    switch (type) {
    case LineType::solid:
        return QStringLiteral("LineType.solid");
    case LineType::dashed:
        return QStringLiteral("LineType.dashed");
    case LineType::dotted:
        return QStringLiteral("LineType.dotted");
    }
    return QString();
}

QString arrowTypeName(ArrowType type)
{
    switch (type) {
    case ArrowType::none:
        return QStringLiteral("ArrowType.none");
    case ArrowType::arrow:
        return QStringLiteral("ArrowType.arrow");
    case ArrowType::pointedArrow:
        return QStringLiteral("ArrowType.pointedArrow");
    case ArrowType::circle:
        return QStringLiteral("ArrowType.circle");
    case ArrowType::centerCircle:
        return QStringLiteral("ArrowType.centerCircle");
    case ArrowType::semiCircle:
        return QStringLiteral("ArrowType.semiCircle");
    }
    return QString();
}

OrderedJson LinkStyle::toJson() const
{
    OrderedJson map = OrderedJson::object();
    // Appended in order: the keys are known to be new, so no lookup is needed.
    auto &fields = map.get_ref<OrderedJson::object_t &>();
    fields.reserve(8);
    // The number is what gets stored, so reordering the enum would change the meaning of diagrams
    // already saved.
    fields.emplace_back("line_type", int(lineType));
    fields.emplace_back("arrow_type", int(arrowType));
    fields.emplace_back("back_arrow_type", int(backArrowType));
    fields.emplace_back("arrow_size", arrowSize);
    fields.emplace_back("back_arrow_size", backArrowSize);
    fields.emplace_back("line_width", lineWidth);
    fields.emplace_back("labelText", toStd(labelText));
    fields.emplace_back("color", toStd(colorToString(color)));
    return map;
}

std::optional<LinkStyle> LinkStyle::fromJson(const OrderedJson &map, QString *error)
{
    using namespace diagram_json;
    if (!isObject(map)) {
        if (error)
            *error = QStringLiteral("\"link_style\": not an object");
        return std::nullopt;
    }
    // Sizes, width and label are read straight into `style`, which is dropped if any later check
    // fails, so a caller gets a complete style or none.
    LinkStyle style;
    int line = 0;
    int arrow = 0;
    int backArrow = 0;
    QString colorText;
    if (!readInt(map, "line_type", line, error) || !readInt(map, "arrow_type", arrow, error)
        || !readInt(map, "back_arrow_type", backArrow, error)
        || !readReal(map, "arrow_size", style.arrowSize, error)
        || !readReal(map, "back_arrow_size", style.backArrowSize, error)
        || !readReal(map, "line_width", style.lineWidth, error)
        || !readString(map, "labelText", style.labelText, error) || !readString(map, "color", colorText, error))
        return std::nullopt;
    // Sets the error and returns the empty result in one go, so each range check below stays a
    // single statement.
    const auto badIndex = [error](const char *key) {
        if (error)
            *error = QStringLiteral("\"%1\": no such member").arg(QLatin1String(key));
        return std::nullopt;
    };
    // Checked before the casts, since a number outside the range would become an enum value that
    // the switches here do not handle. A line type of 2 passes and 3 is refused; for both tips the
    // last accepted number is 5.
    if (line < 0 || line > 2)
        return badIndex("line_type");
    if (arrow < 0 || arrow > 5)
        return badIndex("arrow_type");
    if (backArrow < 0 || backArrow > 5)
        return badIndex("back_arrow_type");
    style.lineType = LineType(line);
    style.arrowType = ArrowType(arrow);
    style.backArrowType = ArrowType(backArrow);
    style.color = stringToColor(colorText);
    return style;
}

QPainterPath LinkStyle::getLinePath(QPointF from, QPointF to) const
{
    // Dashes have a fixed length, while dots scale with the line: a width of 2 gives marks 2 long
    // with gaps of 10. Solid, and any value outside the enum, falls through to the plain line.
    switch (lineType) {
    case LineType::dashed:
        return getDashedLinePath(from, to, 16, 16);
    case LineType::dotted:
        return getDashedLinePath(from, to, lineWidth, 5 * lineWidth);
    case LineType::solid:
        break;
    }
    return getSolidLinePath(from, to);
}

QPainterPath LinkStyle::getSolidLinePath(QPointF from, QPointF to)
{
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

QPainterPath LinkStyle::getDashedLinePath(QPointF from, QPointF to, double dash, double gap) const
{
    QPainterPath path;
    const QPointF u = VectorUtils::normalizeVector(to - from);
    const double length = QLineF(from, to).length();
    // A pattern that does not advance would never end.
    if (dash + gap > 0 && std::isfinite(length)) {
        QPointF cursor = from;
        // `s` is the distance covered and `cursor` the matching point; both advance by dash + gap
        // each round. With a length of 100 and 16/16, dashes start at 0, 32, 64 and 96. The last
        // would end at 112, so it is cut off at `to`.
        for (double s = 0; s < length; s += dash + gap) {
            path.moveTo(cursor);
            cursor += u * dash;
            path.lineTo(s + dash > length ? to : cursor);
            cursor += u * gap;
        }
    }
    // Closes the line with a stretch one line width long, so that it reaches `to` even when the
    // pattern ends in a gap. It is added also when the loop was skipped.
    path.moveTo(to - u * lineWidth);
    path.lineTo(to);
    return path;
}

// `to` is the point the tip sits at, and `from` only gives the direction. The factor passed to
// getArrowPath() sets the arrow's length relative to its half-width. No tip gives an empty path.
QPainterPath LinkStyle::getArrowTipPath(ArrowType type, QPointF from, QPointF to, double size)
{
    switch (type) {
    case ArrowType::none:
        return QPainterPath();
    case ArrowType::arrow:
        return getArrowPath(from, to, size, 1);
    case ArrowType::pointedArrow:
        return getArrowPath(from, to, size, 2);
    case ArrowType::circle:
        return getCirclePath(from, to, false, size);
    case ArrowType::centerCircle:
        return getCirclePath(from, to, true, size);
    case ArrowType::semiCircle:
        return getSemiCirclePath(from, to, size);
    }
    return QPainterPath();
}

QPainterPath LinkStyle::getArrowPath(QPointF from, QPointF to, double size, double factor)
{
    const QPointF u = VectorUtils::normalizeVector(to - from);
    const QPointF n = VectorUtils::normalizeVector(VectorUtils::getPerpendicularVector(from, to));
    QPainterPath path;
    path.moveTo(to);
    // The two base corners lie `size` to either side of the line, so the sign of the perpendicular
    // does not matter. From (0,0) to (10,0) with size 4, the base is at x = 6 for factor 1 and at
    // x = 2 for factor 2.
    path.lineTo(to + n * size - u * factor * size);
    path.lineTo(to - n * size - u * factor * size);
    path.closeSubpath();
    return path;
}

QPainterPath LinkStyle::getCirclePath(QPointF from, QPointF to, bool centred, double size)
{
    const QPointF u = VectorUtils::normalizeVector(to - from);
    // `size` is the radius. Uncentred, the circle is pulled back to touch `to` with its edge: with
    // `to` at (10,0), coming from the left, and size 3, it spans x = 4 to 10. Centred, it reaches
    // past `to`.
    const QPointF centre = centred ? to : to - u * size;
    QPainterPath path;
    path.addEllipse(centre, size, size);
    return path;
}

QPainterPath LinkStyle::getSemiCirclePath(QPointF from, QPointF to, double size)
{
    const QPointF u = VectorUtils::normalizeVector(to - from);
    const QPointF centre = to - u * size;
    // The arguments are x before y, so the angle is measured from +y, not from +x as is usual; the
    // start angle below relies on that.
    const double theta = std::atan2(to.x() - from.x(), to.y() - from.y());
    // Angles run from +x towards +y (downwards); QPainterPath's run counter-clockwise on screen,
    // so they are negated, in degrees.
    const double startAngle = M_PI - theta;
    const double sweep = -M_PI;
    const QRectF box(centre.x() - size, centre.y() - size, 2 * size, 2 * size);
    QPainterPath path;
    // The start must match the arc's first point, or arcTo() would draw a joining line to it. For
    // a line running right, the start angle is 90 degrees, directly below the centre. The arc then
    // passes through `to` and ends above the centre; it is left open.
    path.moveTo(centre + QPointF(std::cos(startAngle), std::sin(startAngle)) * size);
    path.arcTo(box, -startAngle * 180 / M_PI, -sweep * 180 / M_PI);
    return path;
}
