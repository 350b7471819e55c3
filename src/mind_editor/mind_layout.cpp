#include "mind_editor/mind_layout.h"

#include "diagram_editor/canvas_context/canvas_model.h"
#include "diagram_editor/canvas_context/fetch_soon.h"
#include "mind_editor/mind_topic_ids.h"

#include <algorithm>
#include <cmath>

namespace {

// Deeper recursion than this means the stored children form a chain no user builds by hand; it
// is cut off rather than running out of stack.
constexpr int kMaxDepth = 2000;
// How far ahead in its lists a layout asks for the records it is to read.
constexpr std::size_t kFetchAhead = 16;
// Further right than any topic lies.
constexpr double kFarRight = 1e15;

bool isRoot(const ComponentData &c)
{
    return c.leve == 1;
}

const QString kRight = QStringLiteral("right");
const QString kLeft = QStringLiteral("left");
const QString kDown = QStringLiteral("down");

} // namespace

void MindLayoutCache::compact()
{
    if (m_staleChildren <= m_children.size() / 2 && m_staleRoutes <= m_routes.size() / 2)
        return;
    std::vector<Child> children;
    std::vector<Route> routes;
    children.reserve(m_children.size() - m_staleChildren);
    routes.reserve(m_routes.size() - m_staleRoutes);
    for (Topic &t : m_topics) {
        const auto firstChild = m_children.begin() + t.firstChild;
        t.firstChild = quint32(children.size());
        children.insert(children.end(), firstChild, firstChild + t.childCount);
        const auto firstRoute = m_routes.begin() + t.firstRoute;
        t.firstRoute = quint32(routes.size());
        routes.insert(routes.end(), firstRoute, firstRoute + t.routeCount);
    }
    m_children = std::move(children);
    m_routes = std::move(routes);
    m_staleChildren = 0;
    m_staleRoutes = 0;
}

MindLayout::MindLayout(CanvasModel &model, MindLayoutCache *cache)
    : m_model(model)
    , m_cache(cache ? *cache : m_ownCache)
{
    // What an earlier layout left for later is placed first: this one starts from the whole tree.
    model.settle();
    if (m_cache.m_model != &model || m_cache.m_modelChanges != model.changeCount()) {
        m_cache.clear();
        m_cache.m_model = &model;
        m_cache.m_modelChanges = model.changeCount();
    }
    ++m_cache.m_pass;
    m_cache.compact();
    const std::size_t count = std::size_t(model.components().size());
    m_cache.m_index.reserve(count);
    m_cache.m_topics.reserve(count);
    m_cache.m_ids.reserve(count);
    m_changed.swap(m_cache.m_spareChanged);
    m_changed.clear();
    m_routed.swap(m_cache.m_spareRouted);
    m_routed.clear();
}

MindLayout::~MindLayout()
{
    // A layout run by a listener while this one told of its changes may have taken the lists.
    m_changed.clear();
    if (m_cache.m_spareChanged.capacity() < m_changed.capacity())
        m_cache.m_spareChanged.swap(m_changed);
    m_routed.clear();
    if (m_cache.m_spareRouted.capacity() < m_routed.capacity())
        m_cache.m_spareRouted.swap(m_routed);
}

quint32 MindLayout::indexOf(const ComponentData &topic)
{
    const auto [it, added] = m_cache.m_index.try_emplace(&topic, quint32(m_cache.m_topics.size()));
    if (added) {
        m_cache.m_topics.emplace_back();
        m_cache.m_ids.emplace_back();
    }
    return it->second;
}

std::vector<MindLayout::Child> MindLayout::resolve(const QStringList &ids, const ComponentData &topic)
{
    std::vector<Child> children;
    children.reserve(std::size_t(ids.size()));
    for (const QString &id : ids) {
        ComponentData *c = m_model.getComponent(id);
        if (c && c != &topic)
            children.push_back({c, indexOf(*c)});
    }
    return children;
}

MindLayout::Children MindLayout::childrenOf(quint32 topic)
{
    const Topic &t = at(topic);
    return {&m_cache.m_children, t.firstChild, t.childCount};
}

