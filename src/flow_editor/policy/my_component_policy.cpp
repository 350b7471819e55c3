// Taps and drags on the flowchart canvas and its components, and connect mode.
#include "flow_editor/policy/my_policy_set.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "flow_editor/data/my_component_data.h"

#include <QLineF>
#include <QTimer>

#include <array>

void MyPolicySet::onCanvasTap()
{
    turnOffMultipleSelection();
    // The first tap on empty canvas in connect mode just leaves that mode. The source component
    // keeps its options and is updated to show the change, so a second tap is needed to close
    // them.
    if (isConnecting) {
        isConnecting = false;
        if (optionComponentId)
            canvasWriter().model.updateComponent(*optionComponentId);
    } else {
        // The selected link's options go too.
        hideLinkOption(false);
        hideComponentOption();
    }
}

QString MyPolicySet::nearestPort(QSizeF size, QPointF local)
{
    const double w = size.width();
    const double h = size.height();
    // In the order that wins ties.
    const std::array<std::pair<QString, QPointF>, 4> ports = {{
        {QStringLiteral("right"), QPointF(w, h / 2)},
        {QStringLiteral("bottom"), QPointF(w / 2, h)},
        {QStringLiteral("top"), QPointF(w / 2, 0)},
        {QStringLiteral("left"), QPointF(0, h / 2)},
    }};
    QString best;
    double bestDistance = 0;
    for (const auto &[name, point] : ports) {
        const double d = QLineF(local, point).length();
        // The strict comparison lets the earlier port win a tie. For a 100 × 60 shape, a tap at
        // its centre (50, 30) is 30 away from both bottom and top and gives "bottom", while (90,
        // 30) is 10 away from "right" and gives that.
        if (best.isEmpty() || d < bestDistance) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

void MyPolicySet::onComponentTapUp(const QString &componentId, const TapUpDetails &details, const QColor &color)
{
    const bool ctrl = canvasReader().state.isCtrlPress();
    // With Ctrl, a tap toggles the component's membership. A plain tap ends the multi-selection
    // and does no more, so selecting the tapped component takes another tap.
    if (isMultipleSelection) {
        if (!ctrl) {
            turnOffMultipleSelection();
        } else if (!multipleComponentIds.contains(componentId)) {
            addComponentToMultipleSelection(componentId);
            highlightComponent(componentId);
        } else {
            removeComponentFromMultipleSelection(componentId);
            hideComponentHighlight(componentId);
        }
        return;
    }
    if (ctrl) {
        turnOnMultipleSelection();
        addComponentToMultipleSelection(componentId);
        highlightComponent(componentId);
        return;
    }
    hideAllHighlights();
    if (isConnecting) {
        // Cleared before the checks, so a tap on an unsuitable target such as a lane also ends
        // connect mode.
        isConnecting = false;
        const ComponentData *target = canvasReader().modelReader.getComponent(componentId);
        if (!target || target->type.value_or(QString()).contains(QLatin1String("lane")) || !optionComponentId)
            return;
        // Ports are worked out in unscaled component units: at scale 2, a tap at (180, 60) becomes
        // (90, 30).
        const QPointF local = details.localPosition / canvasReader().state.scale();
        const QString endPort = nearestPort(target->size, local);
        // A refused connection, for instance to the source itself, falls through and the tap
        // selects the component as usual.
        if (connectComponents(*optionComponentId, componentId, color, endPort, connectStartPoint)) {
            hideComponentOption();
            return;
        }
    }
    showComponentOption(componentId);
    highlightComponent(componentId);
}

bool MyPolicySet::connectComponents(const QString &sourceId, const QString &targetId, const QColor &color,
                                    const QString &endPort, const QString &startPort)
{
    if (sourceId == targetId)
        return false;
    const ComponentData *source = canvasReader().modelReader.getComponent(sourceId);
    const ComponentData *target = canvasReader().modelReader.getComponent(targetId);
    if (!source || !target)
        return false;
    // One link per direction: a second one from source to target is refused, but a link the other
    // way is still allowed. The result tells whether the model really made the connection.
    for (const Connection &connection : source->connections) {
        if (connection.isOut() && connection.otherComponentId == targetId)
            return false;
    }
    LinkStyle style;
    style.lineType = LineType::solid;
    style.arrowType = ArrowType::pointedArrow;
    style.backArrowType = ArrowType::none;
    style.arrowSize = 5;
    style.backArrowSize = 5;
    style.lineWidth = 1.5;
    style.labelText = QString();
    style.color = color;
    CanvasModel::ConnectOptions options;
    options.sourceComponentId = sourceId;
    options.targetComponentId = targetId;
    options.linkStyle = style;
    options.startPoint = startPort;
    options.endPoint = endPort;
    return canvasWriter().model.connectTwoComponents(options).has_value();
}

void MyPolicySet::onComponentScaleStart(const QString &componentId, const ScaleStartDetails &details)
{
    lastFocalPoint = details.localFocalPoint;
    const ComponentData *component = canvasReader().modelReader.getComponent(componentId);
    // Remembers where the lane stood before the drag. onComponentScaleEnd needs this to find the
    // lanes that were in line with it and to work out how far it went.
    if (component && (component->type == QLatin1String("lane") || component->type == QLatin1String("lane_horizontal")))
        lastLane = component->position;
    hideLinkOption(false);
    if (isMultipleSelection) {
        addComponentToMultipleSelection(componentId);
        highlightComponent(componentId);
    }
}

void MyPolicySet::onComponentScaleUpdate(const QString &componentId, const ScaleUpdateDetails &details)
{
    // The pointer's movement since the last step, in canvas pixels. (The local focal point moves
    // with the component it is measured in, so it cannot give the step by itself.)
    const QPointF delta = details.focalPointDelta / canvasReader().state.scale();
    CanvasModelWriter &writer = canvasWriter().model;
    // Dragging one member moves them all, free links included; onComponentScaleStart has already
    // made the dragged component a member. At scale 2, a pointer step of 20 pixels moves them by
    // 10.
    if (isMultipleSelection) {
        for (const QString &id : std::as_const(multipleComponentIds))
            writer.moveComponent(id, delta);
        for (const QString &id : std::as_const(multipleLinkIds))
            writer.moveLink(id, delta);
    } else {
        writer.moveComponent(componentId, delta);
    }
    lastFocalPoint = details.localFocalPoint;
}

void MyPolicySet::onComponentScaleEnd(const QString &componentId)
{
    if (isMultipleSelection)
        return;
    const ComponentData *component = canvasReader().modelReader.getComponent(componentId);
    if (!component)
        return;
    const QString type = component->type.value_or(QString());
    if ((type == QLatin1String("lane") || type == QLatin1String("lane_horizontal")) && lastLane) {
        const bool vertical = type == QLatin1String("lane");
        // Lanes of the same row (or column) follow the dragged one once it has settled.
        m_deferred.schedule({componentId}, [this, componentId, type, vertical] {
            // Looked up again by id, because the lane may have been removed before this runs.
            const ComponentData *lane = canvasReader().modelReader.getComponent(componentId);
            if (!lane || !lastLane)
                return;
            const QPointF from = *lastLane;
            // The whole drag in one step. Followers have not moved yet, so they are matched
            // against the old position: a "lane" dragged from (0, 0) to (30, 40) takes along one
            // at (200, 0), which ends at (230, 40) and is in line again.
            const QPointF delta = lane->position - from;
            QStringList followers;
            for (const std::shared_ptr<ComponentData> &other : canvasReader().modelReader.getAllComponents()) {
                if (other->id == componentId || other->type != type)
                    continue;
                if (vertical ? other->position.y() == from.y() : other->position.x() == from.x())
                    followers << other->id;
            }
            for (const QString &id : std::as_const(followers))
                canvasWriter().model.moveComponent(id, delta);
        }, deferMs);
    }
    // The movement is zero because the drag steps have already placed the component; this call
    // serves to pass isNeedAuto once at the end of a drag.
    ComponentWriter::MoveOptions options;
    options.isNeedAuto = true;
    canvasWriter().model.moveComponent(componentId, QPointF(), options);
}

QPointF MyPolicySet::getLinkEndpointAlignment(const ComponentData &component, QPointF point) const
{
    // The endpoint is given relative to the component's centre: with the centre at (50, 30), the
    // point (100, 30) gives (50, 0).
    return point - component.center();
}
