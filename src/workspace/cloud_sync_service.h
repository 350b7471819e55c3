#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class EditorMachine;
class Entity;
class NoteMachine;
class QWidget;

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
};