quint32 MindLayout::entry(ComponentData &topic)
{
    return fresh(indexOf(topic), topic);
}

quint32 MindLayout::fresh(quint32 topic, ComponentData &component)
{
    Topic *t = &at(topic);
    if (t->pass != m_cache.m_pass) {
        t->pass = m_cache.m_pass;
        // A width changes no band height: placing part of the tree takes the heights the last
        // layouts found.
        if (!m_partial)
            t->hasHeight = false;
        t->hasWidth = false;
        t->placing = false;
    }
    // The children are looked up again when the topic's list changed (a topic added, removed or
    // moved); its links change only with a change the model tells of. Placing part of the tree
    // takes the lists the last layout looked up.
    if (!t->resolved || (!m_partial && m_cache.m_ids[topic] != component.childrenIds)) {
        m_cache.m_ids[topic] = component.childrenIds;
        t->idCount = quint32(component.childrenIds.size());
        m_cache.m_staleChildren += t->childCount;
        m_cache.m_staleRoutes += t->routeCount;
        const std::vector<Child> children = resolve(component.childrenIds, component);
        t = &at(topic); // resolving may have added topics
        t->firstChild = quint32(m_cache.m_children.size());
        t->childCount = quint32(children.size());
        m_cache.m_children.insert(m_cache.m_children.end(), children.begin(), children.end());
        t->firstRoute = quint32(m_cache.m_routes.size());
        for (const Connection &record : component.connections) {
            LinkData *link = m_model.getLink(record.connectionId);
            ComponentData *other = m_model.getComponent(record.otherComponentId);
            if (!link || !other || !(record.isOut() || record.isIn()))
                continue;
            ComponentData *source = record.isOut() ? &component : other;
            ComponentData *target = record.isOut() ? other : &component;
            const auto [basis, added] =
                m_cache.m_baseIndex.try_emplace({link, source}, quint32(m_cache.m_bases.size()));
            if (added) {
                m_cache.m_bases.emplace_back();
                if (m_cache.m_baseIndex.count({link, target}) != 0)
                    m_cache.m_splitBases = true;
            } else {
                m_cache.m_bases[basis->second].known = false; // worked out again, as for a new record
            }
            m_cache.m_routes.push_back({link, source, target, basis->second, nullptr});
        }
        t->routeCount = quint32(m_cache.m_routes.size() - t->firstRoute);
        t->resolved = true;
    }
    return topic;
}

double MindLayout::bandHeight(ComponentData &topic, Children children, bool isFirst, bool noIds)
{
    double sum = 0;
    if (children.count == 0 && noIds) {
        sum = topic.size.height() + 4;
    } else if (m_depth < kMaxDepth) {
        ++m_depth;
        bool hidden = false;
        for (quint32 k = 0; k < children.count; ++k) {
            const Child c = children[k];
            if (c.component->isShow == 1) {
                sum += ownHeight(c);
                if (hidden)
                    m_cache.m_irregular = true; // placed below the hidden one's band
            } else {
                hidden = true;
            }
        }
        --m_depth;
    } else {
        m_cache.m_irregular = true;
    }
    double minimum = topic.leve == 2 ? 64 : 36;
    if (!isFirst)
        minimum = std::max(minimum, topic.size.height() + 14);
    return std::max(sum, minimum);
}

double MindLayout::ownHeight(Child child)
{
    const quint32 t = fresh(child.topic, *child.component);
    if (at(t).hasHeight)
        return at(t).height;
    const double height = bandHeight(*child.component, childrenOf(t), false, at(t).idCount == 0);
    Topic &entry = at(t);
    entry.height = height;
    entry.hasHeight = true;
    return height;
}

int MindLayout::bandWidth(ComponentData &topic, Children children, bool noIds)
{
    int sum = 0;
    if (children.count == 0 && noIds) {
        sum = int(topic.size.width()) + (topic.leve == 2 ? 20 : 6);
    } else if (m_depth < kMaxDepth) {
        ++m_depth;
        for (quint32 k = 0; k < children.count; ++k) {
            const Child c = children[k];
            if (c.component->isShow == 1)
                sum += ownWidth(c);
        }
        --m_depth;
    }
    return std::max(sum, topic.leve == 2 ? 130 : 76);
}

