/*
 * Builds the JSON of an untouched flowchart and mind map, recognises those texts again, and
 * collects the points that a stored diagram occupies. The builders and the tests depend on each
 * other: the tests search the raw text without parsing it, so they rely on the compact form
 * written here. diagramExtentPoints() does parse, and skips what does not have the expected shape.
 */
#include "editor/page/diagram_defaults.h"

#include "store/json_util.h"


namespace {

// The one link is named by this id in three places: the connection entry of each topic and the
// link object itself.
const char *const kLinkId = "f8fbd4d6-60eb-4278-9d13-94bb732ece81";

// Takes doubles, so a whole value such as 363.0 stays a floating-point number and keeps its
// decimal point in the text.
OrderedJson pair(double a, double b)
{
    return OrderedJson::array({a, b});
}

OrderedJson connection(int type, const char *other)
{
    OrderedJson c = OrderedJson::object();
    c["type"] = type;
    c["connection_id"] = kLinkId;
    c["other_component_id"] = other;
    return c;
}

} // namespace

QString emptyFlowChartJson()
{
    return QStringLiteral("{\"components\":[],\"links\":[]}");
}

QString defaultMindMapJson(const QString &centralTopic, const QString &mainTopic)
{
    // The keys are written in the order they are first assigned, here and in the objects below, so
    // moving a line changes the resulting text.
    OrderedJson root = OrderedJson::object();
    root["id"] = "111111";
    root["position"] = pair(521.5, 363.0);
    root["size"] = pair(165.0, 70.0);
    root["min_size"] = pair(165.0, 70.0);
    root["leve"] = 1;
    root["isShow"] = 1;
    root["direction"] = "leftRight";
    root["theme"] = "color";
    root["type"] = "round_rect";
    root["z_order"] = 1;
    root["parent_id"] = nullptr;
    root["children_ids"] = OrderedJson::array({"222222"});
    // Both ends describe the same link: the root holds type 0 and names the child, and the child
    // holds type 1 and names the root.
    root["connections"] = OrderedJson::array({connection(0, "222222")});
    OrderedJson rootData = OrderedJson::object();
    rootData["color"] = "4278190632";
    rootData["textColor"] = "4294967295";
    rootData["borderColor"] = "4278190632";
    rootData["childColor"] = "4278190080";
    rootData["lineColor"] = "4278190080";
    rootData["text"] = toStd(centralTopic);
    rootData["link"] = "";
    rootData["textBold"] = true;
    rootData["isChildrenOpen"] = true;
    rootData["textSize"] = 18.0;
    rootData["theme"] = "dark";
    rootData["borderWidth"] = 3.0;
    rootData["textAlignment"] = "Alignment.center";
    root["dynamic_data"] = rootData;

    OrderedJson child = OrderedJson::object();
    child["id"] = "222222";
    child["position"] = pair(793.5, 375.5);
    child["size"] = pair(110.0, 45.0);
    child["min_size"] = pair(110.0, 45.0);
    child["leve"] = 2;
    child["isShow"] = 1;
    child["direction"] = "right";
    child["theme"] = "color";
    child["type"] = "round_rect";
    child["z_order"] = 2;
    child["parent_id"] = "111111";
    child["children_ids"] = OrderedJson::array();
    child["connections"] = OrderedJson::array({connection(1, "111111")});
    OrderedJson childData = OrderedJson::object();
    childData["color"] = "4294717738";
    childData["textColor"] = "4294967295";
    childData["borderColor"] = "4294717738";
    childData["childColor"] = "4294825687";
    childData["lineColor"] = "4294717738";
    childData["text"] = toStd(mainTopic);
    childData["link"] = "";
    childData["textBold"] = false;
    childData["isChildrenOpen"] = true;
    childData["textSize"] = 16.0;
    childData["theme"] = "dark";
    childData["borderWidth"] = 2.0;
    childData["textAlignment"] = "Alignment.center";
    child["dynamic_data"] = childData;

    OrderedJson style = OrderedJson::object();
    style["line_type"] = 0;
    style["arrow_type"] = 0;
    style["back_arrow_type"] = 0;
    style["arrow_size"] = 5.0;
    style["back_arrow_size"] = 5.0;
    style["line_width"] = 3.0;
    style["labelText"] = "";
    style["color"] = "4294717738";
    OrderedJson link = OrderedJson::object();
    link["id"] = kLinkId;
    link["source_component_id"] = "111111";
    link["target_component_id"] = "222222";
    link["type"] = "normal";
    link["start_point"] = nullptr;
    link["end_point"] = nullptr;
    link["link_style"] = style;
    // The points follow from the boxes above. The line leaves the root's right edge at 521.5 + 165
    // = 686.5, at half its height, 363 + 35 = 398. It ends at the child's left edge, 793.5, where
    // half the height is also 375.5 + 22.5 = 398. The middle point lies a quarter of the 107 wide
    // gap along: 686.5 + 26.75 = 713.25.
    link["link_points"] = OrderedJson::array({pair(686.5, 398.0), pair(713.25, 398.0), pair(793.5, 398.0)});

    OrderedJson diagram = OrderedJson::object();
    diagram["components"] = OrderedJson::array({root, child});
    diagram["links"] = OrderedJson::array({link});
    return dumpCompact(diagram);
}

