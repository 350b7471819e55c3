/*
 * Converts a component's style and text to and from its JSON map, and its alignment to names and
 * Qt flags. Reading goes field by field through small helpers that return false and leave a reason
 * on a wrong type; the object is built only after every field has passed. Colours are required,
 * while the other fields have defaults. Two tables are indexed by the numeric value of the
 * alignment, so they and the enum must keep the same order.
 */
#include "flow_editor/data/my_component_data.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "store/color_converter.h"

#include <array>

namespace {

// Indexed by TextAlignment: position 3 is centerLeft in both. These strings are also the stored
// form, so changing one makes older data fall back to the centre.
const std::array<QString, 9> kAlignmentNames = {
    QStringLiteral("Alignment.topLeft"),    QStringLiteral("Alignment.topCenter"),
    QStringLiteral("Alignment.topRight"),   QStringLiteral("Alignment.centerLeft"),
    QStringLiteral("Alignment.center"),     QStringLiteral("Alignment.centerRight"),
    QStringLiteral("Alignment.bottomLeft"), QStringLiteral("Alignment.bottomCenter"),
    QStringLiteral("Alignment.bottomRight"),
};

// Returns false in every case, so a reader can report and leave in one statement. The error
// pointer may be null.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Has no default, so a null colour fails like a missing one. Only the JSON type is checked here;
// the text itself goes to stringToColor. On failure the output is left untouched.
bool readColor(const OrderedJson &map, const char *key, QColor &out, QString *error)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return fail(error, QStringLiteral("dynamic_data: \"%1\" is missing or not a string").arg(QLatin1String(key)));
    out = stringToColor(fromStd(it->get<std::string>()));
    return true;
}

// Absent or null gives `fallback`; any other non-string fails.
bool readString(const OrderedJson &map, const char *key, QString &out, QString *error)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        // Missing and null both end as an empty string, whatever the output held before.
        out.clear();
        return true;
    }
    if (!it->is_string())
        return fail(error, QStringLiteral("dynamic_data: \"%1\" is not a string").arg(QLatin1String(key)));
    out = fromStd(it->get<std::string>());
    return true;
}

bool readReal(const OrderedJson &map, const char *key, double fallback, double &out, QString *error)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        out = fallback;
        return true;
    }
    // Integers pass too and are converted, so a stored 12 reads as 12.0. A number in quotes fails.
    if (!it->is_number())
        return fail(error, QStringLiteral("dynamic_data: \"%1\" is not a number").arg(QLatin1String(key)));
    out = it->get<double>();
    return true;
}

} // namespace

QString alignmentName(TextAlignment alignment)
{
    // The index is not range checked, so the value must be one of the nine enumerators.
    return kAlignmentNames[std::size_t(alignment)];
}

TextAlignment _stringToAlignment(const QString &text)
{
    // Compares the whole name, case included. An empty string matches nothing, which is how a
    // missing "textAlignment" becomes the centre.
    for (std::size_t i = 0; i < kAlignmentNames.size(); ++i) {
        if (kAlignmentNames[i] == text)
            return TextAlignment(i);
    }
    return TextAlignment::center;
}

Qt::Alignment toQtAlignment(TextAlignment alignment)
{
    // Same order as the enum; Qt::AlignCenter already combines both centre flags.
    static const std::array<Qt::Alignment, 9> flags = {
        Qt::AlignTop | Qt::AlignLeft,        Qt::AlignTop | Qt::AlignHCenter,    Qt::AlignTop | Qt::AlignRight,
        Qt::AlignVCenter | Qt::AlignLeft,    Qt::AlignCenter,                    Qt::AlignVCenter | Qt::AlignRight,
        Qt::AlignBottom | Qt::AlignLeft,     Qt::AlignBottom | Qt::AlignHCenter, Qt::AlignBottom | Qt::AlignRight,
    };
    return flags[std::size_t(alignment)];
}

MyComponentData::MyComponentData(QColor color_, QColor borderColor_, QColor textColor_, double borderWidth_,
                                 QString text_, QString link_, TextAlignment textAlignment_, double textSize_,
                                 bool textBold_)
    : color(color_)
    , borderColor(borderColor_)
    , textColor(textColor_)
    , borderWidth(borderWidth_)
    , text(std::move(text_))
    , link(std::move(link_))
    , textAlignment(textAlignment_)
    , textSize(textSize_)
    , textBold(textBold_)
{
}

OrderedJson MyComponentData::toJson() const
{
    OrderedJson map = OrderedJson::object();
    map["color"] = toStd(colorToString(color));
    map["textColor"] = toStd(colorToString(textColor));
    map["borderColor"] = toStd(colorToString(borderColor));
    map["text"] = toStd(text);
    map["link"] = toStd(link);
    map["textBold"] = textBold;
    map["textSize"] = textSize;
    map["borderWidth"] = borderWidth;
    map["textAlignment"] = toStd(alignmentName(textAlignment));
    return map;
}

std::unique_ptr<MyComponentData> MyComponentData::fromJson(const OrderedJson &map, QString *error)
{
    if (!map.is_object()) {
        fail(error, QStringLiteral("dynamic_data is not an object"));
        return nullptr;
    }
    QColor color, textColor, borderColor;
    QString text, link, alignment;
    double textSize = 12.0;
    double borderWidth = 2.0;
    bool textBold = false;
    // The chain stops at the first failure, so the error names the first bad field in this order,
    // and nothing has been allocated yet.
    if (!readColor(map, "color", color, error) || !readColor(map, "textColor", textColor, error)
        || !readColor(map, "borderColor", borderColor, error) || !readString(map, "text", text, error)
        || !readString(map, "link", link, error) || !readReal(map, "textSize", 12.0, textSize, error)
        || !readReal(map, "borderWidth", 2.0, borderWidth, error)
        || !readString(map, "textAlignment", alignment, error))
        return nullptr;
    // Missing or null keeps false; a number such as 1 is rejected, not converted.
    const auto bold = map.find("textBold");
    if (bold != map.end() && !bold->is_null()) {
        if (!bold->is_boolean()) {
            fail(error, QStringLiteral("dynamic_data: \"textBold\" is not a boolean"));
            return nullptr;
        }
        textBold = bold->get<bool>();
    }
    // The constructor takes the border colour before the text colour, the reverse of the reading
    // order above. Both are QColor, so a swap would compile unnoticed.
    return std::make_unique<MyComponentData>(color, borderColor, textColor, borderWidth, text, link,
                                             _stringToAlignment(alignment), textSize, textBold);
}

std::unique_ptr<MyComponentData> MyComponentData::copy() const
{
    // Going through the constructor leaves the highlight off and imageState null, so the copy does
    // not share the picture state of the original.
    return std::make_unique<MyComponentData>(color, borderColor, textColor, borderWidth, text, link, textAlignment,
                                             textSize, textBold);
}

PayloadDecoder flowPayloadDecoder()
{
    // No error pointer is passed, so a map that fails to decode gives null without a reason.
    return [](const OrderedJson &map) -> std::unique_ptr<ComponentPayload> { return MyComponentData::fromJson(map); };
}

MyComponentData *flowDataOf(const ComponentData &component)
{
    // The virtual call replaces a cast. The result is a borrowed pointer into the component's
    // payload and must not outlive it.
    return component.data ? component.data->flowData() : nullptr;
}
