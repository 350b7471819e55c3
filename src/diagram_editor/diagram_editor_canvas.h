#pragma once

#include "diagram_editor/diagram_gesture_recognizer.h"
#include "diagram_editor/canvas_context/canvas_model.h"
#include "document/change_notifier.h"

#include <QGraphicsObject>
#include <QHash>
#include <QSet>
#include <QColor>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class Component;
class ComponentData;
class ComponentLayerEntry;
class DiagramEditor;
class Link;
class QGraphicsView;
class LinkData;

// The layer stack of a diagram canvas and the gestures on its empty area.
//
// From bottom to top: background, under, components, links, over, foreground and (flowchart only)
// select; in the mind map links lie under the components. Each component and link has its own
// item that observes its record, so moving one component updates that component and the links
// the writers re-routed, nothing else. When the model notifies, the items are reconciled with it
// (added, removed, restacked, re-routed links redrawn; after a drag or a layout only the
// re-routed links); the background, foreground and select layers are rebuilt when the canvas
// state notifies (a rubber band being dragged rebuilds only its own layer).
//
// A big diagram coming at once (a note opened) gets items at once only for the records near the
// part the views show; the others follow in slices of a few milliseconds on later turns of the
// event loop, those the views show first, without moving any view. A view about to show more of the
// canvas (scrolled, zoomed out) first makes those it shows. buildAllItems() makes them all at once
// (before the canvas is drawn somewhere other than a view).
//
// Likewise after a layout or a drag: moved components and re-routed links near the part the views
// show take their new place at once, the others when a view comes to show them (checked before a
// view paints) or in slices once the canvas has been still for a while. On a tiled layer which
// ones lie near is asked of the tiles and of the records; the items of the others are not even
// looked up before the frame. On a scene without views
// they all follow at once. The records are exact at once; buildAllItems() also brings every item
// up to date.
//
// A layout may leave what lies away from the views for later (CanvasModel::deferPlacing): the
// canvas finishes it after the frame, or before a view shows more than the area it was left
// away from.
class DiagramEditorCanvas : public QGraphicsObject, private DiagramGestureTarget
{
    Q_OBJECT
public:
    enum Layer { background, under, components, links, over, foreground, select, layerCount };

    explicit DiagramEditorCanvas(DiagramEditor &editor);
    ~DiagramEditorCanvas() override;

    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    // Rebuilds every layer from the model and the state.
    void rebuild();
    // Brings the items in line with the model after it notified.
    void sync();
    void canvasSizeChanged();

