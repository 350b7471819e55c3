#pragma once

#include "diagram_editor/diagram_gesture_recognizer.h"
#include "document/change_notifier.h"

#include <QGraphicsObject>

#include <memory>

class ComponentData;
class DiagramEditor;
class DiagramEditorCanvas;

// The view of one component: its body from the policy set at its position and size, the fold
// badge of a collapsed mind-map topic, and the four connect squares while connect mode is on and
// the pointer is over it. It observes its record and rebuilds when the record notifies; a hidden
// component (isShow 0) shows nothing and takes no input. Hit tests follow the body's shape.
// After a move alone it leaves its new place to `canvas` (when given), which moves the items near
// the views at once and the others when they come near (see DiagramEditorCanvas).
class Component : public QGraphicsObject, private DiagramGestureTarget
{
    Q_OBJECT
public:
    Component(DiagramEditor &editor, std::shared_ptr<ComponentData> data, QGraphicsItem *parent,
              DiagramEditorCanvas *canvas = nullptr);
    ~Component() override;

    [[nodiscard]] const std::shared_ptr<ComponentData> &data() const { return m_data; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] bool showsFoldBadge() const { return m_badge != nullptr; }
    [[nodiscard]] bool showsConnectSquares() const { return m_squares != nullptr; }
    [[nodiscard]] int builds() const { return m_builds; }
    void rebuild();
    // Its record moved and nothing else changed, told by the canvas instead of the record (a
    // layout's moves come in one notice of the model).
    void recordMoved();
    // Takes the position of its record (after a move the canvas held back).
    void followMove();
    // Whether it stands, or is to stand, within `area` (its layer's coordinates, the canvas
    // offset given).
    [[nodiscard]] bool liesNear(const QRectF &area, QPointF offset) const;
    // Membership in the canvas's lists of moved items (kept by the canvas).
    bool movedListed = false;
    bool lateListed = false;

    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void rebuild(bool moving);
    void rebuildContent(bool moving);
    void gestureTapUp(const TapUpDetails &details) override;
    void gestureTap() override;
    void gestureScaleStart(const ScaleStartDetails &details) override;
    void gestureScaleUpdate(const ScaleUpdateDetails &details) override;
    void gestureScaleEnd(const ScaleEndDetails &details) override;

    DiagramEditor &m_editor;
    DiagramEditorCanvas *m_canvas;
    QGraphicsItem *m_layer = nullptr;
    std::shared_ptr<ComponentData> m_data;
    ChangeNotifier::ListenerKey m_key;
    QSizeF m_size;
    QRectF m_bounds; // the box and all it holds
    std::unique_ptr<QGraphicsItem> m_body;
    std::unique_ptr<QGraphicsItem> m_badge;
    std::unique_ptr<QGraphicsItem> m_squares;
    std::unique_ptr<QGraphicsItem> m_under;
    DiagramGestureRecognizer m_gestures;
    bool m_hovered = false;
    bool m_built = false;
    bool m_shown = false;
    QPointF m_placedAt; // its position, kept beside its bounds for the canvas's checks
    int m_builds = 0;
};

// An entry of the under or over layer for one component: the policy set's item for it, made
// again whenever the component notifies; after a move alone it follows the component.
class ComponentLayerEntry : public QGraphicsObject
{
    Q_OBJECT
public:
    // It goes into `layer` once the slot gives it something to show.
    ComponentLayerEntry(DiagramEditor &editor, std::shared_ptr<ComponentData> data, bool over, QGraphicsItem *layer);
    ~ComponentLayerEntry() override;

    void rebuild();
    // Follows its component's move (told by the canvas instead of the record).
    void followMove();
    [[nodiscard]] QGraphicsItem *content() const { return m_content.get(); }

    [[nodiscard]] QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    QGraphicsItem *m_layer;
    DiagramEditor &m_editor;
    std::shared_ptr<ComponentData> m_data;
    ChangeNotifier::ListenerKey m_key;
    bool m_over;
    std::unique_ptr<QGraphicsItem> m_content;
    bool m_built = false;
    QPointF m_builtPosition; // the component's position the items were made at
};
