// Loading the note store at start-up and saving its index, on generated data folders.
//
// Memory: each start runs in a child process forked from this small one, and reports its own
// peak resident size (VmHWM), so figures do not carry over between runs. Goals:
//   - a rebuild of the tree of 10,000 notes (damaged index) peaks at no more than 1.5 times a
//     normal start of the same folder (counter "ratio_to_normal_start");
//   - a start whose current note is 100 MB peaks under 4 times the note's size
//     (counter "ratio_to_note_size").
// Run one benchmark at a time to read them, e.g.
//   bench_note_store --benchmark_filter='BM_Rebuild'
//   bench_note_store --benchmark_filter='BM_LargeCurrentNote'

#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/json_util.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "bench_child_run.h"
#include "bench_store_support.h"

namespace {

QString noteText(int i)
{
    QString text = QStringLiteral("##### Note %1\n\n").arg(i);
    for (int p = 0; p < 6; ++p)
        text += QStringLiteral("Paragraph %1 of note %2 with **bold** and @@label@@ text, some "
                               "words to give it a realistic length for a short note.\n\n")
                    .arg(p)
                    .arg(i);
    return text;
}

// Writes `count` notes (a fifth in the recycle bin; every tenth live note a root, the others its
// children) and their index; with `largeNoteBytes` the current note holds that much text.
bool generate(const QString &folder, int count, qint64 largeNoteBytes)
{
    setDocumentsFolder(folder);
    NoteMachine m(servicesFor(folder));
    m.localPath = getLocalPath();
    (void)m.init(); // makes the folders and the example notes
    for (const QString &id : m.exampleIds)
        QFile::remove(m.localPath + QStringLiteral("/entity/") + id + QStringLiteral(".json"));
    m.clearAll();
    std::shared_ptr<Entity> root;
    for (int i = 0; i < count; ++i) {
        const bool recycled = i % 5 == 4;
        Entity::NewOptions o;
        o.title = QStringLiteral("Note %1").arg(i);
        o.status = recycled ? 1 : 0;
        auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
        Entity::Update u;
        u.content = noteText(i);
        if (i == 0 && largeNoteBytes > 0) {
            const QString paragraph = QStringLiteral(
                "A long note: the same paragraph again and again, plain text with **bold** words, "
                "until the note holds as much as was asked for.\n\n");
            QString big;
            big.reserve(qsizetype(largeNoteBytes));
            while (big.size() + paragraph.size() <= largeNoteBytes)
                big += paragraph;
            u.content = big;
        }
        note->update(u);
        if (recycled) {
            m.recycleList.append(note->id);
        } else if (!root || i % 10 == 0) {
            root = note;
            m.foldList.append(note->id);
            m.allNoteList.append(note->id);
        } else {
            note->parent = root->id;
            root->children.append(note->id);
            m.allNoteList.append(note->id);
        }
        m.entityVos.insert(note->id, note);
    }
    m.entityVos.forEach([](const QString &, const std::shared_ptr<Entity> &note) {
        note->save();
        note->clearContent();
    });
    m.curEntityId = m.allNoteList.value(0);
    m.totalCount = m.entityVos.size();
    m.save();
    if (!m.flushPendingSaves())
        return false;
    const QString index = m.localPath + QStringLiteral("/db.json");
    return QFile::copy(index, index + QStringLiteral(".good"));
}

// A generated data folder, made in a child process so that this process stays small; kept until
// the program ends.
struct DataFolder
{
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    bool ok = false;

    DataFolder(int count, qint64 largeNoteBytes)
    {
        const QString path = dir->path();
        ok = inChild([&] { return generate(path, count, largeNoteBytes); }).ok;
    }
    [[nodiscard]] QString path() const { return dir->path(); }
    [[nodiscard]] QString index() const { return dir->path() + QStringLiteral("/kavenda/db.json"); }

