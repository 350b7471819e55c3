/*
 * Gives tests a ready diagram editor context whose policy set writes down what it is told instead
 * of acting on it. A test builds components and link styles with the helper functions, adds
 * components through the fixture, then compares the recorded strings, in order, with what it
 * expects. The payload class and its decoder stand in for real component content, so a map can be
 * read and written back unchanged.
 */
#pragma once

#include "diagram_editor/abstraction_layer/policy/policy_set.h"
#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/diagram_editor_context.h"

#include <QStringList>

#include <cmath>
#include <memory>

// A payload that keeps its "dynamic_data" map as it was read.
class TestPayload : public ComponentPayload
{
public:
    // The default is an empty object, so a payload built without arguments writes {} and not null.
    explicit TestPayload(OrderedJson map = OrderedJson::object())
        : m_map(std::move(map))
    {
    }
    [[nodiscard]] OrderedJson toJson() const override { return m_map; }
    [[nodiscard]] bool isChildrenOpen() const override
    {
        // A missing key counts as open. A key that is present must hold the boolean true: false, 1
        // or "true" all give closed. The type check comes first because get<bool>() throws on a
        // value that is not a boolean.
        const auto it = m_map.find("isChildrenOpen");
        return it == m_map.end() || (it->is_boolean() && it->get<bool>());
    }

private:
    OrderedJson m_map;
};

// Reads any map; refuses one holding "refuse".
inline PayloadDecoder testDecoder()
{
    return [](const OrderedJson &map) -> std::unique_ptr<ComponentPayload> {
        // Only the presence of the key matters, so {"refuse": false} is refused too. The null
        // pointer is how a test provokes a failed decode.
        if (map.contains("refuse"))
            return nullptr;
        return std::make_unique<TestPayload>(map);
    };
}

inline std::shared_ptr<ComponentData> makeBox(const QString &id, QPointF position, QSizeF size,
                                              const QString &type = QStringLiteral("rect"), int leve = 0)
{
    ComponentData::Options options;
    options.position = position;
    options.leve = leve;
    auto component = std::make_shared<ComponentData>(std::make_unique<TestPayload>(), size, size, type, options);
    // The id is set after construction so that tests can name the component themselves and look
    // for that name in the recorded calls.
    component->id = id;
    return component;
}

inline LinkStyle solidStyle(double width = 1.5, ArrowType end = ArrowType::pointedArrow,
                            ArrowType back = ArrowType::none)
{
    LinkStyle style;
    style.lineType = LineType::solid;
    style.arrowType = end;
    style.backArrowType = back;
    style.arrowSize = 5;
    // Set even when there is no back arrow, so a test that passes only a back arrow type gets the
    // same size at both ends.
    style.backArrowSize = 5;
    style.lineWidth = width;
    style.labelText = QString();
    style.color = QColor::fromRgba(0xFF000000);
    return style;
}

// A policy set that records what reaches it, and answers the link attachment question the way
// the mind map does (where the line from the centre towards the point meets the outline).
class RecordingPolicySet : public PolicySet
{
public:
    // Entries are appended in call order and nothing here clears them. Those about a component or
    // link are the event name, a space and the id, as in "componentTap a"; positions and other
    // details are dropped.
    QStringList calls;

    void initializeDiagramEditor() override { calls << QStringLiteral("init"); }
    void onCanvasTap() override { calls << QStringLiteral("canvasTap"); }
    void onCanvasScaleStart(const ScaleStartDetails &d) override
    {
        calls << QStringLiteral("canvasScaleStart %1").arg(d.pointerCount);
    }
    void onCanvasScaleUpdate(const ScaleUpdateDetails &) override { calls << QStringLiteral("canvasScaleUpdate"); }
    void onCanvasScaleEnd(const ScaleEndDetails &) override { calls << QStringLiteral("canvasScaleEnd"); }
    void onComponentTap(const QString &id) override { calls << QStringLiteral("componentTap ") + id; }
    void onComponentTapUp(const QString &id, const TapUpDetails &, const QColor &) override
    {
        calls << QStringLiteral("componentTapUp ") + id;
    }
    void onComponentScaleStart(const QString &id, const ScaleStartDetails &) override
    {
        calls << QStringLiteral("componentScaleStart ") + id;
    }
    void onComponentScaleUpdate(const QString &id, const ScaleUpdateDetails &) override
    {
        calls << QStringLiteral("componentScaleUpdate ") + id;
    }
    void onComponentScaleEnd(const QString &id) override { calls << QStringLiteral("componentScaleEnd ") + id; }
    void onLinkTapUp(const QString &id, const TapUpDetails &) override { calls << QStringLiteral("linkTapUp ") + id; }
    void onLinkScaleStart(const QString &id, const ScaleStartDetails &) override
    {
        calls << QStringLiteral("linkScaleStart ") + id;
    }
    void onLinkScaleUpdate(const QString &id, const ScaleUpdateDetails &) override
    {
        calls << QStringLiteral("linkScaleUpdate ") + id;
    }
    void onLinkScaleEnd() override { calls << QStringLiteral("linkScaleEnd"); }
    void onLinkLongPressStart(const QString &id, const LongPressDetails &) override
    {
        calls << QStringLiteral("linkLongPressStart ") + id;
    }

    [[nodiscard]] QPointF getLinkEndpointAlignment(const ComponentData &c, QPointF point) const override
    {
        const QPointF d = point - c.center();
        // Scaling by the size makes the outline test independent of the box's proportions. For a
        // 100 by 50 box and a point 100 right of and 25 below the centre, r is (1, 0.5).
        const QPointF r(d.x() / c.size.width(), d.y() / c.size.height());
        // The rectangle rule is the default for any type not matched below. With r = (1, 0.5), k
        // is 1 for a rectangle, about 1.118 for an oval and 1.5 for a crystal.
        double k = std::max(std::abs(r.x()), std::abs(r.y()));
        if (c.type == QLatin1String("oval"))
            k = std::hypot(r.x(), r.y());
        else if (c.type == QLatin1String("crystal"))
            k = std::abs(r.x()) + std::abs(r.y());
        // The point is the centre itself, which has no direction, so the centre alignment is
        // returned and the division by zero avoided.
        if (k == 0)
            return QPointF(0, 0);
        // The result runs from -1 to 1 on each axis, with 0 at the centre. The example gives (1,
        // 0.5), about (0.894, 0.447) and about (0.667, 0.333).
        return r / k;
    }
};

// A context over a recording policy set.
struct ContextFixture
{
    // Must stay declared before the context: members are initialised in declaration order, and the
    // context is built from this pointer.
    std::shared_ptr<RecordingPolicySet> policy = std::make_shared<RecordingPolicySet>();
    DiagramEditorContext context{policy};

    CanvasModel &model() { return context.canvasModel(); }
    CanvasModelWriter &writer() { return policy->canvasWriter().model; }
    CanvasModelReader &reader() { return policy->canvasReader().modelReader; }
    QString add(const std::shared_ptr<ComponentData> &component) { return writer().addComponent(component); }
};
