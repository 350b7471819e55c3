/*
 * Hosts the application's router and keeps what its pages share: the editor, the workspace, the
 * theme and the language. Everything converges on rebuild(), which runs once during construction,
 * again whenever the note machine changes, and when the desktop turns from light to dark or back.
 * It creates the editor and workspace only once, then works out the theme and locale afresh,
 * applies them only if they differ, and hands the router new page factories. The router must exist
 * before the first rebuild(), and that rebuild must finish before the first route is pushed.
 */
#include "app/app_lifecycle_reactor.h"

#include "file_center/file_center_service_impl.h"

#include "app/instance_lock.h"
#include "app/mind_map_install.h"
#include "workspace/key_map_page.h"
#include "workspace/settings_page.h"

#include "editor/screen/note_page_parts.h"

#include "app/app_fonts.h"
#include "app/flow_chart_setup.h"
#include "app/my_observer.h"
#include "drawing_board/drawing_board_layer.h"
#include "drawing_board/drawing_board_parts.h"
#include "drawing_board/whiteboard_layer_controls.h"
#include "cloud/cloud_api.h"
#include "cloud/workspace_cloud.h"
#include "app/placeholder_page.h"
#include "app/router.h"
#include "app/router_ctrl.h"
#include "app/theme_applier.h"
#include "editor/page/editor_machine.h"
#include "export/export_pdf_page.h"
#include "export/transfer_pages.h"
#include "l10n/language_setting.h"
#include "l10n/s.h"
#include "store/device.h"
#include "store/note_machine.h"
#include "workspace/home_page.h"
#include "workspace/note_page.h"
#include "workspace/workspace_page_parts.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QApplication>
#include <QGuiApplication>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The stored width may be text or a number. A missing value, an empty string and the number 0
// count as unrecorded, while any non-empty string counts as recorded, even "0".
bool widthUnrecorded()
{
    const QVariant w = Device::info().value(QStringLiteral("width"));
    if (w.typeId() == QMetaType::QString)
        return w.toString().isEmpty();
    bool ok = false;
    const double d = w.toDouble(&ok);
    return !ok || d == 0;
}

// The heading of a page that is not built yet.
QString placeholderTitle(const QString &route)
{
    const S &s = S::current();
    if (route == QLatin1String("/login"))
        return s.login();
    if (route == QLatin1String("/quilp"))
        return s.quilp();
    if (route == QLatin1String("/import"))
        return s.import();
    if (route == QLatin1String("/export"))
        return s.export_();
    // A route without a heading of its own shows its name, so "/avatar" is headed "/avatar".
    return route;
}

} // namespace

// buildRoutes() registers a factory for exactly these names, so a new page needs an entry here as
// well as a branch there.
const QStringList &AppLifecycleReactor::routeNames()
{
    static const QStringList names = {
        QStringLiteral("/"),         QStringLiteral("/keymap"),  QStringLiteral("/note"),
        QStringLiteral("/login"),    QStringLiteral("/import"),  QStringLiteral("/export"),
        QStringLiteral("/avatar"),   QStringLiteral("/info"),    QStringLiteral("/account"),
        QStringLiteral("/password"), QStringLiteral("/secret"),  QStringLiteral("/settings"),
        QStringLiteral("/pdf"),      QStringLiteral("/quilp")};
    return names;
}

// The desktop palette is taken in the initialiser list, before rebuild() applies a theme, so the
// first choice between light and dark rests on the palette found at start. The machine and the
// cloud may both be null; rebuild() and buildRoutes() then leave out what depends on them.
AppLifecycleReactor::AppLifecycleReactor(NoteMachine *machine, StartupValues startup, QWidget *parent,
                                         std::shared_ptr<CloudApi> cloud)
    : QWidget(parent)
    , m_machine(machine)
    , m_cloud(std::move(cloud))
    , m_startup(std::move(startup))
    , m_desktopPalette(QGuiApplication::palette())
    , m_desktopPaletteSource(&AppLifecycleReactor::platformPalette)
{
    setObjectName(QStringLiteral("appLifecycleReactor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_router = new Router(this);
    m_router->setObjectName(QStringLiteral("router"));
    layout->addWidget(m_router);
    // Connected before the first push, so the back keys follow the page stack from its first page
    // on.
    installBackKeys();
    RouterCtrl::setNavigator(m_router);
    m_router->addObserver(MyObserver::getInstance(machine));

    // The push needs the factories that rebuild() registers, and those capture the workspace it
    // creates.
    rebuild();
    m_router->pushNamed(QStringLiteral("/"));

    // Connected only after the first rebuild(), so a change signalled while that one stores the
    // default theme cannot enter it a second time.
    if (machine)
        connect(machine, &NoteMachine::changed, this, &AppLifecycleReactor::rebuild);
    connect(m_router, &QStackedWidget::currentChanged, this, &AppLifecycleReactor::showWindowCaption);
    // The first page was pushed before the connection above existed, so its caption state is set
    // by hand.
    showWindowCaption();
    // A filter on the application object sees the events of all its widgets, including windows
    // opened later.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    hideBar();
            });
}

