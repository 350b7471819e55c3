/*
 * Keeps the records of one canvas in two hash maps and carries out the edits on them. An edit
 * first settles any placing a layout has deferred, then looks up its records, changes links and
 * connection records together, and notifies last, so listeners meet a consistent model. A general
 * notification raises the change count; one about moved or re-routed records leaves it alone and
 * sets the state that routedLinks() and movedComponents() read while the listeners run. The maps
 * share ownership of the records, and the raw pointers handed out own nothing.
 */
#include "diagram_editor/canvas_context/canvas_model.h"

#include "diagram_editor/diagram_log.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {
// The delta in canvas pixels; none when it cannot be (a zero or non-finite scale, a NaN delta).
std::optional<QPointF> canvasDelta(QPointF delta, double scale)
{
    // A zero, infinite or NaN scale is replaced by 1, so the delta passes through undivided: (10,
    // 4) at scale 2 gives (5, 2), at scale 0 it stays (10, 4).
    if (scale == 0 || !std::isfinite(scale))
        scale = 1;
    const QPointF result = delta / scale;
    // Tested after the division, because a very small scale can overflow the quotient even when
    // the delta itself is finite.
    if (!finitePoint(result))
        return std::nullopt;
    return result;
}
} // namespace

CanvasModel::CanvasModel(PolicySet *policySet)
    : m_policySet(policySet)
{
}

// The map keeps ownership: the pointer can dangle once the record is removed or replaced, so don't
// store it across changes.
ComponentData *CanvasModel::getComponent(const QString &id) const
{
    settle();
    const auto it = m_components.constFind(id);
    return it == m_components.constEnd() ? nullptr : it->get();
}

LinkData *CanvasModel::getLink(const QString &id) const
{
    settle();
    const auto it = m_links.constFind(id);
    return it == m_links.constEnd() ? nullptr : it->get();
}

QString CanvasModel::newLinkId() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString CanvasModel::addComponent(std::shared_ptr<ComponentData> component)
{
    settle();
    Q_ASSERT(component);
    // Copied before the move below, which leaves `component` null. A record already stored under
    // the same id is replaced.
    const QString id = component->id;
    m_components.insert(id, std::move(component));
    notifyListeners();
    return id;
}

// No component gets a connection record for a free link, which is why removeLink skips the ends
// for one.
QString CanvasModel::addFreeLink(const QList<QPointF> &points, const LinkStyle &style)
{
    settle();
    LinkData::Options options;
    options.type = kFreeLinkType;
    const QString id = newLinkId();
    m_links.insert(id, std::make_shared<LinkData>(id, points, style, options));
    notifyListeners();
    return id;
}

bool CanvasModel::removeLink(const QString &linkId)
{
    settle();
    const auto it = m_links.find(linkId);
    if (it == m_links.end()) {
        qCWarning(lcDiagram) << "removeLink: no link" << linkId;
        return false;
    }
    // This share keeps the link alive past the erase and through the notification, so a `linkId`
    // that refers to the record's own id stays valid until the return.
    const std::shared_ptr<LinkData> link = *it;
    if (!link->isFree()) {
        for (const QString &end : {link->sourceComponentId, link->targetComponentId}) {
            // An end that is missing is passed over. Nothing here touches m_links, so `it` is
            // still valid for the erase below.
            if (ComponentData *component = getComponent(end))
                component->removeConnection(linkId);
        }
    }
    m_links.erase(it);
    notifyListeners();
    return true;
}

// Each link that exists sends its own notification through removeLink. With three records, one of
// them naming no link, the listeners are called three times: two removals and the closing one.
bool CanvasModel::removeComponentConnections(const QString &componentId)
{
    settle();
    ComponentData *component = getComponent(componentId);
    if (!component)
        return false;
    // Collected first: each removal changes the records being walked.
    QStringList linkIds;
    for (const Connection &connection : component->connections)
        linkIds.append(connection.connectionId);
    for (const QString &linkId : std::as_const(linkIds)) {
        // A link from the component to itself is listed twice. The first pass removes both
        // records; the second finds neither link nor record and does nothing.
        if (m_links.contains(linkId))
            removeLink(linkId);
        else
            component->removeConnection(linkId); // a record naming a link that is not there
    }
    notifyListeners();
    return true;
}

