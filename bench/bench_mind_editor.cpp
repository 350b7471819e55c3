// Mind maps of 100, 1,000 and 5,000 topics (ten main topics, each with a branch of subtopics):
// opening a stored map and painting it once, one layout after a letter was typed into a topic
// (the topic grows wider and what that moves is placed again), and adding a child topic with its
// layout.
//
// Goals: a layout under 2 ms at 1,000 topics, its time per topic ("per_topic") flat from 100 to
// 5,000 topics; opening 5,000 topics under 200 ms. These time parts of the path; the running
// program's figures (a letter typed, the map opened) are in bench_diagram_app.

#include "bench_diagram_notes.h"

#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/diagram_editor_canvas.h"
#include "editor/page/diagram_defaults.h"
#include "l10n/s.h"
#include "mind_editor/mind_component_data.h"
#include "mind_editor/mind_layout.h"
#include "mind_editor/mind_map.h"
#include "mind_editor/mind_policy_set.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

const QString kRoot = QStringLiteral("111111");

struct Map
{
    std::shared_ptr<MindPolicySet> policy = std::make_shared<MindPolicySet>();
    DiagramEditorContext context{policy};
    QStringList topics;

    explicit Map(const QString &json)
    {
        context.loadDiagram(kMindMapEditorType, json, MindComponentData::decoder());
    }
};

// The map of `count` topics the diagram benchmarks share.
QString mapText(int count)
{
    return DiagramBenchNotes::mindMapJson(count);
}

// A deep topic somewhere in the middle of the map.
QString middleTopic(Map &map)
{
    QString id = kRoot;
    for (;;) {
        const ComponentData *c = map.context.canvasModel().getComponent(id);
        if (c->childrenIds.isEmpty())
            return id;
        id = c->childrenIds.at(c->childrenIds.size() / 2);
    }
}

void BM_MindOpenAndFirstPaint(benchmark::State &state)
{
    const QString text = mapText(int(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto policy = std::make_shared<MindPolicySet>();
        DiagramEditorContext context(policy);
        context.loadDiagram(kMindMapEditorType, text, MindComponentData::decoder());
        QGraphicsScene scene;
        auto *view = new MindMap(context, *policy);
        view->setAreaSize(QSizeF(1600, 1200));
        scene.addItem(view);
        QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 1600, 1200), QRectF(0, 0, 1600, 1200));
        painter.end();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        delete view;
    }
    state.counters["topics"] = double(state.range(0));
}
BENCHMARK(BM_MindOpenAndFirstPaint)
    ->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Reading the stored map into the canvas only (the part of opening that is not the view).
void BM_MindReadOnly(benchmark::State &state)
{
    const QString text = mapText(int(state.range(0)));
    for (auto _ : state) {
        auto policy = std::make_shared<MindPolicySet>();
        DiagramEditorContext context(policy);
        benchmark::DoNotOptimize(context.loadDiagram(kMindMapEditorType, text, MindComponentData::decoder()));
    }
}
BENCHMARK(BM_MindReadOnly)->Arg(100)->Arg(1000)->Arg(5000)->Iterations(5)->Unit(benchmark::kMillisecond);

