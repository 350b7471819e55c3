#include "diagram_editor/diagram_editor_canvas.h"

#include "diagram_editor/canvas_context/canvas_model.h"
#include "diagram_editor/canvas_context/fetch_soon.h"
#include "diagram_editor/component.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/link.h"
#include "diagram_editor/scene_items.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QVariantAnimation>

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// A diagram bringing this many records without items at once gets items near the views first.
constexpr qsizetype kDeferFrom = 2000;
// The time a slice of the other items may take.
constexpr double kSliceMs = 6;
// How far around the part the views show records count as shown (canvas pixels).
constexpr double kShownMargin = 400;
// How long the canvas stays still before the items left behind away from the views catch up, and
// the time a slice of them may take.
constexpr int kLateIdleMs = 400;
constexpr double kLateSliceMs = 4;
// How far a component's item may reach beyond its record's box (the fold badge, the connect
// squares).
constexpr double kItemPad = 32;
// How far ahead in a list of thousands of records spread over the heap they are asked for.
constexpr qsizetype kFetchAhead = 16;
} // namespace

DiagramEditorCanvas::DiagramEditorCanvas(DiagramEditor &editor)
    : QGraphicsObject(&editor)
    , m_editor(editor)
    , m_modelKey(ChangeNotifier::newListenerKey())
    , m_stateKey(ChangeNotifier::newListenerKey())
    , m_gestures(*this)
{
    // No ItemHasNoContents: the scene leaves such items out of its hit tests, and the empty
    // canvas must take pointer input everywhere.
    setFlag(ItemClipsChildrenToShape);
    for (auto &layer : m_layers)
        layer = new CanvasLayer(this);

    auto *controller = new QVariantAnimation(this);
    controller->setDuration(1000);
    m_editor.policySet().setAnimationController(controller);

    m_pendingSlice.setSingleShot(true);
    connect(&m_pendingSlice, &QTimer::timeout, this, [this] { buildPending(kSliceMs); });
    m_lateSlice.setSingleShot(true);
    connect(&m_lateSlice, &QTimer::timeout, this, [this] { placeLate(QRectF(), kLateSliceMs); });
    m_farSlice.setSingleShot(true);
    connect(&m_farSlice, &QTimer::timeout, this, [this] { sortFar(); });
    m_settleSlice.setSingleShot(true);
    connect(&m_settleSlice, &QTimer::timeout, this, [this] { m_editor.canvasModel().settle(); });

    m_editor.canvasModel().setViews(&m_views);
    m_editor.canvasModel().addListener(m_modelKey, [this] { sync(); });
    m_editor.canvasState().addListener(m_stateKey, [this] { rebuild(); });
    rebuild();
}

DiagramEditorCanvas::~DiagramEditorCanvas()
{
    if (m_editor.canvasModel().views() == &m_views)
        m_editor.canvasModel().setViews(nullptr);
    m_editor.canvasModel().removeListener(m_modelKey);
    m_editor.canvasState().removeListener(m_stateKey);
    m_editor.policySet().disposeAnimationController();
    // The items observe records that may outlive this view: let them go first (the layer entries
    // first: not all of them are in their layers).
    for (ComponentLayerEntry *entry : std::as_const(m_underEntries))
        delete entry;
    for (ComponentLayerEntry *entry : std::as_const(m_overEntries))
        delete entry;
    m_underEntries.clear();
    m_overEntries.clear();
    for (QGraphicsItem *layer : m_layers) {
        const QList<QGraphicsItem *> children = layer->childItems();
        qDeleteAll(children);
    }
}

QRectF DiagramEditorCanvas::boundingRect() const
{
    return QRectF(QPointF(), m_editor.canvasSize());
}

QPainterPath DiagramEditorCanvas::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void DiagramEditorCanvas::canvasSizeChanged()
{
    prepareGeometryChange();
    rebuildDecorations();
}

