#pragma once

// A mind map on a canvas context without a view, loaded from diagram JSON (the default map of the
// note editor unless another text is given), with the delays of the tree actions cut to 0.

#include "diagram_editor/abstraction_layer/policy/deferred_diagram_actions.h"
#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "editor/page/diagram_defaults.h"
#include "l10n/s.h"
#include "mind_editor/mind_component_data.h"
#include "mind_editor/mind_layout.h"
#include "mind_editor/mind_policy_set.h"

#include <QLocale>
#include <QTest>

#include <memory>

inline const QString kRoot = QStringLiteral("111111");
inline const QString kFirst = QStringLiteral("222222");

inline QString englishDefaultMap()
{
    return defaultMindMapJson(QStringLiteral("Central Topic"), QStringLiteral("Main Topic"));
}

struct MindFixture
{
    std::shared_ptr<MindPolicySet> policy = std::make_shared<MindPolicySet>();
    DiagramEditorContext context{policy};
    bool loaded = false;

    explicit MindFixture(const QString &json = englishDefaultMap())
    {
        DeferredDiagramActions::defaultDelayMs = 0;
        loaded = context.loadDiagram(kMindMapEditorType, json, MindComponentData::decoder());
    }

    CanvasModel &model() { return context.canvasModel(); }
    ComponentData *c(const QString &id) { return model().getComponent(id); }
    MindComponentData *d(const QString &id)
    {
        ComponentData *component = c(id);
        return component && component->data ? component->data->mindData() : nullptr;
    }
    QString addChild(const QString &parent) { return policy->addChildComponent(parent).value_or(QString()); }
    void layout() { policy->updateChildPosition(); }
    // Lets the deferred steps run.
    void settle() { QTest::qWait(20); }
    [[nodiscard]] QString json() { return context.diagramForSaving().value_or(QString()); }
};

// Every topic and link of `model` stands where a fresh layout of the whole tree puts it (the
// layout runs, so the model ends laid out afresh either way).
inline void compareWithAFreshLayout(CanvasModel &model)
{
    QHash<QString, QPointF> positions;
    QHash<QString, QList<QPointF>> routes;
    for (const auto &c : std::as_const(model.components()))
        positions.insert(c->id, c->position);
    for (const auto &l : std::as_const(model.links()))
        routes.insert(l->id, l->linkPoints);
    layoutMindMap(model);
    for (const auto &c : std::as_const(model.components()))
        QCOMPARE(positions.value(c->id), c->position);
    for (const auto &l : std::as_const(model.links()))
        QCOMPARE(routes.value(l->id), l->linkPoints);
}
