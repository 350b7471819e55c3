// Note list benchmarks: search over 10,000 notes of 10 KB to 1 MB against `grep -ril` over the
// same files in the same run (cold and warm page cache); a query typed letter by letter; the
// longest stall of the UI thread and the resident memory a search adds at its peak, also with a
// 100 MB note among the notes; and the name sort of 10,000 titles.
//
// The notes are generated once into $KAVENDA_BENCH_DIR (default /tmp/kavenda-bench-notes) and
// reused by later runs. Sizes are skewed small: most notes are near 10 KB, about 1.5% above
// 500 KB; the folder holds roughly 340 MB. One note in a hundred holds the needle near its end.
// A second data folder, $KAVENDA_BENCH_DIR-big, holds the same note files (hard links) plus one
// note of 100 MB that holds the needle near its end too. "Cold" evicts the note files from the
// page cache (posix_fadvise) before each search and each grep.

#include "bench_notes_folder.h"
#include "bench_store_support.h"
#include "bench_ui_stall.h"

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
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kNotes = 10000;
constexpr qint64 kBigNoteBytes = 100'000'000;
constexpr int kFormatVersion = 1; // bump when the generated folder changes shape
const QString kNeedle = QStringLiteral("quokkaneedle");
const QString kOtherWord = QStringLiteral("zebra"); // in no note

using BenchNotes::benchRoot;

