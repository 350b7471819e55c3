/*
 * Changes a canvas model by record id; an id that is not found ends the operation with false or
 * none. A parent relation is stored twice, as the child's parentId and in the parent's
 * childrenIds, so detaching has to clear both sides. Walks over a branch keep their own list and a
 * set of seen ids, so a deep or cyclic tree neither exhausts the call stack nor loops forever.
 * Moving a component ends by updating its links, unless the mind map asked to leave them alone.
 */
#include "diagram_editor/abstraction_layer/rw/canvas_writer.h"

#include "diagram_editor/diagram_log.h"

#include <QSet>

#include <cmath>
#include <utility>
#include <vector>

bool ModelWriter::removeComponent(const QString &componentId)
{
    if (!m_model->getComponent(componentId))
        return false;
    // Both detach steps look the component up in the model, so they must come before its removal;
    // afterwards they would fail and leave relatives naming a record that is gone.
    detachParent(componentId);
    detachChildren(componentId);
    return m_model->removeComponent(componentId);
}

bool ModelWriter::removeComponentAndChildren(const QString &componentId)
{
    ComponentData *component = m_model->getComponent(componentId);
    if (!component)
        return false;
    // Only the parent above the branch outlives this call, so only its child list needs mending.
    if (component->parentId && !component->parentId->isEmpty()) {
        if (ComponentData *parent = m_model->getComponent(*component->parentId))
            parent->removeChild(componentId);
    }
    // Depth first, children before their parent, on an explicit stack: a branch can be deep, and
    // ids read from a file may even form a cycle.
    std::vector<std::pair<QString, bool>> stack{{componentId, false}};
    QSet<QString> seen{componentId};
    while (!stack.empty()) {
        // Each entry is met twice: first to push its children above it, then, once they are gone,
        // to be removed. For A with children B and C the order is B, C, A. The pair is copied
        // because pushing or popping invalidates references into the stack.
        auto [id, expanded] = stack.back();
        if (expanded) {
            stack.pop_back();
            m_model->removeComponent(id);
            continue;
        }
        stack.back().second = true;
        const ComponentData *c = m_model->getComponent(id);
        if (!c)
            continue;
        const QStringList children = c->childrenIds;
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            if (!seen.contains(*it) && m_model->getComponent(*it)) {
                seen.insert(*it);
                stack.emplace_back(*it, false);
            }
        }
    }
    return true;
}

bool ModelWriter::deserializeDiagram(const QString &json, const PayloadDecoder &decoder, QString *error)
{
    std::optional<DiagramData> diagram = decodeDiagram(json, decoder, error);
    if (!diagram) {
        qCWarning(lcDiagram) << "diagram not read:" << (error ? *error : QString());
        return false;
    }
    m_model->addDiagram(*diagram);
    return true;
}

bool ModelWriter::detachParent(const QString &componentId)
{
    ComponentData *component = m_model->getComponent(componentId);
    if (!component)
        return false;
    if (component->parentId) {
        // Copied before clearParent(), which acts on the very record that holds this id.
        const QString parentId = *component->parentId;
        component->clearParent();
        if (ComponentData *parent = m_model->getComponent(parentId))
            parent->removeChild(componentId);
    }
    return true;
}

bool ModelWriter::detachChildren(const QString &componentId)
{
    ComponentData *component = m_model->getComponent(componentId);
    if (!component)
        return false;
    // Iterates over a copy, because detachParent() takes the child out of this component's own
    // list while the loop runs.
    const QStringList children = component->childrenIds;
    for (const QString &child : children) {
        if (m_model->getComponent(child))
            detachParent(child);
        else
            component->removeChild(child);
    }
    component->childrenIds.clear(); // a child that named another parent leaves nothing behind
    return true;
}

bool ComponentWriter::updateComponent(const QString &componentId)
{
    ComponentData *component = m_model->getComponent(componentId);
    if (!component)
        return false;
    component->notifyListeners();
    return true;
}

