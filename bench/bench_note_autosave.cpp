// The autosave of the note page: from a keystroke to the saved note file on notes of 10 KB, 1 MB
// and 5 MB, with the steps reported apart (serialise: the changed blocks' Markdown and the blocks
// taken; record: the note record copied; write: the blocks joined and the note file written, on
// the writer thread; apply: the finished text taken back into the note record, the lists and the
// undo entry), the longest UI-thread slice of a save, and a burst of 50 keystrokes at 20 per
// second (must give one save).

#include "bench_support_editor.h"

#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/edit_context.h"
#include "document/mutable_document.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_auto_save.h"
#include "editor/screen/s_editor_state.h"
#include "store/data_folder.h"
#include "store/credential_store.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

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

struct NoteFolder {
    QTemporaryDir dir;
    NoteFolder()
    {
        setDocumentsFolder(dir.path());
        (void)checkDir(QStringLiteral("entity"));
    }
    ~NoteFolder() { setDocumentsFolder({}); }
};

// An open note of about `bytes` with the page's change callback, fully loaded; with `others`,
// the store holds that many more notes (its lists and index follow every save, as in the app).
struct OpenNote {
    NoteFolder folder;
    EditorMachine editor;
    std::unique_ptr<SEditorState> page;
    std::shared_ptr<Entity> note;
    std::unique_ptr<NoteMachine> notes;

    explicit OpenNote(qint64 bytes, int others = 0)
    {
        TextLayerLook look;
        look.styles = benchStyle;
        editor.setTextLayerLook(look);
        editor.timings.measurePass = 0;
        editor.timings.windowPass = 0;
        note = std::make_shared<Entity>(QStringLiteral("3.5.6"), Entity::NewOptions{});
        note->content = noteText(bytes);
        if (others > 0) {
            NoteMachine::Services services;
            services.autoInit = false;
            services.analysisDelayMs = 1 << 30;
            services.credentials = std::make_shared<MemoryCredentialStore>();
            services.preferences = std::make_shared<PreferenceStore>(folder.dir.path() + QStringLiteral("/prefs.ini"));
            notes = std::make_unique<NoteMachine>(services);
            for (int i = 0; i < others; ++i) {
                Entity::NewOptions o;
                o.id = QStringLiteral("%1-0000-4000-8000-00000000a5a5").arg(i, 8, 16, QLatin1Char('0'));
                o.title = QStringLiteral("Note %1").arg(i);
                auto other = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
                other->clearContent();
                other->summary = QStringLiteral("the first words of note %1").arg(i);
                notes->entityVos.insert(other->id, other);
                notes->allNoteList.append(other->id);
                notes->foldList.append(other->id);
            }
            notes->entityVos.insert(note->id, note);
            notes->allNoteList.append(note->id);
            notes->foldList.append(note->id);
            notes->totalCount = notes->entityVos.size();
            notes->curEntityId = note->id;
            notes->curEntity = note;
            notes->search(QString());
            editor.autoSave().setNoteMachine(notes.get());
        }
        editor.reInit(note);
        while (!editor.isFullyMeasured())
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
    OpenNote open(state.range(0), int(state.range(1)));
    NoteAutoSave &save = open.editor.autoSave();
    save.delayMs = 0;
    double serialise = 0, write = 0, ui = 0, uiMax = 0, apply = 0, applyMax = 0, history = 0, record = 0, cpu = 0,
           cpuMax = 0;
    int blocks = 0;
    for (auto _ : state) {
        const int before = save.saveCount();
        open.keystroke();
        while (save.saveCount() == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        save.waitForWrites();
        const NoteAutoSave::Timing timing = save.lastTiming();
        serialise += timing.serialise;
        history += timing.history;
        record += timing.record;
        write += timing.write;
        ui += timing.uiTotal;
        apply += timing.apply;
        applyMax = qMax(applyMax, timing.apply);
        // The longest of the save's slices on the UI thread.
        uiMax = qMax(uiMax, qMax(timing.uiTotal, timing.apply));
        cpu += timing.uiCpu;
        blocks = qMax(blocks, timing.blocksWritten);
        cpuMax = qMax(cpuMax, timing.uiCpu);
    }
    const double n = double(state.iterations());
    state.counters["note_KB"] = double(open.note->content->toUtf8().size()) / 1024.0;
    state.counters["serialise_ms"] = serialise / n;
    state.counters["write_ms"] = write / n;
    state.counters["apply_ms"] = apply / n;
    state.counters["apply_max_ms"] = applyMax;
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
    double load = 0;
    if (FILE *f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &load) != 1)
            load = 0;
        fclose(f);
    }
    state.counters["load"] = load;
    state.SetLabel(QStringLiteral("UI thread max %1 ms, goal < %2 ms (%3x), load %4")
                       .arg(uiMax, 0, 'f', 2)
                       .arg(kUiGoalMs, 0, 'f', 0)
                       .arg(uiMax / kUiGoalMs, 0, 'f', 2)
                       .arg(load, 0, 'f', 1)
                       .toStdString());
}
// Arguments: the note's size, the other notes in the store.
BENCHMARK(BM_KeystrokeToSavedFile)
    ->Args({10 * 1024, 0})
    ->Args({1024 * 1024, 0})
    ->Args({5 * 1024 * 1024, 0})
    ->Args({1024 * 1024, 10000})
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
        uiMax = qMax(uiMax, qMax(save.lastTiming().uiTotal, save.lastTiming().apply));
        cpuMax = qMax(cpuMax, save.lastTiming().uiCpu);
    }
    state.counters["saves"] = saves;
    state.counters["ui_cpu_max_ms"] = cpuMax;
    state.counters["ui_thread_max_ms"] = uiMax;
}
BENCHMARK(BM_BurstOf50Keystrokes)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
