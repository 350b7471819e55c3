#pragma once

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/diagram_data.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "document/change_notifier.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PolicySet;

// What the views of a canvas tell the canvas's layouts.
class CanvasViews
{
public:
    virtual ~CanvasViews() = default;
    // The part of the canvas the views show, in record coordinates and with a margin; none when
    // no view shows the canvas.
    [[nodiscard]] virtual std::optional<QRectF> shownRecordArea() const = 0;
    // A layout left some placing for later (CanvasModel::deferPlacing): it is to be finished
    // once the frame is out, or before a view shows more than the area it was left away from.
    virtual void placingDeferred() = 0;
};

// All components and links of one diagram canvas, each under its id. The maps keep no order;
// whatever must be repeatable sorts. Every normal link's ends exist in the components map and the
// components' connection records mirror the normal links. Operations notify the model's listeners
// when they change something. Lookups of an id that names no record give null, operations on such
// an id fail (false, none) and change nothing.
class CanvasModel : public ChangeNotifier
{
public:
    using ComponentMap = QHash<QString, std::shared_ptr<ComponentData>>;
    using LinkMap = QHash<QString, std::shared_ptr<LinkData>>;

    // `policySet` answers the mind-map router's alignment question; it may be null in tests of
    // the flowchart router.
    explicit CanvasModel(PolicySet *policySet);

    [[nodiscard]] ComponentMap &components()
    {
        settle();
        return m_components;
    }
    [[nodiscard]] LinkMap &links()
    {
        settle();
        return m_links;
    }
    [[nodiscard]] ComponentData *getComponent(const QString &id) const;
    [[nodiscard]] LinkData *getLink(const QString &id) const;
    [[nodiscard]] PolicySet *policySet() const { return m_policySet; }

    // A fresh version-4 UUID for a new link.
    [[nodiscard]] QString newLinkId() const;

    QString addComponent(std::shared_ptr<ComponentData> component);
    QString addFreeLink(const QList<QPointF> &points, const LinkStyle &style);
    // Removes the link and, for a normal one, its connection records at both ends.
    bool removeLink(const QString &linkId);
    // Removes every link named by the component's connection records, then notifies once more.
    bool removeComponentConnections(const QString &componentId);
    // Removes the component with all its links.
    bool removeComponent(const QString &componentId);
    // Empties both maps (clearing every component's children and connections first); notifies once.
    void removeAllComponents();
    std::optional<int> moveComponentToTheFront(const QString &componentId);
    std::optional<int> moveComponentToTheBack(const QString &componentId);
    bool setComponentZOrder(const QString &componentId, int zOrder);

    struct ConnectOptions
    {
        QString sourceComponentId;
        QString targetComponentId;
        LinkStyle linkStyle;
        std::optional<QString> startPoint;
        std::optional<QString> endPoint;
    };
    // A flowchart link routed between the given ports (chosen by the router when empty).
    std::optional<QString> connectTwoComponents(const ConnectOptions &options);
    // A mind-map link, always from the shallower topic to the deeper one.
    std::optional<QString> connectMindComponents(const LinkStyle &linkStyle, const QString &sourceComponentId,
                                                 const QString &targetComponentId);

    // Re-routes every link of the component (the mind-map router when `isMindMap`), restyles the
    // links that leave it when `linkSty` is given, then notifies once. Fails on a connection
    // record naming a link or component that does not exist; links routed before it keep their
    // new points.
    bool updateLinks(const QString &componentId, bool isMindMap = false,
                     const std::optional<LinkStyle> &linkSty = std::nullopt, QString *error = nullptr);
    // The flowchart router: an orthogonal route of 3 or 4 points between two ports.
    [[nodiscard]] static QList<QPointF> _updateLink(const ComponentData &source, const ComponentData &target,
                                                    const std::optional<QString> &endPort,
                                                    const std::optional<QString> &startPort);
    // The mind-map router: a branch line whose shape follows the target's direction.
    [[nodiscard]] QList<QPointF> _updateMindLink(const ComponentData &source, const ComponentData &target) const;
    // The same route written into `points`; the number of points (3 or 4).
    int mindRoute(const ComponentData &source, const ComponentData &target, QPointF (&points)[4]) const;