int MindLayout::ownWidth(Child child)
{
    const quint32 t = fresh(child.topic, *child.component);
    if (at(t).hasWidth)
        return at(t).width;
    const int width = bandWidth(*child.component, childrenOf(t), at(t).idCount == 0);
    Topic &entry = at(t);
    entry.width = width;
    entry.hasWidth = true;
    return width;
}

double MindLayout::getAllChildHeight(ComponentData &topic, const QStringList *children, bool isFirst)
{
    if (!children && !isFirst)
        return ownHeight({&topic, indexOf(topic)});
    const QStringList &ids = children ? *children : topic.childrenIds;
    if (ids.isEmpty()) {
        double minimum = topic.leve == 2 ? 64 : 36;
        if (!isFirst)
            minimum = std::max(minimum, topic.size.height() + 14);
        return std::max(topic.size.height() + 4, minimum);
    }
    double sum = 0;
    for (const Child &c : resolve(ids, topic)) {
        if (c.component->isShow == 1)
            sum += ownHeight(c);
    }
    double minimum = topic.leve == 2 ? 64 : 36;
    if (!isFirst)
        minimum = std::max(minimum, topic.size.height() + 14);
    return std::max(sum, minimum);
}

int MindLayout::getAllChildWidth(ComponentData &topic, const QStringList *children)
{
    if (!children)
        return ownWidth({&topic, indexOf(topic)});
    if (children->isEmpty())
        return std::max(int(topic.size.width()) + (topic.leve == 2 ? 20 : 6), topic.leve == 2 ? 130 : 76);
    int sum = 0;
    for (const Child &c : resolve(*children, topic)) {
        if (c.component->isShow == 1)
            sum += ownWidth(c);
    }
    return std::max(sum, topic.leve == 2 ? 130 : 76);
}

void MindLayout::place(Child child, double x, double y, Side side, double bandTop, double bandHeight)
{
    ComponentData &c = *child.component;
    const double oldX = c.position.x();
    if (!m_partial) {
        Topic &placed = at(child.topic);
        if (placed.placedPass == m_cache.m_pass)
            m_cache.m_irregular = true;
        placed.placedPass = m_cache.m_pass;
    }
    const QString &name = side == Side::left ? kLeft : side == Side::down ? kDown : kRight;
    const QPointF position(x, y);
    const bool turned = c.direction != name;
    // The same text shared by every topic of a side: later comparisons read one string.
    if (!turned && c.direction.constData() != name.constData())
        c.direction = name;
    if (c.position != position || turned) {
        c.position = position;
        m_movedMinX = std::min(m_movedMinX, x);
        m_movedMinY = std::min(m_movedMinY, y);
        if (turned)
            c.direction = name;
        markChanged(c, child.topic, turned);
    }
    const quint32 t = fresh(child.topic, c);
    if (m_awayFrom && side == Side::right && !turned && !std::isnan(bandTop) && at(t).idCount != 0) {
        // Right of the topic's left edge (where it stood or stands now), inside its band.
        const QRectF extent(QPointF(std::min(oldX, x), bandTop), QPointF(kFarRight, bandTop + bandHeight));
        if (!m_awayFrom->intersects(extent)) {
            m_cache.m_later.push_back({&c, t, m_depth});
            return;
        }
    }
    placeChildren(c, t, side);
}

void MindLayout::updateChildCompsPosition(const QString &topicId, const std::optional<QString> &parentDirection)
{
    ComponentData *topic = m_model.getComponent(topicId);
    if (!topic)
        return;
    std::optional<Side> side;
    if (parentDirection) {
        if (*parentDirection == kRight)
            side = Side::right;
        else if (*parentDirection == kLeft)
            side = Side::left;
        else if (*parentDirection == kDown)
            side = Side::down;
        else if (*parentDirection == QLatin1String("leftRight"))
            side = Side::leftRight;
        else
            side = Side::none;
    }
    if (!m_partial && isRoot(*topic))
        m_cache.m_irregular = false; // found again by this layout
    placeChildren(*topic, entry(*topic), side);
}

