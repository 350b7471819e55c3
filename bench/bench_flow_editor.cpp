// The flowchart layer with 500 and 2,000 components and as many links, on a shown canvas:
// opening it (reading the stored JSON into the canvas and painting the visible window once), one
// drag step of a component with 10 links, a rubber band over everything, and copying 100
// selected components with Ctrl+D.
//
// Goals: a drag step under 2 ms; opening 2,000 components under 150 ms.

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/data/palette_defaults.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "flow_editor/policy/my_policy_set.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <map>

namespace {

const QStringList kTypes = {QStringLiteral("rect"), QStringLiteral("oval"), QStringLiteral("crystal"),
                            QStringLiteral("round_rect"), QStringLiteral("document")};

// Component 0 is linked to components 1..10; the others form a ring; with one more link there are
// as many links as components.
QString chart(int count)
{
    // Keeps the text per count, so a chart is built once per process and every benchmark of that
    // size loads the same one.
    static std::map<int, QString> made;
    if (auto it = made.find(count); it != made.end())
        return it->second;
    auto policy = std::make_shared<MyPolicySet>();
    DiagramEditorContext context(policy);
    CanvasModelWriter &w = policy->canvasWriter().model;
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<ComponentData> c = getComponentData(kTypes[i % kTypes.size()]);
        flowDataOf(*c)->text = QStringLiteral("Step %1").arg(i);
        // Rows of 40, spaced 160 by 100: component 85 is in column 5 of row 2, at (800, 200). The
        // rubber band benchmark derives its far corner from this grid.
        c->position = QPointF((i % 40) * 160.0, (i / 40) * 100.0);
        // The index in this list is the component's number, which the links below are made by.
        ids << w.addComponent(c);
    }
    const auto connect = [&](int a, int b) {
        (void)policy->connectComponents(ids[a], ids[b], Qt::black, QStringLiteral("left"), QStringLiteral("right"));
    };
    for (int i = 1; i <= 10; ++i)
        connect(0, i);
    // The last component links back to 11 and closes the ring. For 500 components this makes 489
    // links, which with the 10 of component 0 and the one below gives 500.
    for (int i = 11; i < count; ++i)
        connect(i, i == count - 1 ? 11 : i + 1);
    // Joins two components that have one link each, so component 0 stays the only one with ten,
    // which BM_FlowDragStep finds it by.
    connect(1, 2);
    return made[count] = policy->serialize().value_or(QString());
}

// A flowchart layer on a scene, as the note page holds it.
struct Shown
{
    explicit Shown(int count)
        : canvas(DiagramCanvasSetup())
    {
        scene.addItem(canvas.item());
        canvas.load(chart(count));
    }
    // A QGraphicsScene owns the items added to it, so the item is taken out before the scene and
    // the canvas are destroyed.
    ~Shown() { scene.removeItem(canvas.item()); }
    MyPolicySet &policy() { return canvas.policySet(); }

    QGraphicsScene scene;
    FlowDiagramCanvas canvas;
};

void BM_FlowOpen(benchmark::State &state)
{
    // Fetched before the loop, so building the chart is not part of the opening time.
    const QString &text = chart(int(state.range(0)));
    QImage image(1200, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QGraphicsScene scene;
        QElapsedTimer clock;
        clock.start();
        auto canvas = std::make_unique<FlowDiagramCanvas>(DiagramCanvasSetup());
        scene.addItem(canvas->item());
        canvas->load(text);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Source and target have the same size, so the window is painted at scale 1. With 2,000
        // components the grid spans about 6,400 by 5,000, so this is only its top left part.
        scene.render(&painter, QRectF(0, 0, 1200, 900), QRectF(0, 0, 1200, 900));
        painter.end();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Checked after the time is taken: a chart that was not fully read would otherwise pass as
        // a fast opening.
        if (canvas->context().canvasModel().components().size() != qsizetype(state.range(0)))
            state.SkipWithError("not read");
        scene.removeItem(canvas->item());
    }
}
BENCHMARK(BM_FlowOpen)->Arg(500)->Arg(2000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FlowDragStep(benchmark::State &state)
{
    Shown shown(int(state.range(0)));
    QString hub;
    // The loaded components are known by id and not by number, so the hub is found by its ten
    // links.
    for (const auto &c : std::as_const(shown.canvas.context().canvasModel().components()))
        if (c->connections.size() == 10)
            hub = c->id;
    MyPolicySet &policy = shown.policy();
    // The gesture is started once, outside the loop, so only the update steps are timed.
    policy.onComponentScaleStart(hub, ScaleStartDetails{});
    double step = 1;
    for (auto _ : state) {
        policy.onComponentScaleUpdate(hub, ScaleUpdateDetails{{}, {}, QPointF(step, step), 1, 1});
        // Turning the sign moves the component back and forth by one unit, so it stays near its
        // place however many iterations the library chooses.
        step = -step;
    }
}
BENCHMARK(BM_FlowDragStep)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_FlowRubberBandAll(benchmark::State &state)
{
    Shown shown(int(state.range(0)));
    MyPolicySet &policy = shown.policy();
    const QPointF from(-10, -10);
    // Beyond the last component: for 2,000 it is (6600, 5200), while the last one is placed at
    // (6240, 4900). With 500 the division gives 12, the index of the half-filled last row, so y is
    // 1400 against 1200.
    const QPointF to(40 * 160.0 + 200, (state.range(0) / 40) * 100.0 + 200);
    for (auto _ : state) {
        policy.onCanvasScaleStart(ScaleStartDetails{from, from, 1});
        policy.onCanvasScaleUpdate(ScaleUpdateDetails{to, to, to - from, 1, 1});
        policy.onCanvasScaleEnd(ScaleEndDetails{1, {}});
        if (policy.multipleComponentIds.size() != state.range(0))
            state.SkipWithError("not everything selected");
        state.PauseTiming();
        // Each round has to start with nothing selected; clearing is left out of the timing.
        policy.turnOffMultipleSelection();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlowRubberBandAll)->Arg(500)->Arg(2000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FlowDuplicate100(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Every round needs a fresh chart, because duplicating adds 100 components: a second round
        // on the same one would start from 600 instead of 500.
        auto shown = std::make_unique<Shown>(int(state.range(0)));
        MyPolicySet &policy = shown->policy();
        QStringList ids = shown->canvas.context().canvasModel().components().keys();
        // Sorting makes the choice of the 100 components independent of the order in which keys()
        // returns them.
        ids.sort();
        policy.turnOnMultipleSelection();
        for (int i = 0; i < 100; ++i)
            policy.addComponentToMultipleSelection(ids[i]);
        state.ResumeTiming();
        policy.duplicateSelected();
        state.PauseTiming();
        if (shown->canvas.context().canvasModel().components().size() != qsizetype(state.range(0) + 100))
            state.SkipWithError("not copied");
        // Destroyed while the timing is paused; left to the end of the scope, the teardown would
        // run after ResumeTiming and be counted.
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlowDuplicate100)->Arg(500)->Arg(2000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin on construction; a platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
