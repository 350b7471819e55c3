#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class EditorMachine;
class Entity;
class NoteMachine;
class QWidget;
class WorkspaceContext;

// What the workspace asks of the cloud account and sync. The default reports cloud sync as not
// available: nobody is signed in, every call answers {"status": "ERROR"} without a message, and
// the change timer does not run. The cloud subsystem installs the real one.
//
// Replies may come at once or later; callers never assume either.
class CloudSyncService
{
public:
    using ResultHandler = std::function<void(const QVariantMap &result)>;
    using FetchHandler = std::function<void(const QVariantMap &result, std::shared_ptr<Entity> note)>;

    virtual ~CloudSyncService();

    // The workspace that uses this service (null when it goes away): where toasts, routes and the
    // editor are.
    virtual void attach(WorkspaceContext *) {}

    // A login token is stored and the account is usable.
    [[nodiscard]] virtual bool isLogin(const NoteMachine &) const { return false; }
    // Cloud sync is on and, in the encrypted mode, a sync key is set.
    [[nodiscard]] virtual bool isEncryptOpen(const NoteMachine &) const { return false; }
    // The profile call: {"status", "msg", "cloud", ...}.
    virtual void getUserInfoApi(NoteMachine &, ResultHandler done);
    // The full synchronisation; `done` runs when it is over.
    virtual void commonDataInit(NoteMachine &, QWidget *context, std::function<void()> done);
    // Whether the server holds a newer version of note `id`: {"status", "isNeedUpdate"}.
    virtual void checkDockApi(NoteMachine &, const QString &id, qint64 updateTime, ResultHandler done);
    // Fetches the server's version of note `id` into the store: {"status"} and the note.
    virtual void getDockNewApi(NoteMachine &, const QString &id, FetchHandler done);
    // Marks a running download for the cloud sync button; notifies.
    virtual void setIsUpdating(NoteMachine &, bool updating);
    // Starts the two-second change timer of the open note, and with it the file-centre directory
    // watcher; closeUpdateCheck() stops both.
    virtual void initCurrentEntityUpdateCheck(NoteMachine &, EditorMachine &) {}
    virtual void closeUpdateCheck() {}

    // ---- Views and calls of the user label and the app bar ----

    // The cloud sync button. The default shows cloud sync as off and says "not available" when
    // pressed.
    virtual QWidget *createCloudSyncButton(WorkspaceContext &context, QWidget *parent);
    // A profile picture `size` wide for the avatar reference (empty: the placeholder picture).
    virtual QWidget *createAvatar(WorkspaceContext &context, const QString &reference, int size,
                                  QWidget *parent);
    // Signs out (with `isNeedClean` also removing the account's local notes); `done` runs when it
    // has finished locally. The default has nobody to sign out and finishes at once.
    virtual void logout(NoteMachine &, bool isNeedClean, std::function<void()> done);
    // Deletes the signed-in account for good: {"status", "msg"}. The default answers
    // {"status": "ERROR", "msg": "not available"}.
    virtual void deleteUserApi(NoteMachine &, ResultHandler done);
};
