#pragma once

#include "store/json_util.h"

#include <QString>

#include <optional>

// One end of a normal link as a component sees it. A link L from component A to component B is
// matched by a ConnectionOut (L, B) in A's connections and a ConnectionIn (L, A) in B's.
struct Connection
{
    // Stored as the connection object's "type": 0 out, 1 in.
    enum class Kind { out = 0, in = 1 };

    Kind kind = Kind::out;
    QString connectionId;     // the link's id
    QString otherComponentId; // the component at the link's other end

    friend bool operator==(const Connection &, const Connection &) = default;

    [[nodiscard]] bool isOut() const { return kind == Kind::out; }
    [[nodiscard]] bool isIn() const { return kind == Kind::in; }
    [[nodiscard]] bool contains(const QString &linkId) const { return connectionId == linkId; }

    // {"type", "connection_id", "other_component_id"}.
    [[nodiscard]] OrderedJson toJson() const;
    // "type" 0 reads as out, anything else (1, 2, missing) as in.
    [[nodiscard]] static std::optional<Connection> fromJson(const OrderedJson &map, QString *error = nullptr);

protected:
    Connection(Kind k, QString link, QString other)
        : kind(k)
        , connectionId(std::move(link))
        , otherComponentId(std::move(other))
    {
    }
};

// Held by the link's source; `otherComponentId` is the target.
struct ConnectionOut : Connection
{
    ConnectionOut(QString link, QString target)
        : Connection(Kind::out, std::move(link), std::move(target))
    {
    }
};

// Held by the link's target; `otherComponentId` is the source.
struct ConnectionIn : Connection
{
    ConnectionIn(QString link, QString source)
        : Connection(Kind::in, std::move(link), std::move(source))
    {
    }
};
