// Note list benchmarks: search over 10,000 notes of 10 KB to 1 MB (cold and warm page cache),
// with the longest stall of the UI thread while it runs, and the name sort of 10,000 titles.
//
// The notes are generated once into $KAVENDA_BENCH_DIR (default /tmp/kavenda-bench-notes) and
// reused by later runs. Sizes are skewed small: most notes are near 10 KB, about 1.5% above
// 500 KB; the folder holds roughly 340 MB. "Cold" evicts the note files from the page cache
// (posix_fadvise) before each search.

#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/note_sort.h"
#include "store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kNotes = 10000;
constexpr int kFormatVersion = 1; // bump when the generated folder changes shape
const QString kNeedle = QStringLiteral("quokkaneedle");

QString benchRoot()
{
    const QByteArray env = qgetenv("KAVENDA_BENCH_DIR");
    return env.isEmpty() ? QStringLiteral("/tmp/kavenda-bench-notes") : QString::fromLocal8Bit(env);
}

QString noteId(int i)
{
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 16, QLatin1Char('0'));
}

// A block of text to cut note bodies from: words, Markdown lines and some Chinese.
QString textPool()
{
    static const QStringList words{
        "alpha", "garden", "meeting", "river", "notes", "plan", "**bold**", "`code`", "数据", "笔记",
        "整理", "project", "tomorrow", "list", "- item", "# Heading", "travel", "budget", "review", "idea"};
    QRandomGenerator rng(42);
    QString pool;
    pool.reserve(1 << 21);
    while (pool.size() < (1 << 20) + 4096) {
        for (int w = 0; w < 12; ++w) {
            pool += words.at(int(rng.bounded(words.size())));
            pool += QLatin1Char(' ');
        }
        pool += QStringLiteral("\n\n");
    }
    return pool;
}

// Writes the notes and the index unless a folder of this format is already there.
bool ensureNotes()
{
    const QString root = benchRoot();
    setDocumentsFolder(root);
    const QString stamp = root + QStringLiteral("/generated-v") + QString::number(kFormatVersion);
    if (QFile::exists(stamp))
        return true;

    QDir(root).removeRecursively();
    QDir().mkpath(root);
    (void)checkDir(QStringLiteral("entity"));

    NoteMachine::Services services;
    services.autoInit = false;
    services.credentials = std::make_shared<MemoryCredentialStore>();
    services.preferences = std::make_shared<PreferenceStore>(root + QStringLiteral("/prefs.ini"));
    NoteMachine machine(services);

    const QString pool = textPool();
    QRandomGenerator rng(7);
    qint64 total = 0;
    for (int i = 0; i < kNotes; ++i) {
        const double u = rng.generateDouble();
        const qint64 bytes = qint64(10 * 1024 * std::exp(std::log(100.0) * std::pow(u, 12)));
        const qint64 chars = bytes * 9 / 10; // the pool is mostly ASCII
        const qint64 start = rng.bounded(int(pool.size() - chars - 1));
        QString content = pool.mid(start, chars);
        if (i % 100 == 37) // one note in a hundred holds the needle, far past the summary
            content.insert(content.size() - 10, QLatin1Char(' ') + kNeedle + QLatin1Char(' '));
        Entity::NewOptions o;
        o.id = noteId(i);
        o.title = QStringLiteral("Note %1").arg(i);
        auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
        Entity::Update up;
        up.content = content;
        note->update(up);
        if (!note->save())
            return false;
        total += bytes;
        note->clearContent();
        machine.entityVos.insert(note->id, note);
        machine.allNoteList.append(note->id);
        machine.foldList.append(note->id);
    }
    machine.totalCount = machine.entityVos.size();
    machine.save();
    if (!machine.flushPendingSaves())
        return false;
    QFile f(stamp);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QByteArray::number(total));
    return true;
}

void evictNoteFiles()
{
    const QString folder = getLocalPath() + QStringLiteral("/entity");
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

std::unique_ptr<NoteMachine> loadedMachine()
{
    setDocumentsFolder(benchRoot());
    NoteMachine::Services services;
    services.autoInit = false;
    services.analysisDelayMs = 1 << 30;
    services.credentials = std::make_shared<MemoryCredentialStore>();
    services.preferences = std::make_shared<PreferenceStore>(benchRoot() + QStringLiteral("/prefs.ini"));
    auto machine = std::make_unique<NoteMachine>(services);
    machine->init();
    return machine;
}

struct SearchTiming
{
    double seconds = 0;
    double longestStallMs = 0;
    double startMs = 0; // the part of search() that runs before it returns
    qsizetype rows = 0;
};

// Runs one search from the event loop while a 1 ms timer measures the longest gap between its
// ticks: the longest time the UI thread was not free to handle events.
SearchTiming timedSearch(NoteMachine &machine, const QString &query)
{
    SearchTiming t;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 worst = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = qMax(worst, now - lastTick);
        lastTick = now;
    });
    QMetaObject::Connection done = QObject::connect(&machine, &NoteMachine::changed, [&] {
        if (!machine.isSearching)
            loop.quit();
    });
    QElapsedTimer elapsed;
    QTimer::singleShot(5, [&] {
        elapsed.start();
        machine.search(query);
        t.startMs = elapsed.nsecsElapsed() / 1e6;
    });
    clock.start();
    ticker.start();
    loop.exec();
    t.seconds = elapsed.nsecsElapsed() / 1e9;
    ticker.stop();
    // The last gap, up to the moment the rows arrived.
    worst = qMax(worst, clock.nsecsElapsed() - lastTick);
    QObject::disconnect(done);
    t.longestStallMs = worst / 1e6;
    t.rows = machine.searchList.size();
    return t;
}

