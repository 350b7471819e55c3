// Opening a 1 MB note of 5,000 blocks in the note editor: time to the first paint of the page,
// time to the end of the batched load, and undo on it after 200 edits (latency and the memory of
// the text history). Pasting 1 MB of text with Ctrl+V: the longest hold of the UI thread.

#include "bench_support_editor.h"
#include "bench_ui_stall.h"

#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/mutable_document.h"
#include "document/text_node.h"
#include "editor/keys/note_page_actions.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/note_page_scene.h"
#include "store/clock.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// The longest an undo of the long note may take, painted.
constexpr double kUndoGoalMs = 16.0;

// A 5,000-block note of about 1 MB: paragraphs with bold and labelled runs, headings, list items
// and a code block every 50 blocks.
QString longNoteText()
{
    static const QString text = [] {
        QRandomGenerator random(42);
        static const QString words = QStringLiteral(
            "the quick brown fox jumps over a lazy dog while notes keep growing and every block "
            "of text wraps at the page width when it is long enough to need more than one line ");
        QString out;
        for (int i = 0; i < 5000; ++i) {
            const int kind = i % 50;
            if (kind == 49) {
                out += QStringLiteral("```cpp\nint block%1 = %1;\nreturn block%1 * 2;\n```\n\n").arg(i);
                continue;
            }
            if (kind == 0) {
                out += QStringLiteral("## Section %1\n\n").arg(i / 50);
                continue;
            }
            const int start = int(random.bounded(60));
            const QString body = (words + words + words).mid(start, 150 + int(random.bounded(80)));
            if (kind % 7 == 3)
                out += QStringLiteral("* ") + body.trimmed() + QStringLiteral("\n\n");
            else
                out += QStringLiteral("Block %1 **bold words** and @@label@@ ").arg(i) + body.trimmed()
                    + QStringLiteral("\n\n");
        }
        return out + QString(8, QLatin1Char('\n'));
    }();
    return text;
}

struct Folder {
    QTemporaryDir dir;
    Folder()
    {
        setDocumentsFolder(dir.path());
        (void)checkDir(QStringLiteral("entity"));
    }
    ~Folder() { setDocumentsFolder({}); }
};

std::shared_ptr<Entity> longNote()
{
    auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), Entity::NewOptions{});
    note->content = longNoteText();
    return note;
}

TextLayerLook benchLook()
{
    TextLayerLook look;
    look.styles = benchStyle;
    look.selection = SelectionStyle(Qt::black, QColor(0xAC, 0xCE, 0xF7));
    look.padding = QMarginsF(16, 16, 24, 16);
    return look;
}

