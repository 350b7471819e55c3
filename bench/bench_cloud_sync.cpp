// Full synchronisation of N notes from the test service on loopback into an empty data folder:
// requests, index writes, wall time and the longest stall of the UI thread; then a second run
// right after, which must move no note.
//
// The service runs on a thread of its own, so that its work does not count as a UI stall.

#include "bench_cloud_support.h"
#include "bench_ui_stall.h"
#include "cloud_test_server.h"

#include "cloud/cloud_api.h"
#include "l10n/s.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace {

// Measures how long synchronising with a test service takes and how long it holds up the UI
// thread. Each benchmark starts the service on its own thread, signs a NoteMachine in through
// CloudApi, puts generated records on the service and then calls commonDataInit under a
// UiStallMeter. The service's data is touched only through onThread, which blocks until the
// service's thread has run the call. Sign-in has to come before the measured run, and the teardown
// releases the store before the service's thread ends.
QJsonObject record(const QString &id, int i)
{
    QJsonArray contents;
    for (int b = 0; b < 6; ++b)
        contents.append(QJsonObject{{QStringLiteral("index"), b},
                                    {QStringLiteral("content"),
                                     QStringLiteral("Paragraph %1 of note %2: some words to make it a note.").arg(b).arg(i)}});
    // The index i makes the records differ: createTime rises by one per note, and i % 7 spreads
    // the notes over seven tags, so notes 3 and 10 both get tag3.
    return QJsonObject{{QStringLiteral("docId"), id},
                       {QStringLiteral("status"), 0},
                       {QStringLiteral("parentId"), QStringLiteral("0")},
                       {QStringLiteral("isFav"), false},
                       {QStringLiteral("title"), QStringLiteral("Note %1").arg(i)},
                       {QStringLiteral("isSecret"), false},
                       {QStringLiteral("askParentId"), QString::number(i)},
                       {QStringLiteral("bgFilePath"), QString()},
                       {QStringLiteral("flowChartContent"), QString()},
                       {QStringLiteral("mindMapContent"), QString()},
                       {QStringLiteral("summary"), QString()},
                       {QStringLiteral("contents"), contents},
                       {QStringLiteral("paints"), QJsonArray()},
                       {QStringLiteral("height"), QStringLiteral("1258")},
                       {QStringLiteral("width"), QStringLiteral("880")},
                       {QStringLiteral("createTime"), qint64(1715779645586) + i},
                       {QStringLiteral("tags"), QJsonArray{QStringLiteral("tag%1").arg(i % 7)}}};
}