void searchBench(benchmark::State &state, bool cold)
{
    if (!ensureNotes()) {
        state.SkipWithError("could not generate the notes");
        return;
    }
    std::unique_ptr<NoteMachine> machine = loadedMachine();
    if (!cold)
        (void)timedSearch(*machine, kNeedle); // fill the page cache
    double worstStall = 0;
    double worstStart = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictNoteFiles();
            state.ResumeTiming();
        }
        const SearchTiming t = timedSearch(*machine, kNeedle);
        state.SetIterationTime(t.seconds);
        worstStall = qMax(worstStall, t.longestStallMs);
        worstStart = qMax(worstStart, t.startMs);
        rows = t.rows;
    }
    state.counters["rows"] = double(rows);
    state.counters["ui_stall_ms"] = worstStall;
    state.counters["start_ms"] = worstStart;
    state.counters["notes"] = kNotes;
}

void BM_SearchCold(benchmark::State &state)
{
    searchBench(state, true);
}
BENCHMARK(BM_SearchCold)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SearchWarm(benchmark::State &state)
{
    searchBench(state, false);
}
BENCHMARK(BM_SearchWarm)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The same 1 ms ticker on an idle event loop for one second: the stall the machine itself causes
// (scheduling, other load), to read the search figures against.
void BM_IdleStall(benchmark::State &state)
{
    double worstStall = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 worst = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = qMax(worst, now - lastTick);
            lastTick = now;
        });
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        clock.start();
        ticker.start();
        loop.exec();
        worstStall = qMax(worstStall, worst / 1e6);
    }
    state.counters["ui_stall_ms"] = worstStall;
}
BENCHMARK(BM_IdleStall)->Iterations(3)->Unit(benchmark::kMillisecond);

// 10,000 titles mixing Latin, Chinese, emoji and digits.
QStringList mixedTitles(quint32 seed)
{
    static const QStringList latin{"apple", "Banana", "cherry", "Delta", "echo", "Foxtrot", "golf"};
    static const QStringList chinese{"会议记录", "读书笔记", "旅行计划", "重庆", "工作总结", "日记", "银行"};
    static const QStringList emoji{"😀", "🎉", "✅", "🚀", ""};
    QRandomGenerator rng(seed);
    QStringList titles;
    titles.reserve(kNotes);
    for (int i = 0; i < kNotes; ++i) {
        QString t = emoji.at(int(rng.bounded(emoji.size())));
        switch (rng.bounded(4)) {
        case 0: t += latin.at(int(rng.bounded(latin.size()))); break;
        case 1: t += chinese.at(int(rng.bounded(chinese.size()))); break;
        case 2: t += QString::number(rng.bounded(1000)); break;
        default: t += chinese.at(int(rng.bounded(chinese.size()))) + latin.at(int(rng.bounded(latin.size()))); break;
        }
        t += QLatin1Char(' ') + QString::number(seed) + QLatin1Char('-') + QString::number(i);
        titles.append(t);
    }
    return titles;
}

void sortBench(benchmark::State &state, bool cold)
{
    quint32 seed = cold ? 1000 : 1;
    QStringList titles = mixedTitles(seed);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            titles = mixedTitles(++seed); // titles never seen before: no cached keys
            state.ResumeTiming();
        }
        QList<FolderSortItem> items;
        items.reserve(titles.size());
        for (const QString &t : std::as_const(titles))
            items.append(FolderSortItem{true, t, QString(), false, 0, 0});
        QStringList ids = titles;
        sortFolderItems(ids, items, SortNameAZ);
        benchmark::DoNotOptimize(ids);
    }
    state.counters["titles"] = kNotes;
}

void BM_NameSortUncached(benchmark::State &state)
{
    sortBench(state, true);
}
BENCHMARK(BM_NameSortUncached)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_NameSortCached(benchmark::State &state)
{
    sortBench(state, false);
}
BENCHMARK(BM_NameSortCached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
