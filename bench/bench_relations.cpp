// Note relations on the 10,000-note data folder that bench_note_lists generates
// ($KAVENDA_BENCH_DIR, default /tmp/kavenda-bench-notes; run bench_note_lists once first):
//   - the link picker's search (searchRelation) against the note search (search) for the same
//     query, and the longest stall of the UI thread while it runs;
//   - the relation graph's rebuild (updateRelation, the visit of searchLink over every note) of a
//     note that links to five notes and is linked from five, with the longest UI stall.
// Goals: the picker's search within 1.2x of the note search; the rebuild under 1 s with a warm
// page cache; no UI stall above 16 ms (one frame) in either.

#include "bench_notes_folder.h"
#include "bench_store_support.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using BenchNotes::benchRoot;

bool folderReady()
{
    return QFile::exists(benchRoot() + QStringLiteral("/generated-v1"));
}

std::unique_ptr<NoteMachine> relationsMachine()
{
    setDocumentsFolder(benchRoot());
    NoteMachine::Services services;
    services.autoInit = false;
    services.analysisDelayMs = 1 << 30;
    services.credentials = std::make_shared<MemoryCredentialStore>();
    services.preferences = std::make_shared<PreferenceStore>(benchRoot() + QStringLiteral("/prefs-relations.ini"));
    auto machine = std::make_unique<NoteMachine>(services);
    machine->init();
    machine->relationUnloadDelayMs = 1 << 30;
    return machine;
}

struct Timing
{
    double ms = 0;
    double stallMs = 0;
};

// Starts `work` from the event loop and waits until `signal` reports `done()`.
template<typename Signal>
Timing timed(NoteMachine &machine, Signal signal, const std::function<void()> &work, const std::function<bool()> &done)
{
    Timing t;
    QEventLoop loop;
    StallMeter stall;
    QMetaObject::Connection c = QObject::connect(&machine, signal, [&] {
        if (done())
            loop.quit();
    });
    QElapsedTimer elapsed;
    QTimer::singleShot(5, [&] {
        elapsed.start();
        work();
    });
    stall.start();
    loop.exec();
    t.ms = elapsed.nsecsElapsed() / 1e6;
    t.stallMs = stall.stopMs();
    QObject::disconnect(c);
    return t;
}

double upperMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_SearchRelation(benchmark::State &state, const QString &query)
{
    if (!folderReady()) {
        state.SkipWithError("run bench_note_lists first: it generates the 10,000-note folder");
        return;
    }
    std::unique_ptr<NoteMachine> machine = relationsMachine();
    std::vector<double> ours, theirs;
    double stall = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        const Timing r = timed(
            *machine, &NoteMachine::relationChanged, [&] { machine->searchRelation(query); }, [] { return true; });
        const Timing s = timed(
            *machine, &NoteMachine::changed, [&] { machine->search(query); }, [&] { return !machine->isSearching; });
        ours.push_back(r.ms);
        theirs.push_back(s.ms);
        stall = qMax(stall, r.stallMs);
        rows = machine->relationSearchList.size();
        state.SetIterationTime(r.ms / 1000);
    }
    state.counters["picker_ms"] = upperMedian(ours);
    state.counters["search_ms"] = upperMedian(theirs);
    state.counters["ratio"] = upperMedian(ours) / qMax(1e-9, upperMedian(theirs));
    state.counters["ui_stall_ms"] = stall;
    state.counters["rows"] = double(rows);
}

void BM_UpdateRelation(benchmark::State &state)
{
    if (!folderReady()) {
        state.SkipWithError("run bench_note_lists first: it generates the 10,000-note folder");
        return;
    }
    std::unique_ptr<NoteMachine> machine = relationsMachine();
    // The current note links to five notes; five loaded notes link to it.
    const QStringList ids = machine->allNoteList;
    const QString current = ids.value(5000);
    machine->switchEntityOnly(current);
    QString text = machine->curEntity->content.value_or(QString());
    for (int i = 1; i <= 5; ++i)
        text += QStringLiteral(" [n](kavenda://%1)").arg(ids.value(i * 100));
    Entity::Update u;
    u.content = text;
    machine->curEntity->update(u);
    for (int i = 1; i <= 5; ++i) {
        std::shared_ptr<Entity> linker = machine->getEntityDetailById(ids.value(i * 1000 + 7));
        Entity::Update lu;
        lu.content = linker->content.value_or(QString()) + QStringLiteral(" [c](kavenda://%1)").arg(current);
        linker->update(lu);
    }
    std::vector<double> times;
    double stall = 0;
    for (auto _ : state) {
        const Timing t = timed(
            *machine, &NoteMachine::relationChanged, [&] { machine->updateRelation(); },
            [&] { return !machine->isRelationLoading; });
        times.push_back(t.ms);
        stall = qMax(stall, t.stallMs);
        state.SetIterationTime(t.ms / 1000);
    }
    state.counters["rebuild_ms"] = upperMedian(times);
    state.counters["ui_stall_ms"] = stall;
    state.counters["vertexes"] = double(machine->relationVertexes.size());
    state.counters["edges"] = double(machine->relationEdges.size());
}

} // namespace

BENCHMARK_CAPTURE(BM_SearchRelation, needle, QStringLiteral("quokkaneedle"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_SearchRelation, common_word, QStringLiteral("garden"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_SearchRelation, title, QStringLiteral("note 99"))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UpdateRelation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
