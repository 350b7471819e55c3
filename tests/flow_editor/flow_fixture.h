/*
 * Lets tests drive the flowchart policy without a view: shapes and links are written straight into
 * the canvas model, and gestures are faked by calling the policy's handlers.
 */
#pragma once

// A flowchart canvas context without a view, and small builders for its records.

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/data/palette_defaults.h"
#include "flow_editor/policy/my_policy_set.h"

#include <memory>

struct FlowFixture
{
    std::shared_ptr<MyPolicySet> policy = std::make_shared<MyPolicySet>();
    // Must stay declared after `policy`: members are initialised in declaration order, and this
    // initialiser reads it.
    DiagramEditorContext context{policy};

    CanvasModelWriter &writer() { return policy->canvasWriter().model; }
    CanvasModelReader &reader() { return policy->canvasReader().modelReader; }
    ComponentData *component(const QString &id) { return reader().getComponent(id); }

    // A component of `type` with the palette's payload at `position` in `size`.
    QString add(QPointF position, QSizeF size = QSizeF(100, 60), const QString &type = QStringLiteral("rect"))
    {
        std::shared_ptr<ComponentData> made = getComponentData(type);
        made->position = position;
        made->size = size;
        // Replaces the entry's own minimum, whatever the type.
        made->minSize = QSizeF(10, 10);
        return writer().addComponent(made);
    }
    QString addFree(const QList<QPointF> &points)
    {
        // Only the preset's style is used; the link's course comes from `points`.
        return writer().addFreeLink(points, freeLinkPresetOf(QStringLiteral("horizontal"), QPointF()).style);
    }
    void band(QPointF from, QPointF to)
    {
        // One update carries the whole movement, so its delta is the full distance: (10, 10) to
        // (60, 40) gives (50, 30).
        policy->onCanvasScaleStart(ScaleStartDetails{from, from, 1});
        policy->onCanvasScaleUpdate(ScaleUpdateDetails{to, to, to - from, 1, 1});
        policy->onCanvasScaleEnd(ScaleEndDetails{1, {}});
    }
    void setCtrl(bool ctrl) { policy->canvasWriter().state.setIsCtrlPress(ctrl); }
    void tap(const QString &id, QPointF local = QPointF(1, 1))
    {
        // The same point fills both position fields.
        policy->onComponentTapUp(id, TapUpDetails{local, local}, Qt::black);
    }
};
