#pragma once

#include "app/startup.h"
#include "l10n/locale_names.h"
#include "store/app_theme.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class EditorMachine;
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

    AppLifecycleReactor(NoteMachine *machine, StartupValues startup, QWidget *parent = nullptr);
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

private:
    void buildRoutes();
    void hideBar();
    // The home page brings its own caption; other pages show the window's.
    void showWindowCaption();

    QPointer<NoteMachine> m_machine;
    StartupValues m_startup;
    std::unique_ptr<EditorMachine> m_editor;
    std::unique_ptr<WorkspaceContext> m_workspace;
    Router *m_router = nullptr;
    bool m_firstBuild = true;
    int m_builds = 0;
    QPalette m_desktopPalette;
    AppTheme m_light;
    AppTheme m_dark;
    bool m_usesDark = false;
    std::optional<AppTheme> m_applied;
    std::optional<LocaleId> m_locale;
};