void MindLayout::placeChildren(ComponentData &topic, quint32 t, std::optional<Side> parentSide)
{
    const quint32 idCount = at(t).idCount;
    if (idCount == 0)
        return;
    if (m_depth >= kMaxDepth) {
        if (!m_partial)
            m_cache.m_irregular = true;
        return;
    }
    if (at(t).placing)
        return;
    at(t).placing = true;
    ++m_depth;

    Side side = Side::none;
    if (isRoot(topic)) {
        if (topic.direction == kRight)
            side = Side::right;
        else if (topic.direction == kDown)
            side = Side::down;
        else
            side = idCount < 4 ? Side::right : Side::leftRight;
    } else if (parentSide) {
        side = *parentSide;
    } else if (topic.direction == kRight) {
        side = Side::right;
    } else if (topic.direction == kLeft) {
        side = Side::left;
    } else if (topic.direction == kDown) {
        side = Side::down;
    } else if (topic.direction == QLatin1String("leftRight")) {
        side = Side::leftRight;
    }

    const double x = topic.position.x();
    const double y = topic.position.y();
    const double w = topic.size.width();
    const double h = topic.size.height();
    // Placing the children changes no list of children: the topic's own list stays as it is.
    const Children children = childrenOf(t);
    for (quint32 k = 0; k < children.count; ++k) {
        const ComponentData *c = children[k].component;
        fetchSoon(&c->isShow);
        fetchSoon(&c->position);
        fetchSoon(&c->size);
    }
    fetchAhead(t);
    if (idCount == 1) {
        if (children.count != 0) {
            const Child only = children[0];
            const ComponentData &c = *only.component;
            if (side == Side::down) {
                const double gap = isRoot(topic) ? 100 : 60;
                place(only, x + w / 2 - c.size.width() / 2, y + h + gap, Side::down);
            } else if (side == Side::left) {
                const double gap = isRoot(topic) ? 107 : 66;
                place(only, x - gap - c.size.width(), y + h / 2 - c.size.height() / 2, Side::left);
            } else {
                const double gap = isRoot(topic) ? 107 : 66;
                place(only, x + w + gap, y + h / 2 - c.size.height() / 2, Side::right);
            }
        }
    } else if (side == Side::right) {
        calculateRight(topic, children);
    } else if (side == Side::left) {
        calculateLeft(topic, children);
    } else if (side == Side::down) {
        calculateDown(topic, children);
    } else if (side == Side::leftRight) {
        const qsizetype k = (topic.childrenIds.size() + 1) / 2;
        const std::vector<Child> right = resolve(topic.childrenIds.mid(0, k), topic);
        const std::vector<Child> left = resolve(topic.childrenIds.mid(k), topic);
        calculateRight(topic, all(right));
        calculateLeft(topic, all(left));
    }
    routeLinks(t);
    --m_depth;
    at(t).placing = false;
}

void MindLayout::calculateRight(ComponentData &topic, Children children)
{
    const double band = bandHeight(topic, children, true, false);
    const double sx = topic.position.x() + topic.size.width() + (isRoot(topic) ? 107 : 65.5);
    const double sy = topic.position.y() + topic.size.height() / 2 - band / 2;
    double sum = 0;
    for (quint32 k = 0; k < children.count; ++k) {
        const Child c = children[k];
        const double d = ownHeight(c);
        place(c, sx, sy + sum + d / 2 - c.component->size.height() / 2, Side::right, sy + sum, d);
        sum += d;
    }
}

