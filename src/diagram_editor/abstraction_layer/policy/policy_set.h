#pragma once

#include "diagram_editor/abstraction_layer/policy/canvas_control_policy.h"
#include "diagram_editor/abstraction_layer/policy/gesture_details.h"

#include <QColor>
#include <QGraphicsItem>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class ComponentData;
class DiagramEditor;
class LinkData;

using DiagramItems = std::vector<std::unique_ptr<QGraphicsItem>>;

// The behaviour of a diagram canvas. The canvas only draws its model; what a tap or a drag means,
// what a component looks like, which extra items lie under, over and around the diagram and where
// a link meets a component all come from here. Every operation has a default that does nothing
// (or shows nothing); the flowchart's and the mind map's sets derive from this class and override
// what they need, and keep their own selection and mode state.
//
// The operations are grouped by the slot they belong to, in the order of precedence a set's
// overrides follow: init, canvas, component, component design, link, link joint, link attachment,
// link widgets, canvas widgets, component widgets.
class PolicySet : public CanvasControlPolicy
{
public:
    ~PolicySet() override;

    // Connect mode: while set, a hovered component that is not a lane shows its connect squares.
    bool isConnecting = false;

    // ---- Init ----
    // Runs once per canvas, the first time a DiagramEditor shows it.
    virtual void initializeDiagramEditor() {}

    // ---- Canvas: gestures on the empty canvas ----
    virtual void onCanvasTap() {}
    virtual void onCanvasScaleStart(const ScaleStartDetails &) {}
    virtual void onCanvasScaleUpdate(const ScaleUpdateDetails &) {}
    virtual void onCanvasScaleEnd(const ScaleEndDetails &) {}

    // ---- Component: gestures on a component ----
    virtual void onComponentTap(const QString & /*componentId*/) {}
    // The pointer lifts at the end of a tap, before onComponentTap.
    virtual void onComponentTapUp(const QString & /*componentId*/, const TapUpDetails &, const QColor & /*surface*/) {}
    virtual void onComponentScaleStart(const QString & /*componentId*/, const ScaleStartDetails &) {}
    virtual void onComponentScaleUpdate(const QString & /*componentId*/, const ScaleUpdateDetails &) {}
    virtual void onComponentScaleEnd(const QString & /*componentId*/) {}

    // ---- Component design ----
    // The item that draws the component's shape and text at (0, 0) in its size; none draws nothing.
    [[nodiscard]] virtual std::unique_ptr<QGraphicsItem> showComponentBody(ComponentData &);
    // Whether `body`, made by showComponentBody, still draws the component as it is now (it only
    // moved, or changed what the body does not show): its view then keeps it instead of making
    // another. The default makes a new one every time.
    [[nodiscard]] virtual bool isComponentBodyCurrent(const ComponentData &, const QGraphicsItem & /*body*/) const
    {
        return false;
    }

    // ---- Link: gestures on a link ----
    virtual void onLinkTapUp(const QString & /*linkId*/, const TapUpDetails &) {}
    virtual void onLinkScaleStart(const QString & /*linkId*/, const ScaleStartDetails &) {}
    virtual void onLinkScaleUpdate(const QString & /*linkId*/, const ScaleUpdateDetails &) {}
    virtual void onLinkScaleEnd() {}
    virtual void onLinkLongPressStart(const QString & /*linkId*/, const LongPressDetails &) {}
    virtual void onLinkLongPressMoveUpdate(const QString & /*linkId*/, const LongPressDetails &) {}

    // ---- Link joint: nothing is called in this slot ----

    // ---- Link attachment ----
    // Where a link towards `point` meets the component, as an alignment in -1..1 across its box.
    // Asked by the mind-map router for the root of a two-sided map. The default is the centre.
    [[nodiscard]] virtual QPointF getLinkEndpointAlignment(const ComponentData &, QPointF /*point*/) const
    {
        return QPointF(0, 0);
    }

    // ---- Link widgets ----
    // Items stacked over a link's painting (in canvas coordinates).
    [[nodiscard]] virtual DiagramItems showWidgetsWithLinkData(DiagramEditor &, LinkData &);

    // ---- Canvas widgets ----
    [[nodiscard]] virtual DiagramItems showCustomWidgetsOnCanvasBackground(DiagramEditor &);
    [[nodiscard]] virtual DiagramItems showCustomWidgetsOnCanvasForeground(DiagramEditor &);
    // The top layer of a flowchart canvas (its rubber band).
    [[nodiscard]] virtual DiagramItems showSelectWidgetsOnCanvasForeground();

    // ---- Component widgets ----
    [[nodiscard]] virtual std::unique_ptr<QGraphicsItem> showCustomWidgetWithComponentDataUnder();
    // Rebuilt whenever the component notifies (selection frames, handles); in canvas coordinates.
    [[nodiscard]] virtual std::unique_ptr<QGraphicsItem> showCustomWidgetWithComponentDataOver(DiagramEditor &,
                                                                                               ComponentData &);
};
