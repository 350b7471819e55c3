#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CloudSyncService;
class EditorMachine;
class EditorViews;
class FileCenterService;
class LayerControls;
class NoteMachine;
class NoteOpener;
class WorkspaceUi;

// What every view of the workspace reads: the app-wide NoteMachine, the one EditorMachine, the
// services of later subsystems, the shared note-opening sequence and the deferral delays. The
// home page owns nothing of it; the application shell makes one per EditorMachine and hands it
// to the pages of "/" and "/note".
class WorkspaceContext : public QObject
{
    Q_OBJECT
public:
    // Null members get their defaults (no cloud, no file centre, the editor stand-in, no note
    // layers, real toasts and dialogs).
    struct Services
    {
        std::shared_ptr<CloudSyncService> cloud;
        std::shared_ptr<FileCenterService> fileCenter;
        std::shared_ptr<EditorViews> editorViews;
        std::shared_ptr<LayerControls> layers;
        std::shared_ptr<WorkspaceUi> ui;
    };

    // Delays in ms; tests shorten them.
    struct Delays
    {
        int switchMs = 100;          // from a tap to the note switch
        int openFileMs = 1000;       // from importing the command-line file to showing it
        int clearOpenFileMs = 600;   // from opening that file to forgetting its path
        int reloadMs = 1000;         // before reloading a current note the store replaced
        int focusSearchMs = 600;     // from showing the list (Ctrl+Q) to focusing its search
        int paneAnimationMs = 300;   // side panes sliding in and out
        int backWindowMs = 1000;     // a second back request within this leaves the application
        int deleteDoneMs = 600;      // after a plain delete from the tree, before the editor shows
        int recordMs = 100;          // from a recording note on the note page to its recording
    };

    WorkspaceContext(NoteMachine &notes, EditorMachine &editor, Services services = {},
                     QObject *parent = nullptr);
    ~WorkspaceContext() override;

    [[nodiscard]] NoteMachine &notes() const { return m_notes; }
    [[nodiscard]] EditorMachine &editor() const { return m_editor; }
    [[nodiscard]] CloudSyncService &cloud() const { return *m_services.cloud; }
    [[nodiscard]] FileCenterService &fileCenter() const { return *m_services.fileCenter; }
    [[nodiscard]] EditorViews &editorViews() const { return *m_services.editorViews; }
    [[nodiscard]] LayerControls &layers() const { return *m_services.layers; }
    [[nodiscard]] WorkspaceUi &ui() const { return *m_services.ui; }
    [[nodiscard]] NoteOpener &opener() const { return *m_opener; }

    // "Pc", "Pad", "Phone", or empty before the device information is recorded.
    [[nodiscard]] QString deviceType() const;
    [[nodiscard]] bool isPhone() const;
    [[nodiscard]] bool isPad() const;

    Delays delays;
    // The input of the note search field (the editor's search focus node); null while no list
    // header is shown.
    QPointer<QWidget> searchFocus;
    // The page whose window toasts and dialogs appear over (the home page or the note page).
    QPointer<QWidget> toastAnchor;
    // Rebuilds the relation graph of the current note: NoteMachine::updateRelation (tests may
    // replace it).
    std::function<void()> updateRelation;
    // Takes the single-instance lock of a new data folder and releases the old one (false, with the
    // reason, when it cannot be taken; the old lock is kept then). Installed by the application;
    // unset, no lock is held.
    std::function<bool(const QString &dataFolder, QString *error)> moveInstanceLock;

private:
    NoteMachine &m_notes;
    EditorMachine &m_editor;
    Services m_services;
    std::unique_ptr<NoteOpener> m_opener;
};