void MindLayout::calculateLeft(ComponentData &topic, Children children)
{
    const double band = bandHeight(topic, children, true, false);
    const double sx = topic.position.x() - (isRoot(topic) ? 107 : 66);
    const double sy = topic.position.y() + topic.size.height() / 2 - band / 2;
    double sum = 0;
    for (quint32 k = 0; k < children.count; ++k) {
        const Child c = children[k];
        const double d = ownHeight(c);
        place(c, sx - c.component->size.width(), sy + sum + d / 2 - c.component->size.height() / 2, Side::left);
        sum += d;
    }
}

void MindLayout::calculateDown(ComponentData &topic, Children children)
{
    const int band = bandWidth(topic, children, false);
    const double sx = topic.position.x() + topic.size.width() / 2 - band / 2.0;
    const double sy = topic.position.y() + topic.size.height() + (isRoot(topic) ? 100 : 60);
    double sum = 0;
    for (quint32 k = 0; k < children.count; ++k) {
        const Child c = children[k];
        const int b = ownWidth(c);
        place(c, sx + sum + b / 2.0 - c.component->size.width() / 2, sy, Side::down);
        sum += b;
    }
}

void MindLayout::route(MindLayoutCache::Route &route)
{
    MindLayoutCache::RouteBasis &r = m_cache.m_bases[route.basis];
    const ComponentData &source = *route.source;
    const ComponentData &target = *route.target;
    const QRectF sourceBox(source.position, source.size);
    const QRectF targetBox(target.position, target.size);
    if (r.known && r.sourceBox == sourceBox && r.targetBox == targetBox
        && r.sourceDirection == source.direction.constData() && r.targetDirection == target.direction.constData()
        && r.sourceLevel == source.leve)
        return;
    r.known = true;
    r.sourceBox = sourceBox;
    r.targetBox = targetBox;
    r.sourceDirection = source.direction.constData();
    r.targetDirection = target.direction.constData();
    r.sourceLevel = source.leve;
    QPointF points[4];
    const int count = m_model.mindRoute(source, target, points);
    LinkData &link = *route.link;
    const QList<QPointF> &now = link.linkPoints;
    if (now.size() == count && std::equal(now.cbegin(), now.cend(), points))
        return;
    m_points.resize(count); // one list for every route of the layout
    std::copy(points, points + count, m_points.begin());
    link.updateLinkPoints(m_points);
    route.points = link.linkPoints.constData();
    if (r.routedPass == m_cache.m_pass)
        m_routedTwice = true;
    r.routedPass = m_cache.m_pass;
    m_routed << &link;
}

void MindLayout::fetchAhead(quint32 t)
{
    // The cache lists the children of the topics and their links in the order a layout first
    // visited the topics, which is the order the next ones are placed in: what lies a little
    // further in the lists is asked for now, so that a layout of thousands of topics spread over
    // the heap waits for many of them at once instead of for one after another.
    const Topic &entry = at(t);
    const std::vector<Child> &children = m_cache.m_children;
    const std::size_t childEnd = std::min(children.size(), std::size_t(entry.firstChild) + entry.childCount + kFetchAhead);
    for (std::size_t k = std::size_t(entry.firstChild) + kFetchAhead; k < childEnd; ++k) {
        const ComponentData *c = children[k].component;
        fetchSoon(&c->isShow);
        fetchSoon(&c->size);
    }
    const std::vector<MindLayoutCache::Route> &routes = m_cache.m_routes;
    const std::size_t routeEnd = std::min(routes.size(), std::size_t(entry.firstRoute) + entry.routeCount + kFetchAhead);
    for (std::size_t k = std::size_t(entry.firstRoute) + kFetchAhead; k < routeEnd; ++k) {
        fetchSoon(&routes[k].link->linkPoints);
        fetchSoon(&m_cache.m_bases[routes[k].basis]);
        if (routes[k].points)
            fetchSoon(routes[k].points);
    }
}

void MindLayout::routeLinks(quint32 t)
{
    const Topic &entry = at(t);
    MindLayoutCache::Route *routes = m_cache.m_routes.data() + entry.firstRoute;
    for (quint32 k = 0; k < entry.routeCount; ++k) {
        fetchSoon(&routes[k].link->linkPoints);
        fetchSoon(&m_cache.m_bases[routes[k].basis]);
    }
    for (quint32 k = 0; k < entry.routeCount; ++k)
        route(routes[k]);
}