    // Puts the good index back and removes what a rebuild left.
    void restoreIndex() const
    {
        QFile::remove(index());
        QFile::copy(index() + QStringLiteral(".good"), index());
        const QDir data(dir->path() + QStringLiteral("/kavenda"));
        for (const QString &name : data.entryList({QStringLiteral("db.json.damaged-*")}, QDir::Files))
            QFile::remove(data.filePath(name));
    }
    // A torn index: the tree must be rebuilt from the note files.
    void tearIndex() const
    {
        restoreIndex();
        QFile file(index());
        file.resize(file.size() / 2);
    }
};

DataFolder &folderFor(int count, qint64 largeNoteBytes = 0)
{
    static std::map<std::pair<int, qint64>, std::unique_ptr<DataFolder>> folders;
    auto &slot = folders[{count, largeNoteBytes}];
    if (!slot)
        slot = std::make_unique<DataFolder>(count, largeNoteBytes);
    return *slot;
}

// One start of the store, as the program makes it; true when it listed `liveNotes` notes.
bool startStore(const QString &folder, qsizetype liveNotes, bool expectRebuild)
{
    setDocumentsFolder(folder);
    NoteMachine m(servicesFor(folder));
    if (!m.init() || !m.flushPendingSaves())
        return false;
    return m.allNoteList.size() == liveNotes && m.loadReport.wasRebuilt() == expectRebuild
        && m.curEntity && m.curEntity->isLoaded();
}

void reportRun(benchmark::State &state, const ChildRun &run)
{
    if (!run.ok) {
        state.SkipWithError("the start did not list the notes it should have");
        return;
    }
    state.SetIterationTime(run.seconds);
}

void BM_Init(benchmark::State &state)
{
    const int count = int(state.range(0));
    DataFolder &folder = folderFor(count);
    if (!folder.ok)
        return state.SkipWithError("data folder not generated");
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = inChild([&] { return startStore(folder.path(), count * 4 / 5, false); });
        reportRun(state, run);
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["notes"] = double(count);
    state.counters["peak_MiB"] = peak;
    state.counters["base_MiB"] = procStatusMiB("VmRSS");
}
BENCHMARK(BM_Init)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A damaged index: the tree of 10,000 notes is rebuilt from the note files.
void BM_Rebuild(benchmark::State &state)
{
    const int count = int(state.range(0));
    DataFolder &folder = folderFor(count);
    if (!folder.ok)
        return state.SkipWithError("data folder not generated");
    double peak = 0;
    for (auto _ : state) {
        folder.tearIndex();
        const ChildRun run = inChild([&] { return startStore(folder.path(), count * 4 / 5, true); });
        reportRun(state, run);
        peak = std::max(peak, run.peakMiB);
    }
    folder.restoreIndex();
    const ChildRun normal = inChild([&] { return startStore(folder.path(), count * 4 / 5, false); });
    state.counters["peak_MiB"] = peak;
    state.counters["normal_start_peak_MiB"] = normal.peakMiB;
    state.counters["ratio_to_normal_start"] = normal.peakMiB > 0 ? peak / normal.peakMiB : 0;
    state.counters["base_MiB"] = procStatusMiB("VmRSS");
}
BENCHMARK(BM_Rebuild)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A start whose current note holds 100 MB of text.
void BM_LargeCurrentNote(benchmark::State &state)
{
    const qint64 bytes = state.range(0) * 1024 * 1024;
    DataFolder &folder = folderFor(10, bytes);
    if (!folder.ok)
        return state.SkipWithError("data folder not generated");
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = inChild([&] { return startStore(folder.path(), 8, false); });
        reportRun(state, run);
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["note_MiB"] = double(state.range(0));
    state.counters["peak_MiB"] = peak;
    state.counters["ratio_to_note_size"] = peak / double(state.range(0));
    state.counters["base_MiB"] = procStatusMiB("VmRSS");
}
BENCHMARK(BM_LargeCurrentNote)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveIndex(benchmark::State &state)
{
    DataFolder &folder = folderFor(int(state.range(0)));
    folder.restoreIndex();
    setDocumentsFolder(folder.path());
    NoteMachine m(servicesFor(folder.path()));
    m.init();
    m.flushPendingSaves();
    for (auto _ : state) {
        m.save();
        benchmark::DoNotOptimize(m.flushPendingSaves());
    }
}
BENCHMARK(BM_SaveIndex)->Arg(10000)->Unit(benchmark::kMillisecond);

// The part of a save that runs on the UI thread before the write: the index text.
void BM_IndexText(benchmark::State &state)
{
    DataFolder &folder = folderFor(int(state.range(0)));
    folder.restoreIndex();
    setDocumentsFolder(folder.path());
    NoteMachine m(servicesFor(folder.path()));
    m.init();
    m.flushPendingSaves();
    for (auto _ : state)
        benchmark::DoNotOptimize(dumpCompact(m.toJson()));
}
BENCHMARK(BM_IndexText)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
