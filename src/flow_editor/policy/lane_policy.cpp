// Swimlane groups: the lanes of one row ("lane", equal y) or one column ("lane_horizontal",
// equal x) are added to, removed from, resized and packed together.
#include "flow_editor/policy/my_policy_set.h"

#include "diagram_editor/canvas_context/component_data.h"

#include <algorithm>

namespace {

bool isRowLane(const ComponentData &lane)
{
    // Callers treat a lane for which this is false as a member of a column.
    return lane.type == QLatin1String("lane");
}

// Whether `other` belongs to `lane`'s group (the lane itself included).
bool inLaneGroup(const ComponentData &lane, const ComponentData &other)
{
    if (other.type != lane.type)
        return false;
    // The positions are compared exactly, so lanes at y 10 and y 10.2 are in different groups.
    // Code that moves a lane across its group's line must move the other members by the same
    // amount.
    return isRowLane(lane) ? other.position.y() == lane.position.y() : other.position.x() == lane.position.x();
}

} // namespace

// Gives the rightmost lane of a row or the lowest of a column, which is the lane itself when none
// lies further on, and an empty string when the id is unknown.
QString MyPolicySet::findLastLane(const QString &laneId)
{
    const ComponentData *lane = canvasReader().modelReader.getComponent(laneId);
    if (!lane)
        return QString();
    const bool row = isRowLane(*lane);
    const ComponentData *last = lane;
    double best = row ? lane->position.x() : lane->position.y();
    for (const std::shared_ptr<ComponentData> &other : canvasReader().modelReader.getAllComponents()) {
        if (!inLaneGroup(*lane, *other))
            continue;
        const double at = row ? other->position.x() : other->position.y();
        if (at > best) {
            best = at;
            last = other.get();
        }
    }
    return last->id;
}

QString MyPolicySet::addLane(const QString &laneId)
{
    const ComponentData *lane = canvasReader().modelReader.getComponent(laneId);
    if (!lane)
        return QString();
    const QString lastId = findLastLane(laneId);
    const ComponentData *last = canvasReader().modelReader.getComponent(lastId);
    // The copy extends the group at its end, whichever member was asked: with lanes 200 wide at x
    // 0 and 200, the new one lands at x 399.7. Its y stays equal, so it belongs to the same row.
    const QString copy = duplicate(*last, true, lane->type == QLatin1String("lane_horizontal"));
    canvasWriter().model.moveComponentToTheBack(copy);
    hideComponentHighlight(lastId);
    return copy;
}

// Removes the group's last lane, which need not be the one given, so no gap opens in the middle.
void MyPolicySet::removeLane(const QString &laneId)
{
    const QString last = findLastLane(laneId);
    if (!last.isEmpty())
        modifyComp(last, QStringLiteral("Delete"));
}

void MyPolicySet::resizeLane(const QString &laneId, QPointF delta)
{
    const ComponentData *lane = canvasReader().modelReader.getComponent(laneId);
    if (!lane)
        return;
    const bool row = isRowLane(*lane);
    QStringList others;
    for (const std::shared_ptr<ComponentData> &other : canvasReader().modelReader.getAllComponents()) {
        if (other->id != laneId && inLaneGroup(*lane, *other))
            others << other->id;
    }
    // Members share the size across the group but keep their own length along it: for a row and a
    // delta of (10, 20), the others grow by (0, 20) and the given lane by (10, 20).
    const QPointF shared = row ? QPointF(0, delta.y()) : QPointF(delta.x(), 0);
    for (const QString &id : std::as_const(others))
        canvasWriter().model.resizeComponent(id, shared);
    canvasWriter().model.resizeComponent(laneId, delta);
}

void MyPolicySet::packLanes(const QString &laneId)
{
    const ComponentData *lane = canvasReader().modelReader.getComponent(laneId);
    if (!lane)
        return;
    const bool row = isRowLane(*lane);
    const double from = row ? lane->position.x() : lane->position.y();
    std::vector<const ComponentData *> after;
    for (const std::shared_ptr<ComponentData> &other : canvasReader().modelReader.getAllComponents()) {
        if (other->id == laneId || !inLaneGroup(*lane, *other))
            continue;
        if ((row ? other->position.x() : other->position.y()) > from)
            after.push_back(other.get());
    }
    std::stable_sort(after.begin(), after.end(), [row](const ComponentData *a, const ComponentData *b) {
        return row ? a->position.x() < b->position.x() : a->position.y() < b->position.y();
    });
    // Tracks where the next lane should start. With this lane at x 0 and 200 wide, followers at
    // 250 (100 wide) and 400 move by -50 and -100, to 200 and 300.
    double target = row ? lane->position.x() + lane->size.width() : lane->position.y() + lane->size.height();
    QList<std::pair<QString, QPointF>> moves;
    for (const ComponentData *member : after) {
        const double at = row ? member->position.x() : member->position.y();
        moves.append({member->id, row ? QPointF(target - at, 0) : QPointF(0, target - at)});
        target += row ? member->size.width() : member->size.height();
    }
    // Moves are applied after all of them have been worked out, so the distances rest on the
    // positions from before the first move.
    for (const auto &[id, delta] : std::as_const(moves))
        canvasWriter().model.moveComponent(id, delta);
}
