// The two link routers and the re-routing of a component's links.

#include "diagram_editor/abstraction_layer/policy/policy_set.h"
#include "diagram_editor/canvas_context/canvas_model.h"

#include <cmath>

namespace {

// An absent port and an empty one are alike: the router chooses the edge.
bool isEmptyPort(const std::optional<QString> &port)
{
    return !port || port->isEmpty();
}

// An unknown name counts as vertical, in step with flowPortPoint, which puts it on the top edge.
bool isHorizontal(const QString &port)
{
    return port == QLatin1String("left") || port == QLatin1String("right");
}

// The middle of the named edge; anything that is not "right", "left" or "bottom" is the top.
QPointF flowPortPoint(const ComponentData &c, const QString &port)
{
    const double x = c.position.x();
    const double y = c.position.y();
    const double w = c.size.width();
    const double h = c.size.height();
    if (port == QLatin1String("right"))
        return QPointF(x + w, y + h / 2);
    if (port == QLatin1String("left"))
        return QPointF(x, y + h / 2);
    if (port == QLatin1String("bottom"))
        return QPointF(x + w / 2, y + h);
    return QPointF(x + w / 2, y);
}

// The same for mind-map links, where the fallback is the middle of the left edge.
QPointF mindPortPoint(const ComponentData &c, const QString &port)
{
    const double x = c.position.x();
    const double y = c.position.y();
    const double w = c.size.width();
    const double h = c.size.height();
    if (port == QLatin1String("right"))
        return QPointF(x + w, y + h / 2);
    if (port == QLatin1String("bottom"))
        return QPointF(x + w / 2, y + h);
    if (port == QLatin1String("top"))
        return QPointF(x + w / 2, y);
    return QPointF(x, y + h / 2);
}

} // namespace

QList<QPointF> CanvasModel::_updateLink(const ComponentData &source, const ComponentData &target,
                                        const std::optional<QString> &endPort, const std::optional<QString> &startPort)
{
    // `a` points from the source to the target and `b` back again; y grows downwards, so a
    // positive a.y() means the target lies below.
    const QPointF a = target.center() - source.center();
    const QPointF b = source.center() - target.center();

    QString start;
    // A vertical distance of 50 or more leaves by the bottom or top, a smaller one by a side. With
    // the target's centre at (200, 80) from the source's, the start is "bottom"; at (200, 20) it
    // is "right".
    if (!isEmptyPort(startPort))
        start = *startPort;
    else if (std::abs(a.y()) >= 50)
        start = a.y() > 0 ? QStringLiteral("bottom") : QStringLiteral("top");
    else
        start = a.x() > 0 ? QStringLiteral("right") : QStringLiteral("left");
    const QPointF s = flowPortPoint(source, start);

    QString end;
    // The end tests the horizontal distance first, with 100 as its limit. An offset of (200, 80)
    // enters at "left", one of (50, 80) at "top". Start and end are chosen independently, so they
    // may lie on different axes.
    if (!isEmptyPort(endPort))
        end = *endPort;
    else if (std::abs(b.x()) >= 100)
        end = b.x() > 0 ? QStringLiteral("right") : QStringLiteral("left");
    else
        end = b.y() > 0 ? QStringLiteral("bottom") : QStringLiteral("top");
    const QPointF e = flowPortPoint(target, end);

    // Edges on the same axis need two corners, placed halfway. From (100, 20) to (200, 60) between
    // two sides the line turns at (150, 20) and (150, 60).
    if (isHorizontal(start) == isHorizontal(end)) {
        const QPointF m = (s + e) / 2;
        if (isHorizontal(start))
            return {s, QPointF(m.x(), s.y()), QPointF(m.x(), e.y()), e};
        return {s, QPointF(s.x(), m.y()), QPointF(e.x(), m.y()), e};
    }
    // Edges on different axes need one corner, where the line out of the source meets the line
    // into the target. From a "bottom" port at (50, 40) to a "left" port at (200, 80) that is (50,
    // 80).
    const QPointF corner = isHorizontal(start) ? QPointF(e.x(), s.y()) : QPointF(s.x(), e.y());
    return {s, corner, e};
}