void DiagramEditorCanvas::arrangeLayers()
{
    // The mind map draws its links under the components, the flowchart over them; only the
    // flowchart has the select layer.
    const bool flow = m_editor.canvasState().editorType == kFlowChartEditorType;
    const QTransform transform = QTransform::fromScale(m_editor.policySet().transformScale(),
                                                       m_editor.policySet().transformScale())
                                 * QTransform::fromTranslate(m_editor.policySet().transformPosition().x(),
                                                             m_editor.policySet().transformPosition().y());
    for (int i = 0; i < layerCount; ++i) {
        m_layers[std::size_t(i)]->setZValue(i);
        m_layers[std::size_t(i)]->setTransform(transform);
    }
    m_layers[components]->setZValue(flow ? 2 : 3);
    m_layers[links]->setZValue(flow ? 3 : 2);
    m_layers[select]->setVisible(flow);
    // Mind-map topics and their links lie side by side, all at one z value: they go in tiles.
    const bool mind = m_editor.canvasState().editorType == kMindMapEditorType;
    static_cast<CanvasLayer *>(m_layers[components])->setTiled(mind);
    static_cast<CanvasLayer *>(m_layers[links])->setTiled(mind);
}

void DiagramEditorCanvas::clearItems(Layer which)
{
    const QList<QGraphicsItem *> children = m_layers[std::size_t(which)]->childItems();
    for (QGraphicsItem *child : children)
        discardItem(child);
}

void DiagramEditorCanvas::addItems(Layer which, std::vector<std::unique_ptr<QGraphicsItem>> items)
{
    for (auto &item : items) {
        if (item)
            item.release()->setParentItem(m_layers[std::size_t(which)]);
    }
}

void DiagramEditorCanvas::rebuildDecorations()
{
    PolicySet &policy = m_editor.policySet();
    clearItems(background);
    addItems(background, policy.showCustomWidgetsOnCanvasBackground(m_editor));
    clearItems(foreground);
    addItems(foreground, policy.showCustomWidgetsOnCanvasForeground(m_editor));
    clearItems(select);
    if (m_editor.canvasState().editorType == kFlowChartEditorType)
        addItems(select, policy.showSelectWidgetsOnCanvasForeground());
}

void DiagramEditorCanvas::rebuild()
{
    const CanvasState &now = m_editor.canvasState();
    // A rubber band being dragged notifies on every pointer move: only its layer changes then.
    const bool bandOnly = m_built && now.editorType == m_editorType && now.position == m_builtOffset
                          && now.scale == m_builtScale && now.color == m_builtColor
                          && (now.startPosition != m_builtBand.first || now.endPosition != m_builtBand.second);
    m_built = true;
    m_builtColor = now.color;
    m_builtBand = {now.startPosition, now.endPosition};
    if (bandOnly) {
        clearItems(select);
        if (m_editorType == kFlowChartEditorType)
            addItems(select, m_editor.policySet().showSelectWidgetsOnCanvasForeground());
        return;
    }
    m_editorType = m_editor.canvasState().editorType;
    arrangeLayers();
    rebuildDecorations();
    // Item positions depend on the state's offset and scale: only when those moved is every item
    // built again (a rubber band notifies the state on every pointer move).
    const CanvasState &state = m_editor.canvasState();
    if (state.position != m_builtOffset || state.scale != m_builtScale) {
        m_builtOffset = state.position;
        m_builtScale = state.scale;
        for (Component *item : std::as_const(m_componentItems))
            item->rebuild();
        for (Link *item : std::as_const(m_linkItems))
            item->rebuild();
    }
    sync();
}