QString bigNoteRoot()
{
    return benchRoot() + QStringLiteral("-big");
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

QString entityFolder()
{
    return getLocalPath() + QStringLiteral("/entity");
}

void evictNoteFiles()
{
    const QString folder = entityFolder();
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// How long the last loadedMachine() took to summarise the note files (ms).
double g_indexMs = 0;

std::unique_ptr<NoteMachine> loadedMachine(const QString &root = benchRoot(), bool summarised = true)
{
    setDocumentsFolder(root);
    NoteMachine::Services services;
    services.autoInit = false;
    services.analysisDelayMs = 1 << 30;
    services.credentials = std::make_shared<MemoryCredentialStore>();
    services.preferences = std::make_shared<PreferenceStore>(root + QStringLiteral("/prefs.ini"));
    services.contentIndexDelayMs = -1; // summarised below, timed
    auto machine = std::make_unique<NoteMachine>(services);
    machine->init();
    if (!summarised)
        return machine;
    // The note files are summarised in the background a moment after start-up; a search typed
    // then finds them summarised.
    QEventLoop loop;
    QObject::connect(machine.get(), &NoteMachine::contentIndexUpdated, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    machine->updateContentIndex();
    if (machine->isIndexingContent())
        loop.exec();
    g_indexMs = clock.nsecsElapsed() / 1e6;
    return machine;
}

// The second data folder: the same note files, hard-linked, and one note of 100 MB.
bool ensureBigNoteFolder()
{
    if (!ensureNotes())
        return false;
    const QString root = bigNoteRoot();
    const QString stamp = root + QStringLiteral("/generated-v") + QString::number(kFormatVersion);
    if (QFile::exists(stamp))
        return true;

    std::unique_ptr<NoteMachine> machine = loadedMachine(benchRoot());
    const QString from = entityFolder();
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    setDocumentsFolder(root);
    (void)checkDir(QStringLiteral("entity"));
    const QString to = entityFolder();
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        const QByteArray src = QFile::encodeName(from + QLatin1Char('/') + name);
        const QByteArray dst = QFile::encodeName(to + QLatin1Char('/') + name);
        if (::link(src.constData(), dst.constData()) != 0
            && !QFile::copy(QFile::decodeName(src), QFile::decodeName(dst)))
            return false;
    }

    const QString pool = textPool();
    QString content;
    content.reserve(kBigNoteBytes);
    while (content.size() < kBigNoteBytes * 9 / 10)
        content += pool;
    content.insert(content.size() - 10, QLatin1Char(' ') + kNeedle + QLatin1Char(' '));
    Entity::NewOptions o;
    o.id = noteId(kNotes);
    o.title = QStringLiteral("Big note");
    auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
    Entity::Update up;
    up.content = std::move(content);
    note->update(up);
    if (!note->save())
        return false;
    note->clearContent();
    machine->entityVos.insert(note->id, note);
    machine->allNoteList.append(note->id);
    machine->foldList.append(note->id);
    machine->totalCount = machine->entityVos.size();
    machine->save();
    if (!machine->flushPendingSaves())
        return false;
    QFile f(stamp);
    return f.open(QIODevice::WriteOnly);
}

// The resident size now and at its peak since the last resetPeakResident(), in bytes
// (/proc/self/status).
qint64 residentField(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key(field);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

void resetPeakResident()
{
    ::malloc_trim(0); // give back what earlier runs freed, so it is not reused unseen
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct SearchTiming
{
    double ms = 0;
    double longestStallMs = 0;
    double startMs = 0; // the part of search() that runs before it returns
    double peakAddedMiB = 0;
    qsizetype rows = 0;
};

// Runs one search from the event loop and waits for its rows.
SearchTiming timedSearch(NoteMachine &machine, const QString &query)
{
    SearchTiming t;
    resetPeakResident();
    const qint64 residentBefore = residentField("VmRSS:");
    QEventLoop loop;
    StallMeter stall;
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
    stall.start();
    loop.exec();
    t.ms = elapsed.nsecsElapsed() / 1e6;
    t.longestStallMs = stall.stopMs();
    QObject::disconnect(done);
    t.peakAddedMiB = double(residentField("VmHWM:") - residentBefore) / (1 << 20);
    t.rows = machine.searchList.size();
    return t;
}

struct GrepTiming
{
    double ms = 0;
    qsizetype files = 0;
};

// `grep -ril QUERY entity/` in the data folder, as a user would type it.
GrepTiming timedGrep(const QString &query)
{
    GrepTiming g;
    QProcess grep;
    grep.setWorkingDirectory(getLocalPath());
    QElapsedTimer elapsed;
    elapsed.start();
    grep.start(QStringLiteral("grep"), {QStringLiteral("-ril"), query, QStringLiteral("entity/")});
    grep.waitForFinished(-1);
    g.ms = elapsed.nsecsElapsed() / 1e6;
    g.files = grep.readAllStandardOutput().count('\n');
    return g;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Each iteration runs grep and then our search for the needle, both warm or both cold. The
// iteration time is ours; the counters give both medians, their ratio, the rows (notes found by
// us, files listed by grep), the longest UI stall and the peak resident memory a search added.
// An untimed search for another word comes before each timed one, so that what a search for the
// needle learnt about the files does not spare the next one any reading: every file is read.
void searchVsGrep(benchmark::State &state, bool cold)
{
    if (!ensureNotes()) {
        state.SkipWithError("could not generate the notes");
        return;
    }
    std::unique_ptr<NoteMachine> machine = loadedMachine();
    if (!cold) { // fill the page cache
        (void)timedGrep(kNeedle);
        (void)timedSearch(*machine, kNeedle);
    }
    std::vector<double> ours, theirs;
    double worstStall = 0, worstStart = 0, worstPeak = 0;
    qsizetype rows = 0, grepFiles = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictNoteFiles();
            state.ResumeTiming();
        }
        const GrepTiming g = timedGrep(kNeedle);
        state.PauseTiming();
        (void)timedSearch(*machine, kOtherWord);
        if (cold)
            evictNoteFiles();
        state.ResumeTiming();
        const SearchTiming t = timedSearch(*machine, kNeedle);
        state.SetIterationTime(t.ms / 1000);
        ours.push_back(t.ms);
        theirs.push_back(g.ms);
        worstStall = qMax(worstStall, t.longestStallMs);
        worstStart = qMax(worstStart, t.startMs);
        worstPeak = qMax(worstPeak, t.peakAddedMiB);
        rows = t.rows;
        grepFiles = g.files;
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["grep_ms"] = median(theirs);
    state.counters["ratio"] = median(ours) / qMax(1e-9, median(theirs));
    state.counters["rows"] = double(rows);
    state.counters["grep_files"] = double(grepFiles);
    state.counters["ui_stall_ms"] = worstStall;
    state.counters["start_ms"] = worstStart;
    state.counters["peak_added_MiB"] = worstPeak;
    state.counters["load"] = loadAverage();
}

void BM_SearchVsGrepCold(benchmark::State &state)
{
    searchVsGrep(state, true);
}
BENCHMARK(BM_SearchVsGrepCold)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SearchVsGrepWarm(benchmark::State &state)
{
    searchVsGrep(state, false);
}
BENCHMARK(BM_SearchVsGrepWarm)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// The needle typed letter by letter ("q", "qu", "quo", ...), warm, after a search for another
// word (so nothing learnt from an earlier search helps the first letter; the summaries of the
// note files made after start-up do; `first_letter_ms` against its goal, and the time the
// summaries took, `index_build_ms`, on the background threads). Each keystroke waits for its rows: the counters
// give the slowest and the median time from the keystroke to its rows. Then the same word typed
// quickly, one key every `gapMs` without waiting, as the search field sends it: the time from the
// last key to the final rows, which must be the whole word's. The longest UI stall covers both.
void BM_TypingWarm(benchmark::State &state)
{
    if (!ensureNotes()) {
        state.SkipWithError("could not generate the notes");
        return;
    }
    constexpr int gapMs = 40;
    std::unique_ptr<NoteMachine> machine = loadedMachine();
    (void)timedGrep(kNeedle); // fill the page cache
    (void)timedSearch(*machine, kNeedle);
    const qsizetype expectedRows = machine->searchList.size();
    std::vector<double> perKey, firstKey;
    double worstStall = 0, worstPeak = 0, burstFinal = 0;
    bool burstRowsRight = true;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        (void)timedSearch(*machine, kOtherWord); // start from nothing learnt
        for (qsizetype n = 1; n <= kNeedle.size(); ++n) {
            const SearchTiming t = timedSearch(*machine, kNeedle.left(n));
            perKey.push_back(t.ms);
            if (n == 1)
                firstKey.push_back(t.ms);
            worstStall = qMax(worstStall, t.longestStallMs);
            worstPeak = qMax(worstPeak, t.peakAddedMiB);
        }

        // Typed quickly.
        (void)timedSearch(*machine, kOtherWord);
        machine->search(QString());
        QEventLoop loop;
        StallMeter stall;
        QElapsedTimer sinceLastKey;
        bool typed = false;
        QMetaObject::Connection done = QObject::connect(machine.get(), &NoteMachine::changed, [&] {
            if (typed && !machine->isSearching)
                loop.quit();
        });
        for (qsizetype n = 1; n <= kNeedle.size(); ++n) {
            QTimer::singleShot(int(n * gapMs), [&, n] {
                machine->search(kNeedle.left(n));
                if (n == kNeedle.size()) {
                    typed = true;
                    sinceLastKey.start();
                    if (!machine->isSearching)
                        loop.quit();
                }
            });
        }
        stall.start();
        loop.exec();
        burstFinal = qMax(burstFinal, sinceLastKey.nsecsElapsed() / 1e6);
        worstStall = qMax(worstStall, stall.stopMs());
        QObject::disconnect(done);
        burstRowsRight = burstRowsRight && machine->searchList.size() == expectedRows;
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    }
    state.counters["key_worst_ms"] = *std::max_element(perKey.begin(), perKey.end());
    state.counters["key_median_ms"] = median(perKey);
    state.counters["first_letter_ms"] = median(firstKey);
    // The first letter as soon as the window is up, before the summaries are made: every file read.
    {
        std::unique_ptr<NoteMachine> unsummarised = loadedMachine(benchRoot(), false);
        std::vector<double> times;
        for (int i = 0; i < 3; ++i) {
            (void)timedSearch(*unsummarised, kOtherWord);
            times.push_back(timedSearch(*unsummarised, kNeedle.left(1)).ms);
        }
        state.counters["first_letter_unsummarised_ms"] = median(times);
    }
    state.counters["first_letter_goal_ms"] = 100;
    state.counters["index_build_ms"] = g_indexMs;
    state.counters["burst_final_ms"] = burstFinal;
    state.counters["burst_rows_ok"] = burstRowsRight ? 1 : 0;
    state.counters["ui_stall_ms"] = worstStall;
    state.counters["peak_added_MiB"] = worstPeak;
    state.counters["load"] = loadAverage();
}
BENCHMARK(BM_TypingWarm)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A search in the second folder, where one more note holds 100 MB and the needle (warm, then
// cold): the time, the rows and the resident memory the search adds at its peak.
void searchWithBigNote(benchmark::State &state, bool cold)
{
    if (!ensureBigNoteFolder()) {
        state.SkipWithError("could not generate the notes");
        return;
    }
    std::unique_ptr<NoteMachine> machine = loadedMachine(bigNoteRoot());
    if (!cold)
        (void)timedSearch(*machine, kNeedle); // fill the page cache
    std::vector<double> ours;
    double worstStall = 0, worstPeak = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        (void)timedSearch(*machine, kOtherWord);
        if (cold)
            evictNoteFiles();
        state.ResumeTiming();
        const SearchTiming t = timedSearch(*machine, kNeedle);
        state.SetIterationTime(t.ms / 1000);
        ours.push_back(t.ms);
        worstStall = qMax(worstStall, t.longestStallMs);
        worstPeak = qMax(worstPeak, t.peakAddedMiB);
        rows = t.rows;
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["rows"] = double(rows);
    state.counters["ui_stall_ms"] = worstStall;
    state.counters["peak_added_MiB"] = worstPeak;
}

void BM_SearchWithBigNoteWarm(benchmark::State &state)
{
    searchWithBigNote(state, false);
}
BENCHMARK(BM_SearchWithBigNoteWarm)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SearchWithBigNoteCold(benchmark::State &state)
{
    searchWithBigNote(state, true);
}
BENCHMARK(BM_SearchWithBigNoteCold)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The same 1 ms ticker on an idle event loop for one second: the stall the machine itself causes
// (scheduling, other load), to read the search figures against.
void BM_IdleStall(benchmark::State &state)
{
    double worstStall = 0;
    for (auto _ : state) {
        QEventLoop loop;
        StallMeter stall;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        stall.start();
        loop.exec();
        worstStall = qMax(worstStall, stall.stopMs());
    }
    state.counters["ui_stall_ms"] = worstStall;
    state.counters["load"] = loadAverage();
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

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
