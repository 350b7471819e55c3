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

} // namespace

MindLayout::MindLayout(CanvasModel &model)
    : m_model(model)
{
}

ComponentData *MindLayout::component(const QString &id) const
{
    return m_model.getComponent(id);
}

double MindLayout::getAllChildHeight(ComponentData &topic, const QStringList *children, bool isFirst)
{
    const bool own = children == nullptr && !isFirst;
    if (own) {
        const auto it = m_heights.constFind(&topic);
        if (it != m_heights.constEnd())
            return *it;
    }
    const QStringList &list = children ? *children : topic.childrenIds;
    double sum = 0;
    if (list.isEmpty()) {
        sum = topic.size.height() + 4;
    } else if (m_depth < kMaxDepth) {
        ++m_depth;
        for (const QString &id : list) {
            ComponentData *c = component(id);
            if (c && c != &topic && c->isShow == 1)
                sum += getAllChildHeight(*c);
        }
        --m_depth;
    }
    double minimum = topic.leve == 2 ? 64 : 36;
    if (!isFirst)
        minimum = std::max(minimum, topic.size.height() + 14);
    const double result = std::max(sum, minimum);
    if (own)
        m_heights.insert(&topic, result);
    return result;
}

int MindLayout::getAllChildWidth(ComponentData &topic, const QStringList *children)
{
    const bool own = children == nullptr;
    if (own) {
        const auto it = m_widths.constFind(&topic);
        if (it != m_widths.constEnd())
            return *it;
    }
    const QStringList &list = children ? *children : topic.childrenIds;
    int sum = 0;
    if (list.isEmpty()) {
        sum = int(topic.size.width()) + (topic.leve == 2 ? 20 : 6);
    } else if (m_depth < kMaxDepth) {
        ++m_depth;
        for (const QString &id : list) {
            ComponentData *c = component(id);
            if (c && c != &topic && c->isShow == 1)
                sum += getAllChildWidth(*c);
        }
        --m_depth;
    }
    const int result = std::max(sum, topic.leve == 2 ? 130 : 76);
    if (own)
        m_widths.insert(&topic, result);
    return result;
}

void MindLayout::place(ComponentData &child, double x, double y, const QString &side)
{
    const QPointF position(x, y);
    if (child.position != position || child.direction != side) {
        child.position = position;
        child.direction = side;
        m_changed.insert(&child, false);
    }
    updateChildCompsPosition(child.id, side);
}

void MindLayout::updateChildCompsPosition(const QString &topicId, const std::optional<QString> &parentDirection)
{
    ComponentData *topicPtr = component(topicId);
    if (!topicPtr || topicPtr->childrenIds.isEmpty() || m_placing.contains(topicPtr) || m_depth >= kMaxDepth)
        return;
    ComponentData &topic = *topicPtr;
    m_placing.insert(topicPtr, true);
    ++m_depth;

    QString direction;
    if (isRoot(topic)) {
        if (topic.direction == QLatin1String("right") || topic.direction == QLatin1String("down"))
            direction = topic.direction;
        else
            direction = topic.childrenIds.size() < 4 ? QStringLiteral("right") : QStringLiteral("leftRight");
    } else {
        direction = parentDirection.value_or(topic.direction);
    }

    const double x = topic.position.x();
    const double y = topic.position.y();
    const double w = topic.size.width();
    const double h = topic.size.height();
    // A copy: placing a child never changes this list, but a cycle guard must not see it change.
    const QStringList children = topic.childrenIds;
    if (children.size() == 1) {
        if (ComponentData *c = component(children.first()); c && c != topicPtr) {
            if (direction == QLatin1String("down")) {
                const double gap = isRoot(topic) ? 100 : 60;
                place(*c, x + w / 2 - c->size.width() / 2, y + h + gap, QStringLiteral("down"));
            } else if (direction == QLatin1String("left")) {
                const double gap = isRoot(topic) ? 107 : 66;
                place(*c, x - gap - c->size.width(), y + h / 2 - c->size.height() / 2, QStringLiteral("left"));
            } else {
                const double gap = isRoot(topic) ? 107 : 66;
                place(*c, x + w + gap, y + h / 2 - c->size.height() / 2, QStringLiteral("right"));
            }
        }
    } else if (direction == QLatin1String("right")) {
        calculateRight(topic, children);
    } else if (direction == QLatin1String("left")) {
        calculateLeft(topic, children);
    } else if (direction == QLatin1String("down")) {
        calculateDown(topic, children);
    } else if (direction == QLatin1String("leftRight")) {
        const qsizetype k = (children.size() + 1) / 2;
        calculateRight(topic, children.mid(0, k));
        calculateLeft(topic, children.mid(k));
    }
    routeLinks(topic);
    --m_depth;
    m_placing.remove(topicPtr);
}

