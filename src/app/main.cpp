// Start-up: device information, data folder, theme settings, language, the data
// folder's checks and lock, window, root view, and the one-time app-store shortcut copy.

#include "app/app_fonts.h"
#include "app/app_log.h"
#include "app/data_folder_setup.h"
#include "app/instance_lock.h"
#include "app/app_store_shortcuts.h"
#include "app/main_window.h"
#include "app/main_window_root.h"
#include "app/signal_watcher.h"
#include "app/startup.h"
#include "app/startup_messages.h"
#include "app/startup_prompts.h"
#include "document/markdown/markdown_reader.h"
#include "l10n/language_setting.h"
#include "l10n/s.h"
#include "store/device.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The first widget's accessibility bridge connects to the desktop's session bus, and so does
    // the secret service later: a connection that takes a while (most of all where no bus runs
    // and one is looked for) held up building the window. It is made on a worker meanwhile.
    QThreadPool::globalInstance()->start([] { (void)QDBusConnection::sessionBus(); });
    QCoreApplication::setOrganizationName(QStringLiteral("kavenda"));
    QCoreApplication::setApplicationName(QStringLiteral("kavenda"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.5.6"));

    // Logout (SIGTERM), Ctrl+C and a closed terminal end the program through its normal close.
    SignalWatcher signalWatcher;
    QPointer<MainWindow> shownWindow;
    QObject::connect(&signalWatcher, &SignalWatcher::termination, &app, [&shownWindow] {
        if (shownWindow)
            shownWindow->closeForTermination(); // queued input, then pending saves; exits with 0
        else
            QCoreApplication::exit(0); // still starting: leaves any open question
    });

    const QStringList args = QCoreApplication::arguments();
    const QString openFile = args.size() > 1 ? args.at(1) : QString();

    // The media library (libmpv) is loaded by the first audio or video player, not here: it pulls
    // in about a hundred and fifty libraries, whose loading took longer than building the window,
    // and a load on another thread holds the library loader the window needs meanwhile.

    auto prefs = std::make_shared<PreferenceStore>();
    const QSize firstSize = storedWindowSize(*prefs).expandedTo(kMinimumWindowSize);
    const QScreen *screen = QGuiApplication::primaryScreen();
    Device::setInfo({{QStringLiteral("dpr"), screen ? screen->devicePixelRatio() : 1.0},
                     {QStringLiteral("width"), double(firstSize.width())},
                     {QStringLiteral("height"), double(firstSize.height())},
                     {QStringLiteral("type"), QStringLiteral("Pc")},
                     {QStringLiteral("openFile"), openFile}});

    StartupValues startup = initBaseData(*prefs);

    LanguageSetting language;
    language.language = startup.language;
    language.country = startup.country;
    S::load(resolveSupportedLocale(requestedLocale(language, QLocale::system())));
    // A note block too long to show is replaced on screen by this message.
    setTooLongMessage([](const QString& blockStart) { return S::current().errorToLong(blockStart); });

    // Before anything is read or written there: a data folder that can hold the notes (the user
    // is asked when it cannot), held by this copy of the program alone.
    MessageBoxPrompts prompts([&signalWatcher] { return signalWatcher.terminationRequested(); });
    const std::optional<QString> dataFolder = prepareDataFolder(prompts);
    if (signalWatcher.terminationRequested())
        return 0;
    if (!dataFolder)
        return 1;
    startup.dataPath = *dataFolder;
    InstanceLock lock(*dataFolder);
    if (!lock.tryLock()) {
        if (lock.error() == QLockFile::LockFailedError) {
            lock.askHolderToRaise();
            prompts.inform(folderAlreadyOpenText(*dataFolder));
        } else {
            DataFolderState state;
            state.kind = DataFolderState::Kind::NotWritable;
            state.detail = lock.lockFilePath();
            prompts.inform(dataFolderProblemText(*dataFolder, state));
        }
        return signalWatcher.terminationRequested() ? 0 : 1;
    }

    // The data folder can move while the program runs (settings): the lock moves with it.
    InstanceLock::setCurrent(&lock);
    // Changes kept aside when the program last had to end without writing them.
    offerKeptChanges(prompts, *dataFolder);
    if (signalWatcher.terminationRequested())
        return 0;

    // The index and the current note (a whiteboard read straight into the board's strokes, a big
    // diagram into its editor's records) are read from here on, while the fonts and the window
    // are set up.
    MainWindowRoot::installNoteReaders();
    NoteMachine::startReadingAhead(*prefs);
    AppFonts::registerMsyh();

    MainWindowRoot::Pieces pieces;
    pieces.preferences = prefs;
    pieces.startup = startup;
    MainWindowRoot root(std::move(pieces));
    MainWindow &window = root.window();
    QObject::connect(&lock, &InstanceLock::raiseRequested, &window, [&window] {
        if (window.isMinimized())
            window.showNormal();
        window.raise();
        window.activateWindow();
    });

    window.show();
    window.raise();
    window.activateWindow();
    shownWindow = &window;

    moveLnkFileToDesktopIfWindows();
    const int code = app.exec();
    // The preference changes of the last moments (the window closed right after one) are
    // written before the program ends.
    prefs->flush();
    return code;
}