bool ComponentWriter::moveComponent(const QString &componentId, QPointF delta, const MoveOptions &options)
{
    ComponentData *component = m_model->getComponent(componentId);
    if (!component)
        return false;
    if (options.isNeedAuto) {
        // The first linked neighbour less than 8 px off on either axis decides the snap. From
        // centre (100, 50) with a neighbour at (105, 90), dx is 5 and dy is 40, so only x snaps
        // and the move is (5, 0). A difference of exactly 0 does not count, so an already aligned
        // neighbour does not end the search.
        const QPointF c = component->center();
        for (const Connection &record : component->connections) {
            const ComponentData *other = m_model->getComponent(record.otherComponentId);
            if (!other)
                continue;
            const QPointF o = other->center();
            const double dx = std::abs(c.x() - o.x());
            const double dy = std::abs(c.y() - o.y());
            const bool snapX = dx > 0 && dx < 8;
            const bool snapY = dy > 0 && dy < 8;
            if (!snapX && !snapY)
                continue;
            const QPointF aligned(snapX ? o.x() : c.x(), snapY ? o.y() : c.y());
            component->move(aligned - c);
            break;
        }
    } else {
        const double scale = m_state->safeScale();
        // The delta is divided by the scale to get canvas units: 10 at a safe scale of 2 moves the
        // component by 5. The snap above is computed from centres and needs no such conversion.
        component->move(delta / scale);
    }
    if (!options.isMindMap)
        m_model->updateLinks(componentId);
    return true;
}

bool ComponentWriter::resizeComponent(const QString &componentId, QPointF delta)
{
    ComponentData *component = m_model->getComponent(componentId);
    if (!component)
        return false;
    // Unlike moveComponent(), this requests no link update; updateComponentLinks() is the separate
    // call for that.
    component->resizeDelta(delta);
    return true;
}

bool ComponentWriter::resizeYComponent(const QString &componentId, QPointF delta)
{
    ComponentData *component = m_model->getComponent(componentId);
    if (!component)
        return false;
    component->resizeYDelta(delta);
    return true;
}

std::optional<int> ComponentWriter::moveComponentToTheFrontWithChildren(const QString &componentId)
{
    const std::optional<int> z = moveComponentToTheFront(componentId);
    if (!z)
        return std::nullopt;
    // Breadth by levels on an explicit list; a cycle in stored children ids ends at the first repeat.
    std::vector<std::pair<QString, int>> pending{{componentId, *z}};
    QSet<QString> seen{componentId};
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // Copied out of the list, since adding children below can reallocate it. With a front
        // value of 7, children get 8 and grandchildren 9.
        const auto [id, value] = pending[i];
        ComponentData *c = m_model->getComponent(id);
        if (!c)
            continue;
        c->zOrder = value;
        for (const QString &child : std::as_const(c->childrenIds)) {
            if (!seen.contains(child)) {
                seen.insert(child);
                pending.emplace_back(child, value + 1);
            }
        }
    }
    m_model->notifyListeners(); // the descendants were restacked after the first notification
    return z;
}

bool LinkWriter::updateLink(const QString &linkId)
{
    LinkData *link = m_model->getLink(linkId);
    if (!link)
        return false;
    // A free link has no routing to redo here, so leaving it untouched counts as success.
    if (link->isFree())
        return true;
    const QString source = link->sourceComponentId;
    const QString target = link->targetComponentId;
    // Both results are stored before they are combined, so the target's links are updated even
    // when the source's update fails.
    const bool sourceDone = m_model->updateLinks(source);
    const bool targetDone = m_model->updateLinks(target);
    return sourceDone && targetDone;
}

void LinkWriter::hideAllLinkJoints()
{
    // A copy of the pointers: a listener may change the map.
    const QList<std::shared_ptr<LinkData>> links = m_model->links().values();
    // The copied shared pointers also keep each link alive if a listener removes it from the model
    // during the loop.
    for (const auto &link : links)
        link->notifyListeners();
}

bool LinkWriter::showLinkJoints(const QString &linkId)
{
    LinkData *link = m_model->getLink(linkId);
    if (!link)
        return false;
    link->notifyListeners();
    return true;
}