bool MindLayout::placeAfterWidthChange(ComponentData &topic)
{
    if (!m_cache.m_laidOut)
        return false;
    // The path from the root down to the topic, as the tree's lists of children make it.
    std::vector<ComponentData *> above; // parent first, the root last
    ComponentData *c = &topic;
    while (!isRoot(*c)) {
        if (!c->parentId || int(above.size()) >= kMaxDepth - 1)
            return false;
        ComponentData *parent = m_model.getComponent(*c->parentId);
        if (!parent || parent == c || !parent->childrenIds.contains(c->id))
            return false;
        above.push_back(parent);
        c = parent;
    }
    ComponentData &root = *c;
    if (root.id != kRootTopicId || root.childrenIds.isEmpty())
        return false;
    Side rootSide = Side::leftRight;
    if (root.direction == kRight || root.childrenIds.size() < 4)
        rootSide = Side::right;
    if (root.direction == kDown)
        return false;

    m_partial = true;
    // Ancestors are being placed, as in a layout from the root (a list of children that leads
    // back up stops there).
    for (ComponentData *a : above)
        at(entry(*a)).placing = true;
    const auto unmark = [&] {
        for (ComponentData *a : above)
            at(entry(*a)).placing = false;
    };

    if (&topic == &root) {
        // Only the children on the right follow the root's right edge.
        const quint32 t = entry(root);
        at(t).placing = true;
        ++m_depth;
        if (rootSide == Side::right) {
            at(t).placing = false;
            --m_depth;
            placeChildren(root, t, std::nullopt);
        } else {
            const qsizetype k = (root.childrenIds.size() + 1) / 2;
            const std::vector<Child> right = resolve(root.childrenIds.mid(0, k), root);
            calculateRight(root, all(right));
            routeLinks(t);
            --m_depth;
            at(t).placing = false;
        }
        return true;
    }

    // The side is the one the root gave the topic's main branch.
    const ComponentData &branch = above.size() >= 2 ? *above[above.size() - 2] : topic;
    Side side = rootSide;
    if (rootSide == Side::leftRight) {
        const qsizetype k = (root.childrenIds.size() + 1) / 2;
        side = root.childrenIds.indexOf(branch.id) < k ? Side::right : Side::left;
    }
    // On the left the topic's right edge stays where it was: its left edge follows the width.
    ComponentData &parent = *above.front();
    double x = topic.position.x();
    if (side == Side::left)
        x = parent.position.x() - (isRoot(parent) ? 107 : 66) - topic.size.width();
    m_depth = int(above.size());
    const quint32 t = indexOf(topic);
    place({&topic, t}, x, topic.position.y(), side);
    routeLinks(fresh(t, topic)); // the link from the parent
    m_depth = 0;
    unmark();
    return true;
}

void MindLayout::deferAwayFrom(const QRectF &area)
{
    if (&m_cache != &m_ownCache && !m_cache.m_irregular)
        m_awayFrom = area;
}

void MindLayout::placeDeferred()
{
    std::vector<MindLayoutCache::Later> later;
    later.swap(m_cache.m_later);
    // The bands are the ones the layouts that left them found.
    m_partial = true;
    const int depth = m_depth;
    for (const MindLayoutCache::Later &l : later) {
        m_depth = l.depth;
        placeChildren(*l.component, fresh(l.topic, *l.component), Side::right);
    }
    m_depth = depth;
}

void MindLayout::autoMoveCompsPosition()
{
    // Something moved past the left or top edge: everything shifts, what was left for later
    // placed first.
    if (hasDeferred() && (m_movedMinX < 0 || m_movedMinY < 0))
        placeDeferred();
    // What this layout did not move still lies where the last one left it, in view.
    if (m_partial && m_movedMinX >= 0 && m_movedMinY >= 0)
        return;
    double minX = 0;
    double minY = 0;
    for (const auto &c : std::as_const(m_model.components())) {
        minX = std::min(minX, c->position.x());
        minY = std::min(minY, c->position.y());
    }
    if (minX >= 0 && minY >= 0)
        return;
    const QPointF delta(minX < 0 ? 100 - minX : 0, minY < 0 ? 100 - minY : 0);
    for (const auto &c : std::as_const(m_model.components())) {
        c->position += delta;
        markChanged(*c, indexOf(*c), false);
    }
    for (const auto &c : std::as_const(m_model.components()))
        routeLinks(entry(*c));
}

