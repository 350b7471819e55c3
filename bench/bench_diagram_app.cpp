// Big diagrams in the main window the program builds (MainWindowRoot), on a data folder holding one
// note, timed the way a user waits: from the event to the painted frame.
//   - BM_DiagramNoteOpen: from building the window on the folder to the note's layer painted, for
//     an empty note (arg 0), a 2,000-shape flowchart (1) and a 5,000-topic mind map (2); the rows
//     to compare are the diagrams' over the empty note's (goal: at most +200 ms).
//   - BM_FlowDragFrame: one motion step of a shape dragged in the 2,000-shape chart, with the frame
//     it paints (goal: median 4 ms, p90 8 ms).
//   - BM_MindTypeLetter: a letter typed into a topic of the 5,000-topic map (or taken back), with
//     the frame it paints (goal: median 5 ms, p99 16 ms).
//   - BM_FlowRubberBandAll: the release of a rubber band over all 2,000 shapes, with its frame;
//     BM_FlowCopy100: Ctrl+D on 100 selected shapes, with its frame (goal: 50 ms each).
// Frame times are wall times on the offscreen platform (the paint goes into the window's backing
// store); the counters give medians and tails over all steps, and the machine's load.
//
// With KAVENDA_DIAGRAM_HOME=DIR set the program only writes a home for the latency meters and
// exits: DIR/Documents/kavenda with the note of KAVENDA_DIAGRAM_HOME_KIND ("empty", "flow" or
// "mind"; default "mind") and KAVENDA_DIAGRAM_HOME_COUNT shapes or topics (default 2,000 and
// 5,000).
//
// In the running program a shape is dragged the way a user does it: pressed on a shape that is not
// selected (a selected one hands the press to its text editor), then moved at once. The first
// motion has to leave the 3-pixel slop: a motion that stays inside it paints nothing, and a press
// held still for half a second turns into a long press, which does not move the shape. The frame
// meter waits up to a second for a repaint after each motion, so steps of 2 by 1 pixels never start
// the drag (no repaint at all); steps of 4 by 2 do (`xdrag X Y 4 2 100` on "Step 40" of the chart).

#include "bench_diagram_notes.h"
#include "bench_ui_stall.h"

#include "app/main_window.h"
#include "app/main_window_root.h"
#include "app/my_app.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/diagram_editor_canvas.h"
#include "editor/screen/d_editor.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/note_page_view.h"
#include "editor/screen/s_editor.h"
#include "flow_editor/flow_chat.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "l10n/s.h"
#include "mind_editor/mind_diagram_canvas.h"
#include "mind_editor/mind_map.h"
#include "mind_editor/topic_text_editor.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using DiagramBenchNotes::kRootTopic;

constexpr int kFlowShapes = 2000;
constexpr int kMindTopics = 5000;
// How long a new window is left to finish its start-up work before the steps are timed.
constexpr int kSettleMs = 3000;

enum class NoteKind { empty, flow, mind };

QString homeOf(NoteKind kind)
{
    static QTemporaryDir homes;
    const QString name = kind == NoteKind::empty ? QStringLiteral("empty")
                         : kind == NoteKind::flow ? QStringLiteral("flow")
                                                  : QStringLiteral("mind");
    return homes.path() + QLatin1Char('/') + name;
}

// A fresh copy of the note's home: every run starts from the stored file.
bool prepareHome(NoteKind kind)
{
    const QString home = homeOf(kind);
    switch (kind) {
    case NoteKind::empty:
        return DiagramBenchNotes::writeDiagramHome(home, QStringLiteral("TEXT"), QString(), QString());
    case NoteKind::flow:
        return DiagramBenchNotes::writeDiagramHome(home, QStringLiteral("FLOW"),
                                                   DiagramBenchNotes::flowChartJson(kFlowShapes), QString());
    case NoteKind::mind:
        return DiagramBenchNotes::writeDiagramHome(home, QStringLiteral("MIND"), QString(),
                                                   DiagramBenchNotes::mindMapJson(kMindTopics));
    }
    return false;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::min(values.size() - 1, std::size_t(fraction * double(values.size() - 1) + 0.5));
    return values[at];
}

