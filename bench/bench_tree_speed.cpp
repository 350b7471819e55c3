// UI-thread time of the note tree's bulk operations on generated data folders.
//
// Each benchmark prints its figure ("ui_ms", the longest time the operation, or one pass of the
// event loop until its notes and the index are written, held the calling thread, the worst of its
// runs; "ui_cpu_ms" that thread's own CPU time in it) next to its goal ("goal_ms");
// "ratio_to_goal" at or below 1 meets it.
//   - deleting a note with 300 sub-notes among 1,500 notes, and one with 1,000 among 10,000: one
//     index write, under 16 ms ("delete_ms" the operation, "index_write_ms" the index write after
//     the queued note saves);
//   - renumbering 500 and 2,000 root notes after one is dropped first on "All notes": changed
//     notes written off the UI thread, under 50 ms on it ("move_ms" the drop, "renumber_ms" the
//     renumbering, "index_write_ms" the index write).
//   - deleting a tag carried by every 21st of 3,000 notes and setting password access on a note
//     with 1,000 sub-notes: one batch of note saves off the UI thread, under 16 ms on it (the
//     index write of the tag deletion included).
//
// Run e.g. bench_tree_speed --benchmark_filter='BM_DeleteSubtree'

#include "bench_store_support.h"
#include "bench_ui_stall.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/note_save_queue.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {


// Copies the files of folder `from` into `to` (one level of sub-folders), replacing what is there.
void copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &info : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir())
            copyFolder(info.filePath(), to + QLatin1Char('/') + info.fileName());
        else
            QFile::copy(info.filePath(), to + QLatin1Char('/') + info.fileName());
    }
}

// A data folder of `count` notes: the first root holds `subtree` descendants (children of ten
// notes each), the other notes are roots. Every third note carries a tag. A pristine copy is kept
// so that each run starts from the same files.
struct TreeFolder
{
    QTemporaryDir dir;
    QString rootId;
    bool ok = false;

    TreeFolder(int count, int subtree)
    {
        setDocumentsFolder(dir.path());
        NoteMachine m(servicesFor(dir.path()));
        m.localPath = getLocalPath();
        (void)m.init();
        for (const QString &id : m.exampleIds)
            QFile::remove(m.localPath + QStringLiteral("/entity/") + id + QStringLiteral(".json"));
        m.clearAll();
        std::shared_ptr<Entity> root;
        std::shared_ptr<Entity> branch;
        for (int i = 0; i < count; ++i) {
            Entity::NewOptions o;
            o.title = QStringLiteral("Note %1").arg(i);
            auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
            Entity::Update u;
            u.content = QStringLiteral("##### Note %1\n\nA few words of text.\n\n").arg(i);
            if (i % 3 == 0)
                u.tags = QStringList{QStringLiteral("tag%1").arg(i % 7)};
            u.askParentId = QString::number(i);
            note->update(u);
            for (const QString &tag : note->tags) {
                if (!m.tagList.contains(tag))
                    m.tagList.append(tag);
            }
            if (i == 0) {
                root = note;
                m.foldList.append(note->id);
            } else if (i <= subtree) {
                // Children of the root in groups: each tenth one is a branch, the next nine its
                // children.
                const std::shared_ptr<Entity> owner = (i % 10 == 1) ? root : branch;
                note->parent = owner->id;
                owner->children.append(note->id);
                if (i % 10 == 1)
                    branch = note;
            } else {
                m.foldList.append(note->id);
            }
            m.allNoteList.append(note->id);
            m.entityVos.insert(note->id, note);
        }
        m.entityVos.forEach([](const QString &, const std::shared_ptr<Entity> &note) {
            note->save();
            note->clearContent();
        });
        rootId = root->id;
        m.curEntityId = m.foldList.value(1);
        m.totalCount = m.entityVos.size();
        m.save();
        ok = m.flushPendingSaves();
        copyFolder(m.localPath, pristine());
        setDocumentsFolder(QString());
    }

    [[nodiscard]] QString pristine() const { return dir.path() + QStringLiteral("/pristine"); }
    void restore() const { copyFolder(pristine(), dir.path() + QStringLiteral("/kavenda")); }
};

void report(benchmark::State &state, double worstMs, double worstCpuMs, double goalMs)
{
    state.counters["ui_ms"] = worstMs;
    state.counters["ui_cpu_ms"] = worstCpuMs;
    state.counters["goal_ms"] = goalMs;
    state.counters["ratio_to_goal"] = worstMs / goalMs;
}