// Sets up a fresh folder, service and store for each pass, and reports only the first
// synchronisation as the benchmark's time. The second run goes into counters, so neither it nor
// the set-up affects the main figure.
void BM_FullSync(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        setDocumentsFolder(dir.path());
        QThread serverThread;
        serverThread.start();
        auto *server = new CloudTestServer;
        server->moveToThread(&serverThread);
        quint16 port = 0;
        // start() has to run on the service's own thread, where the object now lives. The call
        // blocks, so writing to the local port by reference is finished before the check below; a
        // port of 0 means failure.
        onThread(server, [&] { port = server->start(); });
        if (port == 0) {
            state.SkipWithError("the test service could not listen");
            return;
        }
        QString site;
        // Filling the map on the service's thread keeps it from being used by two threads at once.
        // The captured references stay valid because this thread waits meanwhile.
        onThread(server, [&] {
            site = server->siteAddress();
            QHash<QString, CloudTestServer::ServerNote> &notes = server->notes[kAccount];
            for (int i = 0; i < n; ++i) {
                const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                notes.insert(id, CloudTestServer::ServerNote{record(id, i), server->tick()});
            }
        });

        auto prefs = std::make_shared<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        prefs->setString(QStringLiteral("site_url"), site);
        auto cloud = std::make_shared<CloudApi>();
        NoteMachine::Services services;
        services.preferences = prefs;
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.cloud = cloud;
        services.autoInit = false;
        services.analysisDelayMs = 600000;
        auto notes = std::make_unique<NoteMachine>(services);
        notes->init();
        bool signedIn = false;
        // The user info is requested only from the login's callback, so signedIn turns true after
        // both replies. Neither callback looks at its reply, which is why the check below also
        // reads the cloud flag in userInfo.
        cloud->loginApi(*notes, kAccount, QStringLiteral("123456"), [&](const QVariantMap &) {
            cloud->getUserInfoApi(*notes, [&](const QVariantMap &) { signedIn = true; });
        });
        if (!waitFor([&] { return signedIn; }, 10000) || !notes->userInfo.value(QStringLiteral("cloud")).toBool()) {
            state.SkipWithError("sign-in failed");
            return;
        }
        notes->clearAll();

        // Every turn of the UI thread's event loop is one stall: its wall time, and the CPU time
        // the thread itself spent in it (on a loaded machine the wall time also holds the time
        // spent waiting for a core).
        UiStallMeter meter;
        // Resets the counters and the meter first, so each run's figures are its own. call()
        // covers what commonDataInit does before returning, and pumpUntil() the event loop turns
        // after it, until the done callback or ten minutes. Returns the wall time in seconds.
        auto run = [&] {
            bool done = false;
            cloud->counters = {};
            meter.reset();
            QElapsedTimer wall;
            wall.start();
            meter.call([&] { cloud->commonDataInit(*notes, {}, [&] { done = true; }); });
            meter.pumpUntil([&] { return done; }, 600000);
            return double(wall.nsecsElapsed()) / 1e9;
        };
        const double seconds = run();
        // The first run's counters and stalls have to be copied here, because the next run()
        // resets them.
        const CloudApi::SyncCounters first = cloud->counters;
        const double firstStall = meter.longestMs();
        const double firstStallCpu = meter.longestCpuMs();
        const int overFrame = meter.overFrame();
        const double second = run();
        const CloudApi::SyncCounters again = cloud->counters;

        state.SetIterationTime(seconds);
        state.counters["notes"] = double(notes->allNoteList.size());
        state.counters["requests"] = first.requests;
        state.counters["indexWrites"] = first.indexSaves;
        // Divides by the number of notes put on the service, not by the number that arrived: 50
        // requests for 500 notes give 0.1.
        state.counters["requestsPerNote"] = double(first.requests) / n;
        state.counters["longestStallMs"] = firstStall;
        state.counters["longestStallCpuMs"] = firstStallCpu;
        state.counters["stallsOver16ms"] = overFrame;
        state.counters["secondRunNotesMoved"] = double(again.notesSent + again.notesApplied);
        state.counters["secondRunRequests"] = again.requests;
        state.counters["secondRunSeconds"] = second;
        // The meter was last reset at the start of the second run, so it still holds that run's
        // stalls.
        state.counters["secondRunStallMs"] = meter.longestMs();

        notes.reset();
        cloud.reset();
        // The service belongs to serverThread, so its deletion is posted there, ahead of quit(). A
        // QThread must not be destroyed while running, hence the wait() before it goes out of
        // scope.
        QMetaObject::invokeMethod(server, &QObject::deleteLater);
        serverThread.quit();
        serverThread.wait();
        // Clears the folder setting while the directory still exists; QTemporaryDir removes it at
        // the end of this pass.
        setDocumentsFolder(QString());
    }
}
BENCHMARK(BM_FullSync)->Arg(500)->Arg(2000)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One note of N MB on the service (paragraphs of 10 KB), synchronised into a store that has an
// older copy of it: the longest stall of the UI thread while the record is decoded and applied.
// The reply is parsed on a worker thread already; what remains is what the store does with it.
void BM_BigRecordSync(benchmark::State &state)
{
    const int megabytes = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        setDocumentsFolder(dir.path());
        QThread serverThread;
        serverThread.start();
        auto *server = new CloudTestServer;
        server->moveToThread(&serverThread);
        quint16 port = 0;
        onThread(server, [&] { port = server->start(); });
        if (port == 0) {
            state.SkipWithError("the test service could not listen");
            return;
        }
        auto prefs = std::make_shared<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        QString site;
        onThread(server, [&] { site = server->siteAddress(); });
        prefs->setString(QStringLiteral("site_url"), site);
        auto cloud = std::make_shared<CloudApi>();
        NoteMachine::Services services;
        services.preferences = prefs;
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.cloud = cloud;
        services.autoInit = false;
        services.analysisDelayMs = 600000;
        services.contentIndexDelayMs = -1;
        auto notes = std::make_unique<NoteMachine>(services);
        notes->init();
        bool signedIn = false;
        cloud->loginApi(*notes, kAccount, QStringLiteral("123456"), [&](const QVariantMap &) {
            cloud->getUserInfoApi(*notes, [&](const QVariantMap &) { signedIn = true; });
        });
        if (!waitFor([&] { return signedIn; }, 10000)) {
            state.SkipWithError("sign-in failed");
            return;
        }
        // The store knows an older copy of the note (the open one with argument 1), the service
        // the big one.
        const bool open = state.range(1) != 0;
        QString id;
        for (const QString &known : std::as_const(notes->allNoteList)) {
            // With argument 1 this picks the open note, with 0 a closed one. There is no break, so
            // the last match wins: for A, B, C with B open, 1 gives B and 0 gives C. Argument 0
            // therefore needs a second note in the list, and the list is not cleared here as it is
            // in BM_FullSync.
            if ((known == notes->curEntityId) == open)
                id = known;
        }
        // 10,238 characters, which a two-character paragraph break would bring to 10 KB. For
        // argument 50 the loop below adds 5,000 of them, about 48.8 in the textMB counter.
        const QString paragraph = QString(10 * 1024 - 2, QLatin1Char('x'));
        onThread(server, [&] {
            QJsonObject big = record(id, 1);
            QJsonArray contents;
            for (int b = 0; b < megabytes * 100; ++b)
                contents.append(QJsonObject{{QStringLiteral("index"), b}, {QStringLiteral("content"), paragraph}});
            // Replaces the six short paragraphs that record() made; the other fields stay as they
            // are.
            big.insert(QStringLiteral("contents"), contents);
            // Uses the id of a note the store already has, so the record meets a local copy. The
            // added 3600000 puts its stamp well ahead of the service's tick, to make it the newer
            // of the two.
            server->notes[kAccount].insert(id, CloudTestServer::ServerNote{big, server->tick() + 3600000});
        });

        UiStallMeter meter;
        bool done = false;
        meter.reset();
        QElapsedTimer wall;
        wall.start();
        meter.call([&] { cloud->commonDataInit(*notes, {}, [&] { done = true; }); });
        meter.pumpUntil([&] { return done; }, 600000);
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        const std::shared_ptr<Entity> note = notes->getEntityDetailById(id);
        // Read back after the timing has ended, as a check that the big text arrived: 0 means no
        // note or no content, and a value far below the requested size means the old copy is still
        // there.
        state.counters["textMB"] = note && note->content ? double(note->content->size()) / (1024 * 1024) : 0;
        state.counters["longestStallMs"] = meter.longestMs();
        state.counters["longestStallCpuMs"] = meter.longestCpuMs();
        state.counters["stallsOver16ms"] = meter.overFrame();
        // Recorded beside the stalls because a busy machine lengthens the wall time more than the
        // CPU time.
        state.counters["load"] = loadAverage();

        notes.reset();
        cloud.reset();
        QMetaObject::invokeMethod(server, &QObject::deleteLater);
        serverThread.quit();
        serverThread.wait();
        setDocumentsFolder(QString());
    }
}
BENCHMARK(BM_BigRecordSync)->Args({50, 0})->Args({50, 1})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    // The platform has to be chosen before QApplication is constructed, which reads the variable.
    // A value already set is kept, so the run can also be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Sends Qt's standard paths to test locations, so the run stays out of the user's own settings
    // and data.
    QStandardPaths::setTestModeEnabled(true);
    S::load(QLocale(QStringLiteral("en_US")));
    Device::setInfo({{QStringLiteral("dpr"), 1.0}, {QStringLiteral("width"), 1160.0},
                     {QStringLiteral("height"), 720.0}, {QStringLiteral("type"), QStringLiteral("Pc")}});
    // Comes after QApplication, which has by then removed the Qt options from argc and argv,
    // leaving the benchmark flags to be read here.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