// The program's window on a home, built as main() builds it.
class AppWindow
{
public:
    explicit AppWindow(NoteKind kind)
        : m_kind(kind)
    {
        const QString documents = homeOf(kind) + QStringLiteral("/Documents");
        Device::resetInfo();
        Device::setInfo({{QStringLiteral("dpr"), 1.0},
                         {QStringLiteral("width"), 1600.0},
                         {QStringLiteral("height"), 1000.0},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
        MainWindowRoot::Pieces pieces;
        pieces.preferences = std::make_shared<PreferenceStore>(homeOf(kind) + QStringLiteral("/prefs.ini"));
        pieces.credentials = std::make_shared<MemoryCredentialStore>();
        pieces.downloads = std::make_shared<NoDownloadQueue>();
        pieces.documentsFolder = documents;
        pieces.startup.dataPath = documents + QStringLiteral("/kavenda");
        pieces.analysisDelayMs = 1 << 30;
        pieces.reportLoading = false;
        m_root = std::make_unique<MainWindowRoot>(std::move(pieces));
        m_root->window().resize(1600, 1000);
        m_root->window().show();
        m_root->window().activateWindow();
    }
    ~AppWindow()
    {
        m_root->app().flushPendingSaves();
        m_root.reset();
        setDocumentsFolder(QString());
    }

    EditorMachine &editor() const { return m_root->editor(); }
    NotePageView *pageView() const
    {
        auto *host = m_root->window().findChild<DEditor *>();
        return host ? host->screen().pageView() : nullptr;
    }
    DiagramEditorCanvas *canvas() const
    {
        if (m_kind == NoteKind::flow) {
            auto *flow = dynamic_cast<FlowDiagramCanvas *>(editor().flowCanvas());
            return flow && flow->host().editor() ? &flow->host().editor()->canvas() : nullptr;
        }
        auto *mind = dynamic_cast<MindDiagramCanvas *>(editor().mindCanvas());
        return mind && mind->view().editor() ? &mind->view().editor()->canvas() : nullptr;
    }
    FlowDiagramCanvas *flow() const { return dynamic_cast<FlowDiagramCanvas *>(editor().flowCanvas()); }
    MindDiagramCanvas *mind() const { return dynamic_cast<MindDiagramCanvas *>(editor().mindCanvas()); }

    // The store holds the open note, read whole (the editor builds its page from it next).
    bool noteLoaded() const
    {
        const NoteMachine &notes = m_root->notes();
        return notes.curEntity && notes.curEntity->isLoaded();
    }
    // The note's layer is up with all its items.
    bool shown() const
    {
        NotePageView *view = pageView();
        if (!view || !view->isVisible() || editor().isInit())
            return false;
        if (m_kind == NoteKind::empty)
            return editor().editorView() && editor().editorView()->textEditor();
        const DiagramEditorCanvas *c = canvas();
        const int expected = m_kind == NoteKind::flow ? kFlowShapes : kMindTopics;
        return c && c->componentItemCount() == expected;
    }
    bool waitShown(UiStallMeter &meter, int timeoutMs = 60000)
    {
        return meter.pumpUntil([this] { return shown(); }, timeoutMs);
    }
    // Paints what is due now (the dirty region of the page), as the window's next frame does.
    static void frame()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The view point of a canvas point of the shown diagram.
    QPoint viewPoint(QPointF canvasPoint) const
    {
        QGraphicsItem *layer = m_kind == NoteKind::flow ? static_cast<QGraphicsItem *>(&flow()->host())
                                                         : static_cast<QGraphicsItem *>(&mind()->view());
        return pageView()->mapFromScene(layer->mapToScene(QPointF(5, 5) + canvasPoint));
    }
    QWidget *viewport() const { return pageView()->viewport(); }

private:
    NoteKind m_kind;
    std::unique_ptr<MainWindowRoot> m_root;
};

void mouse(QWidget *viewport, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void click(QWidget *viewport, QPoint at)
{
    mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A key pressed and let go, with its text, at the widget that has the keyboard.
void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString())
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void BM_DiagramNoteOpen(benchmark::State &state)
{
    const auto kind = NoteKind(state.range(0));
    std::vector<double> times;
    std::vector<double> stored; // until the store holds the note, read whole
    for (auto _ : state) {
        if (!prepareHome(kind)) {
            state.SkipWithError("home not written");
            return;
        }
        UiStallMeter meter;
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<AppWindow>(kind);
        std::optional<double> storeMs;
        const bool shown = meter.pumpUntil(
            [&] {
                if (!storeMs && window->noteLoaded())
                    storeMs = double(clock.nsecsElapsed()) / 1e6;
                return window->shown();
            },
            60000);
        if (!shown) {
            state.SkipWithError("the note did not show");
            return;
        }
        window->viewport()->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        stored.push_back(storeMs.value_or(ms));
        state.SetIterationTime(ms / 1e3);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = percentile(times, 0.5);
    state.counters["store_ms"] = percentile(stored, 0.5);
    state.counters["load"] = loadAverage();
}
BENCHMARK(BM_DiagramNoteOpen)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FlowDragFrame(benchmark::State &state)
{
    if (!prepareHome(NoteKind::flow)) {
        state.SkipWithError("home not written");
        return;
    }
    UiStallMeter meter;
    AppWindow window(NoteKind::flow);
    if (!window.waitShown(meter)) {
        state.SkipWithError("the chart did not show");
        return;
    }
    meter.pumpFor(kSettleMs);
    // A shape near the top left of the view (shape 41 of the grid: second row, second column).
    const QPointF corner(20 + 160, DiagramBenchNotes::kFlowTop + 100);
    ComponentData *shape = nullptr;
    for (const auto &c : std::as_const(window.flow()->context().canvasModel().components())) {
        if (c->position == corner)
            shape = c.get();
    }
    const QPoint start = window.viewPoint(corner + QPointF(50, 30));

    QWidget *viewport = window.viewport();
    mouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);

    std::vector<double> frames;
    std::vector<double> handling; // the event alone, before the frame is painted
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 40 pixels, 2 a step, as a slow drag.
        const int phase = step++ % 40;
        const int dx = phase < 20 ? phase * 2 : (40 - phase) * 2;
        QElapsedTimer clock;
        clock.start();
        mouse(viewport, QEvent::MouseMove, start + QPoint(10 + dx, 10 + dx / 2), Qt::LeftButton);
        const double handled = double(clock.nsecsElapsed()) / 1e6;
        AppWindow::frame();
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        handling.push_back(handled);
    }
    const bool moved = shape && shape->position != corner;
    mouse(viewport, QEvent::MouseButtonRelease, start + QPoint(10, 10), Qt::NoButton);
    AppWindow::frame();
    if (!moved)
        state.SkipWithError("the shape did not follow the pointer");
    state.counters["event_median_ms"] = percentile(handling, 0.5);
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p90_ms"] = percentile(frames, 0.9);
    state.counters["max_ms"] = percentile(frames, 1.0);
    state.counters["load"] = loadAverage();
}
BENCHMARK(BM_FlowDragFrame)->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_MindTypeLetter(benchmark::State &state)
{
    if (!prepareHome(NoteKind::mind)) {
        state.SkipWithError("home not written");
        return;
    }
    UiStallMeter meter;
    AppWindow window(NoteKind::mind);
    if (!window.waitShown(meter)) {
        state.SkipWithError("the map did not show");
        return;
    }
    meter.pumpFor(kSettleMs);
    // The root topic: tap it and wait for its text editor to take the keys.
    const ComponentData *root = window.mind()->context().canvasModel().getComponent(kRootTopic);
    const QPoint at = window.viewPoint(root->center());
    QWidget *viewport = window.viewport();
    click(viewport, at);
    window.pageView()->setFocus(Qt::MouseFocusReason); // as a real click on the page does
    const bool editing = meter.pumpUntil(
        [&window] {
            TopicTextEditor *editor = window.mind()->policySet().textEditor();
            return editor && editor->hasFocus();
        },
        5000);
    if (!editing) {
        state.SkipWithError("the topic's editor did not take the keys");
        return;
    }
    std::vector<double> frames;
    bool letter = true;
    int edits = 0;
    const qsizetype original = window.mind()->policySet().textEditor()->toPlainText().size();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (letter)
            key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        else
            key(Qt::Key_Backspace);
        AppWindow::frame();
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        letter = !letter;
        if (!letter) // the letter is in
            edits += window.mind()->policySet().textEditor()->toPlainText().size() == original + 1 ? 1 : 0;
    }
    if (edits < int(frames.size() / 2))
        state.SkipWithError("a letter did not reach the topic");
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["max_ms"] = percentile(frames, 1.0);
    state.counters["load"] = loadAverage();
}
BENCHMARK(BM_MindTypeLetter)->Iterations(200)->Unit(benchmark::kMillisecond);

// Presses on the empty canvas at `from`, moves to `to` in a few steps and releases there; the time
// of the release with its frame, in ms.
double band(AppWindow &window, QPointF from, QPointF to)
{
    QWidget *viewport = window.viewport();
    const QPoint a = window.viewPoint(from);
    const QPoint b = window.viewPoint(to);
    mouse(viewport, QEvent::MouseButtonPress, a, Qt::LeftButton);
    for (int i = 1; i <= 6; ++i) {
        mouse(viewport, QEvent::MouseMove, a + (b - a) * i / 6, Qt::LeftButton);
        AppWindow::frame();
    }
    QElapsedTimer clock;
    clock.start();
    mouse(viewport, QEvent::MouseButtonRelease, b, Qt::NoButton);
    AppWindow::frame();
    return double(clock.nsecsElapsed()) / 1e6;
}

void BM_FlowRubberBandAll(benchmark::State &state)
{
    if (!prepareHome(NoteKind::flow)) {
        state.SkipWithError("home not written");
        return;
    }
    UiStallMeter meter;
    AppWindow window(NoteKind::flow);
    if (!window.waitShown(meter)) {
        state.SkipWithError("the chart did not show");
        return;
    }
    meter.pumpFor(kSettleMs);
    MyPolicySet &policy = window.flow()->policySet();
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = band(window, QPointF(4, DiagramBenchNotes::kFlowTop - 16),
                               QPointF(40 * 160.0 + 100, DiagramBenchNotes::kFlowTop + (kFlowShapes / 40) * 100.0 + 100));
        times.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        if (policy.multipleComponentIds.size() != kFlowShapes) {
            state.SkipWithError("not everything selected");
            return;
        }
        state.PauseTiming();
        key(Qt::Key_Escape);
        AppWindow::frame();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = percentile(times, 0.5);
    state.counters["load"] = loadAverage();
}
BENCHMARK(BM_FlowRubberBandAll)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FlowCopy100(benchmark::State &state)
{
    if (!prepareHome(NoteKind::flow)) {
        state.SkipWithError("home not written");
        return;
    }
    UiStallMeter meter;
    AppWindow window(NoteKind::flow);
    if (!window.waitShown(meter)) {
        state.SkipWithError("the chart did not show");
        return;
    }
    meter.pumpFor(kSettleMs);
    MyPolicySet &policy = window.flow()->policySet();
    std::vector<double> times;
    for (auto _ : state) {
        // A block of 10 by 10 shapes.
        band(window, QPointF(4, DiagramBenchNotes::kFlowTop - 16),
             QPointF(10 * 160.0 + 4, DiagramBenchNotes::kFlowTop - 16 + 10 * 100.0));
        if (policy.multipleComponentIds.size() != 100) {
            state.SkipWithError("not 100 selected");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        key(Qt::Key_D, Qt::ControlModifier);
        AppWindow::frame();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        state.PauseTiming();
        if (window.flow()->context().canvasModel().components().size() != kFlowShapes + 100) {
            state.SkipWithError("not copied");
            return;
        }
        key(Qt::Key_Delete); // the copies go again
        AppWindow::frame();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = percentile(times, 0.5);
    state.counters["load"] = loadAverage();
}
BENCHMARK(BM_FlowCopy100)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    S::load(QLocale(QLocale::English));
    if (const QString home = qEnvironmentVariable("KAVENDA_DIAGRAM_HOME"); !home.isEmpty()) {
        const QString kind = qEnvironmentVariable("KAVENDA_DIAGRAM_HOME_KIND", QStringLiteral("mind"));
        const int count = qEnvironmentVariableIntValue("KAVENDA_DIAGRAM_HOME_COUNT");
        bool written = false;
        if (kind == QLatin1String("empty"))
            written = DiagramBenchNotes::writeDiagramHome(home, QStringLiteral("TEXT"), QString(), QString());
        else if (kind == QLatin1String("flow"))
            written = DiagramBenchNotes::writeDiagramHome(
                home, QStringLiteral("FLOW"), DiagramBenchNotes::flowChartJson(count > 0 ? count : kFlowShapes), QString());
        else
            written = DiagramBenchNotes::writeDiagramHome(
                home, QStringLiteral("MIND"), QString(), DiagramBenchNotes::mindMapJson(count > 0 ? count : kMindTopics));
        return written ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
