// The autosave of the note page: from a keystroke to the saved note file on notes of 10 KB, 1 MB
// and 5 MB, with the steps reported apart (serialise: the note's Markdown; merge: into the note
// record, the undo entry; write: the note file, on the writer thread), the time the UI thread
// spent on the save, and a burst of 50 keystrokes at 20 per second (must give one save).

#include "bench_support_editor.h"

#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/edit_context.h"
#include "document/mutable_document.h"
#include "editor/editor_machine.h"
#include "editor/note_auto_save.h"
#include "editor/s_editor_state.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The longest the UI thread may spend on one autosave.
constexpr double kUiGoalMs = 8.0;

// A note of about `bytes` of Markdown: paragraphs with bold and labelled runs, headings, list
// items and a code block every 50 blocks.
QString noteText(qint64 bytes)
{
    QRandomGenerator random(42);
    static const QString words = QStringLiteral(
        "the quick brown fox jumps over a lazy dog while notes keep growing and every block "
        "of text wraps at the page width when it is long enough to need more than one line ");
    QString out;
    for (int i = 0; out.size() < bytes; ++i) {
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
            out += QStringLiteral("Block %1 **bold words** and @@label@@ ").arg(i) + body.trimmed() + QStringLiteral("\n\n");
    }
    return out + QString(8, QLatin1Char('\n'));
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

// An open note of about `bytes` with the page's change callback, fully loaded.
struct OpenNote {
    Folder folder;
    EditorMachine editor;
    std::unique_ptr<SEditorState> page;
    std::shared_ptr<Entity> note;

    explicit OpenNote(qint64 bytes)
    {
        TextLayerLook look;
        look.styles = benchStyle;
        editor.setTextLayerLook(look);
        editor.timings.measurePass = 0;
        editor.timings.windowPass = 0;
        note = std::make_shared<Entity>(QStringLiteral("3.5.6"), Entity::NewOptions{});
        note->content = noteText(bytes);
        editor.reInit(note);
        while (editor.isReRender())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        page = std::make_unique<SEditorState>(editor, nullptr);
        page->attachDocument();
        const DocumentNodePtr first = editor.document()->nodeAt(1);
        editor.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition(first->id(), first->endPosition())));
    }

    void keystroke() { editor.editContext()->operations().insertCharacter(QStringLiteral("x")); }
};

// Keystroke to saved file: one character, the save it schedules (without the debounce's wait),
// and the note file on disk.
void BM_KeystrokeToSavedFile(benchmark::State &state)
{
    benchApplication();
    OpenNote open(state.range(0));
    NoteAutoSave &save = open.editor.autoSave();
    save.delayMs = 0;
    double serialise = 0, merge = 0, write = 0, ui = 0, uiMax = 0, update = 0, history = 0, record = 0, cpu = 0, cpuMax = 0;
    int blocks = 0;
    for (auto _ : state) {
        const int before = save.saveCount();
        open.keystroke();
        while (save.saveCount() == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        save.waitForWrites();
        const NoteAutoSave::Timing timing = save.lastTiming();
        serialise += timing.serialise;
        merge += timing.merge;
        update += timing.update;
        history += timing.history;
        record += timing.record;
        write += timing.write;
        ui += timing.uiTotal;
        uiMax = qMax(uiMax, timing.uiTotal);
        cpu += timing.uiCpu;
        blocks = qMax(blocks, timing.blocksWritten);
        cpuMax = qMax(cpuMax, timing.uiCpu);
    }
    const double n = double(state.iterations());
    state.counters["note_KB"] = double(open.note->content->toUtf8().size()) / 1024.0;
    state.counters["serialise_ms"] = serialise / n;
    state.counters["merge_ms"] = merge / n;
    state.counters["write_ms"] = write / n;
    state.counters["update_ms"] = update / n;
    state.counters["history_ms"] = history / n;
    state.counters["record_ms"] = record / n;
    state.counters["ui_thread_ms"] = ui / n;
    state.counters["ui_thread_max_ms"] = uiMax;
    state.counters["ui_cpu_ms"] = cpu / n;
    state.counters["ui_cpu_max_ms"] = cpuMax;
    state.counters["blocks_written_max"] = blocks;
    // Goal: the UI thread spends under 8 ms on a save at any size; the rest runs on the writer.
    state.counters["goal_ms"] = kUiGoalMs;
    state.counters["ui_max_to_goal"] = uiMax / kUiGoalMs;
    state.SetLabel(QStringLiteral("UI thread max %1 ms, goal < %2 ms (%3x)")
                       .arg(uiMax, 0, 'f', 2)
                       .arg(kUiGoalMs, 0, 'f', 0)
                       .arg(uiMax / kUiGoalMs, 0, 'f', 2)
                       .toStdString());
}
BENCHMARK(BM_KeystrokeToSavedFile)
    ->Arg(10 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(5 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// 50 keystrokes at 20 per second with the real 100 ms debounce: the number of saves (goal 1) and
// the longest time the UI thread was busy with a save.
void BM_BurstOf50Keystrokes(benchmark::State &state)
{
    benchApplication();
    OpenNote open(state.range(0));
    NoteAutoSave &save = open.editor.autoSave();
    save.delayMs = 100;
    int saves = 0;
    double uiMax = 0;
    double cpuMax = 0;
    for (auto _ : state) {
        const int before = save.saveCount();
        for (int i = 0; i < 50; ++i) {
            open.keystroke();
            QElapsedTimer gap;
            gap.start();
            while (gap.elapsed() < 50)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        QElapsedTimer tail;
        tail.start();
        while (tail.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        save.waitForWrites();
        saves = save.saveCount() - before;
        uiMax = qMax(uiMax, save.lastTiming().uiTotal);
        cpuMax = qMax(cpuMax, save.lastTiming().uiCpu);
    }
    state.counters["saves"] = saves;
    state.counters["ui_cpu_max_ms"] = cpuMax;
    state.counters["ui_thread_max_ms"] = uiMax;
}
BENCHMARK(BM_BurstOf50Keystrokes)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
