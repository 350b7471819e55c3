// The file sync centre on loopback: the steady-state pass over 5,000 files (one list request, no
// transfer), a pass after 100 local changes (100 uploads), and a storm of watcher notifications.

#include "bench_cloud_support.h"
#include "bench_ui_stall.h"
#include "cloud_test_server.h"

#include "cloud/cloud_api.h"
#include "file_center/file_center.h"
#include "file_center/file_center_watcher.h"
#include "l10n/s.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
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

// The longest gap between two turns of the UI thread's event loop while it runs, in wall time
// and in the UI thread's own CPU time (on a loaded machine the wall figure also holds the time the
// thread waited for a core).
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        // Ticks are asked for every millisecond, so even an idle loop reports a gap of about 1 ms,
        // and anything well above that is time in which the event loop did not turn.
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, &StallMeter::tick);
    }
    // Clears both maxima, so one meter can serve several runs, as the two passes in
    // BM_FileCenterPass do. The figures of a run must therefore be read before the next start().
    void start()
    {
        longestMs = 0;
        longestCpuMs = 0;
        m_clock.start();
        m_last = 0;
        m_lastCpu = uiThreadCpuMs();
        m_timer.start();
    }
    // The gap up to now counts too: the work that ended the measured run (the end of a pass)
    // ran after the last tick.
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double longestMs = 0;
    double longestCpuMs = 0;

private:
    // Measures from the previous tick to now: ticks at 5,000,000 ns and 23,000,000 ns give a gap
    // of 18 ms. The two maxima are kept apart, so the longest wall gap and the longest CPU gap may
    // come from different ticks.
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double cpu = uiThreadCpuMs();
        longestMs = std::max(longestMs, double(now - m_last) / 1e6);
        longestCpuMs = std::max(longestCpuMs, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_lastCpu = 0;
};


// A signed-in store whose service runs on its own thread, with N files in the file-centre folder
// that the cloud already holds at the same times (the steady state).
struct CenterBench
{
    // Declared first and so destroyed last: the folder is removed only after the other members are
    // gone.
    QTemporaryDir dir;
    QThread serverThread;
    // A plain pointer, because the object lives on serverThread and its deletion is posted there
    // by the destructor.
    CloudTestServer *server = nullptr;
    std::shared_ptr<CloudApi> cloud;
    std::unique_ptr<NoteMachine> notes;
    std::unique_ptr<FileCenter> center;
    QString error;

    // Returns false with the reason in `error` when the service or the sign-in fails. The object
    // may then be half built, which the destructor allows for.
    bool start(int n)
    {
        setDocumentsFolder(dir.path());
        serverThread.start();
        server = new CloudTestServer;
        // From here on the server is reached through onThread, so its work runs on its own thread
        // and not on the measured UI thread. The results are used right after each call, so the
        // call has to be finished when onThread returns.
        server->moveToThread(&serverThread);
        quint16 port = 0;
        onThread(server, [&] { port = server->start(); });
        if (port == 0)
            return fail("the test service could not listen");
        QString site;
        onThread(server, [&] { site = server->siteAddress(); });
        auto prefs = std::make_shared<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        // The address is stored before the note machine is built with these preferences, and so
        // before the login below.
        prefs->setString(QStringLiteral("site_url"), site);
        cloud = std::make_shared<CloudApi>();
        NoteMachine::Services services;
        services.preferences = prefs;
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.cloud = cloud;
        services.autoInit = false;
        services.analysisDelayMs = 600000;
        notes = std::make_unique<NoteMachine>(services);
        notes->init();
        bool signedIn = false;
        // The flag is set by the inner callback only, after the login and then the user info
        // request have both been answered.
        cloud->loginApi(*notes, kAccount, QStringLiteral("123456"), [&](const QVariantMap &) {
            cloud->getUserInfoApi(*notes, [&](const QVariantMap &) { signedIn = true; });
        });
        // An answer alone does not prove a sign-in, so the "cloud" entry of the user info is
        // checked as well.
        if (!waitFor([&] { return signedIn; }, 10000) || !notes->userInfo.value(QStringLiteral("cloud")).toBool())
            return fail("sign-in failed");
        center = std::make_unique<FileCenter>(*notes, cloud);
        const QString root = center->folder();
        const QString userId = notes->userInfo.value(QStringLiteral("id")).toString();
        // Spreads the files over 50 folders: file 123 becomes d23/file123.txt, and 5,000 files
        // make 100 per folder. They are all written before the watcher is started below.
        for (int i = 0; i < n; ++i) {
            const QString relative = QStringLiteral("d%1/file%2.txt").arg(i % 50).arg(i);
            const QByteArray bytes = QByteArray("content of ") + QByteArray::number(i);
            QDir().mkpath(root + QStringLiteral("/d%1").arg(i % 50));
            QFile file(root + QLatin1Char('/') + relative);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            file.close();
            qint64 time = 0;
            onThread(server, [&] { time = server->putFile(userId + QStringLiteral("/fileCenter/") + relative, bytes); });
            // The local file takes the time the server gave its copy, which makes the first pass
            // find nothing to transfer. This has to come after the file is closed, as a later
            // write would stamp it with a new time.
            setFileCenterModifiedTime(root, relative, time);
        }
        // The app watches the folder while it is signed in.
        center->initFileCenterWatcher();
        return true;
    }
    bool fail(const QString &why)
    {
        error = why;
        return false;
    }
    ~CenterBench()
    {
        // The file centre holds on to the note machine it was built with, so it goes first.
        center.reset();
        notes.reset();
        cloud.reset();
        if (server)
            QMetaObject::invokeMethod(server, &QObject::deleteLater);
        serverThread.quit();
        // A QThread must not be destroyed while it still runs, and the member is destroyed soon
        // after this body.
        serverThread.wait();
        setDocumentsFolder(QString());
    }
    // Runs one sync to its end and returns the wall time in seconds, the unit SetIterationTime
    // takes. The wait has to keep the event loop turning, since the meter's timer depends on it;
    // it gives up after ten minutes.
    double pass(StallMeter &meter)
    {
        bool done = false;
        meter.start();
        QElapsedTimer wall;
        wall.start();
        center->updateFileCenter(true, [&] { done = true; });
        waitFor([&] { return done; }, 600000);
        meter.stop();
        return double(wall.nsecsElapsed()) / 1e9;
    }
};

