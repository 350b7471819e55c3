// Opening a big note (50 MB by default: the first argument, in MB, or KAVENDA_BIG_NOTE_MB) from
// another note, through the editor pane the way a click in the list does. The second argument is
// the length of its paragraphs in characters; 0 makes the note one long line.
// Counters:
//   - time_ms: from the click to the note's page shown (a long note: its start, read-only);
//   - whole_ms: from the click to the whole note in the editor, editable;
//   - stall_ms: the longest time the UI thread did not get to its event loop meanwhile
//     (goal: long work off the UI thread, so no stall over a frame or two);
//   - later_stall_ms: the same over the next two seconds, while the rest of the note is laid
//     out and measured in the background and its autosave prepared (goal: 16 ms);
//   - peak_ratio: the growth of the resident memory at its peak, over the note's size
//     (goal: at most 3).
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "editor/screen/d_editor.h"
#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/preference_store.h"
#include "workspace/note_opener.h"
#include "workspace/right_side.h"
#include "workspace/workspace_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Starts the peak of the resident memory again from what is resident now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_OpenOneLineNote(benchmark::State &state)
{
    // KAVENDA_BIG_NOTE_MB asks for another size without building again (400 MB, say).
    const int asked = qEnvironmentVariableIntValue("KAVENDA_BIG_NOTE_MB");
    const qint64 megabytes = asked > 0 ? asked : state.range(0);
    const qint64 blockLength = state.range(1);
    QTemporaryDir dir;
    setDocumentsFolder(dir.path());
    S::load(QLocale(QStringLiteral("en_US")));
    Device::setInfo({{QStringLiteral("dpr"), 1.0},
                     {QStringLiteral("width"), 1200.0},
                     {QStringLiteral("height"), 800.0},
                     {QStringLiteral("type"), QStringLiteral("Pc")}});
    NoteMachine::Services services;
    services.preferences = std::make_shared<PreferenceStore>(dir.path() + QStringLiteral("/prefs.ini"));
    services.credentials = std::make_shared<MemoryCredentialStore>();
    services.autoInit = false;
    services.analysisDelayMs = 0;
    services.staleRowDelayMs = 0;
    NoteMachine notes(services);
    if (!notes.init()) {
        state.SkipWithError("no data folder");
        return;
    }
    const QString other = notes.curEntityId;
    notes.addEntity(-1, QString(), QString(), QStringLiteral("Big"));
    const QString big = notes.curEntityId;
    {
        // The note is saved with a marker for its text, which the file then gets in its place,
        // written piece by piece: the set-up holds no copy of the text, so the memory measured
        // is the opening's own.
        Entity::Update update;
        update.content = QStringLiteral("@@TEXT@@");
        notes.curEntity->update(update);
        if (!notes.curEntity->save()) {
            state.SkipWithError("note not written");
            return;
        }
        const QString path = localFile(*Entity::fileNameFor(big)).value_or(QString());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("note not read");
            return;
        }
        const QByteArray stored = file.readAll();
        file.close();
        const QByteArray marker = QByteArrayLiteral("\"content\":\"@@TEXT@@");
        qsizetype at = stored.indexOf(marker);
        if (at >= 0)
            at += marker.size() - 8;
        if (at < 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("note not written");
            return;
        }
        file.write(stored.left(at));
        const QByteArray words = QByteArrayLiteral("lorem ipsum dolor sit amet consectetur adipiscing ");
        QByteArray piece;
        qint64 written = 0;
        qint64 blockStart = 0;
        while (written < megabytes * 1024 * 1024) {
            piece += words;
            written += words.size();
            if (blockLength > 0 && written - blockStart >= blockLength) {
                piece += "\\n\\n";
                written += 2;
                blockStart = written;
            }
            if (piece.size() > 1024 * 1024) {
                file.write(piece);
                piece.clear();
            }
        }
        piece += "\\n\\n";
        file.write(piece);
        file.write(stored.mid(at + 8));
        file.close();
    }
    const qint64 noteBytes = QFileInfo(localFile(*Entity::fileNameFor(big)).value_or(QString())).size();
    EditorMachine editor;
    WorkspaceContext context(notes, editor);
    context.delays.switchMs = 0;
    RightSide pane(context, false);
    pane.resize(1000, 760);
    pane.setArea(767, 756);
    pane.show();

    for (auto _ : state) {
        // From another note, with the big one unloaded.
        NoteOpener::Options back;
        back.check = false;
        context.opener().open(other, back);
        QElapsedTimer wait;
        wait.start();
        while (notes.curEntityId != other && wait.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();

        const qint64 before = statusKb("VmRSS");
        resetPeak();
        qint64 longest = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        QElapsedTimer clock;
        clock.start();
        ticker.start();
        sinceTick.restart();
        NoteOpener::Options open;
        open.check = false;
        context.opener().open(big, open);
        auto *host = qobject_cast<DEditor *>(pane.editorHost());
        while (clock.elapsed() < 600000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (notes.curEntityId == big && pane.bodyState() == QLatin1String("editor") && host
                && !host->isShowingSpinner() && !editor.isInit())
                break;
        }
        const qint64 shown = clock.elapsed();
        longest = std::max(longest, sinceTick.elapsed());
        const qint64 untilShown = longest;
        const qint64 peak = statusKb("VmHWM");
        // The background work that follows, as the user goes on reading.
        longest = 0;
        sinceTick.restart();
        QElapsedTimer later;
        later.start();
        qint64 whole = editor.isReadingRest() ? -1 : shown;
        while (later.elapsed() < 2000 || (whole < 0 && later.elapsed() < 60000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (whole < 0 && !editor.isReadingRest())
                whole = clock.elapsed();
        }
        ticker.stop();
        const qint64 afterShown = longest;
        state.SetIterationTime(double(shown) / 1000.0);
        state.counters["time_ms"] = double(shown);
        state.counters["whole_ms"] = double(whole);
        state.counters["stall_ms"] = double(untilShown);
        state.counters["later_stall_ms"] = double(afterShown);
        state.counters["note_MB"] = double(noteBytes) / (1024.0 * 1024.0);
        state.counters["peak_growth_MB"] = double(peak - before) / 1024.0;
        state.counters["peak_ratio"] = double(peak - before) * 1024.0 / double(std::max<qint64>(1, noteBytes));
    }
    setDocumentsFolder(QString());
    Device::resetInfo();
}
BENCHMARK(BM_OpenOneLineNote)
    ->ArgNames({"MB", "block"})
    ->Args({50, 0})
    ->Args({50, 500})
    ->Args({5, 100}) // about 50,000 short blocks
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
