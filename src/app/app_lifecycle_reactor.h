#pragma once

#include "app/startup.h"
#include "l10n/locale_names.h"
#include "store/app_theme.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CloudApi;
class EditorMachine;
class ExportPlatform;
class NoteMachine;
class Router;
class WorkspaceContext;

// The view below MyApp. Owns the one EditorMachine and the router with the named routes, and at
// every notification of the note store rebuilds what depends on it: device metrics, the light and
// dark themes and the interface language.
class AppLifecycleReactor : public QWidget
{
    Q_OBJECT
public:
    // The 14 named routes, "/" first.
    static const QStringList &routeNames();

    // `cloud`: the store's cloud service, whose pages the cloud routes show (null: none).
    AppLifecycleReactor(NoteMachine *machine, StartupValues startup, QWidget *parent = nullptr,
                        std::shared_ptr<CloudApi> cloud = nullptr);
    ~AppLifecycleReactor() override;

    [[nodiscard]] EditorMachine *editorMachine() const { return m_editor.get(); }
    // What the workspace pages ("/" and "/note") share.
    [[nodiscard]] WorkspaceContext *workspace() const { return m_workspace.get(); }
    [[nodiscard]] Router *router() const { return m_router; }
    [[nodiscard]] const AppTheme &lightTheme() const { return m_light; }
    [[nodiscard]] const AppTheme &darkTheme() const { return m_dark; }
    [[nodiscard]] bool usesDarkTheme() const { return m_usesDark; }
    [[nodiscard]] int buildCount() const { return m_builds; }

    // Re-reads the store and applies themes and language.
    void rebuild();

    // Delays of the home page's first-frame work; tests shorten them.
    struct HomeDelays {
        int switchToOpenedMs = 1000; // from creating the note of the file to showing it
        int clearOpenFileMs = 600;   // from opening the file to forgetting its path
    };
    void setHomeDelays(HomeDelays delays);

    // The file dialogs of the export and import pages (null: the platform's).
    void setExportPlatform(std::shared_ptr<ExportPlatform> platform) { m_exportPlatform = std::move(platform); }

    // Where the desktop's own palette comes from (decides the "system" theme). The default reads
    // the platform's palette; tests hand in one of their own.
    using DesktopPaletteSource = std::function<QPalette()>;
    void setDesktopPaletteSource(DesktopPaletteSource source);
    [[nodiscard]] static QPalette platformPalette();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The desktop changed its colours: with the theme "system", light and dark follow.
    void desktopThemeChanged();
    // Every widget hears of a new interface language (QEvent::LanguageChange).
    static void announceLanguageChange();

    void buildRoutes();
    void hideBar();
    // The home page brings its own caption; other pages show the window's.
    void showWindowCaption();
    // Alt+Left and Escape go back one page.
    void installBackKeys();

    QPointer<NoteMachine> m_machine;
    std::shared_ptr<CloudApi> m_cloud;
    StartupValues m_startup;
    std::unique_ptr<EditorMachine> m_editor;
    std::unique_ptr<WorkspaceContext> m_workspace;
    std::shared_ptr<ExportPlatform> m_exportPlatform;
    Router *m_router = nullptr;
    bool m_firstBuild = true;
    int m_builds = 0;
    QPalette m_desktopPalette;
    DesktopPaletteSource m_desktopPaletteSource;
    bool m_readingDesktopPalette = false;
    bool m_desktopCheckQueued = false;
    AppTheme m_light;
    AppTheme m_dark;
    bool m_usesDark = false;
    std::optional<AppTheme> m_applied;
    std::optional<LocaleId> m_locale;
};
