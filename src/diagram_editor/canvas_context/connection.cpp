/*
 * Converts one end of a link to a three-member JSON object and back; reading refuses a non-object
 * or an unreadable id, but never a bad "type".
 */
#include "diagram_editor/canvas_context/connection.h"

#include "diagram_editor/canvas_context/diagram_json.h"

OrderedJson Connection::toJson() const
{
    OrderedJson map = OrderedJson::object();
    // Appended in order: the keys are known to be new, so no lookup is needed.
    auto &fields = map.get_ref<OrderedJson::object_t &>();
    fields.reserve(3);
    fields.emplace_back("type", kind == Kind::out ? 0 : 1);
    fields.emplace_back("connection_id", toStd(connectionId));
    fields.emplace_back("other_component_id", toStd(otherComponentId));
    return map;
}

std::optional<Connection> Connection::fromJson(const OrderedJson &map, QString *error)
{
    using namespace diagram_json;
    if (!isObject(map)) {
        if (error)
            *error = QStringLiteral("a connection is not an object");
        return std::nullopt;
    }
    QString link;
    QString other;
    if (!readString(map, "connection_id", link, error) || !readString(map, "other_component_id", other, error))
        return std::nullopt;
    // An integer 0 gives out, whether parsed as signed or unsigned; 0.0 or "0" fails the integer
    // test and gives in, with no error.
    const auto type = map.find("type");
    const bool out = type != map.end() && type->is_number_integer() && type->get<std::int64_t>() == 0;
    // Returning the derived type as a Connection loses nothing, since it adds no fields and the
    // kind sits in the base.
    if (out)
        return ConnectionOut(link, other);
    return ConnectionIn(link, other);
}