    // Free links only: moves all points, or the end points as the resize handle asks.
    bool moveLink(const QString &linkId, QPointF delta, double scale = 1);
    bool resizeLink(const QString &linkId, QPointF delta, bool fourPoints, bool vertical, double scale = 1);

    // Tells the listeners of a change (of anything).
    void notifyListeners();
    // How many such notifications there were (re-routing alone does not count): whoever keeps
    // what it looked up in the model can tell when it has to look again.
    [[nodiscard]] quint64 changeCount() const { return m_changes; }
    // Tells the listeners that the points of `links` changed and nothing else did (a drag, a tree
    // layout): a view may redraw just those links. While the listeners run, routedLinks() lists
    // them.
    void notifyRouted(const QList<LinkData *> &links);
    // The links of the running notification when it only re-routed them; none for any other
    // notification (a view then brings everything in line).
    [[nodiscard]] const QList<LinkData *> *routedLinks() const { return m_routing ? &m_routed : nullptr; }
    // The same after a layout that also moved `moved` (their positions changed, nothing else):
    // one notification for all of them instead of one from each component. The component records'
    // own listeners are not told; the model's listeners find the components in movedComponents()
    // and bring along what watches them.
    void notifyMoved(const std::vector<ComponentData *> &moved, const QList<LinkData *> &links);
    // The components of the running notification that only moved (empty for a notification of
    // re-routed links alone); none for any other notification.
    [[nodiscard]] const std::vector<ComponentData *> *movedComponents() const
    {
        return m_routing ? m_moved : nullptr;
    }

    // Holds the views back while a command changes many records: as long as a guard lives,
    // isHolding() is true and a view keeps what it was told for later; when the last guard goes,
    // the model notifies once.
    class Hold
    {
    public:
        explicit Hold(CanvasModel &model);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        CanvasModel &m_model;
    };
    [[nodiscard]] bool isHolding() const { return m_holds > 0; }

    // The rectangle the shown components and the free links cover (normal links run between the
    // boxes of their ends); empty for an empty canvas.
    [[nodiscard]] QRectF bounds() const;

    // The views that show the canvas (none: no view does); they outlive neither the model nor
    // their registration.
    void setViews(CanvasViews *views) { m_views = views; }
    [[nodiscard]] CanvasViews *views() const { return m_views; }
    [[nodiscard]] std::optional<QRectF> shownRecordArea() const;
    // A layout placed only what lies near `area` (record coordinates) and leaves the rest, which
    // lies away from it both where it stands and where it goes, to `place`. Every way into the
    // records (the maps, a lookup, a change or a notification, the diagram, the bounds) first
    // runs it, so that nobody reads a position the layout has not given yet; the views run it
    // after the frame. A second deferral before the first ran keeps both: `place` then finishes
    // everything, and the area is the part of both.
    void deferPlacing(const QRectF &area, std::function<void()> place);
    // Finishes what a layout left for later (nothing when nothing waits).
    void settle() const
    {
        if (m_deferred)
            settleNow();
    }
    [[nodiscard]] bool hasDeferred() const { return bool(m_deferred); }
    [[nodiscard]] const QRectF &deferredArea() const { return m_deferredArea; }

    // Components and links sorted by id (code unit order), so equal canvases give equal texts.
    [[nodiscard]] DiagramData getDiagram() const;
    // Puts every record of `diagram` into the maps (replacing records with the same ids),
    // notifying each link and then the model.
    void addDiagram(const DiagramData &diagram);

private:
    void settleNow() const;

    PolicySet *m_policySet;
    CanvasViews *m_views = nullptr;
    mutable std::function<void()> m_deferred;
    QRectF m_deferredArea;
    QList<LinkData *> m_routed;
    const std::vector<ComponentData *> *m_moved = nullptr;
    bool m_routing = false;
    int m_holds = 0;
    quint64 m_changes = 0;
    ComponentMap m_components;
    LinkMap m_links;
};
