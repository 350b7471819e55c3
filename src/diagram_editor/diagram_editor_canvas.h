#pragma once

#include "diagram_editor/diagram_gesture_recognizer.h"
#include "document/change_notifier.h"

#include <QGraphicsObject>
#include <QHash>
#include <QSet>
#include <QColor>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class Component;
class ComponentLayerEntry;
class DiagramEditor;
class Link;

// The layer stack of a diagram canvas and the gestures on its empty area.
//
// From bottom to top: background, under, components, links, over, foreground and (flowchart only)
// select; in the mind map links lie under the components. Each component and link has its own
// item that observes its record, so moving one component updates that component and the links
// the writers re-routed, nothing else. When the model notifies, the items are reconciled with it
// (added, removed, restacked, re-routed links redrawn; after a drag or a layout only the
// re-routed links); the background, foreground and select layers are rebuilt when the canvas
// state notifies (a rubber band being dragged rebuilds only its own layer).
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
    // Items the last reconciliation touched (tests and benchmarks read it).
    [[nodiscard]] int lastSyncUpdates() const { return m_lastSyncUpdates; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void gestureTap() override;
    void gestureScaleStart(const ScaleStartDetails &details) override;
    void gestureScaleUpdate(const ScaleUpdateDetails &details) override;
    void gestureScaleEnd(const ScaleEndDetails &details) override;

    void syncOnce();
    // Redraws the links a drag or a layout re-routed.
    void syncRouted(const QSet<QString> &linkIds);
    void arrangeLayers();
    void rebuildDecorations();
    void clearItems(Layer which);
    void addItems(Layer which, std::vector<std::unique_ptr<QGraphicsItem>> items);

    DiagramEditor &m_editor;
    std::array<QGraphicsItem *, layerCount> m_layers{};
    QHash<QString, Component *> m_componentItems;
    QHash<QString, Link *> m_linkItems;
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
};
