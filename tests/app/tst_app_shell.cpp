// The application shell: window size and close, routes and their observer, rebuilds, media library.

#include "app/app_lifecycle_reactor.h"
#include "app/main_window.h"
#include "editor/components/media_library.h"
#include "app/my_app.h"
#include "app/my_observer.h"
#include "app/placeholder_page.h"
#include "app/router.h"
#include "app/router_ctrl.h"
#include "app/signal_watcher.h"
#include "app/startup.h"
#include "editor/page/editor_machine.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// Exercises the window, the router, the start-up wiring and the note store together in one
// process, on a temporary folder. Qt Test calls init before and cleanup after each test function
// and each data row, so preferences and notes start afresh every time. The documents folder and
// the device metrics are process-wide and have to be reset by hand. Stores made here do not load
// by themselves: a test that needs stored notes calls the machine's init. Exit handlers only
// record the code they get, so closing a window leaves the test process running.
class TestAppShell : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The same store goes to the note machine and to the windows, so a test can read here what a
    // window wrote, and a second window can start from it.
    std::shared_ptr<PreferenceStore> m_prefs;

    // Gives a store with in-memory credentials that has not loaded yet; the caller decides when to
    // call init on it. signalRunsTheNormalClose fills in its own Services because it also needs a
    // long save delay.
    std::unique_ptr<NoteMachine> makeMachine()
    {
        NoteMachine::Services s;
        s.preferences = m_prefs;
        s.credentials = std::make_shared<MemoryCredentialStore>();
        s.autoInit = false;
        s.analysisDelayMs = 0;
        return std::make_unique<NoteMachine>(s);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Has to come before any store is made: the close tests look for the database at
        // kavenda/db.json beneath this temporary folder.
        setDocumentsFolder(m_dir->path());
        m_prefs = std::make_shared<PreferenceStore>(m_dir->path() + QStringLiteral("/prefs.ini"));
        // Metrics set by an earlier test, including a file to open, would otherwise carry over
        // into this one.
        Device::resetInfo();
    }

    // Runs after a failed test as well, so the process-wide folder setting does not outlast the
    // test that made it.
    void cleanup() { setDocumentsFolder(QString()); }

    // A stored value of -1 means that windowSize leaves the key unset. Each dimension falls back
    // on its own: a stored width of 900 with no height gives 900 x 720. Values under the minimum
    // are raised, so 300 x 200 becomes 800 x 500.
    void windowSize_data()
    {
        QTest::addColumn<int>("storedWidth");
        QTest::addColumn<int>("storedHeight");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("nothing stored") << -1 << -1 << QSize(1160, 720);
        QTest::newRow("only the width") << 900 << -1 << QSize(900, 720);
        QTest::newRow("both") << 1000 << 640 << QSize(1000, 640);
        QTest::newRow("below the minimum") << 300 << 200 << QSize(800, 500);
    }

    void windowSize()
    {
        QFETCH(int, storedWidth);
        QFETCH(int, storedHeight);
        QFETCH(QSize, expected);
        if (storedWidth >= 0)
            m_prefs->setInt(QStringLiteral("window_width"), storedWidth);
        if (storedHeight >= 0)
            m_prefs->setInt(QStringLiteral("window_height"), storedHeight);
        MainWindow window(*m_prefs);
        window.applyWindowOptions();
        QCOMPARE(window.size(), expected);
        QCOMPARE(window.minimumSize(), QSize(800, 500));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        // White where no view covers it.
        const QImage shot = window.grab().toImage();
        // The image's own size is used because a grab is in device pixels, which differ from the
        // window's on a scaled screen. At 1160 x 720 and a ratio of 1 the sampled point is (580,
        // 718). The value reads alpha, red, green, blue, so this is opaque white.
        QCOMPARE(shot.pixel(shot.width() / 2, shot.height() - 2), 0xFFFFFFFFu);
    }

    void resizeStoresSize()
    {
        MainWindow window(*m_prefs);
        window.applyWindowOptions();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Opening at the default size writes nothing.
        QCOMPARE(m_prefs->getInt(QStringLiteral("window_width")), std::nullopt);
        window.resize(1000, 700);
        QTRY_COMPARE(m_prefs->getInt(QStringLiteral("window_width")), std::optional<qint64>(1000));
        // Only the width is waited for; the height is compared at once, so both have to be stored
        // by the time the width shows up.
        QCOMPARE(m_prefs->getInt(QStringLiteral("window_height")), std::optional<qint64>(700));
        window.resize(500, 300); // held at the minimum
        // The request for 500 x 300 is stored as 800 x 500, the size the window really took, not
        // the one asked for.
        QTRY_COMPARE(m_prefs->getInt(QStringLiteral("window_width")), std::optional<qint64>(800));
        QCOMPARE(m_prefs->getInt(QStringLiteral("window_height")), std::optional<qint64>(500));
        // A new window opens at the stored size.
        MainWindow next(*m_prefs);
        next.applyWindowOptions();
        QCOMPARE(next.size(), QSize(800, 500));
    }

    // The order is compared straight after close returns, so both handlers have to run inside the
    // close itself, the flush first. Exiting first could end the program with the change still in
    // memory.
    void closeFlushesThenExits()
    {
        auto machine = makeMachine();
        QVERIFY(machine->init());
        // Clears whatever loading left to be written, so that the pending save checked below comes
        // from the sortRule change.
        QVERIFY(machine->flushPendingSaves());
        MainWindow window(*m_prefs);
        QStringList order;
        int exitCode = -1;
        machine->sortRule = 2;
        machine->save();
        QVERIFY(machine->hasPendingSaves());
        window.setBeforeExit([&] {
            order << QStringLiteral("flush");
            machine->flushPendingSaves();
        });
        window.setExitHandler([&](int code) {
            order << QStringLiteral("exit");
            exitCode = code;
        });
        window.show();
        QVERIFY(window.close());
        QCOMPARE(order, (QStringList{QStringLiteral("flush"), QStringLiteral("exit")}));
        QCOMPARE(exitCode, 0);
        QVERIFY(!machine->hasPendingSaves());
        QFile db(m_dir->path() + QStringLiteral("/kavenda/db.json"));
        QVERIFY(db.open(QIODevice::ReadOnly));
        // The match needs compact JSON: a space after the colon would fail it.
        QVERIFY(db.readAll().contains("\"sortRule\":2"));
    }

    // A desktop session ends the program with SIGTERM at logout: the pending save must reach the
    // disk through the normal close before the program exits. SIGINT and SIGHUP do the same.
    void signalRunsTheNormalClose_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalRunsTheNormalClose()
    {
        QFETCH(int, signalNumber);
        NoteMachine::Services s;
        s.preferences = m_prefs;
        s.credentials = std::make_shared<MemoryCredentialStore>();
        s.autoInit = false;
        s.analysisDelayMs = 0;
        s.saveDelayMs = 60000; // the save stays pending until something flushes it
        NoteMachine machine(s);
        QVERIFY(machine.init());
        QVERIFY(machine.flushPendingSaves());

        MainWindow window(*m_prefs);
        int exitCode = -1;
        window.setBeforeExit([&] { machine.flushPendingSaves(); });
        window.setExitHandler([&](int code) { exitCode = code; });
        // Has to exist before the signal is raised, since the default action of all three signals
        // ends the process, and the test run with it.
        SignalWatcher watcher;
        // As start-up wires it once the window is shown.
        connect(&watcher, &SignalWatcher::termination, &window, &QWidget::close);
        window.show();

        // A text that occurs nowhere else in the test, so finding it in db.json proves that this
        // very change was written.
        machine.tagList = {QStringLiteral("typed just before logout")};
        machine.save();
        QVERIFY(machine.hasPendingSaves());
        QVERIFY(::raise(signalNumber) == 0);
        // The close may arrive through the event loop, so it is waited for. The wait lasts 5
        // seconds by default, far below the 60000 ms save delay, so the delayed save cannot be
        // what empties the queue.
        QTRY_COMPARE(exitCode, 0);
        QVERIFY(watcher.terminationRequested());
        QVERIFY(!machine.hasPendingSaves());
        QFile db(m_dir->path() + QStringLiteral("/kavenda/db.json"));
        QVERIFY(db.open(QIODevice::ReadOnly));
        QVERIFY(db.readAll().contains("typed just before logout"));
    }

    void routesReportTheTopPage()
    {
        auto machine = makeMachine();
        MyObserver observer(machine.get());
        Router router;
        // Registered before the first push, or the opening route would go unreported. The observer
        // is also declared before the router, so it is still alive when the router is destroyed.
        router.addObserver(&observer);
        QHash<QString, Router::PageFactory> routes;
        // Each factory keeps its own copy of the name, because it runs long after the loop
        // variable is gone.
        for (const QString &name : AppLifecycleReactor::routeNames())
            routes.insert(name, [name] { return new PlaceholderPage(name, name); });
        router.setRoutes(routes);

        QVERIFY(router.pushNamed(QStringLiteral("/")));
        QCOMPARE(machine->mainPage, QStringLiteral("/"));
        QVERIFY(router.pushNamed(QStringLiteral("/settings")));
        QCOMPARE(machine->mainPage, QStringLiteral("/settings"));
        QVERIFY(router.pushNamed(QStringLiteral("/keymap")));
        QCOMPARE(machine->mainPage, QStringLiteral("/keymap"));
        QVERIFY(router.pop());
        QCOMPARE(machine->mainPage, QStringLiteral("/settings"));
        // Swaps the top entry instead of stacking on it: "/", "/settings" becomes "/", "/login",
        // so the next pop lands on "/".
        QVERIFY(router.pushReplacementNamed(QStringLiteral("/login")));
        QCOMPARE(machine->mainPage, QStringLiteral("/login"));
        QCOMPARE(router.routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/login")}));
        QVERIFY(router.pop());
        QCOMPARE(machine->mainPage, QStringLiteral("/"));
        // Nothing beneath the last page: no pop, nothing reported.
        QVERIFY(!router.pop());
        QCOMPARE(machine->mainPage, QStringLiteral("/"));
        // An anonymous page changes nothing; removing it reports the page beneath.
        router.push(new QWidget);
        QCOMPARE(machine->mainPage, QStringLiteral("/"));
        QVERIFY(router.pop());
        QVERIFY(router.pushNamed(QStringLiteral("/pdf")));
        QCOMPARE(machine->mainPage, QStringLiteral("/pdf"));
        QVERIFY(router.removeRoute(router.topPage()));
        QCOMPARE(machine->mainPage, QStringLiteral("/"));
        QVERIFY(!router.pushNamed(QStringLiteral("/unknown")));
    }

    void shellBuildsRoutesAndFollowsTheStore()
    {
        Device::setInfo({{QStringLiteral("dpr"), 1.0},
                         {QStringLiteral("width"), 1160.0},
                         {QStringLiteral("height"), 720.0},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
        StartupValues startup;
        startup.dataPath = getLocalPath();
        startup.themeMode = QStringLiteral("light");
        startup.language = QStringLiteral("en");
        startup.country = QStringLiteral("US");
        // The app takes over the machine; the pointers fetched from it below are borrowed and must
        // not be used once it is gone.
        MyApp app(makeMachine(), startup);
        NoteMachine *machine = app.noteMachine();
        AppLifecycleReactor *shell = app.reactor();

        // Adding or removing a route means changing this count too.
        QCOMPARE(AppLifecycleReactor::routeNames().size(), 14);
        for (const QString &name : AppLifecycleReactor::routeNames())
            QVERIFY2(shell->router()->hasRoute(name), qPrintable(name));
        QCOMPARE(shell->router()->topName(), QStringLiteral("/"));
        QCOMPARE(RouterCtrl::navigator(), shell->router());
        // The first build hands the start-up theme to the store.
        QCOMPARE(machine->themeMode, ThemeMode::Light);
        QCOMPARE(machine->language, QStringLiteral("en"));
        QVERIFY(!shell->usesDarkTheme());
        QCOMPARE(shell->lightTheme().text[TextRole::BodyMedium].fontSize, 15.0);
        QCOMPARE(currentAppTheme(), shell->lightTheme());

        EditorMachine *editor = shell->editorMachine();
        QVERIFY(editor);
        // The home page hands the editor state the width of its pane (less than the window).
        QVERIFY(editor->width() > 0 && editor->width() <= 1160.0);
        // One theme change must cause exactly one rebuild, done before setThemeMode returns, as
        // nothing here runs the event loop in between.
        const int builds = shell->buildCount();
        machine->setThemeMode(ThemeMode::Dark);
        QCOMPARE(shell->buildCount(), builds + 1);
        QVERIFY(shell->usesDarkTheme());
        QCOMPARE(currentAppTheme(), shell->darkTheme());
        QCOMPARE(qApp->palette().color(QPalette::Window).rgba(), 0xFF1E1E1Eu);
        // A rebuild has to keep the same editor state object; a new one would lose what the editor
        // holds.
        QCOMPARE(shell->editorMachine(), editor);

        // Unrecorded metrics are measured again, without a file to open.
        Device::resetInfo();
        machine->refresh();
        QCOMPARE(Device::info().value(QStringLiteral("type")).toString(), QStringLiteral("Pc"));
        QVERIFY(!Device::info().value(QStringLiteral("openFile")).isValid());
    }

    // The expected title is the file name up to its first dot, so plan.md gives "plan".
    void commandLineFileOpensOnceAfterLoading_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        QTest::newRow("markdown") << QStringLiteral("plan.md") << QStringLiteral("# Plan\n\nship it") << true;
        QTest::newRow("text") << QStringLiteral("todo.txt") << QStringLiteral("milk") << true;
        QTest::newRow("other kind") << QStringLiteral("photo.png") << QStringLiteral("x") << false;
    }

    void commandLineFileOpensOnceAfterLoading()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        QFETCH(bool, opens);
        const QString path = m_dir->filePath(fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        // The path is placed among the device metrics before the app is built, and the shell picks
        // it up from there.
        Device::setInfo({{QStringLiteral("dpr"), 1.0},
                         {QStringLiteral("width"), 1160.0},
                         {QStringLiteral("height"), 720.0},
                         {QStringLiteral("type"), QStringLiteral("Pc")},
                         {QStringLiteral("openFile"), path}});
        StartupValues startup;
        startup.dataPath = getLocalPath();
        MyApp app(makeMachine(), startup);
        // Set before the store loads, so that the import does not wait on the usual delays.
        app.reactor()->setHomeDelays({0, 0});
        NoteMachine *machine = app.noteMachine();
        QVERIFY(machine->init());
        const QString title = fileName.section(QLatin1Char('.'), 0, 0);
        if (opens) {
            // No note may be current until the import is done, so the null case yields an empty
            // string and the comparison is tried again.
            QTRY_COMPARE(machine->curEntity ? machine->curEntity->title : QString(), title);
            QVERIFY(machine->curEntity->isLoaded());
        }
        // The path is cleared in every row, the png one included, which is what keeps a later load
        // from handling it again.
        QTRY_COMPARE(Device::info().value(QStringLiteral("openFile")).toString(), QString());
        // A second load of the store imports nothing again.
        const qsizetype notes = machine->entityVos.size();
        QVERIFY(machine->init());
        // Gives work queued by the second load time to run; comparing at once could miss a late
        // duplicate.
        QTest::qWait(20);
        QCOMPARE(machine->entityVos.size(), notes);
    }

    void missingMediaLibraryIsNotFatal()
    {
        qputenv("LIBMPV_LIBRARY_PATH", QByteArray("/nonexistent/libmpv-missing.so"));
        const MediaLibrary::Status s = MediaLibrary::initialise();
        // Unset before the checks, because a failing QVERIFY leaves the function at once and the
        // variable would stay set.
        qunsetenv("LIBMPV_LIBRARY_PATH");
        QVERIFY(!s.loaded);
        QVERIFY(!s.error.isEmpty());
        QCOMPARE(s.path, QStringLiteral("/nonexistent/libmpv-missing.so"));
        // Looking up a function after a failed load gives null, so callers can test for it.
        QVERIFY(!MediaLibrary::resolve("mpv_create"));
    }
};

// Widgets and the palette check need the QApplication that this macro creates. The moc file is
// included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
