/*
 * Supplies the starting sizes, texts, colours and line points for new flowchart items by type
 * name, and packs a dragged palette item into bytes. A new component combines a table entry with
 * the current theme and language, and the values are fixed at that moment. Drop sizes, line
 * presets and palette cells are separate lookups with fallbacks of their own, so a new type may
 * need an entry in several of them. The drag functions form a pair: the decoder reads the keys the
 * encoder writes and returns nothing when the type or data cannot be used.
 */
#include "flow_editor/data/palette_defaults.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "flow_editor/data/my_component_data.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/json_util.h"

#include <QHash>

namespace {

struct Default
{
    QSizeF size;
    QSizeF minSize;
    QString textKey; // empty: no text
    // Table rows that stop after the text key take this value and the one below.
    TextAlignment alignment = TextAlignment::center;
    bool transparentFill = false;
};

Default defaultOf(const QString &type)
{
    // Each row lists the size, then the minimum size, then the text key: "vertical" starts at 60 ×
    // 100 and may shrink to 30 × 60.
    static const QHash<QString, Default> table = {
        {QStringLiteral("text"), {{100, 60}, {100, 60}, QStringLiteral("text")}},
        {QStringLiteral("comment"), {{100, 60}, {100, 60}, QStringLiteral("comment")}},
        {QStringLiteral("comment_left"), {{100, 60}, {100, 60}, QStringLiteral("comment")}},
        {QStringLiteral("vertical"), {{60, 100}, {30, 60}, QStringLiteral("vertical")}},
        {QStringLiteral("horizontal"), {{200, 60}, {100, 60}, QStringLiteral("horizontal")}},
        {QStringLiteral("horizontal_arrow"), {{100, 60}, {100, 60}, QStringLiteral("message")}},
        {QStringLiteral("horizontal_arrow_left"), {{100, 60}, {100, 60}, QStringLiteral("message")}},
        {QStringLiteral("image"), {{160, 120}, {100, 60}, QString()}},
        {QStringLiteral("arrow_round"), {{100, 60}, {100, 60}, QStringLiteral("message")}},
        {QStringLiteral("lane_block"), {{300, 120}, {100, 40}, QStringLiteral("fragment"), TextAlignment::topLeft}},
        {QStringLiteral("remark"), {{100, 60}, {100, 60}, QStringLiteral("remark")}},
        {QStringLiteral("remark_left"), {{100, 60}, {100, 60}, QStringLiteral("remark")}},
        {QStringLiteral("lane_horizontal"),
         {{400, 160}, {60, 30}, QStringLiteral("lane"), TextAlignment::centerLeft}},
        {QStringLiteral("lane_user"), {{80, 80}, {50, 50}, QString(), TextAlignment::bottomCenter, true}},
        {QStringLiteral("lane"), {{160, 400}, {60, 120}, QStringLiteral("lane"), TextAlignment::topCenter}},
        {QStringLiteral("lane_life"), {{160, 400}, {60, 120}, QStringLiteral("object"), TextAlignment::topCenter}},
        {QStringLiteral("lane_active"), {{26, 100}, {16, 60}, QStringLiteral("focus")}},
    };
    // A type without a row, such as "rect", starts at 100 × 60 with the same minimum, no text,
    // centred alignment and the theme fill.
    return table.value(type, Default{{100, 60}, {100, 60}, QString()});
}

} // namespace

std::shared_ptr<ComponentData> getComponentData(const QString &type)
{
    const Default d = defaultOf(type);
    const ThemePalette &palette = currentAppTheme().palette;
    // The key is looked up in the current language now and stored as plain text. An empty key
    // skips the lookup.
    const QString text = d.textKey.isEmpty() ? QString() : S::currentOrEnglish().byKey(d.textKey);
    // Border and text both take the surface colour; only the fill depends on the table, being
    // transparent for "lane_user".
    auto data = std::make_unique<MyComponentData>(d.transparentFill ? QColor(Qt::transparent) : palette.secondary,
                                                  palette.surface, palette.surface, 2.0, text, QString(),
                                                  d.alignment, 12.0, false);
    // The minimum size is passed before the size, the reverse of their order in Default. Both are
    // QSizeF, so the compiler would not catch a swap.
    return std::make_shared<ComponentData>(std::move(data), d.minSize, d.size, type);
}