// Deleting a note with range(1) sub-notes among range(0) notes.
void BM_DeleteSubtree(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int subtree = int(state.range(1));
    static std::map<std::pair<int, int>, std::unique_ptr<TreeFolder>> folders;
    std::unique_ptr<TreeFolder> &made = folders[{count, subtree}];
    if (!made)
        made = std::make_unique<TreeFolder>(count, subtree);
    const TreeFolder &folder = *made;
    if (!folder.ok)
        return state.SkipWithError("data folder not generated");
    double worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder.restore();
        setDocumentsFolder(folder.dir.path());
        auto m = std::make_unique<NoteMachine>(servicesFor(folder.dir.path()));
        const bool loaded = m->init() && m->flushPendingSaves();
        state.ResumeTiming();
        // The operation, then the event loop until the notes and the index are written.
        UiStallMeter meter;
        meter.call([&] { m->deleteEntity(folder.rootId, true); });
        state.counters["delete_ms"] = meter.longestMs();
        const bool written = meter.pumpUntil([&] { return !m->hasPendingSaves() && NoteSaveQueue::isIdle(); }, 60000)
                             && m->flushPendingSaves();
        const double ms = meter.longestMs();
        worstCpu = std::max(worstCpu, meter.longestCpuMs());
        state.PauseTiming();
        if (!loaded || !written || m->recycleList.size() != subtree + 1)
            state.SkipWithError("the subtree did not reach the recycle bin");
        worst = std::max(worst, ms);
        m.reset();
        setDocumentsFolder(QString());
        state.ResumeTiming();
    }
    report(state, worst, worstCpu, 16);
}
BENCHMARK(BM_DeleteSubtree)->Args({1500, 300})->Args({10000, 1000})->Unit(benchmark::kMillisecond)->Iterations(3);

// Dropping the last of `count` root notes first: every root is renumbered.
void BM_RenumberAfterDrop(benchmark::State &state)
{
    const int count = int(state.range(0));
    static std::map<int, std::unique_ptr<TreeFolder>> folders;
    auto &folder = folders[count];
    if (!folder)
        folder = std::make_unique<TreeFolder>(count, 0);
    if (!folder->ok)
        return state.SkipWithError("data folder not generated");
    double worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder->restore();
        setDocumentsFolder(folder->dir.path());
        auto m = std::make_unique<NoteMachine>(servicesFor(folder->dir.path()));
        m->treeDelays.renumber = 0;
        const bool loaded = m->init() && m->flushPendingSaves();
        const QString last = m->foldList.value(m->foldList.size() - 1);
        state.ResumeTiming();
        UiStallMeter meter;
        const bool moved = meter.call([&] { return m->moveEntity(last); });
        const double moveMs = meter.longestMs();
        // The renumbering runs from the event loop; the notes and the index are written off it.
        const bool written = meter.pumpUntil([&] { return !m->hasPendingSaves() && NoteSaveQueue::isIdle(); }, 60000)
                             && m->flushPendingSaves();
        worstCpu = std::max(worstCpu, meter.longestCpuMs());
        state.PauseTiming();
        const std::shared_ptr<Entity> first = m->entityVos.value(m->foldList.value(1));
        if (!loaded || !moved || !written || !first || first->askParentId != QStringLiteral("1"))
            state.SkipWithError("the roots were not renumbered");
        state.counters["move_ms"] = moveMs;
        worst = std::max(worst, meter.longestMs());
        m.reset();
        setDocumentsFolder(QString());
        state.ResumeTiming();
    }
    report(state, worst, worstCpu, 50);
}
BENCHMARK(BM_RenumberAfterDrop)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One batch over many notes: removing a tag from the notes that carry it, or setting password
// access on a subtree (argument 0 and 1).
void BM_TagAndPasswordBatches(benchmark::State &state)
{
    const bool password = state.range(0) == 1;
    static TreeFolder folder(3000, 1000);
    if (!folder.ok)
        return state.SkipWithError("data folder not generated");
    double worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        folder.restore();
        setDocumentsFolder(folder.dir.path());
        auto m = std::make_unique<NoteMachine>(servicesFor(folder.dir.path()));
        const bool loaded = m->init() && m->flushPendingSaves();
        state.ResumeTiming();
        UiStallMeter meter;
        meter.call([&] {
            if (password)
                m->setToSecret(folder.rootId, true);
            else
                m->removeCurTag(QStringLiteral("tag0"));
        });
        state.counters["batch_ms"] = meter.longestMs();
        const bool written = meter.pumpUntil([&] { return !m->hasPendingSaves() && NoteSaveQueue::isIdle(); }, 60000)
                             && m->flushPendingSaves();
        const double ms = meter.longestMs();
        worstCpu = std::max(worstCpu, meter.longestCpuMs());
        state.PauseTiming();
        const std::shared_ptr<Entity> root = m->entityVos.value(folder.rootId);
        if (!loaded || !written || !root || (password ? !root->isSecret : root->tags.contains(QStringLiteral("tag0"))))
            state.SkipWithError("the batch did not reach the notes");
        worst = std::max(worst, ms);
        m.reset();
        setDocumentsFolder(QString());
        state.ResumeTiming();
    }
    state.counters["load"] = loadAverage();
    report(state, worst, worstCpu, 16);
}
BENCHMARK(BM_TagAndPasswordBatches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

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
