// The relation graph with tree relations, 3,000 and 6,000 vertices (each note a child of the one a
// third of its number), shown as the editor pane shows it: over a scrolling page (the note's page
// lies beneath the graph there), in the pane of a 1,900 x 1,040 window (1,467 x 1,000) and of the
// default 1,160 x 720 window (727 x 680): every pass of the UI thread's event loop (a
// layout tick, the steps coming back from the worker, the painting they ask for) while the layout
// runs for four seconds, then while the user zooms with the wheel, pans and hovers for one more.
// Goal: no frame over 16 ms. Printed: "worst_frame_ms" and "p99_frame_ms" (wall time of a pass;
// on a loaded machine it also holds the time waiting for a core), "worst_frame_cpu_ms" and
// "p99_frame_cpu_ms" (the UI thread's own CPU time), "goal_ms", "ratio_to_goal" (worst / goal) and
// "p99_ratio_to_goal"; "first_frames_ms" (setGraph() and the first passes), "after_1s_worst_ms"
// (once the layout has run a second), "interact_worst_ms" (zoom, pan and hover); "step_ms" is what
// one whole layout step costs when made at once.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "bench_ui_stall.h"
#include "workspace/force_layout.h"
#include "workspace/relation_board.h"
#include "workspace/relation_graph_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QWheelEvent>

#include <vector>

