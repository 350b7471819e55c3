#pragma once

#include <functional>

class NoteMachine;
class QWidget;
class WorkspaceContext;

// What the workspace asks of the file sync centre. The default has no file centre: its views say
// "not available" and its calls finish at once. The file-centre subsystem installs the real one.
class FileCenterService
{
public:
    virtual ~FileCenterService();

    // The workspace the centre tells the user through (its toasts); called once by the context.
    virtual void attach(WorkspaceContext *) {}

    // The file-sync-centre view.
    virtual QWidget *createFileSyncCenter(WorkspaceContext &, bool isPhone, bool isPad, int width,
                                          int height, QWidget *parent);
    // The attachment table of the "File In Notes" tab.
    virtual QWidget *createFileManagerTable(WorkspaceContext &, QWidget *parent);
    // The drop zone around `child` that takes files dropped from the desktop.
    virtual QWidget *createDragTarget(WorkspaceContext &, QWidget *child, int width, int height,
                                      QWidget *parent);
    // Stops the file-centre directory watcher; `done` runs once it has stopped. The default has no
    // watcher.
    virtual void disposeFileCenterWatcher(std::function<void()> done) { done(); }
    // Starts the directory watcher again (on the data folder in use).
    virtual void initFileCenterWatcher(NoteMachine &) {}
    // One two-way sync pass of the file centre.
    virtual void setIsSyncCenter(NoteMachine &, std::function<void()> done) { done(); }
    // Rebuilds the attachment table's data.
    virtual void setIsFileManager(NoteMachine &, std::function<void()> done) { done(); }
    // Shows or leaves the file centre in place of the note editor: showing it remembers the bar
    // mode and hides the note list (and starts a sync pass); leaving it restores the bar mode.
    // Notifies. The default has no sync pass to start.
    virtual void setIsFileCenter(NoteMachine &notes);
    // A sync pass of the file centre is running.
    [[nodiscard]] virtual bool isFileCenterSyncing(const NoteMachine &) const;
};
