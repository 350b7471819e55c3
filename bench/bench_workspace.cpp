// Workspace benchmarks over a data folder of 10,000 notes:
//   - start-up: from creating the note store to the home page showing the filled note list, next
//     to the same start on a fresh (empty) data folder; goal: at most 1.5 times the empty start;
//     measured within this process (a second window, fonts and styles ready), and as a user
//     starts the program: a new process, from its launch to the filled list;
//   - scrolling the note list from the top to the end, one wheel step (3 rows) per frame: the
//     frame times; goal: none over 16 ms;
//   - typing a search query into the list header, one key per frame: the longest stall of the UI
//     thread from each keystroke until the search result is shown; goal: none over 16 ms.
//
// The notes are the folder bench_note_lists uses ($KAVENDA_BENCH_DIR, default
// /tmp/kavenda-bench-notes), generated here the same way when it is not there yet. Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "bench_notes_folder.h"
#include "bench_process_start.h"
#include "bench_ui_stall.h"
#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/preference_store.h"
#include "workspace/center_side.h"
#include "workspace/home_page.h"
#include "workspace/list_drawer.h"
#include "workspace/note_list_model.h"
#include "workspace/pc_view.h"
#include "workspace/s_app_bar_search.h"
#include "workspace/search_bar_controller.h"
#include "workspace/workspace_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using BenchNotes::benchRoot;
using BenchNotes::ensureNotes;
using BenchNotes::kNotes;

// One workspace window: store, editor state, context and home page.
struct Workspace
{
    std::unique_ptr<NoteMachine> notes;
    std::unique_ptr<EditorMachine> editor;
    std::unique_ptr<WorkspaceContext> context;
    std::unique_ptr<HomePage> page;

    explicit Workspace(const QString &documents)
    {
        setDocumentsFolder(documents);
        NoteMachine::Services services;
        services.analysisDelayMs = 1 << 30;
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.preferences = std::make_shared<PreferenceStore>(documents + QStringLiteral("/prefs.ini"));
        notes = std::make_unique<NoteMachine>(services); // loads from the event loop
        editor = std::make_unique<EditorMachine>();
        context = std::make_unique<WorkspaceContext>(*notes, *editor);
        page = std::make_unique<HomePage>(*context);
        page->resize(1160, 720);
        page->show();
    }
    ~Workspace()
    {
        page.reset();
        context.reset();
        editor.reset();
        notes.reset();
    }
    [[nodiscard]] ListDrawer *list() const
    {
        return page->pcView() ? page->pcView()->centerSide()->list() : nullptr;
    }
};

// Waits until the list shows rows and has painted them.
struct PaintWatch : QObject
{
    QEventLoop *loop = nullptr;
    Workspace *ws = nullptr;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ListDrawer *list = ws->list();
            if (list && watched == list->view()->viewport() && list->model()->rowCount() > 0)
                QTimer::singleShot(0, loop, &QEventLoop::quit);
        }
        return false;
    }
};

struct StartUp
{
    double totalMs = 0;
    double storeMs = 0; // of it, until the store had loaded
};

StartUp startUp(const QString &documents)
{
    StartUp r;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    PaintWatch watch;
    watch.loop = &loop;
    qApp->installEventFilter(&watch);
    Workspace ws(documents);
    watch.ws = &ws;
    QObject::connect(ws.notes.get(), &NoteMachine::loaded, [&] { r.storeMs = clock.nsecsElapsed() / 1e6; });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    r.totalMs = clock.nsecsElapsed() / 1e6;
    qApp->removeEventFilter(&watch);
    return r;
}

void report(benchmark::State &state, const std::vector<StartUp> &runs)
{
    double store = 0;
    double total = 0;
    for (const StartUp &r : runs) {
        store += r.storeMs;
        total += r.totalMs;
    }
    state.counters["store_loaded_ms"] = store / double(runs.size());
    state.counters["after_store_ms"] = (total - store) / double(runs.size());
}

