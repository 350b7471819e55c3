/*
 * Converts a topic's style between its stored JSON map and the fields of MindComponentData, and
 * translates a text alignment between enum, stored name and Qt flags. Reading goes through small
 * typed readers that fill one field each and return false on a bad value, which makes fromJson
 * drop the whole record. Unset child and line colours are resolved to the border colour both on
 * writing and on reading, so a round trip leaves them set. Cloning goes through copy, which turns
 * the highlight off.
 */
#include "mind_editor/mind_component_data.h"

#include "diagram_editor/canvas_context/diagram_json.h"
#include "store/color_converter.h"

#include <array>

namespace {

// The position of a name is the value of its TopicAlignment enumerator, so both lists must keep
// the same order. The order also runs row by row, three to a row, which alignmentFlags relies on.
const std::array<const char *, 9> kAlignmentNames = {
    "Alignment.topLeft",    "Alignment.topCenter", "Alignment.topRight",
    "Alignment.centerLeft", "Alignment.center",    "Alignment.centerRight",
    "Alignment.bottomLeft", "Alignment.bottomCenter", "Alignment.bottomRight"};

// Returns false in every case, so that a reader can report and leave in one statement; a null
// error drops the message.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool readColor(const OrderedJson &map, const char *key, QColor &out, QString *error)
{
    QString text;
    if (!diagram_json::readString(map, key, text, error))
        return false;
    out = stringToColor(text);
    return true;
}

// A colour text that may be missing (or null); none then.
bool readOptionalColor(const OrderedJson &map, const char *key, std::optional<QColor> &out, QString *error)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        out.reset();
        return true;
    }
    if (!it->is_string())
        return fail(error, QStringLiteral("\"%1\" is not a colour text").arg(QLatin1String(key)));
    out = stringToColor(fromStd(it->get<std::string>()));
    return true;
}

// Only a missing or null value takes the fallback. A present value of another type, such as the
// number 1, fails the read instead of being converted.
bool readBoolOr(const OrderedJson &map, const char *key, bool fallback, bool &out, QString *error)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        out = fallback;
        return true;
    }
    if (!it->is_boolean())
        return fail(error, QStringLiteral("\"%1\" is not true or false").arg(QLatin1String(key)));
    out = it->get<bool>();
    return true;
}

bool readRealOr(const OrderedJson &map, const char *key, double fallback, double &out, QString *error)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        out = fallback;
        return true;
    }
    // The fallback is settled by now, so what is present must be a number or the read fails.
    return diagram_json::readReal(map, key, out, error);
}

} // namespace

TopicAlignment alignmentFromString(const QString &text)
{
    for (std::size_t i = 0; i < kAlignmentNames.size(); ++i) {
        if (text == QLatin1String(kAlignmentNames[i]))
            return TopicAlignment(i);
    }
    // Unknown names are not an error, so one odd alignment does not cost the topic its whole
    // style.
    return TopicAlignment::center;
}

QString alignmentToString(TopicAlignment alignment)
{
    // The enum value is the index and is not range checked, so it must be one of the nine
    // enumerators.
    return QString::fromLatin1(kAlignmentNames[std::size_t(alignment)]);
}

Qt::Alignment alignmentFlags(TopicAlignment alignment)
{
    // The index splits into row i / 3 and column i % 3. For centerRight, i is 5: it is not below 3
    // but below 6, so the row is the middle one, and 5 % 3 is 2, so the column is the right one.
    const int i = int(alignment);
    const Qt::Alignment vertical = i < 3 ? Qt::AlignTop : i < 6 ? Qt::AlignVCenter : Qt::AlignBottom;
    const Qt::Alignment horizontal = i % 3 == 0 ? Qt::AlignLeft : i % 3 == 1 ? Qt::AlignHCenter : Qt::AlignRight;
    return vertical | horizontal;
}

OrderedJson MindComponentData::toJson() const
{
    OrderedJson map = OrderedJson::object();
    map["color"] = toStd(colorToString(color));
    map["textColor"] = toStd(colorToString(textColor));
    map["borderColor"] = toStd(colorToString(borderColor));
    // Writes the colour in effect, not the optional itself. An unset child colour is stored as the
    // border colour's text, and after a reload it no longer follows later changes of the border.
    map["childColor"] = toStd(colorToString(effectiveChildColor()));
    map["lineColor"] = toStd(colorToString(effectiveLineColor()));
    map["text"] = toStd(text);
    map["link"] = toStd(link);
    map["textBold"] = textBold;
    map["isChildrenOpen"] = childrenOpen;
    map["textSize"] = textSize;
    map["theme"] = toStd(theme);
    map["borderWidth"] = borderWidth;
    map["textAlignment"] = toStd(alignmentToString(textAlignment));
    return map;
}

std::unique_ptr<MindComponentData> MindComponentData::fromJson(const OrderedJson &map, QString *error)
{
    if (!diagram_json::isObject(map)) {
        fail(error, QStringLiteral("a topic's style is not an object"));
        return nullptr;
    }
    auto data = std::make_unique<MindComponentData>();
    QString alignment;
    // The && chain stops at the first reader that fails, so the error text describes that field
    // and no later reader replaces it. The fields filled up to then go away with data.
    const bool read = readColor(map, "color", data->color, error)
        && readColor(map, "textColor", data->textColor, error)
        && readColor(map, "borderColor", data->borderColor, error)
        && readOptionalColor(map, "childColor", data->childColor, error)
        && readOptionalColor(map, "lineColor", data->lineColor, error)
        && diagram_json::readStringOr(map, "text", QString(), data->text, error)
        && diagram_json::readStringOr(map, "link", QString(), data->link, error)
        && readBoolOr(map, "textBold", false, data->textBold, error)
        && readBoolOr(map, "isChildrenOpen", true, data->childrenOpen, error)
        && readRealOr(map, "textSize", 12.0, data->textSize, error)
        && diagram_json::readStringOr(map, "theme", QStringLiteral("dark"), data->theme, error)
        && readRealOr(map, "borderWidth", 2.0, data->borderWidth, error)
        && diagram_json::readStringOr(map, "textAlignment", QString(), alignment, error);
    if (!read)
        return nullptr;
    // Absent colours read as the border colour, as they would be written.
    if (!data->childColor)
        data->childColor = data->borderColor;
    if (!data->lineColor)
        data->lineColor = data->borderColor;
    data->textAlignment = alignmentFromString(alignment);
    return data;
}

PayloadDecoder MindComponentData::decoder()
{
    // No error pointer is passed on, so a caller of the decoder learns of a failure only from the
    // null result.
    return [](const OrderedJson &map) -> std::unique_ptr<ComponentPayload> { return fromJson(map); };
}

void MindComponentData::copy(const MindComponentData &other)
{
    color = other.color;
    borderColor = other.borderColor;
    textColor = other.textColor;
    childColor = other.childColor;
    lineColor = other.lineColor;
    borderWidth = other.borderWidth;
    text = other.text;
    link = other.link;
    textAlignment = other.textAlignment;
    textSize = other.textSize;
    theme = other.theme;
    textBold = other.textBold;
    childrenOpen = other.childrenOpen;
    // The highlight belongs to what is on screen, so it is reset here and not taken from other. A
    // new stored field must be added to the list above, or copies and clones lose it.
    isHighlightVisible = false;
}

std::unique_ptr<MindComponentData> MindComponentData::clone() const
{
    // Starts from a default record and uses copy, not the copy constructor, which would carry the
    // highlight over.
    auto data = std::make_unique<MindComponentData>();
    data->copy(*this);
    return data;
}