bool CanvasModel::removeComponent(const QString &componentId)
{
    settle();
    // Must come before the removal below, since it looks the component up by id. Its result also
    // tells whether the component exists.
    if (!removeComponentConnections(componentId))
        return false;
    m_components.remove(componentId);
    notifyListeners();
    return true;
}

void CanvasModel::removeAllComponents()
{
    settle();
    m_links.clear();
    // A DiagramData from getDiagram() may still share these records. Clearing the lists leaves it
    // no ids pointing at what was removed.
    for (const auto &component : std::as_const(m_components)) {
        component->childrenIds.clear();
        component->connections.clear();
    }
    m_components.clear();
    notifyListeners();
}

std::optional<int> CanvasModel::moveComponentToTheFront(const QString &componentId)
{
    settle();
    ComponentData *component = getComponent(componentId);
    if (!component)
        return std::nullopt;
    // The component itself takes part, so the map is not empty and `top` gets a real value. Orders
    // 0, 3 and 5 give 6, and a second call on the same component gives 7.
    int top = std::numeric_limits<int>::min();
    for (const auto &c : std::as_const(m_components))
        top = std::max(top, c->zOrder);
    component->zOrder = top + 1;
    notifyListeners();
    return component->zOrder;
}

std::optional<int> CanvasModel::moveComponentToTheBack(const QString &componentId)
{
    settle();
    ComponentData *component = getComponent(componentId);
    if (!component)
        return std::nullopt;
    // The mirror of the move to the front: orders 0, 3 and 5 give -1.
    int bottom = std::numeric_limits<int>::max();
    for (const auto &c : std::as_const(m_components))
        bottom = std::min(bottom, c->zOrder);
    component->zOrder = bottom - 1;
    notifyListeners();
    return component->zOrder;
}

bool CanvasModel::setComponentZOrder(const QString &componentId, int zOrder)
{
    settle();
    ComponentData *component = getComponent(componentId);
    if (!component)
        return false;
    // Taken as given: components may share an order, and no other component is shifted.
    component->zOrder = zOrder;
    notifyListeners();
    return true;
}

std::optional<QString> CanvasModel::connectTwoComponents(const ConnectOptions &options)
{
    settle();
    const QString id = newLinkId();
    ComponentData *source = getComponent(options.sourceComponentId);
    ComponentData *target = getComponent(options.targetComponentId);
    // Both ends are checked before anything is written, so a failure leaves no record at one end
    // only.
    if (!source || !target) {
        qCWarning(lcDiagram) << "connectTwoComponents: no component" << options.sourceComponentId
                             << options.targetComponentId;
        return std::nullopt;
    }
    // The link's id ties the two records to the map entry: updateLinks finds the link through it,
    // and removeLink finds the records. Listeners hear of it only after all three are in place.
    source->connections.push_back(ConnectionOut(id, target->id));
    target->connections.push_back(ConnectionIn(id, source->id));
    // The router takes the end port before the start port.
    const QList<QPointF> points = _updateLink(*source, *target, options.endPoint, options.startPoint);
    LinkData::Options linkOptions;
    linkOptions.sourceComponentId = source->id;
    linkOptions.targetComponentId = target->id;
    // Stored as asked, also when absent, so updateLinks lets the router choose an edge again after
    // the components have moved.
    linkOptions.startPoint = options.startPoint;
    linkOptions.endPoint = options.endPoint;
    m_links.insert(id, std::make_shared<LinkData>(id, points, options.linkStyle, linkOptions));
    notifyListeners();
    return id;
}