void BM_StartUpEmptyFolder(benchmark::State &state)
{
    std::vector<StartUp> runs;
    for (auto _ : state) {
        QTemporaryDir dir;
        runs.push_back(startUp(dir.path()));
        state.SetIterationTime(runs.back().totalMs / 1000.0);
    }
    report(state, runs);
}
BENCHMARK(BM_StartUpEmptyFolder)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StartUp10000Notes(benchmark::State &state)
{
    if (!ensureNotes()) {
        state.SkipWithError("the note folder cannot be written");
        return;
    }
    std::vector<StartUp> runs;
    for (auto _ : state) {
        runs.push_back(startUp(benchRoot()));
        state.SetIterationTime(runs.back().totalMs / 1000.0);
    }
    report(state, runs);
}
BENCHMARK(BM_StartUp10000Notes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The medians of the starts on an empty folder and on the notes, their ranges and the ratio of the
// medians (goal: at most 1.5); each pair with KAVENDA_BENCH_VERBOSE.
void reportRatio(benchmark::State &state, const std::vector<double> &empty, const std::vector<double> &filled,
                 const char *what)
{
    const double emptyMedian = medianOf(empty);
    const double filledMedian = medianOf(filled);
    state.counters["empty_ms"] = emptyMedian;
    state.counters["empty_min_ms"] = *std::min_element(empty.begin(), empty.end());
    state.counters["empty_max_ms"] = *std::max_element(empty.begin(), empty.end());
    state.counters["notes_ms"] = filledMedian;
    state.counters["notes_min_ms"] = *std::min_element(filled.begin(), filled.end());
    state.counters["notes_max_ms"] = *std::max_element(filled.begin(), filled.end());
    state.counters["ratio"] = emptyMedian > 0 ? filledMedian / emptyMedian : 0;
    state.counters["goal_ratio"] = 1.5;
    if (qEnvironmentVariableIsSet("KAVENDA_BENCH_VERBOSE")) {
        for (size_t i = 0; i < filled.size(); ++i)
            fprintf(stderr, "%s %zu: empty %.1f ms, 10,000 notes %.1f ms\n", what, i, empty[i], filled[i]);
    }
}

// Both starts in turns, an empty folder and then the 10,000 notes, so that both meet the same
// load of the machine: the median of each, their range and the ratio of the medians (goal: at
// most 1.5).
void BM_StartUpRatio10000Notes(benchmark::State &state)
{
    if (!ensureNotes()) {
        state.SkipWithError("the note folder cannot be written");
        return;
    }
    std::vector<double> empty;
    std::vector<double> filled;
    std::vector<double> store;
    for (auto _ : state) {
        {
            QTemporaryDir dir;
            empty.push_back(startUp(dir.path()).totalMs);
        }
        const StartUp r = startUp(benchRoot());
        filled.push_back(r.totalMs);
        store.push_back(r.storeMs);
        state.SetIterationTime(r.totalMs / 1000.0);
    }
    reportRatio(state, empty, filled, "start-up");
    state.counters["notes_store_loaded_ms"] = medianOf(store);
}
BENCHMARK(BM_StartUpRatio10000Notes)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The child: its window on the folder, then the time since its launch on standard output.
int startUpChild(const QString &documents)
{
    const qint64 launched = qEnvironmentVariable(BenchProcessStart::kLaunchedVar).toLongLong();
    // From the launch to the start of the window, then the window's own time (its closing after
    // the list is shown does not count).
    const double beforeWindowMs = double(BenchProcessStart::monotonicNs() - launched) / 1e6;
    const double ms = beforeWindowMs + startUp(documents).totalMs;
    std::printf("%.3f\n", ms);
    std::fflush(stdout);
    return 0;
}

// Both process starts in turns, on a fresh data folder and on the 10,000 notes: the medians, their
// ratio (goal: at most 1.5) and the ranges.
void BM_StartUpProcessRatio10000Notes(benchmark::State &state)
{
    if (!ensureNotes()) {
        state.SkipWithError("the note folder cannot be written");
        return;
    }
    std::vector<double> empty;
    std::vector<double> filled;
    for (auto _ : state) {
        std::optional<double> e;
        {
            QTemporaryDir dir;
            e = BenchProcessStart::startUpMs(dir.path());
        }
        const std::optional<double> f = BenchProcessStart::startUpMs(benchRoot());
        if (!e || !f) {
            state.SkipWithError("the started program did not show its list");
            return;
        }
        empty.push_back(*e);
        filled.push_back(*f);
        state.SetIterationTime(*f / 1000.0);
    }
    reportRatio(state, empty, filled, "program start");
}
BENCHMARK(BM_StartUpProcessRatio10000Notes)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The store alone: from its creation to its "loaded" signal, with nobody listening.
void BM_StoreOnly10000Notes(benchmark::State &state)
{
    if (!ensureNotes()) {
        state.SkipWithError("the note folder cannot be written");
        return;
    }
    for (auto _ : state) {
        setDocumentsFolder(benchRoot());
        QElapsedTimer clock;
        clock.start();
        NoteMachine::Services services;
        services.analysisDelayMs = 1 << 30;
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.preferences = std::make_shared<PreferenceStore>(benchRoot() + QStringLiteral("/prefs.ini"));
        NoteMachine notes(services);
        QEventLoop loop;
        QObject::connect(&notes, &NoteMachine::loaded, &loop, &QEventLoop::quit);
        loop.exec();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_StoreOnly10000Notes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::min<double>(v.size() - 1, std::ceil(p * v.size()) - 1))];
}