// Only the steady pass becomes the iteration time; the pass after the changes is reported through
// counters. Writing the files and signing in stay outside both.
void BM_FileCenterPass(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        CenterBench b;
        if (!b.start(n)) {
            state.SkipWithError(qPrintable(b.error));
            return;
        }
        StallMeter meter;
        const double seconds = b.pass(meter);
        state.SetIterationTime(seconds);
        state.counters["files"] = n;
        // Read now, because the centre's counters are cleared and the meter is restarted for the
        // second pass.
        state.counters["steadyListRequests"] = b.center->counters.listRequests;
        state.counters["steadyTransfers"] = b.center->counters.uploads + b.center->counters.downloads;
        state.counters["steadyStallMs"] = meter.longestMs;
        state.counters["steadyStallCpuMs"] = meter.longestCpuMs;
        // 100 files changed here.
        const QString root = b.center->folder();
        // Uses the naming rule of start(), so the files exist as long as n is at least 100. Each
        // of the 50 folders gets two changes: files 7 and 57 are both in d7.
        for (int i = 0; i < 100; ++i) {
            const QString relative = QStringLiteral("d%1/file%2.txt").arg(i % 50).arg(i);
            // Only the time changes, not the bytes. One minute ahead of now puts it after the time
            // shared with the cloud copy.
            setFileCenterModifiedTime(root, relative, QDateTime::currentMSecsSinceEpoch() + 60000);
        }
        b.center->counters = {};
        state.counters["changedSeconds"] = b.pass(meter);
        state.counters["changedUploads"] = b.center->counters.uploads;
        state.counters["changedStallMs"] = meter.longestMs;
        state.counters["changedStallCpuMs"] = meter.longestCpuMs;
    }
}
BENCHMARK(BM_FileCenterPass)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A storm of 10,000 watcher notifications over a folder of 5,000 files: they are coalesced into
// one listing of the touched folders; reported are the flushes and the longest UI stall.
void BM_WatcherStorm(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        for (int i = 0; i < 5000; ++i) {
            QDir().mkpath(dir.path() + QStringLiteral("/d%1").arg(i % 50));
            QFile file(dir.path() + QStringLiteral("/d%1/file%2.txt").arg(i % 50).arg(i));
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
        // Made after the 5,000 files exist, so only the 100 files written below are new since its
        // creation.
        FileCenterWatcher watcher(dir.path());
        watcher.setDebounceMs(100);
        int reported = 0;
        QObject::connect(&watcher, &FileCenterWatcher::changed, &watcher, [&] { ++reported; });
        for (int i = 0; i < 100; ++i) {
            QFile file(dir.path() + QStringLiteral("/d%1/new%2.txt").arg(i % 50).arg(i));
            file.open(QIODevice::WriteOnly);
            file.write("y");
        }
        StallMeter meter;
        meter.start();
        QElapsedTimer wall;
        wall.start();
        // The 10,000 calls go round the 50 folders, so each is touched 200 times. Turning the
        // event loop at every hundredth call lets the debounce timer and the meter run during the
        // storm.
        for (int i = 0; i < 10000; ++i) {
            watcher.touch(dir.path() + QStringLiteral("/d%1").arg(i % 50));
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        // Taken after the last touch, so the wait below asks for at least one more flush as well
        // as the 100 reports, and the counter holds the flushes from here on.
        const int before = watcher.flushes();
        waitFor([&] { return reported >= 100 && watcher.flushes() > before; }, 10000);
        // The condition is never true, so this simply waits 300 ms, three times the debounce, to
        // let a late flush still be counted. The iteration time includes this wait.
        waitFor([] { return false; }, 300);
        meter.stop();
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        state.counters["events"] = 10000;
        state.counters["flushes"] = watcher.flushes() - before;
        state.counters["reported"] = reported;
        state.counters["longestStallMs"] = meter.longestMs;
        state.counters["longestStallCpuMs"] = meter.longestCpuMs;
    }
}
BENCHMARK(BM_WatcherStorm)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is constructed, so the default must be set
    // before that; a value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Test mode points the standard paths at separate test locations, away from the user's own
    // settings and data.
    QStandardPaths::setTestModeEnabled(true);
    S::load(QLocale(QStringLiteral("en_US")));
    Device::setInfo({{QStringLiteral("dpr"), 1.0}, {QStringLiteral("width"), 1160.0},
                     {QStringLiteral("height"), 720.0}, {QStringLiteral("type"), QStringLiteral("Pc")}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