// The page as the window shows it: 1160 x 720 at the top of the note.
void paintViewport(EditorMachine &editor, QImage &image)
{
    NotePageScene *page = editor.editorView();
    QPainter painter(&image);
    page->render(&painter, QRectF(0, 0, 1160, 720), QRectF(0, 0, 1160, 720));
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void waitFor(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// reInit of the long note and the first paint of the page (the first batch of 400 blocks).
void BM_OpenLongNote_FirstPaint(benchmark::State &state)
{
    benchApplication();
    Folder folder;
    QImage image(1160, 720, QImage::Format_ARGB32_Premultiplied);
    EditorMachine editor;
    editor.setTextLayerLook(benchLook());
    for (auto _ : state) {
        auto note = longNote();
        editor.setIsInit();
        editor.reInit(note);
        editor.reInitDone();
        paintViewport(editor, image);
        state.PauseTiming();
        editor.setIsInit();
        settle();
        state.ResumeTiming();
    }
    state.counters["note_bytes"] = double(longNoteText().toUtf8().size());
}
BENCHMARK(BM_OpenLongNote_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// From reInit to the loaded window: with the real delays (arg 1: 100 ms per batch, 600 ms for
// the window) and with every delay 0 (arg 0: the work alone).
void BM_OpenLongNote_EndOfBatching(benchmark::State &state)
{
    benchApplication();
    Folder folder;
    EditorMachine editor;
    editor.setTextLayerLook(benchLook());
    if (state.range(0) == 0) {
        editor.timings.measurePass = 0;
        editor.timings.windowPass = 0;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        editor.setIsInit();
        editor.reInit(longNote());
        editor.reInitDone();
        waitFor([&] { return editor.isFullyMeasured(); });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        editor.setIsInit();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLongNote_EndOfBatching)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// 200 edits (each a new history entry, one block changed), then undo and redo in turn: the time
// from the undo until the restored page is painted, and the history's memory.
void BM_UndoAfter200Edits(benchmark::State &state)
{
    benchApplication();
    Folder folder;
    EditorMachine editor;
    editor.setTextLayerLook(benchLook());
    editor.timings.measurePass = 0;
    editor.timings.windowPass = 0;
    qint64 now = 1'800'000'000'000;
    Clock::setNow(now);
    auto note = longNote();
    editor.reInit(note);
    waitFor([&] { return editor.isFullyMeasured(); });
    // As the note page does once the note has loaded.
    editor.autoSave().prime();
    for (int edit = 0; edit < 200; ++edit) {
        const auto node = nodeAs<TextNode>(editor.document()->nodeAt(1 + edit % 300));
        if (node)
            node->setText(AttributedText(node->plainText() + QStringLiteral(" edit %1").arg(edit)));
        now += 3500;
        Clock::setNow(now);
        editor.historyAdd(editor.getFullContent(), editor.positionText());
    }
    const qsizetype textBytes = editor.getFullContent().size() * qsizetype(sizeof(QChar));
    QImage image(1160, 720, QImage::Format_ARGB32_Premultiplied);
    bool undo = true;
    double wallMax = 0;
    double cpuSum = 0;
    double cpuMax = 0;
    double stepSum = 0;
    double stepMax = 0;
    for (auto _ : state) {
        now += 3500;
        Clock::setNow(now);
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = uiThreadCpuMs();
        if (undo)
            editor.historyUndo();
        else
            editor.historyRedo();
        undo = !undo;
        const double step = uiThreadCpuMs() - cpuStart;
        paintViewport(editor, image);
        const double cpu = uiThreadCpuMs() - cpuStart;
        wallMax = qMax(wallMax, double(wall.nsecsElapsed()) / 1e6);
        cpuSum += cpu;
        cpuMax = qMax(cpuMax, cpu);
        stepSum += step;
        stepMax = qMax(stepMax, step);
        state.PauseTiming();
        waitFor([&] { return editor.isFullyMeasured(); });
        settle();
        state.ResumeTiming();
    }
    state.counters["history_entries"] = editor.history().size();
    state.counters["history_MB"] = double(editor.history().memoryBytes()) / (1024.0 * 1024.0);
    state.counters["whole_copies_MB"] = double(textBytes) * editor.history().size() / (1024.0 * 1024.0);
    // Goal: an undo or redo of the 1 MB note, painted, within a frame (16 ms). The first
    // iteration (caches filling) makes the maximum; the mean is the figure.
    const double load = loadAverage();
    state.counters["goal_ms"] = kUndoGoalMs;
    state.counters["wall_max_ms"] = wallMax;
    state.counters["cpu_ms"] = cpuSum / double(state.iterations());
    state.counters["cpu_max_ms"] = cpuMax;
    // The undo or redo alone, before the page is painted.
    state.counters["step_cpu_ms"] = stepSum / double(state.iterations());
    state.counters["step_cpu_max_ms"] = stepMax;
    state.counters["load"] = load;
    state.SetLabel(QStringLiteral("undo and paint CPU mean %1 ms (%2x the %3 ms goal), the undo alone %4 ms "
                                  "(%5x), load %6")
                       .arg(cpuSum / double(state.iterations()), 0, 'f', 2)
                       .arg(cpuSum / double(state.iterations()) / kUndoGoalMs, 0, 'f', 2)
                       .arg(kUndoGoalMs, 0, 'f', 0)
                       .arg(stepSum / double(state.iterations()), 0, 'f', 2)
                       .arg(stepSum / double(state.iterations()) / kUndoGoalMs, 0, 'f', 2)
                       .arg(load, 0, 'f', 1)
                       .toStdString());
    Clock::reset();
}
BENCHMARK(BM_UndoAfter200Edits)->Unit(benchmark::kMillisecond)->Iterations(20);

// The steps an undo of the long note takes, each timed on its own: storing the text in the note
// (Entity::update), writing the note file (Entity::save), parsing the text, and the new text layer
// with its first paint.
void BM_UndoSteps(benchmark::State &state)
{
    benchApplication();
    Folder folder;
    EditorMachine editor;
    editor.setTextLayerLook(benchLook());
    auto note = longNote();
    editor.reInit(note);
    const QString text = longNoteText();
    QImage image(1160, 720, QImage::Format_ARGB32_Premultiplied);
    double update = 0;
    double save = 0;
    double parse = 0;
    double rebuild = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Entity::Update change;
        change.content = text + QString::number(runs);
        note->update(change);
        const qint64 a = timer.nsecsElapsed();
        note->save();
        const qint64 b = timer.nsecsElapsed();
        editor.getNewDocument(*note->content);
        const qint64 c = timer.nsecsElapsed();
        editor.reInitEditor();
        paintViewport(editor, image);
        const qint64 d = timer.nsecsElapsed();
        update += a / 1e6;
        save += (b - a) / 1e6;
        parse += (c - b) / 1e6;
        rebuild += (d - c) / 1e6;
        ++runs;
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
    state.counters["update_ms"] = update / runs;
    state.counters["save_ms"] = save / runs;
    state.counters["parse_ms"] = parse / runs;
    state.counters["layer_paint_ms"] = rebuild / runs;
}
BENCHMARK(BM_UndoSteps)->Unit(benchmark::kMillisecond)->Iterations(10);

// Ctrl+V of 1 MB of text (about 6,000 paragraphs) at the end of the first block of a 20-paragraph
// note, through the page's key handler, until the pasted note is measured: the longest time the UI
// thread was held: the key's own turn, the turn that puts the blocks made on the worker in the note
// ("apply_ms"), then each pass of the event loop while the pasted blocks are measured
// ("longest_ms"; a pass handles every event waiting then). The clipboard here is the
// offscreen platform's, in this process: the running app also waits for the program that copied
// the text (reported beside this by the stall monitor). Goal: no stall over 50 ms.
void BM_PasteOneMegabyte(benchmark::State &state)
{
    benchApplication();
    Folder folder;
    QString pasted;
    for (int i = 1; pasted.size() < 1000000; ++i)
        pasted += QStringLiteral("Pasted %1 ").arg(i, 5, 10, QLatin1Char('0'))
            + QStringLiteral("lorem ipsum dolor sit amet ").repeated(1 + i % 7) + QStringLiteral("end.\n\n");
    double key = 0;
    double apply = 0;
    double applyCpu = 0;
    double longest = 0;
    double longestCpu = 0;
    int overFrame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EditorMachine editor;
        editor.setTextLayerLook(benchLook());
        auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), Entity::NewOptions{});
        QStringList paragraphs;
        for (int i = 1; i <= 20; ++i)
            paragraphs << QStringLiteral("Note paragraph %1 lorem ipsum dolor sit amet.").arg(i);
        note->content = paragraphs.join(QStringLiteral("\n\n"));
        editor.setIsInit();
        editor.reInit(note);
        editor.reInitDone();
        waitFor([&editor] { return editor.isFullyMeasured(); });
        const DocumentNodePtr first = editor.document()->nodeAt(0);
        editor.composer()->setSelection(DocumentSelection::collapsed({first->id(), first->endPosition()}));
        NotePageActions actions(editor, nullptr, nullptr);
        QGuiApplication::clipboard()->setText(pasted);
        settle();
        state.ResumeTiming();

        UiStallMeter meter;
        QKeyEvent ctrlV(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
        meter.call([&] { actions.keyHandler(*editor.editContext(), ctrlV); });
        key = std::max(key, meter.longestMs());
        // The worker's part done, the paste is put in the note in one turn of the UI thread.
        QThread::msleep(300);
        meter.reset();
        meter.call([&] { editor.finishPasteBeingMade(); });
        apply = std::max(apply, meter.longestMs());
        applyCpu = std::max(applyCpu, meter.longestCpuMs());
        if (!meter.pumpUntil([&editor] { return !editor.isPasteBeingMade() && !editor.isMeasuringPaste(); }, 120000))
            state.SkipWithError("the paste was not measured in time");
        longest = std::max(longest, meter.longestMs());
        longestCpu = std::max(longestCpu, meter.longestCpuMs());
        overFrame = std::max(overFrame, meter.overFrame());
        state.PauseTiming();
        if (!editor.getFullContent().contains(pasted.right(40).trimmed()))
            state.SkipWithError("the paste is not whole");
        editor.setIsInit();
        settle();
        state.ResumeTiming();
    }
    state.counters["key_ms"] = key;
    state.counters["apply_ms"] = apply;
    state.counters["apply_cpu_ms"] = applyCpu;
    state.counters["longest_ms"] = longest;
    state.counters["longest_cpu_ms"] = longestCpu;
    state.counters["passes_over_16ms"] = overFrame;
    state.counters["goal_ms"] = 50;
    state.counters["ratio_to_goal"] = longest / 50;
    state.counters["load"] = loadAverage();
}
BENCHMARK(BM_PasteOneMegabyte)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