std::optional<QString> CanvasModel::connectMindComponents(const LinkStyle &linkStyle, const QString &sourceComponentId,
                                                          const QString &targetComponentId)
{
    settle();
    const QString id = newLinkId();
    ComponentData *a = getComponent(sourceComponentId);
    ComponentData *b = getComponent(targetComponentId);
    if (!a || !b) {
        qCWarning(lcDiagram) << "connectMindComponents: no component" << sourceComponentId << targetComponentId;
        return std::nullopt;
    }
    a->connections.push_back(ConnectionOut(id, b->id));
    b->connections.push_back(ConnectionIn(id, a->id));
    // On equal levels the given order stands. With `a` at level 3 and `b` at level 2 the link runs
    // from `b` to `a`.
    ComponentData *source = b->leve >= a->leve ? a : b;
    ComponentData *target = source == a ? b : a;
    // No ports are stored: mindRoute derives the edges from the target's direction.
    LinkData::Options options;
    options.sourceComponentId = source->id;
    options.targetComponentId = target->id;
    m_links.insert(id, std::make_shared<LinkData>(id, _updateMindLink(*source, *target), linkStyle, options));
    notifyListeners();
    return id;
}

bool CanvasModel::moveLink(const QString &linkId, QPointF delta, double scale)
{
    settle();
    LinkData *link = getLink(linkId);
    const std::optional<QPointF> step = canvasDelta(delta, scale);
    if (!link || !link->isFree() || !step)
        return false;
    QList<QPointF> points;
    points.reserve(link->linkPoints.size());
    for (const QPointF &p : std::as_const(link->linkPoints))
        points.append(p + *step);
    link->updateLinkPoints(points);
    notifyListeners();
    return true;
}

bool CanvasModel::resizeLink(const QString &linkId, QPointF delta, bool fourPoints, bool vertical, double scale)
{
    settle();
    LinkData *link = getLink(linkId);
    const std::optional<QPointF> step = canvasDelta(delta, scale);
    // At least two points are required, so the end that moves is not also the start.
    if (!link || !link->isFree() || link->linkPoints.size() < 2 || !step)
        return false;
    QList<QPointF> points = link->linkPoints;
    // The second point is the anchor. Points (20, 0), (0, 0), (0, 10), (20, 10) with a step of (3,
    // 4) become (23, 0), (0, 0), (0, 14), (23, 14), still a rectangle.
    if (fourPoints && points.size() >= 3) {
        points[0] += QPointF(step->x(), 0);
        points[2] += QPointF(0, step->y());
        points.last() += *step;
    } else if (vertical) {
        // Only the last point moves, along one axis; the other part of the step is dropped.
        points.last() += QPointF(0, step->y());
    } else {
        points.last() += QPointF(step->x(), 0);
    }
    link->updateLinkPoints(points);
    notifyListeners();
    return true;
}

DiagramData CanvasModel::getDiagram() const
{
    settle();
    // The diagram shares the records instead of copying them, so later edits show through it.
    // Sorting is needed because QHash iterates in no stable order.
    DiagramData diagram;
    diagram.components.reserve(std::size_t(m_components.size()));
    for (const auto &c : m_components)
        diagram.components.push_back(c);
    diagram.links.reserve(std::size_t(m_links.size()));
    for (const auto &l : m_links)
        diagram.links.push_back(l);
    std::sort(diagram.components.begin(), diagram.components.end(),
              [](const auto &a, const auto &b) { return a->id < b->id; });
    std::sort(diagram.links.begin(), diagram.links.end(), [](const auto &a, const auto &b) { return a->id < b->id; });
    return diagram;
}

void CanvasModel::addDiagram(const DiagramData &diagram)
{
    settle();
    // All components go in before the first link notifies, so a link's listeners can find its
    // ends. Links later in the list may still be absent then; the closing notification covers
    // them.
    for (const auto &component : diagram.components)
        m_components.insert(component->id, component);
    for (const auto &link : diagram.links) {
        m_links.insert(link->id, link);
        link->notifyListeners();
    }
    notifyListeners();
}

