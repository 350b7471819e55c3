#include "mind_editor/mind_layout.h"

#include "diagram_editor/canvas_context/canvas_model.h"
#include "mind_editor/mind_topic_ids.h"

#include <algorithm>
#include <cmath>

namespace {

// Deeper recursion than this means the stored children form a chain no user builds by hand; it
// is cut off rather than running out of stack.
constexpr int kMaxDepth = 2000;

bool isRoot(const ComponentData &c)
{
    return c.leve == 1;
}

const QString kRight = QStringLiteral("right");
const QString kLeft = QStringLiteral("left");
const QString kDown = QStringLiteral("down");

} // namespace

MindLayout::MindLayout(CanvasModel &model, MindLayoutCache *cache)
    : m_model(model)
    , m_cache(cache ? *cache : m_ownCache)
{
    if (m_cache.m_model != &model || m_cache.m_modelChanges != model.changeCount()) {
        m_cache.clear();
        m_cache.m_model = &model;
        m_cache.m_modelChanges = model.changeCount();
    }
    ++m_cache.m_pass;
    m_cache.m_topics.reserve(std::size_t(model.components().size()));
}

MindLayout::Children MindLayout::resolve(const QStringList &ids, const ComponentData &topic)
{
    Children children;
    children.reserve(std::size_t(ids.size()));
    for (const QString &id : ids) {
        ComponentData *c = m_model.getComponent(id);
        if (c && c != &topic)
            children.push_back({c, &m_cache.m_topics[c]});
    }
    return children;
}

MindLayout::Topic &MindLayout::entry(ComponentData &topic)
{
    return fresh(m_cache.m_topics[&topic], topic);
}

MindLayout::Topic &MindLayout::fresh(Topic &t, ComponentData &topic)
{
    if (t.pass != m_cache.m_pass) {
        t.pass = m_cache.m_pass;
        t.height.reset();
        t.width.reset();
        t.placing = false;
    }
    // The children are looked up again when the topic's list changed (a topic added, removed or
    // moved); its links change only with a change the model tells of.
    if (!t.resolved || t.ids != topic.childrenIds) {
        t.ids = topic.childrenIds;
        t.children = resolve(topic.childrenIds, topic);
        t.routes.clear();
        for (const Connection &record : topic.connections) {
            LinkData *link = m_model.getLink(record.connectionId);
            ComponentData *other = m_model.getComponent(record.otherComponentId);
            if (!link || !other || !(record.isOut() || record.isIn()))
                continue;
            if (record.isOut())
                t.routes.push_back({link, &topic, other});
            else
                t.routes.push_back({link, other, &topic});
        }
        t.resolved = true;
    }
    return t;
}

double MindLayout::bandHeight(ComponentData &topic, const Children &children, bool isFirst)
{
    double sum = 0;
    if (children.empty() && topic.childrenIds.isEmpty()) {
        sum = topic.size.height() + 4;
    } else if (m_depth < kMaxDepth) {
        ++m_depth;
        for (const Child &c : children) {
            if (c.component->isShow == 1)
                sum += ownHeight(c);
        }
        --m_depth;
    }
    double minimum = topic.leve == 2 ? 64 : 36;
    if (!isFirst)
        minimum = std::max(minimum, topic.size.height() + 14);
    return std::max(sum, minimum);
}

double MindLayout::ownHeight(const Child &child)
{
    Topic &t = fresh(*child.topic, *child.component);
    if (t.height)
        return *t.height;
    const double height = bandHeight(*child.component, t.children, false);
    t.height = height;
    return height;
}

int MindLayout::bandWidth(ComponentData &topic, const Children &children)
{
    int sum = 0;
    if (children.empty() && topic.childrenIds.isEmpty()) {
        sum = int(topic.size.width()) + (topic.leve == 2 ? 20 : 6);
    } else if (m_depth < kMaxDepth) {
        ++m_depth;
        for (const Child &c : children) {
            if (c.component->isShow == 1)
                sum += ownWidth(c);
        }
        --m_depth;
    }
    return std::max(sum, topic.leve == 2 ? 130 : 76);
}

int MindLayout::ownWidth(const Child &child)
{
    Topic &t = fresh(*child.topic, *child.component);
    if (t.width)
        return *t.width;
    const int width = bandWidth(*child.component, t.children);
    t.width = width;
    return width;
}

double MindLayout::getAllChildHeight(ComponentData &topic, const QStringList *children, bool isFirst)
{
    if (!children && !isFirst)
        return ownHeight({&topic, &m_cache.m_topics[&topic]});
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
        return ownWidth({&topic, &m_cache.m_topics[&topic]});
    if (children->isEmpty())
        return std::max(int(topic.size.width()) + (topic.leve == 2 ? 20 : 6), topic.leve == 2 ? 130 : 76);
    int sum = 0;
    for (const Child &c : resolve(*children, topic)) {
        if (c.component->isShow == 1)
            sum += ownWidth(c);
    }
    return std::max(sum, topic.leve == 2 ? 130 : 76);
}

void MindLayout::place(const Child &child, double x, double y, Side side)
{
    ComponentData &c = *child.component;
    const QString &name = side == Side::left ? kLeft : side == Side::down ? kDown : kRight;
    const QPointF position(x, y);
    const bool turned = c.direction != name;
    // The same text shared by every topic of a side: later comparisons read one string.
    if (!turned && c.direction.constData() != name.constData())
        c.direction = name;
    if (c.position != position || turned) {
        c.position = position;
        if (turned)
            c.direction = name;
        markChanged(c, *child.topic, turned);
    }
    placeChildren(c, fresh(*child.topic, c), side);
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
    placeChildren(*topic, entry(*topic), side);
}