// The router is deleted by hand because members are destroyed before the QWidget base deletes its
// children. Left to the base, pages would still hold references to a workspace and an editor that
// are already gone.
AppLifecycleReactor::~AppLifecycleReactor()
{
    // Cleared only if it is still this router, so a navigator set by another view stays in place.
    if (RouterCtrl::navigator() == m_router)
        RouterCtrl::setNavigator(nullptr);
    // The cloud object is shared and may outlive this view, and its navigator holds a plain
    // pointer to the router.
    if (m_cloud)
        m_cloud->navigator = nullptr;
    // The pages go before the workspace state they read.
    delete m_router;
    m_router = nullptr;
}

void AppLifecycleReactor::setDesktopPaletteSource(DesktopPaletteSource source)
{
    // An empty source brings back the platform palette, so m_desktopPaletteSource can be called
    // without a check.
    m_desktopPaletteSource = source ? std::move(source) : DesktopPaletteSource(&AppLifecycleReactor::platformPalette);
}

QPalette AppLifecycleReactor::platformPalette()
{
    // The application's palette is resolved against the platform's: one without a role of its
    // own is the platform's palette. Put the application's back at once.
    const QPalette own = QGuiApplication::palette();
    // Setting an empty palette drops the application's own roles, and the next read then yields
    // the platform's colours.
    QGuiApplication::setPalette(QPalette());
    QPalette desktop = QGuiApplication::palette();
    QGuiApplication::setPalette(own);
    // With an empty mask no role counts as set explicitly, so the result is a plain set of desktop
    // colours.
    desktop.setResolveMask(0);
    return desktop;
}

bool AppLifecycleReactor::eventFilter(QObject *watched, QEvent *event)
{
    // The platform reports a new desktop theme to each window; one check for all of them.
    if (event->type() == QEvent::ThemeChange && !m_readingDesktopPalette && !m_desktopCheckQueued) {
        // With three windows open, three events arrive but only the first queues a check. It runs
        // from the event loop, after the current event has been handled, and clears the flag first
        // so that a later theme change can queue another.
        m_desktopCheckQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_desktopCheckQueued = false;
            desktopThemeChanged();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void AppLifecycleReactor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made before it sat in the window, this view could not reach the window's caption then: the
    // caption is set for the page shown before the window's first frame, so that frame is not
    // painted with it and then painted whole again without it.
    showWindowCaption();
}

void AppLifecycleReactor::desktopThemeChanged()
{
    // The source may swap the application's palette while it reads. The flag makes eventFilter()
    // ignore theme changes that arrive meanwhile, which could otherwise queue check after check.
    m_readingDesktopPalette = true;
    const QPalette desktop = m_desktopPaletteSource();
    m_readingDesktopPalette = false;
    // Only a switch between light and dark matters here. Going from one light desktop theme to
    // another ends at this point, without a rebuild.
    if (isDarkPalette(desktop) == isDarkPalette(m_desktopPalette))
        return;
    m_desktopPalette = desktop;
    rebuild();
}

// Delivery is synchronous: when this returns, the widgets have handled the event. The new strings
// must therefore be loaded before the call, as rebuild() does.
void AppLifecycleReactor::announceLanguageChange()
{
    // A widget passes the event on to its children.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
}

void AppLifecycleReactor::setHomeDelays(HomeDelays delays)
{
    // Without a note machine there is no workspace, and the delays are dropped rather than kept
    // for later.
    if (!m_workspace)
        return;
    m_workspace->delays.openFileMs = delays.switchToOpenedMs;
    m_workspace->delays.clearOpenFileMs = delays.clearOpenFileMs;
}

void AppLifecycleReactor::installBackKeys()
{
    // Every page above the home page has a way back from the keyboard: Alt+Left, and Escape on
    // pages other than the note page (where Escape belongs to the editor). The keys are only
    // armed on such pages, so that the home page's editor keeps them.
    Router *router = m_router;
    auto *altLeft = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), m_router);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_router);
    for (QShortcut *shortcut : {altLeft, escape}) {
        // The keys work only while the focus is in the router or in a widget below it, so other
        // windows keep their own Escape.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setEnabled(false);
        connect(shortcut, &QShortcut::activated, m_router, [router] {
            // The stack is checked again at the key press, since the enabled state is refreshed
            // only when the current page changes.
            if (router->canPop() && router->topName() != QLatin1String("/"))
                router->pop();
        });
    }
    connect(m_router, &QStackedWidget::currentChanged, this, [router, altLeft, escape] {
        const QString top = router->topName();
        // With "/settings" over "/" both keys are armed, with "/note" over "/" only Alt+Left, and
        // on "/" neither.
        const bool above = router->canPop() && top != QLatin1String("/");
        altLeft->setEnabled(above);
        escape->setEnabled(above && top != QLatin1String("/note"));
    });
}