void DiagramEditorCanvas::sync()
{
    // What the model says changed: only the points of some links (a drag, a layout), or anything.
    CanvasModel &model = m_editor.canvasModel();
    const QList<LinkData *> *routed = model.routedLinks();
    // A layout or a drag with nothing else waiting: its links are redrawn right away (those near
    // what the views show; the others when they come near).
    if (routed && !m_syncAll && m_routed.isEmpty() && !model.isHolding() && !m_syncing) {
        m_syncing = true;
        const std::optional<QRectF> area = viewsArea();
        takeMoved(*model.movedComponents(), area);
        placeMoved(area);
        int updates = 0;
        if (area) {
            const auto *layer = static_cast<const CanvasLayer *>(m_layers[links]);
            if (const std::optional<std::vector<QGraphicsItem *>> near = layer->itemListNear(*area)) {
                // Tiled: the items standing near the views (the tiles say which) and those whose
                // records go there are redrawn now; the others are sorted after the frame.
                for (QGraphicsItem *shown : *near) {
                    if (!area->intersects(shown->boundingRect()))
                        continue;
                    auto *item = qobject_cast<Link *>(shown->toGraphicsObject());
                    if (item && item->isStale()) {
                        item->rebuild();
                        ++updates;
                    }
                }
                const CanvasState &state = m_editor.canvasState();
                const double scale = state.safeScale();
                // Thousands of records spread over the heap: those a little further in the list
                // are asked for while one is looked at (the points once their record has come).
                const qsizetype count = routed->size();
                for (qsizetype k = 0; k < count; ++k) {
                    LinkData *link = routed->at(k);
                    if (k + kFetchAhead < count)
                        fetchSoon(&routed->at(k + kFetchAhead)->linkPoints);
                    if (k + kFetchAhead / 2 < count)
                        fetchSoon(routed->at(k + kFetchAhead / 2)->linkPoints.constData());
                    if (!isInArea(*link, *area, scale, state.position)) {
                        m_farRouted.push_back(link);
                        continue;
                    }
                    Link *item = m_linkByRecord.value(link);
                    if (item && item->isStale()) {
                        item->rebuild();
                        ++updates;
                    }
                }
                leaveFar(*area);
            } else {
                bool late = false;
                for (const LinkData *link : *routed) {
                    Link *item = m_linkByRecord.value(link);
                    if (!item)
                        continue;
                    if (isInArea(*link, *area) || area->intersects(item->boundingRect())) {
                        if (item->isStale()) {
                            item->rebuild();
                            ++updates;
                        }
                    } else if (item->lateListed) {
                        late = true;
                    } else {
                        lateItem(item, m_lateLinks, *area);
                    }
                }
                if (late)
                    stillLate(*area);
            }
        } else {
            for (const LinkData *link : *routed)
                updates += syncRouted(m_linkByRecord.value(link), nullptr) ? 1 : 0;
        }
        // Items left behind catch up once the canvas has been still for a while.
        if (std::exchange(m_lateAdded, false))
            m_lateSlice.start(kLateIdleMs);
        m_lastSyncUpdates = updates;
        m_syncing = false;
        if (m_syncAgain)
            runSyncs();
        return;
    }
    if (routed)
        takeMoved(*model.movedComponents(), std::nullopt);
    if (!m_moved.empty())
        placeMoved(viewsArea());
    if (routed && !m_syncAll) {
        for (LinkData *link : *routed)
            m_routed.insert(link->id);
    } else {
        m_syncAll = true;
        m_routed.clear();
    }
    // A command changing many records holds the views back until it is done.
    if (model.isHolding())
        return;
    // A policy item built below may change the model again: run once more instead of recursing.
    if (m_syncing) {
        m_syncAgain = true;
        return;
    }
    runSyncs();
}

void DiagramEditorCanvas::runSyncs()
{
    m_syncing = true;
    do {
        m_syncAgain = false;
        if (std::exchange(m_syncAll, false)) {
            m_routed.clear();
            syncOnce();
        } else {
            syncRouted(std::exchange(m_routed, {}));
        }
    } while (m_syncAgain);
    m_syncing = false;
}

bool DiagramEditorCanvas::syncRouted(const QString &linkId)
{
    return syncRouted(m_linkItems.value(linkId), nullptr);
}

bool DiagramEditorCanvas::syncRouted(Link *item, const QRectF *area)
{
    if (!item)
        return false;
    // Whether it is stale is asked only near the views (it looks up both ends).
    if (area && !isNear(*item, *area)) {
        lateItem(item, m_lateLinks, *area);
        return false;
    }
    if (!item->isStale())
        return false;
    item->rebuild();
    return true;
}

bool DiagramEditorCanvas::isNear(const Component &item, const QRectF &area) const
{
    return item.liesNear(area, m_editor.canvasState().position);
}

bool DiagramEditorCanvas::isNear(const Link &item, const QRectF &area) const
{
    return area.intersects(item.boundingRect()) || isInArea(*item.data(), area);
}