    [[nodiscard]] QGraphicsItem *layer(Layer which) const { return m_layers[std::size_t(which)]; }
    [[nodiscard]] Component *componentItem(const QString &id) const { return m_componentItems.value(id); }
    [[nodiscard]] Link *linkItem(const QString &id) const { return m_linkItems.value(id); }
    [[nodiscard]] int componentItemCount() const { return int(m_componentItems.size()); }
    [[nodiscard]] int linkItemCount() const { return int(m_linkItems.size()); }
    // Records whose items are still to be made.
    [[nodiscard]] int pendingItemCount() const { return int(m_pendingComponents.size() + m_pendingLinks.size()); }
    void buildAllItems();
    // A component's record moved and nothing else changed (its item tells, instead of moving).
    void componentMoved(Component *item);
    // Items whose move or redraw still waits.
    [[nodiscard]] int lateItemCount()
    {
        settleModel();
        sortFar();
        return int(m_lateComponents.size() + m_lateLinks.size());
    }
    // Items the last reconciliation touched (tests and benchmarks read it).
    [[nodiscard]] int lastSyncUpdates() const { return m_lastSyncUpdates; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void gestureTap() override;
    void gestureScaleStart(const ScaleStartDetails &details) override;
    void gestureScaleUpdate(const ScaleUpdateDetails &details) override;
    void gestureScaleEnd(const ScaleEndDetails &details) override;

    void runSyncs();
    void syncOnce();
    void addComponentItem(const std::shared_ptr<ComponentData> &record);
    void addLinkItem(const std::shared_ptr<LinkData> &record);
    // The part of the canvas the views show (layer coordinates, with a margin); empty when no
    // view shows it.
    [[nodiscard]] QRectF shownArea() const;
    // The part one view shows (with the same margin), whether visible or drawn into an image.
    [[nodiscard]] QRectF viewArea(const QGraphicsView &view) const;
    // What all views of the scene show, shown or not; none without a view (items then follow
    // their records at once).
    [[nodiscard]] std::optional<QRectF> viewsArea() const;
    [[nodiscard]] bool isInArea(const ComponentData &record, const QRectF &area) const;
    [[nodiscard]] bool isInArea(const LinkData &record, const QRectF &area) const;
    // The same with the canvas state's scale and offset given.
    [[nodiscard]] static bool isInArea(const LinkData &record, const QRectF &area, double scale, QPointF offset);
    // Makes pending items: all of those in the shown area, then others for up to `budgetMs`.
    void buildPending(double budgetMs);
    // Redraws the links a drag or a layout re-routed.
    void syncRouted(const QSet<QString> &linkIds);
    // Redraws one link if its record moved on (or leaves it for later when it lies away from
    // `area`, if that is not empty); true when it did.
    bool syncRouted(const QString &linkId);
    bool syncRouted(Link *item, const QRectF *area);
    [[nodiscard]] bool isNear(const Component &item, const QRectF &area) const;
    [[nodiscard]] bool isNear(const Link &item, const QRectF &area) const;
    // Leaves an item behind, away from `area`.
    template<typename Item>
    void lateItem(Item *item, QSet<Item *> &late, const QRectF &area);
    // Moves the components that told they moved: those near `area` now, the others later (all
    // now without an area: no view shows the canvas).
    void placeMoved(const std::optional<QRectF> &area);
    // Takes the components a layout moved (told in one notice of the model): those that may lie
    // near `area` into the moved list, the others left behind after the frame (all into the list
    // without an area).
    void takeMoved(const std::vector<ComponentData *> &moved, const std::optional<QRectF> &area);
    // Items already left behind moved again, still away from `area`.
    void stillLate(const QRectF &area);
    // The records just put in m_farMoved and m_farRouted lie away from `area`: they are sorted
    // after the frame.
    void leaveFar(const QRectF &area);
    // Leaves behind the items of the records in m_farMoved and m_farRouted that do not stand
    // where their records say.
    void sortFar();
    // Brings late items up to date: those near `area` (any when it is null) while `budgetMs` lasts
    // (no limit when negative).
    void placeLate(const QRectF &area, double budgetMs);
    void watchViews();
    void settleModel();
    // The part one view shows, in record coordinates.
    [[nodiscard]] QRectF recordArea(const QRectF &layerArea) const;
    void forget(Component *item);
    void forget(Link *item);
    void arrangeLayers();
    void rebuildDecorations();
    void clearItems(Layer which);
    void addItems(Layer which, std::vector<std::unique_ptr<QGraphicsItem>> items);

    DiagramEditor &m_editor;
    std::array<QGraphicsItem *, layerCount> m_layers{};
    QHash<QString, Component *> m_componentItems;
    QHash<QString, Link *> m_linkItems;
    QHash<const LinkData *, Link *> m_linkByRecord;
    QHash<const ComponentData *, Component *> m_componentByRecord;
    QHash<QString, ComponentLayerEntry *> m_underEntries;
    QHash<QString, ComponentLayerEntry *> m_overEntries;
    ChangeNotifier::ListenerKey m_modelKey;
    ChangeNotifier::ListenerKey m_stateKey;
    QString m_editorType;
    QPointF m_builtOffset;
    double m_builtScale = 1;
    QColor m_builtColor;
    std::pair<QPointF, QPointF> m_builtBand;
    bool m_built = false;
    DiagramGestureRecognizer m_gestures;
    int m_lastSyncUpdates = 0;
    bool m_syncing = false;
    bool m_syncAgain = false;
    // What the next reconciliation has to look at: everything, or the re-routed links only.
    bool m_syncAll = true;
    QSet<QString> m_routed;
    QSet<QString> m_pendingComponents;
    QSet<QString> m_pendingLinks;
    // The shown area whose pending records were last made.
    QRectF m_pendingShown;
    QTimer m_pendingSlice;
    // Components that moved since the last look, and items left behind away from the views.
    std::vector<Component *> m_moved;
    bool m_movedPosted = false;
    QSet<Component *> m_lateComponents;
    QSet<Link *> m_lateLinks;
    // The shown area late items were last checked against.
    QRectF m_lateShown;
    bool m_lateAdded = false;
    QTimer m_lateSlice;
    // Records a layout moved or re-routed away from `m_farArea`, both where their items stand and
    // where they go: their items are looked up after the frame (or before a view shows more than
    // that area), so that a letter moving half of a big map waits only for what lies near the
    // views.
    std::vector<const ComponentData *> m_farMoved;
    std::vector<const LinkData *> m_farRouted;
    QRectF m_farArea;
    QTimer m_farSlice;
    // What the model asks of the views.
    class Views : public CanvasViews
    {
    public:
        explicit Views(DiagramEditorCanvas &canvas)
            : m_canvas(canvas)
        {
        }
        [[nodiscard]] std::optional<QRectF> shownRecordArea() const override;
        void placingDeferred() override;

    private:
        DiagramEditorCanvas &m_canvas;
    };
    Views m_views{*this};
    QTimer m_settleSlice;
};