void MindLayout::markChanged(ComponentData &component, quint32 t, bool restyled)
{
    Topic &entry = at(t);
    if (entry.changedPass != m_cache.m_pass) {
        entry.changedPass = m_cache.m_pass;
        entry.restyled = restyled;
        m_changed.emplace_back(&component, t);
    } else {
        entry.restyled |= restyled;
    }
}

void MindLayout::finish()
{
    // Read before anyone is told: a listener may lay the map out again.
    std::vector<std::pair<ComponentData *, bool>> changed;
    changed.swap(m_cache.m_spareTold);
    changed.clear();
    changed.reserve(m_changed.size());
    for (const auto &[component, t] : m_changed)
        changed.emplace_back(component, at(t).restyled);
    m_changed.clear();
    // A topic that changed more than its place is told itself; those that only moved are told
    // together with the re-routed links, in one notice of the model.
    std::vector<ComponentData *> moved;
    moved.swap(m_cache.m_spareMoved);
    moved.clear();
    moved.reserve(changed.size());
    for (const auto &[component, restyled] : changed) {
        if (restyled)
            component->notifyListeners();
        else
            moved.push_back(component);
    }
    changed.clear();
    if (m_cache.m_spareTold.capacity() < changed.capacity())
        m_cache.m_spareTold.swap(changed);
    QList<LinkData *> routed;
    routed.swap(m_routed);
    // Each link once: as the layout routed them unless one may have come twice.
    if (std::exchange(m_routedTwice, false) || m_cache.m_splitBases) {
        std::sort(routed.begin(), routed.end());
        routed.erase(std::unique(routed.begin(), routed.end()), routed.end());
    }
    m_model.notifyMoved(moved, routed);
    routed.clear();
    if (m_routed.capacity() < routed.capacity())
        m_routed.swap(routed);
    moved.clear();
    if (m_cache.m_spareMoved.capacity() < moved.capacity())
        m_cache.m_spareMoved.swap(moved);
}

void layoutMindMap(CanvasModel &model, MindLayoutCache *cache)
{
    MindLayout layout(model, cache);
    layout.updateChildCompsPosition(kRootTopicId);
    layout.autoMoveCompsPosition();
    layout.finish();
    if (cache && cache->m_modelChanges == model.changeCount())
        cache->m_laidOut = true;
}

namespace {

// Places what layouts of `model` left for later in `cache`.
void placeDeferredMindMap(CanvasModel &model, MindLayoutCache &cache)
{
    MindLayout layout(model, &cache);
    layout.placeDeferred();
    layout.autoMoveCompsPosition();
    layout.finish();
}

} // namespace

void layoutMindMapAfterWidthChange(CanvasModel &model, ComponentData &topic, MindLayoutCache *cache)
{
    {
        MindLayout layout(model, cache);
        // With a view, what lies away from it waits for the frame.
        const std::optional<QRectF> shown = cache ? model.shownRecordArea() : std::nullopt;
        if (shown)
            layout.deferAwayFrom(*shown);
        if (layout.placeAfterWidthChange(topic)) {
            layout.autoMoveCompsPosition();
            layout.finish();
            if (cache && !cache->m_later.empty()) {
                // The cache goes with the model (a later change of the model settles first).
                model.deferPlacing(*shown, [&model, cache] {
                    if (cache->m_model == &model && cache->m_modelChanges == model.changeCount())
                        placeDeferredMindMap(model, *cache);
                    else
                        layoutMindMap(model, cache);
                });
            }
            return;
        }
    }
    layoutMindMap(model, cache);
}