// The layout after a letter, as typing into a topic runs it: the topic's text changes and it
// grows a letter wider (or narrower again), it tells its views, and the map is placed as the text
// editor places it (only what the width moves); every topic that moved and every link whose route
// changed is told. Arg 1: the typed topic, a deep one in the middle of the map (0) or the root
// (1), whose right half follows its width. Arg 2: with the map's view on a scene (1), whose items
// follow what they are told as in the program (nothing is painted: BM_MindRepaintAfterTyping), the
// same with a 1,600 × 1,000 window on the typed topic (2), where only the items near it follow at
// once, or with only the canvas's own listeners (0).
void BM_MindLayoutAfterTyping(benchmark::State &state)
{
    Map map(mapText(int(state.range(0))));
    const QString id = state.range(1) ? kRoot : middleTopic(map);
    CanvasModel &model = map.context.canvasModel();
    ComponentData *topic = model.getComponent(id);
    MindComponentData *record = topic->data->mindData();
    MindLayoutCache cache;
    layoutMindMap(model, &cache);
    QGraphicsScene scene;
    std::unique_ptr<MindMap> view;
    if (state.range(2)) {
        view = std::make_unique<MindMap>(map.context, *map.policy);
        view->setAreaSize(QSizeF(1600, 1000));
        scene.addItem(view.get());
        // Every item made, as in a program that has shown the map for a moment.
        while (view->editor()->canvas().pendingItemCount() > 0)
            QCoreApplication::processEvents();
    }
    std::unique_ptr<QGraphicsView> window;
    if (state.range(2) == 2) {
        window = std::make_unique<QGraphicsView>(&scene);
        window->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window->resize(1600, 1000);
        window->centerOn(view->mapToScene(topic->center()));
    }
    const QString text = record->text;
    double grow = 8;
    for (auto _ : state) {
        record->text = grow > 0 ? text + QLatin1Char('a') : text;
        topic->updateSize(topic->size + QSizeF(grow, 0), topic->minSize);
        grow = -grow;
        topic->notifyListeners();
        layoutMindMapAfterWidthChange(model, *topic, &cache);
    }
    state.counters["topics"] = double(state.range(0));
    // The time per topic of the map: flat (or falling) when a letter costs at most linear time.
    state.counters["per_topic"] = benchmark::Counter(double(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MindLayoutAfterTyping)
    ->ArgsProduct({{100, 1000, 5000}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"topics", "root", "view"})
    ->Unit(benchmark::kMicrosecond);

// A letter typed into the root, to the repainted view: the root grows, the layout places what that
// moves, the canvas items follow and a 1,600 × 1,000 view around the root paints again. Per topic
// ("per_topic") it should stay flat: a frame goes over what is in view, not over every item.
void BM_MindRepaintAfterTyping(benchmark::State &state)
{
    Map map(mapText(int(state.range(0))));
    CanvasModel &model = map.context.canvasModel();
    ComponentData *root = model.getComponent(kRoot);
    MindLayoutCache cache;
    layoutMindMap(model, &cache);
    QGraphicsScene scene;
    auto *view = new MindMap(map.context, *map.policy);
    view->setAreaSize(QSizeF(1600, 1000));
    scene.addItem(view);
    QGraphicsView window(&scene);
    window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window.resize(1600, 1000);
    window.centerOn(root->center());
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    double grow = 8;
    for (auto _ : state) {
        root->resizeYDelta(QPointF(grow, 0));
        grow = -grow;
        layoutMindMapAfterWidthChange(model, *root, &cache);
        QPainter painter(&image);
        window.viewport()->render(&painter);
    }
    state.counters["topics"] = double(state.range(0));
    state.counters["per_topic"] = benchmark::Counter(double(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
    delete view;
}
BENCHMARK(BM_MindRepaintAfterTyping)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_MindAddChild(benchmark::State &state)
{
    Map map(mapText(int(state.range(0))));
    const QString parent = middleTopic(map);
    for (auto _ : state) {
        const QString added = *map.policy->addChildComponent(parent);
        map.policy->updateChildPosition();
        state.PauseTiming();
        map.policy->canvasWriter().model.removeComponentAndChildren(added);
        state.ResumeTiming();
    }
    state.counters["topics"] = double(state.range(0));
}
BENCHMARK(BM_MindAddChild)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// What storing the map costs the UI thread (the note's layer store and the change timer ask for it):
// after one topic's text changed ("changed"), and on a tick when nothing changed ("idle").
void BM_MindTextForStoring(benchmark::State &state)
{
    Map map(mapText(int(state.range(0))));
    const bool changed = state.range(1) != 0;
    ComponentData *topic = map.context.canvasModel().getComponent(middleTopic(map));
    int letters = 0;
    for (auto _ : state) {
        if (changed) {
            MindComponentData *data = topic->data->mindData();
            data->text = QStringLiteral("Topic ") + QString::number(++letters);
            topic->notifyListeners();
        }
        benchmark::DoNotOptimize(map.context.diagramForSaving());
    }
    state.counters["topics"] = double(state.range(0));
}
BENCHMARK(BM_MindTextForStoring)
    ->ArgsProduct({{1000, 5000}, {0, 1}})
    ->ArgNames({"topics", "changed"})
    ->Unit(benchmark::kMillisecond);

// What the delayed save costs the UI thread after a letter typed into the root moved the right half
// of the map: taking the records that changed (their text is written and joined on a worker,
// waited for outside the timing). The root was typed wider first, so that the map never returns
// to what was stored. Arg: the letter's layout runs first ("grows" 1) or nothing changed since the
// last save (0).
void BM_MindSavePreparedAfterGrowth(benchmark::State &state)
{
    Map map(mapText(int(state.range(0))));
    const bool grows = state.range(1) != 0;
    CanvasModel &model = map.context.canvasModel();
    ComponentData *root = model.getComponent(kRoot);
    MindLayoutCache cache;
    layoutMindMap(model, &cache);
    root->resizeYDelta(QPointF(128, 0));
    layoutMindMapAfterWidthChange(model, *root, &cache);
    // The records compared with the stored ones, as the event loop does after a change.
    while (!map.context.isSavingReady() || !map.context.prepareSaving())
        QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    double grow = 8;
    for (auto _ : state) {
        state.PauseTiming();
        if (grows) {
            root->resizeYDelta(QPointF(grow, 0));
            grow = -grow;
            layoutMindMapAfterWidthChange(model, *root, &cache);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(map.context.prepareSaving());
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["topics"] = double(state.range(0));
}
BENCHMARK(BM_MindSavePreparedAfterGrowth)
    ->ArgsProduct({{1000, 5000}, {0, 1}})
    ->ArgNames({"topics", "grows"})
    ->Unit(benchmark::kMillisecond);

// What the first save after opening a map costs the UI thread: the map is opened, a letter
// changes one topic, the stored text is read for comparison and the event loop runs until the save
// may go ahead (isSavingReady(), as the note's store waits for it); then the save's part on the UI
// thread (prepareSaving(); the text is joined on a worker, outside the timing). "longest_turn_ms":
// the longest turn of the event loop while the save waited.
void BM_MindFirstSaveAfterOpen(benchmark::State &state)
{
    const QString json = mapText(int(state.range(0)));
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<Map>(json);
        ComponentData *topic = map->context.canvasModel().getComponent(middleTopic(*map));
        topic->data->mindData()->text += QLatin1Char('a');
        topic->notifyListeners();
        QElapsedTimer waited;
        waited.start();
        while (!map->context.isSavingReady() && waited.elapsed() < 10000) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(map->context.prepareSaving());
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        map.reset();
        state.ResumeTiming();
    }
    state.counters["topics"] = double(state.range(0));
    state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_MindFirstSaveAfterOpen)->Arg(1000)->Arg(5000)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    S::load(QLocale(QLocale::English));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
