// The relation graph with tree relations, 3,000 and 6,000 vertices (each note a child of the one a
// third of its number), shown in a 1,160 x 720 view: the UI thread's longest frame while the
// layout runs (a layout tick and the painting it asks for), over the first seconds of the layout.
// Goal: no frame over 16 ms ("worst_frame_cpu_ms": the UI thread's own CPU time in the longest;
// "after_1s_worst_ms": the longest frame once the layout has run a second). "step_ms" is what one whole layout step costs when made at once (the
// least a tick cost when every tick made at least one step); "steps" how many steps the view made.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "bench_ui_stall.h"
#include "workspace/force_layout.h"
#include "workspace/relation_graph_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>

namespace {

QList<RelationGraphView::Vertex> treeVertexes(int n)
{
    QList<RelationGraphView::Vertex> vertexes;
    for (int i = 0; i < n; ++i) {
        RelationGraphView::Vertex v;
        v.id = QStringLiteral("note-%1").arg(i);
        v.title = QStringLiteral("Note %1 of the tree").arg(i);
        v.tag = QStringLiteral("tag%1").arg(i % 7);
        vertexes.append(v);
    }
    return vertexes;
}

QList<RelationGraphView::Edge> treeEdges(int n)
{
    QList<RelationGraphView::Edge> edges;
    for (int i = 1; i < n; ++i)
        edges.append({QStringLiteral("note-%1").arg((i - 1) / 3), QStringLiteral("note-%1").arg(i),
                      QStringLiteral("parent"), 0});
    return edges;
}

void BM_RelationGraphFrames(benchmark::State &state)
{
    const int n = int(state.range(0));
    const auto vertexes = treeVertexes(n);
    const auto edges = treeEdges(n);
    double worst = 0;
    double worstCpu = 0;
    double laterWorst = 0;
    double laterCpu = 0;
    double stepMs = 0;
    double first = 0;
    int over = 0;
    int frames = 0;
    for (auto _ : state) {
        RelationGraphView view;
        view.tagColor = [](const QString &tag) { return QColor::fromHsv(qHash(tag) % 360, 160, 220); };
        view.resize(1160, 720);
        view.show();
        QApplication::processEvents();
        UiStallMeter meter;
        meter.call([&] { view.setGraph(vertexes, edges); });
        meter.pumpFor(1000);
        worst = std::max(worst, meter.longestMs());
        worstCpu = std::max(worstCpu, meter.longestCpuMs());
        first = std::max(first, meter.firstMs());
        // The frames after the first second, when the lines no longer cross the whole view.
        UiStallMeter later;
        later.pumpFor(3000);
        laterWorst = std::max(laterWorst, later.longestMs());
        laterCpu = std::max(laterCpu, later.longestCpuMs());
        over = std::max(over, meter.overFrame() + later.overFrame());
        frames = meter.passes() + later.passes();
        // One whole step of the same layout, for comparison.
        ForceLayout layout = view.layout();
        QElapsedTimer clock;
        clock.start();
        layout.step();
        stepMs = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(meter.longestMs() / 1000.0);
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["worst_frame_cpu_ms"] = worstCpu;
    state.counters["first_frames_ms"] = first;
    state.counters["after_1s_worst_ms"] = laterWorst;
    state.counters["after_1s_worst_cpu_ms"] = laterCpu;
    state.counters["passes_over_16ms"] = over;
    state.counters["passes"] = frames;
    state.counters["step_ms"] = stepMs;
    state.counters["goal_ms"] = 16;
    state.counters["ratio_to_goal"] = worst / 16;
}
BENCHMARK(BM_RelationGraphFrames)->Arg(3000)->Arg(6000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window of the app has drawn text before the graph shows: the fonts are loaded.
    (void)QFontMetrics(QApplication::font()).elidedText(QStringLiteral("Note 1 of the tree"), Qt::ElideRight, 160);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
