#pragma once

#include "app/startup.h"

#include <QString>

#include <functional>
#include <memory>

class AppLifecycleReactor;
class CloudApi;
class CredentialStore;
class DownloadQueue;
class EditorMachine;
class ExportPlatform;
class MainWindow;
class MyApp;
class NoteMachine;
class PreferenceStore;
class StoreTexts;
class WorkspaceContext;

// The main window as the program runs it: the frameless window, the root view with the one
// NoteMachine, the application shell and its EditorMachine, the flush before exit, the rebuild
// when the window gains the focus and the message about a rebuilt index after loading.
//
// main() builds it after the data folder has been checked and locked; the application-level
// tests build the same thing on a temporary folder with in-memory stores. The window is not shown
// here: the caller shows it.
class MainWindowRoot
{
public:
    // Has note files read for opening go straight into what their editors show: a whiteboard into
    // the board's strokes, a big diagram into its editor's records. Before any note is read.
    static void installNoteReaders();

    // What the window is built from. Null members get what the program uses.
    struct Pieces
    {
        // The user's preferences (null: the platform's preference store).
        std::shared_ptr<PreferenceStore> preferences;
        // Secrets (null: the desktop's secret service through QtKeychain).
        std::shared_ptr<CredentialStore> credentials;
        // Downloads (null: over the network).
        std::shared_ptr<DownloadQueue> downloads;
        // The cloud service (null: a new one over the service addresses of the preferences).
        std::shared_ptr<CloudApi> cloud;
        // The store's texts (null: the message catalogue of the current language).
        std::shared_ptr<StoreTexts> texts;
        // The file dialogs of export and import (null: the platform's).
        std::shared_ptr<ExportPlatform> exportPlatform;
        // A Documents folder to use instead of the platform's (tests): the locator and the data
        // folder "kavenda" go below it. Empty: the one the program already uses.
        QString documentsFolder;
        // The start-up values read before the first frame; `dataPath` is the checked data folder.
        StartupValues startup;
        // Delay of the store's usage report after loading (ms).
        int analysisDelayMs = 1000;
        // Shows the message about a rebuilt index once the store has loaded (a modal box: tests
        // switch it off).
        bool reportLoading = true;
    };

    explicit MainWindowRoot(Pieces pieces);
    ~MainWindowRoot();
    MainWindowRoot(const MainWindowRoot &) = delete;
    MainWindowRoot &operator=(const MainWindowRoot &) = delete;

    [[nodiscard]] MainWindow &window() const { return *m_window; }
    [[nodiscard]] MyApp &app() const { return *m_app; }
    [[nodiscard]] NoteMachine &notes() const;
    // The shell below the root view (router, workspace, editor state).
    [[nodiscard]] AppLifecycleReactor &shell() const;
    [[nodiscard]] EditorMachine &editor() const;
    [[nodiscard]] WorkspaceContext &workspace() const;
    [[nodiscard]] PreferenceStore &preferences() const { return *m_preferences; }

private:
    std::shared_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<MainWindow> m_window;
    MyApp *m_app = nullptr; // owned by the window
};