void MindLayout::calculateRight(ComponentData &topic, const QStringList &children)
{
    const double band = getAllChildHeight(topic, &children, true);
    const double sx = topic.position.x() + topic.size.width() + (isRoot(topic) ? 107 : 65.5);
    const double sy = topic.position.y() + topic.size.height() / 2 - band / 2;
    double sum = 0;
    for (const QString &id : children) {
        ComponentData *c = component(id);
        if (!c || c == &topic)
            continue;
        const double d = getAllChildHeight(*c);
        place(*c, sx, sy + sum + d / 2 - c->size.height() / 2, QStringLiteral("right"));
        sum += d;
    }
}

void MindLayout::calculateLeft(ComponentData &topic, const QStringList &children)
{
    const double band = getAllChildHeight(topic, &children, true);
    const double sx = topic.position.x() - (isRoot(topic) ? 107 : 66);
    const double sy = topic.position.y() + topic.size.height() / 2 - band / 2;
    double sum = 0;
    for (const QString &id : children) {
        ComponentData *c = component(id);
        if (!c || c == &topic)
            continue;
        const double d = getAllChildHeight(*c);
        place(*c, sx - c->size.width(), sy + sum + d / 2 - c->size.height() / 2, QStringLiteral("left"));
        sum += d;
    }
}

void MindLayout::calculateDown(ComponentData &topic, const QStringList &children)
{
    const int band = getAllChildWidth(topic, &children);
    const double sx = topic.position.x() + topic.size.width() / 2 - band / 2.0;
    const double sy = topic.position.y() + topic.size.height() + (isRoot(topic) ? 100 : 60);
    double sum = 0;
    for (const QString &id : children) {
        ComponentData *c = component(id);
        if (!c || c == &topic)
            continue;
        const int b = getAllChildWidth(*c);
        place(*c, sx + sum + b / 2.0 - c->size.width() / 2, sy, QStringLiteral("down"));
        sum += b;
    }
}

void MindLayout::routeLinks(ComponentData &topic)
{
    for (const Connection &record : topic.connections) {
        LinkData *link = m_model.getLink(record.connectionId);
        ComponentData *other = component(record.otherComponentId);
        if (!link || !other)
            continue;
        if (record.isOut())
            link->updateLinkPoints(m_model._updateMindLink(topic, *other));
        else if (record.isIn())
            link->updateLinkPoints(m_model._updateMindLink(*other, topic));
    }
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
        m_changed.insert(c.get(), false);
    }
    for (const auto &c : std::as_const(m_model.components()))
        routeLinks(*c);
}

void MindLayout::finish()
{
    const QList<const ComponentData *> moved = m_changed.keys();
    m_changed.clear();
    for (const ComponentData *c : moved)
        const_cast<ComponentData *>(c)->notifyListeners();
    m_model.notifyListeners();
}

void layoutMindMap(CanvasModel &model)
{
    MindLayout layout(model);
    layout.updateChildCompsPosition(kRootTopicId);
    layout.autoMoveCompsPosition();
    layout.finish();
}