namespace {

QList<RelationGraphView::Vertex> treeVertexes(int n)
{
    QList<RelationGraphView::Vertex> vertexes;
    for (int i = 0; i < n; ++i) {
        RelationGraphView::Vertex v;
        v.id = QStringLiteral("note-%1").arg(i);
        v.title = QStringLiteral("Note %1 of the tree").arg(i);
        v.summary = QStringLiteral("The first lines of note %1").arg(i);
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

// Every pass of the event loop, as UiStallMeter counts them, kept for the percentiles; a pass in
// which `painted` saw a paint event is a frame.
class FramePasses
{
public:
    explicit FramePasses(QWidget *painted = nullptr) : m_watch(painted)
    {
        if (painted)
            painted->installEventFilter(&m_watch);
    }

    template<typename Work>
    void call(Work &&work)
    {
        QElapsedTimer clock;
        clock.start();
        const double cpu = uiThreadCpuMs();
        m_watch.painted = false;
        work();
        add(double(clock.nsecsElapsed()) / 1e6, uiThreadCpuMs() - cpu);
    }
    // Handles events for `ms` milliseconds; `between` runs (not counted) before each pass.
    void pumpFor(int ms, const std::function<void()> &between = {})
    {
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < ms) {
            if (between)
                between();
            QElapsedTimer clock;
            clock.start();
            const double cpu = uiThreadCpuMs();
            m_watch.painted = false;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const qint64 ns = clock.nsecsElapsed();
            add(double(ns) / 1e6, uiThreadCpuMs() - cpu);
            if (ns < 200000)
                QThread::usleep(300);
        }
    }
    [[nodiscard]] double worst() const { return most(m_wall); }
    [[nodiscard]] double worstCpu() const { return most(m_cpu); }
    // The 99th percentile of the frames.
    [[nodiscard]] double p99() const { return percentile(m_frameWall, 0.99); }
    [[nodiscard]] double p99Cpu() const { return percentile(m_frameCpu, 0.99); }
    [[nodiscard]] int over(double ms) const
    {
        return int(std::count_if(m_wall.begin(), m_wall.end(), [ms](double v) { return v > ms; }));
    }
    [[nodiscard]] int frames() const { return int(m_frameWall.size()); }
    [[nodiscard]] double firstWorst(int n) const
    {
        return most(std::vector<double>(m_wall.begin(), m_wall.begin() + std::min<qsizetype>(n, m_wall.size())));
    }
    void append(const FramePasses &other)
    {
        for (auto [to, from] : {std::pair{&m_wall, &other.m_wall}, {&m_cpu, &other.m_cpu},
                                {&m_frameWall, &other.m_frameWall}, {&m_frameCpu, &other.m_frameCpu}})
            to->insert(to->end(), from->begin(), from->end());
    }

private:
    struct PaintWatch : QObject
    {
        explicit PaintWatch(QWidget *w) : widget(w) {}
        ~PaintWatch() override
        {
            if (widget)
                widget->removeEventFilter(this);
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
        QPointer<QWidget> widget;
        bool painted = false;
    };
    void add(double ms, double cpuMs)
    {
        m_wall.push_back(ms);
        m_cpu.push_back(cpuMs);
        if (m_watch.painted) {
            m_frameWall.push_back(ms);
            m_frameCpu.push_back(cpuMs);
        }
    }
    static double most(const std::vector<double> &values)
    {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
    static double percentile(std::vector<double> values, double q)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values.at(std::min(values.size() - 1, size_t(std::ceil(q * double(values.size()))) - 1));
    }
    PaintWatch m_watch;
    std::vector<double> m_wall;
    std::vector<double> m_cpu;
    std::vector<double> m_frameWall;
    std::vector<double> m_frameCpu;
};

void BM_RelationGraphFrames(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QSize pane(int(state.range(1)), int(state.range(2)));
    const auto vertexes = treeVertexes(n);
    const auto edges = treeEdges(n);
    FramePasses all;
    double first = 0;
    double laterWorst = 0;
    double interactWorst = 0;
    double firstCpu = 0;
    double laterCpu = 0;
    double interactCpu = 0;
    double stepMs = 0;
    for (auto _ : state) {
        // The pane: a page with scroll bars, and the graph over it.
        QWidget window;
        window.resize(pane);
        QScrollArea page(&window);
        auto *sheet = new QWidget;
        sheet->resize(pane.width() - 40, pane.height() * 20);
        page.setWidget(sheet);
        page.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        page.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        page.setGeometry(window.rect());
        RelationGraphView &view = *new RelationGraphView(&window);
        // Colours and hover panels as the relation board gives them.
        view.tagColor = &RelationBoard::tagColor;
        view.vertexPanelBuilder = &RelationBoard::vertexPanelBuilder;
        view.edgePanelBuilder = &RelationBoard::edgePanelBuilder;
        view.setGeometry(window.rect());
        window.show();
        QApplication::processEvents();
        FramePasses run(&view);
        run.call([&] { view.setGraph(vertexes, edges); });
        run.pumpFor(1000);
        first = std::max(first, run.firstWorst(4));
        // The frames after the first second, when the lines no longer cross the whole view.
        FramePasses later(&view);
        later.pumpFor(3000);
        laterWorst = std::max(laterWorst, later.worst());
        // The user zooms in and out with the wheel, pans by dragging the background and rests the
        // pointer on vertices, an event every other frame or so.
        FramePasses interact(&view);
        QElapsedTimer since;
        since.start();
        int events = 0;
        interact.pumpFor(1000, [&] {
            if (since.elapsed() < 30)
                return;
            since.restart();
            const QPointF middle(pane.width() / 2.0, pane.height() / 2.0);
            const int phase = events++ % 12;
            if (phase < 4) {
                QWheelEvent wheel(middle, view.mapToGlobal(middle), QPoint(), QPoint(0, phase < 2 ? 120 : -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(&view, &wheel);
            } else if (phase < 8) {
                // A drag on the background (where no vertex is), a little each time.
                const QPointF at(5 + phase, 5);
                const QEvent::Type type = phase == 4 ? QEvent::MouseButtonPress
                                                     : (phase == 7 ? QEvent::MouseButtonRelease : QEvent::MouseMove);
                QMouseEvent mouse(type, at, view.mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&view, &mouse);
            } else {
                const int v = (events * 37) % n;
                const QPointF at = view.toView(view.layout().position(v));
                QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&view, &move);
            }
        });
        interactWorst = std::max(interactWorst, interact.worst());
        firstCpu = std::max(firstCpu, run.worstCpu());
        laterCpu = std::max(laterCpu, later.worstCpu());
        interactCpu = std::max(interactCpu, interact.worstCpu());
        all.append(run);
        all.append(later);
        all.append(interact);
        // One whole step of the same layout, for comparison.
        ForceLayout layout = view.layout();
        QElapsedTimer clock;
        clock.start();
        layout.step();
        stepMs = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(std::max({run.worst(), later.worst(), interact.worst()}) / 1000.0);
    }
    state.counters["worst_frame_ms"] = all.worst();
    state.counters["p99_frame_ms"] = all.p99();
    state.counters["worst_frame_cpu_ms"] = all.worstCpu();
    state.counters["p99_frame_cpu_ms"] = all.p99Cpu();
    state.counters["first_frames_ms"] = first;
    state.counters["first_second_worst_cpu_ms"] = firstCpu;
    state.counters["after_1s_worst_ms"] = laterWorst;
    state.counters["after_1s_worst_cpu_ms"] = laterCpu;
    state.counters["interact_worst_ms"] = interactWorst;
    state.counters["interact_worst_cpu_ms"] = interactCpu;
    state.counters["passes_over_16ms"] = all.over(16);
    state.counters["frames"] = all.frames();
    state.counters["step_ms"] = stepMs;
    state.counters["goal_ms"] = 16;
    state.counters["ratio_to_goal"] = all.worst() / 16;
    state.counters["p99_ratio_to_goal"] = all.p99() / 16;
}
BENCHMARK(BM_RelationGraphFrames)
    ->Args({3000, 1467, 1000})
    ->Args({3000, 727, 680})
    ->Args({6000, 1467, 1000})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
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