// The target's direction alone picks both edges; a value other than "left" or "down" acts as
// "right". When 3 is returned, points[3] has not been written, so callers must read only as many
// points as the result says.
int CanvasModel::mindRoute(const ComponentData &source, const ComponentData &target, QPointF (&points)[4]) const
{
    const QString &direction = target.direction;
    const bool left = direction == QLatin1String("left");
    const bool down = !left && direction == QLatin1String("down");
    const QString start = left ? QStringLiteral("left") : down ? QStringLiteral("bottom") : QStringLiteral("right");
    const QString end = left ? QStringLiteral("right") : down ? QStringLiteral("top") : QStringLiteral("left");
    const QPointF s = mindPortPoint(source, start);
    const QPointF e = mindPortPoint(target, end);

    // Handled before the two-sided root, so a "down" target gets four points under any source.
    // From (50, 40) to (120, 100) the line turns at height 70.
    if (down) {
        const QPointF m = (s + e) / 2;
        points[0] = s;
        points[1] = QPointF(s.x(), m.y());
        points[2] = QPointF(e.x(), m.y());
        points[3] = e;
        return 4;
    }
    if (source.leve == 1 && source.direction == QLatin1String("leftRight")) {
        // The root of a two-sided map: the line leaves where it meets the root's outline.
        const QPointF alignment =
            m_policySet ? m_policySet->getLinkEndpointAlignment(source, e) : QPointF(0, 0);
        // getPointOnComponent counts from the top left corner, so the position is added. Without a
        // policy set the alignment (0, 0) gives the centre of the source.
        const QPointF p = source.position + source.getPointOnComponent(alignment);
        const QPointF m = (p + e) / 2;
        points[0] = p;
        // The middle point lies a quarter of the way across but three quarters of the way along in
        // height: from (100, 50) to (200, 90) it is (125, 80).
        points[1] = QPointF((p.x() + m.x()) / 2, (e.y() + m.y()) / 2);
        points[2] = e;
        return 3;
    }
    const QPointF m = (s + e) / 2;
    points[0] = s;
    points[1] = QPointF(m.x(), s.y());
    points[2] = QPointF(m.x(), e.y());
    points[3] = e;
    return 4;
}

QList<QPointF> CanvasModel::_updateMindLink(const ComponentData &source, const ComponentData &target) const
{
    QPointF points[4];
    const int count = mindRoute(source, target, points);
    return QList<QPointF>(points, points + count);
}

bool CanvasModel::updateLinks(const QString &componentId, bool isMindMap, const std::optional<LinkStyle> &linkSty,
                              QString *error)
{
    // The lookup also settles a deferred placing, so the routes start from final positions.
    ComponentData *component = getComponent(componentId);
    if (!component) {
        if (error)
            *error = QStringLiteral("No component %1.").arg(componentId);
        return false;
    }
    // A copy: restyling notifies listeners, which must not change the records being walked.
    const std::vector<Connection> records = component->connections;
    QList<LinkData *> routed;
    routed.reserve(qsizetype(records.size()));
    for (const Connection &record : records) {
        LinkData *link = getLink(record.connectionId);
        ComponentData *other = getComponent(record.otherComponentId);
        if (!link || !other) {
            if (error)
                *error = QStringLiteral("A connection names a link or component that does not exist.");
            return false;
        }
        const ComponentData *source = nullptr;
        const ComponentData *target = nullptr;
        // A record is seen from this component: "out" makes it the source, "in" the target. A link
        // from the component to itself has both records and is routed twice.
        if (record.isOut()) {
            source = component;
            target = other;
        } else if (record.isIn()) {
            source = other;
            target = component;
        } else {
            if (error)
                *error = QStringLiteral("Invalid port connection.");
            return false;
        }
        // The flowchart router gets the ports stored in the link, the end port first, so a port
        // asked for at connection time survives re-routing.
        link->updateLinkPoints(isMindMap ? _updateMindLink(*source, *target)
                                         : _updateLink(*source, *target, link->endPoint, link->startPoint));
        routed << link;
        if (linkSty && record.isOut())
            link->updateLinkStyle(*linkSty);
    }
    // Sent once after the loop, also with an empty list when the component has no connections.
    notifyRouted(routed);
    return true;
}