// Scrolls the list from top to end, one wheel step per frame, painting each frame.
void BM_ScrollList10000(benchmark::State &state)
{
    if (!ensureNotes()) {
        state.SkipWithError("the note folder cannot be written");
        return;
    }
    Workspace ws(benchRoot());
    QElapsedTimer wait;
    wait.start();
    while ((!ws.list() || ws.list()->model()->rowCount() < kNotes) && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QListView *view = ws.list()->view();
    QScrollBar *bar = view->verticalScrollBar();
    std::vector<double> frames;
    std::vector<double> cpu;
    for (auto _ : state) {
        frames.clear();
        cpu.clear();
        bar->setValue(0);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        while (bar->value() < bar->maximum()) {
            t.start();
            const double cpuStart = uiThreadCpuMs();
            QWheelEvent wheel(QPointF(100, 100), view->viewport()->mapToGlobal(QPointF(100, 100)),
                              QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view->viewport(), &wheel);
            view->viewport()->repaint();
            QCoreApplication::processEvents();
            frames.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(uiThreadCpuMs() - cpuStart);
        }
        double total = 0;
        for (double f : frames)
            total += f;
        state.SetIterationTime(total / 1000.0);
    }
    state.counters["frames"] = double(frames.size());
    state.counters["p50_ms"] = percentile(frames, 0.50);
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["max_ms"] = percentile(frames, 1.0);
    state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
    state.counters["cpu_max_ms"] = percentile(cpu, 1.0);
}
BENCHMARK(BM_ScrollList10000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Types a query into the list header, one key per frame (every 30 ms), and measures the longest
// time the UI thread was not free, from the first key until the last search's rows are shown.
void BM_TypeSearch10000(benchmark::State &state)
{
    if (!ensureNotes()) {
        state.SkipWithError("the note folder cannot be written");
        return;
    }
    Workspace ws(benchRoot());
    QElapsedTimer wait;
    wait.start();
    while ((!ws.list() || ws.list()->model()->rowCount() < kNotes) && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    SearchBarController *header = ws.page->pcView()->centerSide()->header();
    QLineEdit *input = header->field()->input();
    const QString query = QStringLiteral("quokkaneedle");
    double worstStall = 0;
    double worstKey = 0;
    double worstStallCpu = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        header->field()->input()->clear();
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();

        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 worst = 0;
        double lastCpu = uiThreadCpuMs();
        double worstCpu = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const double cpuNow = uiThreadCpuMs();
            if (now - lastTick > worst) {
                worst = now - lastTick;
                worstCpu = cpuNow - lastCpu;
            }
            lastTick = now;
            lastCpu = cpuNow;
        });
        int typed = 0;
        QTimer typist;
        typist.setInterval(30);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            if (typed == query.size()) {
                typist.stop();
                return;
            }
            const double cpuStart = uiThreadCpuMs();
            const QChar c = query.at(typed++);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(input, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(input, &release);
            worstKey = std::max(worstKey, uiThreadCpuMs() - cpuStart);
        });
        QMetaObject::Connection done = QObject::connect(ws.notes.get(), &NoteMachine::changed, [&] {
            if (typed == query.size() && !ws.notes->isSearching)
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        ticker.start();
        typist.start();
        QElapsedTimer elapsed;
        elapsed.start();
        loop.exec();
        ticker.stop();
        QObject::disconnect(done);
        if (worst / 1e6 > worstStall) {
            worstStall = worst / 1e6;
            worstStallCpu = worstCpu;
        }
        rows = ws.notes->searchList.size();
        state.SetIterationTime(elapsed.nsecsElapsed() / 1e9);
    }
    state.counters["rows"] = double(rows);
    state.counters["longest_stall_ms"] = worstStall;
    // How much of that stall the UI thread spent working (the rest it waited for a core).
    state.counters["longest_stall_cpu_ms"] = worstStallCpu;
    state.counters["longest_key_cpu_ms"] = worstKey;
}
BENCHMARK(BM_TypeSearch10000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The first letter of a search typed into the list header: the time from the key until the
// store's results for it are in the list, and the longest stall of the UI thread meanwhile.
// Goal: results under 100 ms.
void BM_FirstLetterSearch10000(benchmark::State &state)
{
    if (!ensureNotes()) {
        state.SkipWithError("the note folder cannot be written");
        return;
    }
    Workspace ws(benchRoot());
    QElapsedTimer wait;
    wait.start();
    while ((!ws.list() || ws.list()->model()->rowCount() < kNotes) && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    SearchBarController *header = ws.page->pcView()->centerSide()->header();
    QLineEdit *input = header->field()->input();
    double worstResult = 0;
    double worstStall = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        input->clear();
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        UiStallMeter meter;
        QElapsedTimer clock;
        clock.start();
        meter.call([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
            QCoreApplication::sendEvent(input, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
            QCoreApplication::sendEvent(input, &release);
        });
        bool shown = false;
        QMetaObject::Connection done = QObject::connect(ws.notes.get(), &NoteMachine::changed, [&] {
            if (!ws.notes->isSearching && ws.list()->model()->rowCount() == ws.notes->searchList.size()
                && ws.notes->searchList.size() < kNotes)
                shown = true;
        });
        meter.pumpUntil([&] { return shown; }, 60000);
        const double ms = clock.nsecsElapsed() / 1e6;
        QObject::disconnect(done);
        worstResult = std::max(worstResult, ms);
        worstStall = std::max(worstStall, meter.longestMs());
        rows = ws.notes->searchList.size();
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["rows"] = double(rows);
    state.counters["results_ms"] = worstResult;
    state.counters["longest_stall_ms"] = worstStall;
    state.counters["goal_ms"] = 100;
    state.counters["ratio_to_goal"] = worstResult / 100;
}
BENCHMARK(BM_FirstLetterSearch10000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    S::load(QLocale(QStringLiteral("en_US")));
    Device::setInfo({{QStringLiteral("dpr"), 1.0}, {QStringLiteral("width"), 1160.0},
                     {QStringLiteral("height"), 720.0}, {QStringLiteral("type"), QStringLiteral("Pc")}});
    if (!qEnvironmentVariableIsEmpty(BenchProcessStart::kFolderVar))
        return startUpChild(qEnvironmentVariable(BenchProcessStart::kFolderVar));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