template<typename Item>
void DiagramEditorCanvas::lateItem(Item *item, QSet<Item *> &late, const QRectF &area)
{
    if (m_lateComponents.isEmpty() && m_lateLinks.isEmpty()) {
        m_lateShown = area;
        watchViews();
    } else {
        // Every late item lies away from this area.
        m_lateShown = m_lateShown.intersected(area);
    }
    if (!item->lateListed) {
        item->lateListed = true;
        late.insert(item);
    }
    m_lateAdded = true;
}

void DiagramEditorCanvas::componentMoved(Component *item)
{
    if (!item->movedListed) {
        item->movedListed = true;
        m_moved.push_back(item);
    }
    // The model tells its views after a layout or a drag; this is for a move told alone.
    if (!m_movedPosted) {
        m_movedPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_movedPosted = false;
                if (!m_moved.empty())
                    placeMoved(viewsArea());
            },
            Qt::QueuedConnection);
    }
}

void DiagramEditorCanvas::stillLate(const QRectF &area)
{
    // Every late item lies away from the area they were last checked against.
    m_lateShown = m_lateShown.intersected(area);
    m_lateAdded = true;
}

void DiagramEditorCanvas::takeMoved(const std::vector<ComponentData *> &moved, const std::optional<QRectF> &area)
{
    if (moved.empty())
        return;
    // The layer entries that show something follow their components; the others have nothing
    // to move.
    for (const Layer layer : {under, over}) {
        const QList<QGraphicsItem *> entries = m_layers[std::size_t(layer)]->childItems();
        for (QGraphicsItem *entry : entries) {
            if (auto *follower = qobject_cast<ComponentLayerEntry *>(entry->toGraphicsObject()))
                follower->followMove();
        }
    }
    // A layer without tiles (or no view): every moved item goes through the usual check.
    const auto *layer = static_cast<const CanvasLayer *>(m_layers[components]);
    const std::optional<std::vector<QGraphicsItem *>> near = area ? layer->itemListNear(*area) : std::nullopt;
    if (!near) {
        for (const ComponentData *record : moved) {
            if (Component *item = m_componentByRecord.value(record))
                item->recordMoved();
        }
        return;
    }
    // Tiled: the items standing near the views (the tiles say which) and those whose records go
    // there move now; the others are sorted after the frame, without their items being read now.
    const QPointF offset = m_editor.canvasState().position;
    for (QGraphicsItem *shown : *near) {
        if (!area->intersects(shown->boundingRect().translated(shown->pos())))
            continue;
        auto *item = qobject_cast<Component *>(shown->toGraphicsObject());
        if (item && item->pos() != item->data()->position + offset)
            item->recordMoved();
    }
    for (std::size_t k = 0; k < moved.size(); ++k) {
        ComponentData *record = moved[k];
        if (k + std::size_t(kFetchAhead) < moved.size())
            fetchSoon(&moved[k + std::size_t(kFetchAhead)]->position);
        const QRectF box(record->position + offset, record->size);
        if (!area->intersects(box.adjusted(-kItemPad, -kItemPad, kItemPad, kItemPad))) {
            m_farMoved.push_back(record);
            continue;
        }
        if (Component *item = m_componentByRecord.value(record))
            item->recordMoved();
    }
    leaveFar(*area);
}

void DiagramEditorCanvas::leaveFar(const QRectF &area)
{
    if (m_farMoved.empty() && m_farRouted.empty())
        return;
    if (m_farSlice.isActive()) {
        m_farArea = m_farArea.intersected(area);
        return;
    }
    m_farArea = area;
    watchViews();
    // A zero timer runs once the posted events are through, the frame among them.
    m_farSlice.start(0);
}