void AppLifecycleReactor::showWindowCaption()
{
    // The caption belongs to the surrounding window, not to this view. Until the view is placed in
    // one, window() is the view itself, the search finds nothing and the call has no effect.
    if (QWidget *caption = window()->findChild<QWidget *>(QStringLiteral("windowCaption")))
        caption->setVisible(m_router->topName() != QLatin1String("/"));
}

// The order matters: editor before workspace, which keeps a reference to it; strings before the
// window title and the language event; workspace before the routes, which copy its pointer. Since
// this runs on every change of the note machine, the costly steps are guarded by comparisons with
// what was applied last.
void AppLifecycleReactor::rebuild()
{
    ++m_builds;
    // The editor state lives as long as this view; a rebuild never replaces it.
    if (!m_editor) {
        // The note page's block views and panels, before the first note is opened.
        installNotePageParts();
        installWorkspacePageParts();
        installDrawingBoardParts();
        installMindMapParts();
        // Without a machine the editor is still created, only without preferences.
        m_editor = std::make_unique<EditorMachine>(nullptr, m_machine ? &m_machine->preferences() : nullptr);
        installDrawingBoard(*m_editor);
        // The layers of later libraries, each handing the other layers to the one before it.
        EditorMachine::DiagramCanvasFactory canvases;
        // Each call wraps the factory it is given, so the flow chart layer ends up outermost,
        // around the mind map's. The workspace does not exist yet, hence a function that looks it
        // up when needed and may return null.
        canvases = withMindMapLayer(std::move(canvases), [this] { return m_workspace.get(); });
        canvases = withFlowChartCanvas(*m_editor, std::move(canvases));
        m_editor->setDiagramCanvasFactory(std::move(canvases));
    }
    // Tested apart from the editor, because a view without a machine has an editor but never a
    // workspace.
    if (!m_workspace && m_machine) {
        WorkspaceContext::Services services;
        // The whiteboard's shortcut hooks, with the mind map's around them.
        services.layers = std::make_shared<WhiteboardLayerControls>(*m_editor);
        services.layers = withMindMapControls(*m_editor, services.layers);
        // Without a cloud these two services keep their default values.
        if (m_cloud) {
            services.cloud = std::make_shared<WorkspaceCloud>(m_cloud);
            services.fileCenter = makeFileCenterService(m_cloud);
        }
        // Wrapped last, so the flow chart's keys are outermost, then the mind map's, then the
        // whiteboard's.
        services.layers = withFlowChartKeys(*m_editor, services.layers);
        // The workspace is created a few lines below, so it too is passed as a lookup and not as a
        // pointer.
        installFlowChartPictures(*m_machine, m_cloud, [this] { return m_workspace.get(); });
        services.editorViews = std::make_shared<DrawingEditorViews>();
        m_workspace = std::make_unique<WorkspaceContext>(*m_machine, *m_editor, services);
        Router *router = m_router;
        if (m_cloud)
            m_cloud->navigator = [router](const QString &name) { return router->pushNamed(name); };
        m_workspace->ui().navigator = [router](const QString &name) { return router->pushNamed(name); };
        m_workspace->ui().popper = [router] { return router->pop(); };
        // The callback below keeps this pointer. It stays valid because m_startup and the
        // workspace holding the callback belong to the same view.
        StartupValues *startup = &m_startup;
        m_workspace->moveInstanceLock = [startup](const QString &dataFolder, QString *error) {
            InstanceLock *lock = InstanceLock::current();
            // With no lock held there is nothing to move, and the new folder is accepted. If the
            // move fails, the old data path stays in use.
            if (lock && !lock->moveTo(dataFolder, error))
                return false;
            startup->dataPath = dataFolder; // fonts are looked for there from now on
            return true;
        };
    }

    // Taken from the window only while no width is stored, so later rebuilds do not overwrite it
    // with the current window size.
    if (widthUnrecorded()) {
        const QWidget *top = window();
        Device::setInfo({{QStringLiteral("dpr"), top->devicePixelRatioF()},
                         {QStringLiteral("width"), double(top->width())},
                         {QStringLiteral("height"), double(top->height())},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
    }

    ThemeValues values;
    // The first build takes the startup values and hands them to the machine as its defaults;
    // later builds read the theme back from the machine. Without a machine, the startup values are
    // used every time.
    if (m_firstBuild || !m_machine) {
        values = startupThemeValues(m_startup);
        if (m_machine)
            m_machine->setDefaultTheme(values.mode, values.style, values.color, values.colorDark,
                                       values.fontFamily, values.fontSize, values.language,
                                       values.country);
        m_firstBuild = false;
    } else {
        values = m_machine->themeValues();
    }

    const double size = themeFontSize(values.language, values.fontSize);
    // Runs on every rebuild, which is cheap for fonts loaded before: registerFontFile() finds
    // their families in its cache.
    const QString family = themeFontFamilyFor(values.fontFamily, m_startup.dataPath,
                                              &AppFonts::registerFontFile);
    m_light = themeLight(values.style, values.color, family, size);
    m_dark = themeDark(values.colorDark, family, size);
    m_usesDark = useDarkTheme(values.mode, isDarkPalette(m_desktopPalette));
    const AppTheme &theme = m_usesDark ? m_dark : m_light;
    // Most of the application depends on the theme, so an unchanged one is not applied again; a
    // change of the machine that leaves colours and font alone stops here.
    if (!m_applied || *m_applied != theme) {
        applyTheme(*qApp, theme);
        m_applied = theme;
    }

    LanguageSetting setting;
    // An empty language means following the system, whose locale is passed along for that purpose.
    setting.language = values.language.isEmpty() ? QStringLiteral("system") : values.language;
    setting.country = values.country;
    const LocaleId locale = resolveSupportedLocale(requestedLocale(setting, QLocale::system()));
    if (!m_locale || *m_locale != locale) {
        // The first load is not announced as a change, since no page has been pushed at that
        // point.
        const bool change = m_locale.has_value();
        S::load(locale);
        m_locale = locale;
        if (change)
            announceLanguageChange();
    }
    window()->setWindowTitle(S::current().kavenda());

    buildRoutes();
    showWindowCaption();
}

void AppLifecycleReactor::buildRoutes()
{
    const bool isPhone = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Phone");
    Q_UNUSED(isPhone) // handed to the key-map and PDF pages once they exist
    QHash<QString, Router::PageFactory> routes;
    NoteMachine *machine = m_machine;
    WorkspaceContext *workspace = m_workspace.get();
    CloudApi *cloud = m_cloud.get();
    AppLifecycleReactor *self = this;
    for (const QString &name : routeNames()) {
        // The factory runs when the router asks for the page, not now. The cloud's pages come
        // first and may claim any name; a null result falls through to the branches below. Without
        // a workspace only the key map and placeholders remain.
        routes.insert(name, [name, machine, workspace, cloud, self]() -> QWidget * {
            if (workspace && cloud) {
                if (QWidget *page = createCloudPage(name, *workspace, *cloud))
                    return page;
            }
            if (workspace && name == QLatin1String("/"))
                return new HomePage(*workspace);
            if (workspace && name == QLatin1String("/note"))
                return new NotePage(*workspace);
            if (workspace && name == QLatin1String("/settings"))
                return new SettingsPage(*workspace);
            // The platform is read through the view when the page is made, so a value set after
            // the routes were built still reaches it.
            if (workspace && name == QLatin1String("/export"))
                return new ExportPage(*workspace, self->m_exportPlatform);
            if (workspace && name == QLatin1String("/import"))
                return new ImportPage(*workspace, self->m_exportPlatform);
            if (workspace && name == QLatin1String("/pdf"))
                return new ExportPdfPage(*workspace, self->m_exportPlatform);
            if (name == QLatin1String("/keymap")) {
                // Read at opening time, so the page follows the device type stored by then.
                const bool phone = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Phone");
                return new KeyMapPage(phone, [workspace] {
                    if (workspace)
                        workspace->ui().popRoute();
                });
            }
            // The account and cloud page comes with cloud sync; until then it says so.
            const bool home = name == QLatin1String("/");
            // The home placeholder, reached only without a workspace, gets the application's name
            // and the machine; the other placeholders get their own heading and no machine.
            return new PlaceholderPage(name, home ? S::current().kavenda() : placeholderTitle(name),
                                       home ? machine : nullptr, [workspace] {
                                           if (workspace)
                                               workspace->ui().popRoute();
                                       });
        });
    }
    m_router->setRoutes(std::move(routes));
}

void AppLifecycleReactor::hideBar()
{
    if (Device::info().value(QStringLiteral("type")).toString().isEmpty())
        QTimer::singleShot(1000, this, [this] { hideBar(); });
}

#include "moc_app_lifecycle_reactor.cpp"