// Separate from the table in defaultOf, and the numbers differ in places: "lane_life" is 80 wide
// here and 160 there, and the fallback's second size is 60 × 30 instead of 100 × 60.
DropSize dropSizeOf(const QString &type)
{
    if (type == QLatin1String("lane"))
        return {{160, 400}, {60, 120}};
    if (type == QLatin1String("lane_life"))
        return {{80, 400}, {30, 120}};
    if (type == QLatin1String("lane_active"))
        return {{26, 100}, {16, 60}};
    if (type == QLatin1String("lane_horizontal"))
        return {{400, 160}, {60, 30}};
    if (type == QLatin1String("lane_block"))
        return {{300, 120}, {100, 40}};
    if (type == QLatin1String("lane_user"))
        return {{80, 80}, {50, 50}};
    return {{100, 60}, {60, 30}};
}

FreeLinkPreset freeLinkPresetOf(const QString &type, QPointF p)
{
    // The style is filled in for any type, but points are set only for the five line types below;
    // another type keeps the points of a fresh preset.
    FreeLinkPreset preset;
    preset.style.lineType = LineType::solid;
    preset.style.arrowType = ArrowType::pointedArrow;
    preset.style.backArrowType = ArrowType::none;
    preset.style.arrowSize = 5;
    preset.style.backArrowSize = 5;
    preset.style.lineWidth = 1.5;
    preset.style.labelText = QString();
    preset.style.color = currentAppTheme().palette.surface;
    if (type == QLatin1String("horizontal")) {
        preset.style.arrowType = ArrowType::none;
        preset.points = {p + QPointF(0, 64), p + QPointF(200, 64)};
    } else if (type == QLatin1String("horizontal_arrow")) {
        preset.points = {p + QPointF(0, 60), p + QPointF(120, 60)};
    } else if (type == QLatin1String("horizontal_arrow_left")) {
        preset.style.lineType = LineType::dashed;
        // Listed from right to left, so the line ends on the left: p = (10, 20) gives (130, 80),
        // then (10, 80).
        preset.points = {p + QPointF(120, 60), p + QPointF(0, 60)};
    } else if (type == QLatin1String("arrow_round")) {
        // Three sides of a 60 pixel square, starting at p and ending directly below it.
        preset.points = {p, p + QPointF(60, 0), p + QPointF(60, 60), p + QPointF(0, 60)};
    } else if (type == QLatin1String("vertical")) {
        preset.style.arrowType = ArrowType::none;
        preset.points = {p + QPointF(60, 0), p + QPointF(60, 120)};
    }
    return preset;
}

QSizeF paletteCellOf(const QString &type, bool flowPalette)
{
    // Tested first, so outside the flow palette the lane types get the small cell too.
    if (!flowPalette)
        return {55, 30};
    if (type == QLatin1String("lane") || type == QLatin1String("vertical"))
        return {55, 100};
    if (type == QLatin1String("lane_life"))
        return {70, 100};
    if (type == QLatin1String("lane_active"))
        return {26, 100};
    if (type == QLatin1String("lane_horizontal") || type == QLatin1String("lane_block"))
        return {126, 60};
    return {55, 30};
}

QByteArray encodePaletteDrag(const QString &type, const MyComponentData &data, QPointF grab)
{
    OrderedJson map = OrderedJson::object();
    map["type"] = toStd(type);
    // Uses the same map as the stored payload, so the highlight and picture state do not travel
    // with the drag.
    map["data"] = data.toJson();
    map["grabX"] = grab.x();
    map["grabY"] = grab.y();
    return QByteArray::fromStdString(compactBytes(map));
}

std::optional<PaletteDrag> decodePaletteDrag(const QByteArray &bytes)
{
    const OrderedJson map = parseJsonOrDiscarded(bytes.toStdString());
    // The order matters: the map is const, and operator[] on a const JSON object requires the key
    // to exist, so contains has to come first. Input that is not an object stops at the first
    // test.
    if (!map.is_object() || !map.contains("type") || !map["type"].is_string() || !map.contains("data"))
        return std::nullopt;
    // Applies the same rules as loading a diagram, so a missing colour rejects the whole drag.
    std::unique_ptr<MyComponentData> data = MyComponentData::fromJson(map["data"]);
    if (!data)
        return std::nullopt;
    PaletteDrag drag;
    drag.type = fromStd(map["type"].get<std::string>());
    drag.data = std::move(data);
    // A missing or non-numeric grab coordinate counts as 0 and does not reject the drag.
    const auto real = [&map](const char *key) {
        const auto it = map.find(key);
        return it != map.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    drag.grab = QPointF(real("grabX"), real("grabY"));
    return drag;
}