void DiagramEditorCanvas::sortFar()
{
    if (m_farMoved.empty() && m_farRouted.empty())
        return;
    m_farSlice.stop();
    // They lie away from m_farArea where they stand and where they go; those that stand where
    // their records say (moved near the views since, or told again) have nothing to wait for.
    const QPointF offset = m_editor.canvasState().position;
    bool late = false;
    for (const ComponentData *record : m_farMoved) {
        Component *item = m_componentByRecord.value(record);
        if (!item)
            continue;
        if (item->lateListed)
            late = true;
        else if (item->pos() != record->position + offset)
            lateItem(item, m_lateComponents, m_farArea);
    }
    for (const LinkData *record : m_farRouted) {
        Link *item = m_linkByRecord.value(record);
        if (!item)
            continue;
        if (item->lateListed)
            late = true;
        else if (item->isStale())
            lateItem(item, m_lateLinks, m_farArea);
    }
    m_farMoved.clear();
    m_farRouted.clear();
    if (late)
        stillLate(m_farArea);
    if (std::exchange(m_lateAdded, false))
        m_lateSlice.start(kLateIdleMs);
}

void DiagramEditorCanvas::placeMoved(const std::optional<QRectF> &area)
{
    std::vector<Component *> moved;
    moved.swap(m_moved);
    const QPointF offset = m_editor.canvasState().position;
    for (Component *item : moved) {
        item->movedListed = false;
        if (!area || item->liesNear(*area, offset))
            item->followMove();
        else
            lateItem(item, m_lateComponents, *area);
    }
    // The list's memory serves the next layout.
    moved.clear();
    if (m_moved.empty())
        m_moved.swap(moved);
    if (std::exchange(m_lateAdded, false))
        m_lateSlice.start(kLateIdleMs);
}

void DiagramEditorCanvas::placeLate(const QRectF &area, double budgetMs)
{
    if (m_lateComponents.isEmpty() && m_lateLinks.isEmpty())
        return;
    // A link redrawn here may change the model: its reconciliation waits until this is done.
    if (m_syncing || m_editor.canvasModel().isHolding()) {
        m_lateSlice.start(0);
        return;
    }
    m_syncing = true;
    QElapsedTimer clock;
    clock.start();
    const auto spent = [&] { return budgetMs >= 0 && double(clock.nsecsElapsed()) / 1e6 > budgetMs; };
    const bool anywhere = area.isNull();
    for (auto it = m_lateComponents.begin(); it != m_lateComponents.end() && !spent();) {
        Component *item = *it;
        if (!anywhere && !isNear(*item, area)) {
            ++it;
            continue;
        }
        item->lateListed = false;
        it = m_lateComponents.erase(it);
        item->followMove();
    }
    for (auto it = m_lateLinks.begin(); it != m_lateLinks.end() && !spent();) {
        Link *item = *it;
        if (!anywhere && !isNear(*item, area)) {
            ++it;
            continue;
        }
        item->lateListed = false;
        it = m_lateLinks.erase(it);
        if (item->isStale())
            item->rebuild();
    }
    m_syncing = false;
    if (std::exchange(m_syncAgain, false))
        runSyncs();
    if (anywhere && (!m_lateComponents.isEmpty() || !m_lateLinks.isEmpty()))
        m_lateSlice.start(0);
}

void DiagramEditorCanvas::watchViews()
{
    if (QGraphicsScene *onScene = scene()) {
        const QList<QGraphicsView *> views = onScene->views();
        for (QGraphicsView *view : views)
            view->viewport()->installEventFilter(this);
    }
}

bool DiagramEditorCanvas::eventFilter(QObject *watched, QEvent *event)
{
    // A view about to show more than a layout placed first has it finish.
    if (event->type() == QEvent::Paint && m_editor.canvasModel().hasDeferred()) {
        auto *view = qobject_cast<QGraphicsView *>(watched->parent());
        if (!view || view->viewport() != watched
            || !m_editor.canvasModel().deferredArea().contains(recordArea(viewArea(*view))))
            m_editor.canvasModel().settle();
    }
    // A view about to show more than the records left far were sorted against sorts them first.
    if (event->type() == QEvent::Paint && (!m_farMoved.empty() || !m_farRouted.empty())) {
        auto *view = qobject_cast<QGraphicsView *>(watched->parent());
        if (!view || view->viewport() != watched || !m_farArea.contains(viewArea(*view)))
            sortFar();
    }
    // A view about to show more (scrolled, zoomed out, resized) than the part whose records got
    // their items first makes those it shows now, not on the next slice.
    if (event->type() == QEvent::Paint && (!m_pendingComponents.isEmpty() || !m_pendingLinks.isEmpty())) {
        auto *view = qobject_cast<QGraphicsView *>(watched->parent());
        if (view && view->isVisible() && view->scene() == scene() && view->viewport() == watched
            && !m_pendingShown.contains(viewArea(*view)))
            buildPending(0);
    }
    // A view about to paint (scrolled, zoomed, resized, or drawn into an image) first brings the
    // items it is to show up to date.
    if (event->type() == QEvent::Paint && !m_moved.empty() && !m_syncing)
        placeMoved(viewsArea());
    if (event->type() == QEvent::Paint && (!m_lateComponents.isEmpty() || !m_lateLinks.isEmpty())) {
        auto *view = qobject_cast<QGraphicsView *>(watched->parent());
        if (view && view->scene() == scene() && view->viewport() == watched) {
            const QRectF area = viewArea(*view);
            if (!m_lateShown.contains(area)) {
                placeLate(area, -1);
                if (!m_syncing)
                    m_lateShown = area;
            }
        }
    }
    return QGraphicsObject::eventFilter(watched, event);
}