void CanvasModel::notifyListeners()
{
    settle();
    // Raised before the listeners run, so one that compares counts already sees the new value.
    ++m_changes;
    // Switched off so that routedLinks() and movedComponents() give null here, even when this call
    // comes from a listener of notifyMoved. The outer state is put back afterwards.
    const bool outerRouting = std::exchange(m_routing, false);
    ChangeNotifier::notifyListeners();
    m_routing = outerRouting;
}

void CanvasModel::notifyRouted(const QList<LinkData *> &links)
{
    // Makes movedComponents() return an empty list, not null, while the listeners run.
    static const std::vector<ComponentData *> none;
    notifyMoved(none, links);
}

void CanvasModel::notifyMoved(const std::vector<ComponentData *> &moved, const QList<LinkData *> &links)
{
    settle();
    // A notification inside the listeners of another one is told as it is, then the outer one's
    // state comes back.
    QList<LinkData *> outer = std::exchange(m_routed, links);
    // Only the address is kept, so `moved` has to live until this call returns.
    const std::vector<ComponentData *> *outerMoved = std::exchange(m_moved, &moved);
    const bool outerRouting = std::exchange(m_routing, true);
    ChangeNotifier::notifyListeners();
    m_routed = std::move(outer);
    m_moved = outerMoved;
    m_routing = outerRouting;
}

std::optional<QRectF> CanvasModel::shownRecordArea() const
{
    // Unlike the record lookups, this does not run a deferred placing.
    if (!m_views)
        return std::nullopt;
    return m_views->shownRecordArea();
}

void CanvasModel::deferPlacing(const QRectF &area, std::function<void()> place)
{
    // Reads m_deferred before the next line replaces it. Areas spanning x 0 to 100 and x 50 to 150
    // leave 50 to 100; areas that don't meet leave an empty one.
    m_deferredArea = m_deferred ? m_deferredArea.intersected(area) : area;
    m_deferred = std::move(place);
    if (m_views)
        m_views->placingDeferred();
}

// Call it through settle(), which checks that something waits: calling an empty std::function
// throws. A placing that defers again fills the emptied slot, and the next settle() runs that.
void CanvasModel::settleNow() const
{
    // Taken first: the placing looks into the model itself.
    const std::function<void()> place = std::exchange(m_deferred, nullptr);
    place();
}

CanvasModel::Hold::Hold(CanvasModel &model)
    : m_model(model)
{
    ++m_model.m_holds;
}

CanvasModel::Hold::~Hold()
{
    // Guards may nest; only the last to go notifies, even if nothing changed. The count drops
    // first, so isHolding() is already false for the listeners.
    if (--m_model.m_holds == 0)
        m_model.notifyListeners();
}

QRectF CanvasModel::bounds() const
{
    settle();
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool any = false;
    const auto take = [&](double l, double t, double r, double b) {
        // A single NaN or infinite coordinate would spoil the whole result, so such a box or point
        // is left out.
        if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b))
            return;
        // The first box sets the edges. Starting from the zeros would pull the origin in: a lone
        // box from (100, 100) to (200, 150) would seem to begin at (0, 0).
        if (!any) {
            left = l;
            top = t;
            right = r;
            bottom = b;
            any = true;
            return;
        }
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    };
    for (const auto &c : m_components) {
        if (c->isShow != 0)
            take(c->position.x(), c->position.y(), c->position.x() + c->size.width(), c->position.y() + c->size.height());
    }
    // A normal link runs between the boxes of its ends: only free links can reach beyond them.
    for (const auto &link : m_links) {
        if (!link->isFree())
            continue;
        for (const QPointF &p : link->linkPoints)
            take(p.x(), p.y(), p.x(), p.y());
    }
    return any ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
}
