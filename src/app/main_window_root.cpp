/*
 * Builds the working window from Pieces: each null member gets the program's own object, the store
 * services go into one NoteMachine, and a MyApp around that machine becomes the window's content.
 * Editor services, dialogs and note readers are registered process-wide before the MyApp exists,
 * so its views can find them from the start. The accessors reach the machine and the shell through
 * m_app, which the window owns, so what they return must not be used after the window is gone.
 */
#include "app/main_window_root.h"

#include "app/app_lifecycle_reactor.h"
#include "app/app_log.h"
#include "app/app_texts.h"
#include "app/keychain_credential_store.h"
#include "app/main_window.h"
#include "app/my_app.h"
#include "app/network_download_queue.h"
#include "app/startup_messages.h"
#include "cloud/cloud_api.h"
#include "editor/ai/ai_chat.h"
#include "drawing_board/stroke_history.h"
#include "editor/screen/later_editor_services.h"
#include "editor/page/page_dialogs.h"
#include "export/export_editor_services.h"
#include "export/export_platform.h"
#include "export/markdown_import_reader.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "l10n/s.h"
#include "mind_editor/mind_diagram_canvas.h"
#include "store/data_folder.h"
#include "store/diagram_read_ahead.h"
#include "store/note_machine.h"
#include "store/preference_store.h"
#include "workspace/framed_page_dialogs.h"


namespace {

// Tells the user once, after the store has loaded, when its index had to be rebuilt.
void reportLoadingOnce(MainWindow &window, NoteMachine &machine, const QString &dataFolder)
{
    // The window is the connection's context, so its end drops the report. The folder is captured
    // by value because this function returns before the signal comes; an empty text still uses up
    // the single shot.
    QObject::connect(
        &machine, &NoteMachine::loaded, &window,
        [&window, &machine, dataFolder] {
            const QString text =
                loadReportText(machine.loadReport, dataFolder, machine.allNoteList.size());
            if (text.isEmpty())
                return;
            qCWarning(lcApp).noquote() << "start-up:" << text;
            PageDialogs::current().inform(&window, S::current().kavenda(), text);
        },
        Qt::SingleShotConnection);
}

} // namespace

void MainWindowRoot::installNoteReaders()
{
    installStrokeListBuilder();
    // Any field other than mindMap is read as a flow chart.
    setDiagramTextReader([](DiagramField field, std::string_view utf8) {
        return field == DiagramField::mindMap ? readMindMapText(utf8) : readFlowChartText(utf8);
    });
}

MainWindowRoot::MainWindowRoot(Pieces pieces)
    : m_preferences(pieces.preferences ? std::move(pieces.preferences) : std::make_shared<PreferenceStore>())
{
    if (!pieces.documentsFolder.isEmpty())
        setDocumentsFolder(pieces.documentsFolder);

    // The window keeps a reference to the preferences, not a share of them, so m_preferences must
    // outlive it.
    m_window = std::make_unique<MainWindow>(*m_preferences);
    m_window->setWindowTitle(S::current().kavenda());
    m_window->applyWindowOptions();

    NoteMachine::Services services;
    services.preferences = m_preferences;
    services.credentials = pieces.credentials ? std::move(pieces.credentials)
                                              : std::make_shared<KeychainCredentialStore>();
    services.downloads = pieces.downloads ? std::move(pieces.downloads) : std::make_shared<NetworkDownloadQueue>();
    services.texts = pieces.texts ? std::move(pieces.texts) : std::make_shared<AppTexts>();
    services.analysisDelayMs = pieces.analysisDelayMs;
    // Imported files are read as Markdown.
    services.importReader = std::make_shared<MarkdownImportReader>();
    services.preloadedCredentials = {QString::fromLatin1(ai::ServiceSettings::kApiKeyCredential)};
    std::shared_ptr<CloudApi> cloud = pieces.cloud ? std::move(pieces.cloud) : std::make_shared<CloudApi>();
    services.cloud = cloud;
    // Copied now because pieces.startup is moved into the MyApp below and the loading report still
    // needs the path.
    const QString dataFolder = pieces.startup.dataPath;
    // Export serves the note page's export requests and the "/export" and "/import" pages.
    std::shared_ptr<ExportPlatform> exportPlatform =
        pieces.exportPlatform ? std::move(pieces.exportPlatform) : std::make_shared<ExportPlatform>();
    LaterEditorServices::install(std::make_shared<ExportEditorServices>(exportPlatform));
    // The note page's questions and messages in the frame of the window's other dialogs.
    PageDialogs::install(std::make_shared<FramedPageDialogs>());
    installNoteReaders();
    m_app = new MyApp(std::make_unique<NoteMachine>(services), std::move(pieces.startup), nullptr, cloud);
    m_app->reactor()->setExportPlatform(exportPlatform);
    // Adding it to the window's layout makes the window its parent and owner; it was created
    // without one.
    m_window->setContent(m_app);
    MyApp *app = m_app;
    // closeEvent calls this before it asks the writer for unsaved text, so what the flush hands
    // over is part of that check.
    m_window->setBeforeExit([app] { app->flushPendingSaves(); });
    QObject::connect(m_window.get(), &MainWindow::focusGained, m_app, &MyApp::rebuild);
    if (pieces.reportLoading)
        reportLoadingOnce(*m_window, *m_app->noteMachine(), dataFolder);
}

MainWindowRoot::~MainWindowRoot()
{
    // The window goes first, taking the MyApp with it, while the installed services are still
    // there for the views being destroyed. m_app dangles from here on.
    m_window.reset();
    LaterEditorServices::install(nullptr);
    PageDialogs::install(nullptr);
}

NoteMachine &MainWindowRoot::notes() const
{
    return *m_app->noteMachine();
}

AppLifecycleReactor &MainWindowRoot::shell() const
{
    return *m_app->reactor();
}

EditorMachine &MainWindowRoot::editor() const
{
    return *m_app->reactor()->editorMachine();
}

WorkspaceContext &MainWindowRoot::workspace() const
{
    return *m_app->reactor()->workspace();
}