void DiagramEditorCanvas::forget(Component *item)
{
    if (item->movedListed)
        std::erase(m_moved, item);
    if (item->lateListed)
        m_lateComponents.remove(item);
}

void DiagramEditorCanvas::forget(Link *item)
{
    if (item->lateListed)
        m_lateLinks.remove(item);
}

void DiagramEditorCanvas::syncRouted(const QSet<QString> &linkIds)
{
    int updates = 0;
    for (const QString &id : linkIds)
        updates += syncRouted(id) ? 1 : 0;
    m_lastSyncUpdates = updates;
}

void DiagramEditorCanvas::syncOnce()
{
    // Records going may leave their memory to new ones: those left far are sorted first.
    sortFar();
    int updates = 0;
    CanvasModel &model = m_editor.canvasModel();
    auto &records = model.components();

    // Components: gone ones go, new ones come (their items build themselves), restacked ones move.
    for (auto it = m_componentItems.begin(); it != m_componentItems.end();) {
        const auto record = records.constFind(it.key());
        if (record == records.constEnd() || *record != (*it)->data()) {
            forget(*it);
            m_componentByRecord.remove((*it)->data().get());
            discardItem(*it);
            discardItem(m_underEntries.take(it.key()));
            discardItem(m_overEntries.take(it.key()));
            it = m_componentItems.erase(it);
            ++updates;
        } else {
            if ((*it)->zValue() != (*record)->zOrder) {
                (*it)->setZValue((*record)->zOrder);
                static_cast<CanvasLayer *>(m_layers[components])->place(*it);
                ++updates;
            }
            ++it;
        }
    }
    // A big diagram coming at once (a note opened): items now for what the views show, the others
    // in slices on later turns.
    auto &linkRecords = model.links();
    const bool defer = !m_pendingComponents.isEmpty() || !m_pendingLinks.isEmpty()
                       || (records.size() - m_componentItems.size()) + (linkRecords.size() - m_linkItems.size())
                              >= kDeferFrom;
    const QRectF area = defer ? shownArea() : QRectF();
    m_pendingShown = area;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (m_componentItems.contains(it.key()))
            continue;
        if (defer && !isInArea(**it, area)) {
            m_pendingComponents.insert(it.key());
            continue;
        }
        m_pendingComponents.remove(it.key());
        addComponentItem(*it);
        ++updates;
    }

    // Links: routing changes points without notifying the link, so re-routed ones are redrawn here.
    for (auto it = m_linkItems.begin(); it != m_linkItems.end();) {
        const auto record = linkRecords.constFind(it.key());
        if (record == linkRecords.constEnd() || *record != (*it)->data()) {
            forget(*it);
            m_linkByRecord.remove((*it)->data().get());
            discardItem(*it);
            it = m_linkItems.erase(it);
            ++updates;
        } else {
            if ((*it)->isStale()) {
                (*it)->rebuild();
                ++updates;
            }
            ++it;
        }
    }
    for (auto it = linkRecords.cbegin(); it != linkRecords.cend(); ++it) {
        if (m_linkItems.contains(it.key()))
            continue;
        if (defer && !isInArea(**it, area)) {
            m_pendingLinks.insert(it.key());
            continue;
        }
        m_pendingLinks.remove(it.key());
        addLinkItem(*it);
        ++updates;
    }
    if (!m_pendingComponents.isEmpty() || !m_pendingLinks.isEmpty()) {
        // A view about to show more than the part made first makes the rest of what it shows.
        watchViews();
        if (!m_pendingSlice.isActive())
            m_pendingSlice.start(0);
    }
    // The background, foreground and select layers follow the canvas state and the set's own
    // flags, not the records: components and links coming or going leave them as they are.
    m_lastSyncUpdates = updates;
}