void MindLayout::placeChildren(ComponentData &topic, Topic &t, std::optional<Side> parentSide)
{
    if (topic.childrenIds.isEmpty() || m_depth >= kMaxDepth)
        return;
    if (t.placing)
        return;
    t.placing = true;
    ++m_depth;

    Side side = Side::none;
    if (isRoot(topic)) {
        if (topic.direction == kRight)
            side = Side::right;
        else if (topic.direction == kDown)
            side = Side::down;
        else
            side = topic.childrenIds.size() < 4 ? Side::right : Side::leftRight;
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
    const Children &children = t.children;
    if (topic.childrenIds.size() == 1) {
        if (!children.empty()) {
            const Child &only = children.front();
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
        const Children right = resolve(topic.childrenIds.mid(0, k), topic);
        const Children left = resolve(topic.childrenIds.mid(k), topic);
        calculateRight(topic, right);
        calculateLeft(topic, left);
    }
    routeLinks(t);
    --m_depth;
    t.placing = false;
}

void MindLayout::calculateRight(ComponentData &topic, const Children &children)
{
    const double band = bandHeight(topic, children, true);
    const double sx = topic.position.x() + topic.size.width() + (isRoot(topic) ? 107 : 65.5);
    const double sy = topic.position.y() + topic.size.height() / 2 - band / 2;
    double sum = 0;
    for (const Child &c : children) {
        const double d = ownHeight(c);
        place(c, sx, sy + sum + d / 2 - c.component->size.height() / 2, Side::right);
        sum += d;
    }
}

void MindLayout::calculateLeft(ComponentData &topic, const Children &children)
{
    const double band = bandHeight(topic, children, true);
    const double sx = topic.position.x() - (isRoot(topic) ? 107 : 66);
    const double sy = topic.position.y() + topic.size.height() / 2 - band / 2;
    double sum = 0;
    for (const Child &c : children) {
        const double d = ownHeight(c);
        place(c, sx - c.component->size.width(), sy + sum + d / 2 - c.component->size.height() / 2, Side::left);
        sum += d;
    }
}

void MindLayout::calculateDown(ComponentData &topic, const Children &children)
{
    const int band = bandWidth(topic, children);
    const double sx = topic.position.x() + topic.size.width() / 2 - band / 2.0;
    const double sy = topic.position.y() + topic.size.height() + (isRoot(topic) ? 100 : 60);
    double sum = 0;
    for (const Child &c : children) {
        const int b = ownWidth(c);
        place(c, sx + sum + b / 2.0 - c.component->size.width() / 2, sy, Side::down);
        sum += b;
    }
}

void MindLayout::route(MindLayoutCache::Route &r)
{
    const ComponentData &source = *r.source;
    const ComponentData &target = *r.target;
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
    LinkData &link = *r.link;
    const QList<QPointF> &now = link.linkPoints;
    if (now.size() == count && std::equal(now.cbegin(), now.cend(), points))
        return;
    link.updateLinkPoints(QList<QPointF>(points, points + count));
    m_routed << &link;
}

void MindLayout::routeLinks(Topic &t)
{
    for (MindLayoutCache::Route &r : t.routes)
        route(r);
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

    // Ancestors are being placed, as in a layout from the root (a list of children that leads
    // back up stops there).
    for (ComponentData *a : above)
        entry(*a).placing = true;
    const auto unmark = [&] {
        for (ComponentData *a : above)
            entry(*a).placing = false;
    };

    if (&topic == &root) {
        // Only the children on the right follow the root's right edge.
        Topic &t = entry(root);
        t.placing = true;
        ++m_depth;
        if (rootSide == Side::right) {
            t.placing = false;
            --m_depth;
            placeChildren(root, t, std::nullopt);
        } else {
            const qsizetype k = (root.childrenIds.size() + 1) / 2;
            calculateRight(root, resolve(root.childrenIds.mid(0, k), root));
            routeLinks(t);
            --m_depth;
            t.placing = false;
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
    Topic &t = m_cache.m_topics[&topic];
    place({&topic, &t}, x, topic.position.y(), side);
    routeLinks(fresh(t, topic)); // the link from the parent
    m_depth = 0;
    unmark();
    return true;
}

void MindLayout::autoMoveCompsPosition()
{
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
        markChanged(*c, m_cache.m_topics[c.get()], false);
    }
    for (const auto &c : std::as_const(m_model.components()))
        routeLinks(entry(*c));
}

void MindLayout::markChanged(ComponentData &component, Topic &t, bool restyled)
{
    if (t.changedPass != m_cache.m_pass) {
        t.changedPass = m_cache.m_pass;
        t.restyled = restyled;
        m_changed.emplace_back(&component, &t);
    } else {
        t.restyled |= restyled;
    }
}

void MindLayout::finish()
{
    // Read before anyone is told: a listener may lay the map out again.
    std::vector<std::pair<ComponentData *, bool>> changed;
    changed.reserve(m_changed.size());
    for (const auto &[component, t] : m_changed)
        changed.emplace_back(component, t->restyled);
    m_changed.clear();
    for (const auto &[component, restyled] : changed) {
        if (restyled)
            component->notifyListeners();
        else
            component->notifyMoved();
    }
    QList<LinkData *> routed;
    routed.swap(m_routed);
    std::sort(routed.begin(), routed.end());
    routed.erase(std::unique(routed.begin(), routed.end()), routed.end());
    m_model.notifyRouted(routed);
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

void layoutMindMapAfterWidthChange(CanvasModel &model, ComponentData &topic, MindLayoutCache *cache)
{
    {
        MindLayout layout(model, cache);
        if (layout.placeAfterWidthChange(topic)) {
            layout.autoMoveCompsPosition();
            layout.finish();
            return;
        }
    }
    layoutMindMap(model, cache);
}
