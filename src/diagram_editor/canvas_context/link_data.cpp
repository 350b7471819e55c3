/*
 * Holds a link's data, edits its style and points, hit-tests it and turns it into diagram JSON and
 * back. LinkData, the live object with listeners, and LinkFields, a plain copy of its values,
 * write through one shared template, so both give the same text for the same values. Reading
 * checks each part in turn and builds the link only once they have all been read.
 */
#include "diagram_editor/canvas_context/link_data.h"

#include "diagram_editor/canvas_context/diagram_json.h"
#include "diagram_editor/utils/painter/vector_utils.h"

LinkData::LinkData(QString linkId, QList<QPointF> points, LinkStyle style, const Options &options)
    : id(std::move(linkId))
    , type(options.type)
    , sourceComponentId(options.sourceComponentId)
    , targetComponentId(options.targetComponentId)
    , startPoint(options.startPoint)
    , endPoint(options.endPoint)
    , linkStyle(std::move(style))
    , linkPoints(std::move(points))
{
}

// Listeners are told once, after the five fields are set, so none sees a half-changed style. The
// notice goes out even when nothing differs.
void LinkData::updateLinkStyle(const LinkStyle &style)
{
    linkStyle.color = style.color;
    linkStyle.lineType = style.lineType;
    linkStyle.lineWidth = style.lineWidth;
    linkStyle.arrowType = style.arrowType;
    linkStyle.backArrowType = style.backArrowType;
    notifyListeners();
}

void LinkData::updateLinkPoints(const QList<QPointF> &points)
{
    // The size must be set first, as std::copy writes only into elements that exist. A list still
    // shared with a LinkFields copy detaches here, so that copy keeps its old points. Telling
    // listeners is left to the caller.
    linkPoints.resize(points.size());
    std::copy(points.begin(), points.end(), linkPoints.begin());
}

std::optional<int> LinkData::determineLinkSegmentIndex(QPointF point, QPointF canvasPosition) const
{
    // first() and last() need a non-empty list, and fromJson() accepts a link without points.
    if (linkPoints.isEmpty())
        return std::nullopt;
    // Only the two ends count: the bends of a routed link are ignored, so a click on a far-out
    // corner can miss. With a width of 2 the band is asked for with 7.
    const QPointF first = linkPoints.first() + canvasPosition;
    const QPointF last = linkPoints.last() + canvasPosition;
    const QPainterPath band = VectorUtils::getRectAroundLine(first, last, linkStyle.lineWidth + 5);
    if (band.contains(point))
        return 1;
    return std::nullopt;
}

namespace {

// The link object of the diagram JSON, keys in their stored order; `l` is a link or a copy of its
// fields.
template <class Fields>
OrderedJson linkJson(const Fields &l)
{
    using namespace diagram_json;
    OrderedJson map = OrderedJson::object();
    // Appended in order: the keys are known to be new, so no lookup is needed.
    auto &fields = map.get_ref<OrderedJson::object_t &>();
    // emplace_back does not look for an existing key, so a key added twice would be written twice.
    // Keep the reserved 8 in step with the fields below.
    fields.reserve(8);
    fields.emplace_back("id", toStd(l.id));
    fields.emplace_back("source_component_id", toStd(l.sourceComponentId));
    fields.emplace_back("target_component_id", toStd(l.targetComponentId));
    fields.emplace_back("type", toStd(l.type));
    fields.emplace_back("start_point", nullableString(l.startPoint));
    fields.emplace_back("end_point", nullableString(l.endPoint));
    fields.emplace_back("link_style", l.linkStyle.toJson());
    OrderedJson points = OrderedJson::array();
    for (const QPointF &p : l.linkPoints)
        points.push_back(pointJson(p));
    fields.emplace_back("link_points", std::move(points));
    return map;
}

} // namespace

OrderedJson LinkData::toJson() const
{
    return linkJson(*this);
}

LinkFields LinkFields::of(const LinkData &l)
{
    // Values are matched to members by position: swapping two strings would still compile but mix
    // up the fields. The strings and the point list share their data with the link until one side
    // changes.
    return LinkFields{l.id, l.type, l.sourceComponentId, l.targetComponentId, l.startPoint, l.endPoint, l.linkStyle,
                      l.linkPoints};
}

OrderedJson LinkFields::toJson() const
{
    return linkJson(*this);
}

std::unique_ptr<LinkData> LinkData::fromJson(const OrderedJson &map, QString *error)
{
    using namespace diagram_json;
    if (!isObject(map)) {
        if (error)
            *error = QStringLiteral("a link is not an object");
        return nullptr;
    }
    QString linkId;
    Options options;
    // The chain stops at the first read that fails, so later fields are not tried. The type has
    // the normal link type as its fallback.
    if (!readString(map, "id", linkId, error) || !readString(map, "source_component_id", options.sourceComponentId, error)
        || !readString(map, "target_component_id", options.targetComponentId, error)
        || !readStringOr(map, "type", kNormalLinkType, options.type, error)
        || !readNullableString(map, "start_point", options.startPoint, error)
        || !readNullableString(map, "end_point", options.endPoint, error))
        return nullptr;
    const auto styleMap = map.find("link_style");
    if (styleMap == map.end()) {
        if (error)
            *error = QStringLiteral("\"link_style\": missing");
        return nullptr;
    }
    std::optional<LinkStyle> style = LinkStyle::fromJson(*styleMap, error);
    if (!style)
        return nullptr;
    const auto pointList = map.find("link_points");
    // An empty array passes. One bad element below rejects the whole link rather than dropping a
    // point, which would change the line's shape.
    if (pointList == map.end() || !pointList->is_array()) {
        if (error)
            *error = QStringLiteral("\"link_points\": missing or not an array");
        return nullptr;
    }
    QList<QPointF> points;
    points.reserve(qsizetype(pointList->size()));
    for (const OrderedJson &element : *pointList) {
        QPointF p;
        if (!readPoint(element, p)) {
            if (error)
                *error = QStringLiteral("\"link_points\": holds a value that is not a pair of numbers");
            return nullptr;
        }
        points.append(p);
    }
    return std::make_unique<LinkData>(linkId, std::move(points), std::move(*style), options);
}