void DiagramEditorCanvas::addComponentItem(const std::shared_ptr<ComponentData> &record)
{
    const QString &id = record->id;
    auto *item = new Component(m_editor, record, m_layers[components], this);
    m_componentItems.insert(id, item);
    m_componentByRecord.insert(record.get(), item);
    m_underEntries.insert(id, new ComponentLayerEntry(m_editor, record, false, m_layers[under]));
    m_overEntries.insert(id, new ComponentLayerEntry(m_editor, record, true, m_layers[over]));
}

void DiagramEditorCanvas::addLinkItem(const std::shared_ptr<LinkData> &record)
{
    auto *item = new Link(m_editor, record, m_layers[links]);
    m_linkItems.insert(record->id, item);
    m_linkByRecord.insert(record.get(), item);
}

QRectF DiagramEditorCanvas::shownArea() const
{
    QGraphicsScene *onScene = scene();
    if (!onScene)
        return {};
    QRectF shown;
    const QList<QGraphicsView *> views = onScene->views();
    for (QGraphicsView *view : views) {
        if (view->isVisible())
            shown = shown.united(view->mapToScene(view->viewport()->rect()).boundingRect());
    }
    if (shown.isEmpty())
        return {};
    return m_layers[components]->mapRectFromScene(shown).adjusted(-kShownMargin, -kShownMargin, kShownMargin,
                                                                   kShownMargin);
}

std::optional<QRectF> DiagramEditorCanvas::viewsArea() const
{
    QGraphicsScene *onScene = scene();
    if (!onScene)
        return std::nullopt;
    const QList<QGraphicsView *> views = onScene->views();
    if (views.isEmpty())
        return std::nullopt;
    QRectF shown;
    for (QGraphicsView *view : views)
        shown = shown.united(viewArea(*view));
    return shown;
}

QRectF DiagramEditorCanvas::recordArea(const QRectF &layerArea) const
{
    // Components stand at their record's position plus the offset, links draw their points
    // scaled first (see isInArea()): the area holds both.
    const CanvasState &state = m_editor.canvasState();
    const QRectF moved = layerArea.translated(-state.position);
    const double scale = state.safeScale();
    return moved.united(QRectF(moved.topLeft() / scale, moved.size() / scale));
}

std::optional<QRectF> DiagramEditorCanvas::Views::shownRecordArea() const
{
    const std::optional<QRectF> area = m_canvas.viewsArea();
    if (!area || area->isEmpty())
        return std::nullopt;
    return m_canvas.recordArea(*area);
}

void DiagramEditorCanvas::settleModel()
{
    m_editor.canvasModel().settle();
}

void DiagramEditorCanvas::Views::placingDeferred()
{
    m_canvas.watchViews();
    // A zero timer runs once the posted events are through, the frame among them.
    if (!m_canvas.m_settleSlice.isActive())
        m_canvas.m_settleSlice.start(0);
}

QRectF DiagramEditorCanvas::viewArea(const QGraphicsView &view) const
{
    const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
    return m_layers[components]->mapRectFromScene(shown).adjusted(-kShownMargin, -kShownMargin, kShownMargin,
                                                                   kShownMargin);
}

bool DiagramEditorCanvas::isInArea(const ComponentData &record, const QRectF &area) const
{
    if (area.isEmpty())
        return false;
    // Where the item stands on its layer (see Component::rebuild()).
    const QRectF box(record.position + m_editor.canvasState().position, record.size);
    return area.intersects(box.adjusted(-1, -1, 1, 1));
}

