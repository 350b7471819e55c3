// Start-up: device information, media library, data folder, theme settings, language, window,
// root view, and the one-time app-store shortcut copy.

#include "app/app_fonts.h"
#include "app/app_store_shortcuts.h"
#include "app/app_texts.h"
#include "app/keychain_credential_store.h"
#include "app/main_window.h"
#include "editor/components/media_library.h"
#include "app/my_app.h"
#include "app/network_download_queue.h"
#include "app/startup.h"
#include "document/markdown/markdown_reader.h"
#include "l10n/language_setting.h"
#include "l10n/s.h"
#include "store/device.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kavenda"));
    QCoreApplication::setApplicationName(QStringLiteral("kavenda"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.5.6"));

    const QStringList args = QCoreApplication::arguments();
    const QString openFile = args.size() > 1 ? args.at(1) : QString();

    MediaLibrary::initialise();

    auto prefs = std::make_shared<PreferenceStore>();
    const QSize firstSize = storedWindowSize(*prefs).expandedTo(kMinimumWindowSize);
    const QScreen *screen = QGuiApplication::primaryScreen();
    Device::setInfo({{QStringLiteral("dpr"), screen ? screen->devicePixelRatio() : 1.0},
                     {QStringLiteral("width"), double(firstSize.width())},
                     {QStringLiteral("height"), double(firstSize.height())},
                     {QStringLiteral("type"), QStringLiteral("Pc")},
                     {QStringLiteral("openFile"), openFile}});

    const StartupValues startup = initBaseData(*prefs);
    if (startup.dataPath.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Kavenda"),
                              QStringLiteral("The data folder under Documents cannot be used. "
                                             "Check that the Documents folder exists and is "
                                             "writable, then start Kavenda again."));
        return 1;
    }
    AppFonts::registerMsyh();

    LanguageSetting language;
    language.language = startup.language;
    language.country = startup.country;
    S::load(resolveSupportedLocale(requestedLocale(language, QLocale::system())));
    // A note block too long to show is replaced on screen by this message.
    setTooLongMessage([](const QString& blockStart) { return S::current().errorToLong(blockStart); });

    MainWindow window(*prefs);
    window.setWindowTitle(S::current().kavenda());
    window.applyWindowOptions();

    NoteMachine::Services services;
    services.preferences = prefs;
    services.credentials = std::make_shared<KeychainCredentialStore>();
    services.downloads = std::make_shared<NetworkDownloadQueue>();
    services.texts = std::make_shared<AppTexts>();
    auto *root = new MyApp(std::make_unique<NoteMachine>(services), startup);
    window.setContent(root);
    window.setBeforeExit([root] { root->flushPendingSaves(); });
    QObject::connect(&window, &MainWindow::focusGained, root, &MyApp::rebuild);

    window.show();
    window.raise();
    window.activateWindow();

    moveLnkFileToDesktopIfWindows();
    return app.exec();
}
