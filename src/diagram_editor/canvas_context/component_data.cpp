/*
 * Implements one component record: its geometry, its child and connection lists, and its JSON
 * form. Moves and resizes change the fields and then call the record's listeners, with m_moving
 * telling a pure move from any other change. The list edits and updateSize stay silent, so their
 * callers do the notifying. Writing goes through one template shared by the live record and its
 * field copy, while reading builds a whole component or returns null with an error text.
 */
#include "diagram_editor/canvas_context/component_data.h"

#include "diagram_editor/canvas_context/diagram_json.h"

#include <QUuid>

#include <algorithm>
#include <utility>

#include <cmath>

ComponentPayload::~ComponentPayload() = default;

// Takes over the payload and draws a new id; fromJson keeps the stored id instead.
ComponentData::ComponentData(std::unique_ptr<ComponentPayload> payload, QSizeF minimum, QSizeF initialSize,
                             std::optional<QString> shapeType, const Options &options)
    : leve(options.leve)
    , position(options.position)
    , size(initialSize)
    , id(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , theme(options.theme)
    , minSize(minimum)
    , type(std::move(shapeType))
    , parentId(options.parentId)
    , data(std::move(payload))
{
}

void ComponentData::move(QPointF delta)
{
    // A NaN let in here would stay, since every later sum with it is NaN too.
    if (!finitePoint(delta))
        return;
    position += delta;
    notifyMoved();
}

void ComponentData::notifyListeners()
{
    // m_moving is lowered only while the listeners run. The old value comes back afterwards, so a
    // general notification sent from inside a move does not end the move's own state.
    const bool outer = std::exchange(m_moving, false);
    ChangeNotifier::notifyListeners();
    m_moving = outer;
}

void ComponentData::notifyMoved()
{
    const bool outer = std::exchange(m_moving, true);
    ChangeNotifier::notifyListeners();
    m_moving = outer;
}

void ComponentData::resizeDelta(QPointF delta)
{
    if (!finitePoint(delta))
        return;
    // Each side stops at its minimum: width 120 with minimum 100 and a delta of -50 becomes 100.
    // Listeners are told even when the size stays as it was.
    const double width = std::max(size.width() + delta.x(), minSize.width());
    const double height = std::max(size.height() + delta.y(), minSize.height());
    size = QSizeF(width, height);
    notifyListeners();
}

void ComponentData::resizeYDelta(QPointF delta)
{
    if (!finitePoint(delta))
        return;
    const QSizeF wanted(size.width() + delta.x(), size.height() + delta.y());
    // Here a side that would fall below its minimum keeps its present value instead of shrinking
    // to the limit: width 120 with minimum 100 and a delta of -50 stays 120. The sides are judged
    // separately.
    const bool widthOk = wanted.width() >= minSize.width();
    const bool heightOk = wanted.height() >= minSize.height();
    if (!widthOk && !heightOk)
        return;
    size = QSizeF(widthOk ? wanted.width() : size.width(), heightOk ? wanted.height() : size.height());
    notifyListeners();
}

// Neither checks the size against the minimum nor notifies; both are left to the caller.
void ComponentData::updateSize(QSizeF newSize, QSizeF newMinSize)
{
    size = newSize;
    minSize = newMinSize;
}

void ComponentData::insertChild(int index, const QString &childId)
{
    // An index out of range goes to the nearer end: with three children, -1 inserts at 0 and 99
    // appends. An id already listed is added again.
    childrenIds.insert(std::clamp(index, 0, int(childrenIds.size())), childId);
}

void ComponentData::removeChild(const QString &childId)
{
    // Takes out the first match only; an unknown id changes nothing.
    childrenIds.removeOne(childId);
}

void ComponentData::removeConnection(const QString &linkId)
{
    // Erases every matching record, so one call clears both records of a link from the component
    // to itself.
    std::erase_if(connections, [&linkId](const Connection &c) { return c.contains(linkId); });
}

QPointF ComponentData::getPointOnComponent(QPointF alignment) const
{
    // Maps -1 to 1 on each axis onto the component's own box: (-1, -1) is the top left corner, and
    // for a size of 100 by 40 the alignment (0, 1) gives (50, 40).
    return QPointF(size.width() * (alignment.x() + 1) / 2, size.height() * (alignment.y() + 1) / 2);
}

namespace {

// The component object of the diagram JSON, keys in their stored order; `c` is a component or a
// copy of its fields.
template <class Fields>
OrderedJson componentJson(const Fields &c, OrderedJson dynamicData)
{
    using namespace diagram_json;
    OrderedJson map = OrderedJson::object();
    // Appended in order: the keys are known to be new, so no lookup is needed.
    auto &fields = map.get_ref<OrderedJson::object_t &>();
    // Matches the fourteen keys appended below; raise it when adding one.
    fields.reserve(14);
    fields.emplace_back("id", toStd(c.id));
    fields.emplace_back("position", pointJson(c.position));
    fields.emplace_back("size", sizeJson(c.size));
    fields.emplace_back("min_size", sizeJson(c.minSize));
    fields.emplace_back("leve", c.leve);
    fields.emplace_back("isShow", c.isShow);
    fields.emplace_back("direction", toStd(c.direction));
    fields.emplace_back("theme", toStd(c.theme));
    fields.emplace_back("type", nullableString(c.type));
    fields.emplace_back("z_order", c.zOrder);
    fields.emplace_back("parent_id", nullableString(c.parentId));
    fields.emplace_back("children_ids", jsonList(c.childrenIds));
    OrderedJson records = OrderedJson::array();
    for (const Connection &connection : c.connections)
        records.push_back(connection.toJson());
    fields.emplace_back("connections", std::move(records));
    fields.emplace_back("dynamic_data", std::move(dynamicData));
    return map;
}

} // namespace

OrderedJson ComponentData::toJson() const
{
    // A component without a payload writes an empty object, because fromJson refuses a missing
    // "dynamic_data".
    return componentJson(*this, data ? data->toJson() : OrderedJson::object());
}

ComponentFields ComponentFields::of(const ComponentData &c)
{
    // The values are matched by position, so they must follow the order in which the fields are
    // declared. The payload is not copied; toJson takes its JSON as an argument.
    return ComponentFields{c.id,   c.position, c.size,   c.minSize,  c.leve,        c.isShow,     c.direction,
                           c.theme, c.type,    c.zOrder, c.parentId, c.childrenIds, c.connections};
}

OrderedJson ComponentFields::toJson(OrderedJson dynamicData) const
{
    return componentJson(*this, std::move(dynamicData));
}

std::unique_ptr<ComponentData> ComponentData::fromJson(const OrderedJson &map, const PayloadDecoder &decoder,
                                                       QString *error)
{
    using namespace diagram_json;
    if (!isObject(map)) {
        if (error)
            *error = QStringLiteral("a component is not an object");
        return nullptr;
    }
    std::unique_ptr<ComponentData> component(new ComponentData());
    ComponentData &c = *component;
    // The chain stops at the first reader that fails, and the half-filled component is freed on
    // return. Level, isShow, direction and theme have fallbacks, so data lacking them still loads.
    if (!readString(map, "id", c.id, error) || !readPointAt(map, "position", c.position, error)
        || !readSizeAt(map, "size", c.size, error) || !readSizeAt(map, "min_size", c.minSize, error)
        || !readNullableString(map, "type", c.type, error) || !readIntOr(map, "leve", 0, c.leve, error)
        || !readIntOr(map, "isShow", 1, c.isShow, error)
        || !readStringOr(map, "direction", QStringLiteral("right"), c.direction, error)
        || !readStringOr(map, "theme", QStringLiteral("dark"), c.theme, error)
        || !readInt(map, "z_order", c.zOrder, error) || !readNullableString(map, "parent_id", c.parentId, error))
        return nullptr;

    const auto dynamic = map.find("dynamic_data");
    if (dynamic == map.end() || !dynamic->is_object()) {
        if (error)
            *error = QStringLiteral("\"dynamic_data\": missing or not an object");
        return nullptr;
    }
    // An empty decoder and one that returns null end the same way: no component is built without a
    // payload.
    c.data = decoder ? decoder(*dynamic) : nullptr;
    if (!c.data) {
        if (error)
            *error = QStringLiteral("\"dynamic_data\": not readable by this editor");
        return nullptr;
    }
    if (!readStringList(map, "children_ids", c.childrenIds, error))
        return nullptr;
    const auto records = map.find("connections");
    if (records == map.end() || !records->is_array()) {
        if (error)
            *error = QStringLiteral("\"connections\": missing or not an array");
        return nullptr;
    }
    c.connections.reserve(records->size());
    for (const OrderedJson &record : *records) {
        // One unreadable record rejects the whole component, so none loads with part of its
        // connections. Whether the links they name exist is not checked here.
        std::optional<Connection> connection = Connection::fromJson(record, error);
        if (!connection)
            return nullptr;
        c.connections.push_back(std::move(*connection));
    }
    return component;
}

QString ComponentData::toString() const
{
    return QStringLiteral("Component data (%1), position: (%2, %3)").arg(id).arg(position.x()).arg(position.y());
}
