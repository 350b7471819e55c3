#pragma once

#include "diagram_editor/canvas_context/component_payload.h"
#include "diagram_editor/canvas_context/connection.h"
#include "document/change_notifier.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cmath>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

// Both coordinates are finite numbers.
[[nodiscard]] inline bool finitePoint(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// One box on a diagram canvas: a flowchart shape or a mind-map topic. Its view listens to it and
// rebuilds when it notifies. What is particular to an editor lives in the payload `data`.
class ComponentData : public ChangeNotifier
{
public:
    struct Options
    {
        int leve = 0;
        std::optional<QString> parentId;
        QPointF position;
        QString theme = QStringLiteral("color");
    };

    // A new component with a fresh version-4 UUID, shown, growing "right", z-order 0.
    ComponentData(std::unique_ptr<ComponentPayload> data, QSizeF minSize, QSizeF size, std::optional<QString> type,
                  const Options &options);
    ComponentData(std::unique_ptr<ComponentPayload> data, QSizeF minSize, QSizeF size, std::optional<QString> type)
        : ComponentData(std::move(data), minSize, size, std::move(type), Options())
    {
    }
    ComponentData(const ComponentData &) = delete;
    ComponentData &operator=(const ComponentData &) = delete;

private:
    bool m_moving = false;

public:
    // What a layout and a move read and write for each of thousands of components comes first,
    // next to the listeners: two cache lines of a component instead of four or five.
    int leve = 0;   // depth in the mind-map tree (1 is the root); 0 in a flowchart
    int isShow = 1; // 0 while hidden (a folded mind-map branch)
    QString direction = QStringLiteral("right");
    QPointF position; // top-left corner in canvas coordinates
    QSizeF size;
    QString id;
    QString theme;
    QSizeF minSize;
    std::optional<QString> type;
    int zOrder = 0;
    std::optional<QString> parentId;
    QStringList childrenIds;
    std::vector<Connection> connections;
    std::unique_ptr<ComponentPayload> data;

    // Moves by `delta` and notifies (as a move: see notifyMoved).
    void move(QPointF delta);
    // Notifies the listeners of a change (of anything).
    void notifyListeners();
    // Notifies the listeners of a change of the position alone; while they run, isMoving() is
    // true and the view of the component may just follow.
    void notifyMoved();
    [[nodiscard]] bool isMoving() const { return m_moving; }
    // Grows by `delta`, each axis kept at or above its minimum; notifies.
    void resizeDelta(QPointF delta);
    // Grows by `delta` on the axes that stay at or above their minimum; when neither does, nothing
    // changes and nobody is notified.
    void resizeYDelta(QPointF delta);
    // Sets size and minimum size without notifying.
    void updateSize(QSizeF newSize, QSizeF newMinSize);
    void insertChild(int index, const QString &childId);
    // Removes the first occurrence.
    void removeChild(const QString &childId);
    void clearParent() { parentId.reset(); }
    // Removes every connection record of the link.
    void removeConnection(const QString &linkId);
    // The point at an alignment running from -1 to 1 across the box, relative to its top-left.
    [[nodiscard]] QPointF getPointOnComponent(QPointF alignment) const;
    [[nodiscard]] QPointF center() const { return position + QPointF(size.width() / 2, size.height() / 2); }

    // The component object of the diagram JSON, keys in their stored order.
    [[nodiscard]] OrderedJson toJson() const;
    // Reads a component object; null (and `error`) when a required key is missing or has the
    // wrong type, or when the payload decoder refuses "dynamic_data".
    [[nodiscard]] static std::unique_ptr<ComponentData> fromJson(const OrderedJson &map, const PayloadDecoder &decoder,
                                                                 QString *error = nullptr);

    // "Component data (<id>), position: (x, y)", for diagnostics.
    [[nodiscard]] QString toString() const;

private:
    ComponentData() = default;
};

// A component's own fields, all but its payload, as plain values: kept with the text written for
// them, and written out again on another thread while the component goes on changing.
struct ComponentFields
{
    QString id;
    QPointF position;
    QSizeF size;
    QSizeF minSize;
    int leve = 0;
    int isShow = 1;
    QString direction;
    QString theme;
    std::optional<QString> type;
    int zOrder = 0;
    std::optional<QString> parentId;
    QStringList childrenIds;
    std::vector<Connection> connections;

    [[nodiscard]] static ComponentFields of(const ComponentData &component);
    // Equal in every field but the position.
    [[nodiscard]] bool sameButPosition(const ComponentFields &o) const
    {
        return std::tie(id, size, minSize, leve, isShow, direction, theme, type, zOrder, parentId, childrenIds,
                        connections)
               == std::tie(o.id, o.size, o.minSize, o.leve, o.isShow, o.direction, o.theme, o.type, o.zOrder,
                           o.parentId, o.childrenIds, o.connections);
    }
    // The component object as ComponentData::toJson() writes it, with `dynamicData` as its payload.
    [[nodiscard]] OrderedJson toJson(OrderedJson dynamicData) const;

    friend bool operator==(const ComponentFields &, const ComponentFields &) = default;
};