bool DiagramEditorCanvas::isInArea(const LinkData &record, const QRectF &area) const
{
    const CanvasState &state = m_editor.canvasState();
    return isInArea(record, area, state.safeScale(), state.position);
}

bool DiagramEditorCanvas::isInArea(const LinkData &record, const QRectF &area, double scale, QPointF offset)
{
    if (area.isEmpty())
        return false;
    if (record.linkPoints.isEmpty())
        return true;
    // Where the item draws on its layer (see Link::rebuild()), a pixel around each point.
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const QPointF &p : record.linkPoints) {
        const QPointF at = p * scale + offset;
        left = std::min(left, at.x());
        right = std::max(right, at.x());
        top = std::min(top, at.y());
        bottom = std::max(bottom, at.y());
    }
    return area.intersects(QRectF(QPointF(left - 1, top - 1), QPointF(right + 1, bottom + 1)));
}

void DiagramEditorCanvas::buildPending(double budgetMs)
{
    if (m_pendingComponents.isEmpty() && m_pendingLinks.isEmpty())
        return;
    // An item made here may change the model: its reconciliation waits until this is done.
    if (m_syncing || m_editor.canvasModel().isHolding()) {
        m_pendingSlice.start(0);
        return;
    }
    m_syncing = true;
    CanvasModel &model = m_editor.canvasModel();
    const QRectF area = shownArea();
    QElapsedTimer clock;
    clock.start();
    const auto spent = [&] { return budgetMs >= 0 && double(clock.nsecsElapsed()) / 1e6 > budgetMs; };
    // First every record the views show (when they show another part than at the last look),
    // then others while the time lasts.
    const bool shownMoved = area != std::exchange(m_pendingShown, area);
    // Items for the records still waiting: only those in the shown area, or any while time lasts.
    const auto buildSome = [&](auto &pending, const auto &records, const auto &items, auto add, bool shownOnly) {
        for (auto it = pending.begin(); it != pending.end();) {
            if (!shownOnly && spent())
                break;
            const auto record = records.constFind(*it);
            if (record == records.constEnd() || items.contains(*it)) {
                it = pending.erase(it);
            } else if (shownOnly && !isInArea(**record, area)) {
                ++it;
            } else {
                (this->*add)(*record);
                it = pending.erase(it);
            }
        }
    };
    for (const bool shownOnly : {true, false}) {
        if (shownOnly && (area.isEmpty() || !shownMoved))
            continue;
        buildSome(m_pendingComponents, model.components(), m_componentItems,
                  &DiagramEditorCanvas::addComponentItem, shownOnly);
        buildSome(m_pendingLinks, model.links(), m_linkItems, &DiagramEditorCanvas::addLinkItem, shownOnly);
    }
    m_syncing = false;
    if (std::exchange(m_syncAgain, false))
        runSyncs();
    if (!m_pendingComponents.isEmpty() || !m_pendingLinks.isEmpty())
        m_pendingSlice.start(0);
}

void DiagramEditorCanvas::buildAllItems()
{
    m_editor.canvasModel().settle();
    sortFar();
    buildPending(-1);
    if (!m_moved.empty())
        placeMoved(std::nullopt);
    placeLate(QRectF(), -1);
}

void DiagramEditorCanvas::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_gestures.press(event->screenPos(), event->scenePos(), event->pos());
}

void DiagramEditorCanvas::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    m_gestures.move(event->screenPos(), event->scenePos(), event->pos());
}

void DiagramEditorCanvas::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_gestures.release(event->screenPos(), event->scenePos(), event->pos());
}

void DiagramEditorCanvas::gestureTap()
{
    m_editor.policySet().onCanvasTap();
}

void DiagramEditorCanvas::gestureScaleStart(const ScaleStartDetails &details)
{
    m_editor.policySet().onCanvasScaleStart(details);
}

void DiagramEditorCanvas::gestureScaleUpdate(const ScaleUpdateDetails &details)
{
    m_editor.policySet().onCanvasScaleUpdate(details);
}

void DiagramEditorCanvas::gestureScaleEnd(const ScaleEndDetails &details)
{
    m_editor.policySet().onCanvasScaleEnd(details);
}

#include "moc_diagram_editor_canvas.cpp"
