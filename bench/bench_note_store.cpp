// Loading the note store at start-up and saving its index, on generated data folders.
//
// Peak memory is the process's maximum resident set; run one size per process to read it per size:
//   bench_note_store --benchmark_filter='BM_Init/1000$'
//   bench_note_store --benchmark_filter='BM_Init/10000$'
//   bench_note_store --benchmark_filter='BM_SaveIndex/10000$'

#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/json_util.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <map>
#include <memory>

namespace {

double maxRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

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

// A data folder with `count` notes, a fifth of them in the recycle bin; every tenth live note is
// a root, the others its children. Kept for the whole run.
struct DataFolder
{
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::shared_ptr<PreferenceStore> prefs;

    explicit DataFolder(int count)
    {
        setDocumentsFolder(dir->path());
        prefs = std::make_shared<PreferenceStore>(dir->path() + QStringLiteral("/prefs.ini"));
        NoteMachine::Services s;
        s.preferences = prefs;
        s.autoInit = false;
        NoteMachine m(s);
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
        m.flushPendingSaves();
    }
};

DataFolder &folderFor(int count)
{
    // Kept until the program ends; their temporary folders are removed then.
    static std::map<int, std::unique_ptr<DataFolder>> folders;
    auto &slot = folders[count];
    if (!slot)
        slot = std::make_unique<DataFolder>(count);
    setDocumentsFolder(slot->dir->path());
    return *slot;
}

NoteMachine::Services benchServices(const DataFolder &folder)
{
    NoteMachine::Services s;
    s.preferences = folder.prefs;
    s.credentials = std::make_shared<MemoryCredentialStore>();
    s.autoInit = false;
    s.analysisDelayMs = 3600000;
    return s;
}

void BM_Init(benchmark::State &state)
{
    DataFolder &folder = folderFor(int(state.range(0)));
    for (auto _ : state) {
        NoteMachine m(benchServices(folder));
        benchmark::DoNotOptimize(m.init());
        m.flushPendingSaves();
        if (m.allNoteList.size() != state.range(0) * 4 / 5)
            state.SkipWithError("unexpected number of live notes");
    }
    state.counters["notes"] = double(state.range(0));
    state.counters["maxrss_MiB"] = maxRssMiB();
}
BENCHMARK(BM_Init)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SaveIndex(benchmark::State &state)
{
    DataFolder &folder = folderFor(int(state.range(0)));
    NoteMachine m(benchServices(folder));
    m.init();
    m.flushPendingSaves();
    for (auto _ : state) {
        m.save();
        benchmark::DoNotOptimize(m.flushPendingSaves());
    }
    state.counters["maxrss_MiB"] = maxRssMiB();
}
BENCHMARK(BM_SaveIndex)->Arg(10000)->Unit(benchmark::kMillisecond);

// The part of a save that runs on the UI thread before the write: the index text.
void BM_IndexText(benchmark::State &state)
{
    DataFolder &folder = folderFor(int(state.range(0)));
    NoteMachine m(benchServices(folder));
    m.init();
    m.flushPendingSaves();
    for (auto _ : state)
        benchmark::DoNotOptimize(dumpCompact(m.toJson()));
}
BENCHMARK(BM_IndexText)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
