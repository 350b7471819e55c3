// Writes the note page starts on the UI thread besides the autosave: adding a tag to an open note
// of 4 MB (the note file written with the tag), and inserting a file of 512 MB as a file block
// (the file copied into the data folder). Goal: the UI thread's time for the action under 16 ms
// ("ui_ms" beside "goal_ms"); the writing and copying happen on workers, and a big file's block
// shows the copy's progress ("progress_steps") until it is in the data folder ("copy_ms").

#include "bench_support_editor.h"

#include "document/document_composer.h"
#include "document/file_node.h"
#include "document/mutable_document.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_auto_save.h"
#include "editor/keys/note_page_actions.h"
#include "editor/screen/s_editor_state.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr double kWriteGoalMs = 16.0;

// About `bytes` of Markdown paragraphs.
QString plainNoteText(qint64 bytes)
{
    static const QString words = QStringLiteral(
        "the quick brown fox jumps over a lazy dog while notes keep growing and every block "
        "of text wraps at the page width when it is long enough to need more than one line ");
    QString out;
    out.reserve(bytes + 256);
    for (int i = 0; out.size() < bytes; ++i)
        out += QStringLiteral("Block %1 ").arg(i) + words + QStringLiteral("\n\n");
    return out + QString(8, QLatin1Char('\n'));
}

// An open note of about `bytes` in a store of one note, with the page on it and the caret in its
// second block.
struct OpenPage {
    QTemporaryDir dir;
    std::unique_ptr<NoteMachine> notes;
    EditorMachine editor;
    std::unique_ptr<SEditorState> page;
    std::shared_ptr<Entity> note;

    explicit OpenPage(qint64 bytes)
    {
        setDocumentsFolder(dir.path());
        (void)checkDir(QStringLiteral("entity"));
        NoteMachine::Services services;
        services.autoInit = false;
        services.analysisDelayMs = 1 << 30;
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.preferences = std::make_shared<PreferenceStore>(dir.path() + QStringLiteral("/prefs.ini"));
        notes = std::make_unique<NoteMachine>(services);
        TextLayerLook look;
        look.styles = benchStyle;
        editor.setTextLayerLook(look);
        editor.timings.measurePass = 0;
        editor.timings.windowPass = 0;
        note = std::make_shared<Entity>(QStringLiteral("3.5.6"), Entity::NewOptions{});
        note->content = plainNoteText(bytes);
        note->save();
        notes->entityVos.insert(note->id, note);
        notes->allNoteList.append(note->id);
        notes->foldList.append(note->id);
        notes->totalCount = 1;
        notes->curEntityId = note->id;
        notes->curEntity = note;
        editor.autoSave().setNoteMachine(notes.get());
        editor.reInit(note);
        while (!editor.isFullyMeasured())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        page = std::make_unique<SEditorState>(editor, notes.get());
        page->attachDocument();
        const DocumentNodePtr second = editor.document()->nodeAt(1);
        editor.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition(second->id(), second->endPosition())));
    }
    ~OpenPage()
    {
        NoteFileWriter::shared().waitForWrites();
        page.reset();
        setDocumentsFolder({});
    }
};

void reportUi(benchmark::State &state, double uiMs)
{
    state.counters["ui_ms"] = uiMs;
    state.counters["goal_ms"] = kWriteGoalMs;
    state.counters["ratio_to_goal"] = uiMs / kWriteGoalMs;
    state.SetLabel(QStringLiteral("UI thread %1 ms, goal < %2 ms (%3x)")
                       .arg(uiMs, 0, 'f', 2)
                       .arg(kWriteGoalMs, 0, 'f', 0)
                       .arg(uiMs / kWriteGoalMs, 0, 'f', 2)
                       .toStdString());
}

// A new tag added through the tag dialog's answer: the UI thread's time of the call (the worst of
// the runs), and the time until the note file with the tag is on disk.
void BM_AddTagToBigNote(benchmark::State &state)
{
    benchApplication();
    OpenPage open(state.range(0) * 1024 * 1024);
    double worst = 0;
    double written = 0;
    int n = 0;
    for (auto _ : state) {
        const QString tag = QStringLiteral("tag%1").arg(n++);
        QElapsedTimer timer;
        timer.start();
        open.page->tagSubmit(tag);
        worst = std::max(worst, timer.nsecsElapsed() / 1e6);
        NoteFileWriter::shared().waitForWrites();
        written += timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        if (!open.note->tags.contains(tag))
            state.SkipWithError("the tag was not added");
    }
    const QByteArray file = readFile(*Entity::fileNameFor(open.note->id)).toUtf8();
    if (!file.contains(QStringLiteral("tag%1").arg(n - 1).toUtf8()))
        state.SkipWithError("the note file lacks the tag");
    state.counters["note_MB"] = double(file.size()) / (1024.0 * 1024.0);
    state.counters["on_disk_ms"] = written / std::max(1, n);
    reportUi(state, worst);
}
BENCHMARK(BM_AddTagToBigNote)->Arg(4)->Iterations(5)->Unit(benchmark::kMillisecond);

// A file of the given size in MB inserted as a file block: the UI thread's time of the call, the
// longest the event loop then waited while the copy ran, and the copy's time.
void BM_InsertBigFile(benchmark::State &state)
{
    benchApplication();
    OpenPage open(64 * 1024);
    NotePageActions &actions = open.page->actions();
    const qint64 bytes = state.range(0) * 1024 * 1024;
    const QString source = open.dir.path() + QStringLiteral("/big.bin");
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return state.SkipWithError("no source file");
        const QByteArray piece(4 << 20, 'k');
        for (qint64 written = 0; written < bytes; written += piece.size())
            file.write(piece.constData(), std::min<qint64>(piece.size(), bytes - written));
    }
    double ui = 0, stall = 0, copy = 0;
    int steps = 0;
    for (auto _ : state) {
        const int before = open.editor.document()->nodeCount();
        QElapsedTimer timer;
        timer.start();
        if (!actions.saveInsertFile(source, bytes, QStringLiteral("big"), QStringLiteral("bin")))
            return state.SkipWithError("the file was not inserted");
        ui = std::max(ui, timer.nsecsElapsed() / 1e6);
        std::shared_ptr<FileNode> block;
        for (int i = 0; i < open.editor.document()->nodeCount() && !block; ++i)
            block = nodeAs<FileNode>(open.editor.document()->nodeAt(i));
        if (!block || open.editor.document()->nodeCount() <= before)
            return state.SkipWithError("no file block");
        double shownProgress = -1;
        // The event loop runs while the copy goes on: its longest wait for a turn.
        QElapsedTimer tick;
        tick.start();
        while (block->isLoading() && timer.elapsed() < 120000) {
            stall = std::max(stall, tick.nsecsElapsed() / 1e6);
            tick.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (block->progress() != shownProgress) {
                shownProgress = block->progress();
                ++steps;
            }
        }
        stall = std::max(stall, tick.nsecsElapsed() / 1e6);
        copy = timer.nsecsElapsed() / 1e6;
        const QString reference = block->src().mid(7).section(QStringLiteral("||"), 0, 0);
        if (QFileInfo(localFile(QStringLiteral("file/") + reference).value_or(QString())).size() != bytes)
            state.SkipWithError("the copy is not whole");
    }
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["copy_ms"] = copy;
    state.counters["loop_stall_ms"] = stall;
    state.counters["progress_steps"] = steps;
    reportUi(state, ui);
}
BENCHMARK(BM_InsertBigFile)->Arg(512)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