bool isFlowDataDefault(const QString &json)
{
    // The comparison is by exact text, so an empty flowchart with other spacing or key order does
    // not count as the default.
    return json.isEmpty() || json == emptyFlowChartJson();
}

bool isMindDataDefault(const QString &json, const QString &centralTopic, const QString &mainTopic)
{
    if (json.isEmpty())
        return true;
    // The "text" members with a value that holds no quote, in the order of the text: exactly the
    // two default topics. Found with plain searches: a big map is told apart at its first topics,
    // with no pass over the whole text.
    static constexpr QLatin1String key("\"text\":\"");
    // The quote that opens the key keeps "labelText" from matching, and the one that closes it
    // keeps out "textColor" and "textSize". The default map therefore gives two hits and true,
    // while a third topic makes the count 3 and ends the search with false.
    int count = 0;
    for (qsizetype from = 0;;) {
        const qsizetype at = json.indexOf(key, from);
        if (at < 0)
            break;
        const qsizetype start = at + key.size();
        const qsizetype end = json.indexOf(QLatin1Char('"'), start);
        if (end < 0)
            break;
        // An empty value is not counted, so a map with one topic text cleared ends with a count of
        // 1 and is not the default.
        if (end == start) { // an empty value: the search goes on from the next character
            from = at + 1;
            continue;
        }
        const QStringView value = QStringView(json).sliced(start, end - start);
        if (++count > 2 || (value != centralTopic && value != mainTopic))
            return false;
        from = end + 1;
    }
    return count == 2;
}

namespace {

// Accepts an array of exactly two numbers, whole or floating; `point` is left untouched on
// failure.
bool readPair(const OrderedJson &value, QPointF &point)
{
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return false;
    point = QPointF(value[0].get<double>(), value[1].get<double>());
    return true;
}

} // namespace

QList<QPointF> diagramExtentPoints(const QString &json, bool freeLines)
{
    QList<QPointF> points;
    const OrderedJson diagram = parseJsonOrDiscarded(json.toStdString());
    if (!diagram.is_object())
        return points;
    const auto components = diagram.find("components");
    if (components != diagram.end() && components->is_array()) {
        for (const OrderedJson &component : *components) {
            QPointF p;
            // contains() has to come first: operator[] on a const object must not be given a
            // missing key.
            if (component.is_object() && component.contains("position") && readPair(component["position"], p))
                points.append(p);
        }
    }
    const auto links = diagram.find("links");
    if (freeLines && links != diagram.end() && links->is_array()) {
        for (const OrderedJson &link : *links) {
            // A link without a "type" yields null here, which differs from "free", so it is
            // skipped. The default mind map has a "normal" link and gives two points even with
            // `freeLines`: (521.5, 363) and (793.5, 375.5).
            if (!link.is_object() || link.value("type", OrderedJson()) != "free" || !link.contains("link_points")
                || !link["link_points"].is_array())
                continue;
            for (const OrderedJson &value : link["link_points"]) {
                QPointF p;
                if (readPair(value, p))
                    points.append(p);
            }
        }
    }
    return points;
}
