#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Moves the data folder to another base folder without ever leaving the notes in danger.
//
// How it works: every file of the data folder (and of the file-centre folder beside it) is copied
// to the new place and each copy is read back and compared with its source. Only when all copies
// match does the move switch over: the single-instance lock is taken on the new data folder (and
// released on the old one), then the locator ("base_data.json") is pointed at the new base. Last,
// the old files are removed. Any failure before the switch removes the copies made so far and
// leaves the old folder in use, untouched; the error says what went wrong.
//
// moveDataFolder() does it all at once; DataFolderMover does the copying and the removing on a
// worker thread with progress and cancel, and only the switch on the calling thread. Pending saves
// must be written before (the caller flushes them), and the file-centre watcher stopped.
//
// The last comparison of the folders before the switch is made on a worker too: it watches each
// old folder for change before listing it. When, after the pending saves are written on the
// calling thread, the watch saw nothing change, the copies match and the switch only moves the
// lock and the locator; otherwise the comparison runs again (and, after a few tries, on the
// calling thread as one step with the switch).
namespace DataFolderMove {

// Takes the single-instance lock of `dataFolder` and then releases the lock held so far; false,
// with `error` set and the old lock kept, when the new one cannot be taken. Unset: no lock is held.
using LockMover = std::function<bool(const QString &dataFolder, QString *error)>;

struct Result
{
    bool ok = false;
    // The data folder in use afterwards (the new one after a move, the old one otherwise).
    QString dataFolder;
    // Why the move failed, for the user.
    QString error;
    // Whether anything moved (false when the chosen base already holds the data folder).
    bool moved = false;
    // Whether the move stopped because it was cancelled (nothing moved).
    bool cancelled = false;
};

// Moves the data folder `currentDataFolder` (and its file-centre folder) under `newBase`.
// Refused when the new data folder would lie inside the old one or the other way round, when a
// file of the same name already lies at the new place (it would be overwritten), or when the new
// folder cannot be written. Choosing the base that already holds the data folder moves nothing.
[[nodiscard]] Result moveDataFolder(const QString &currentDataFolder, const QString &newBase,
                                    const LockMover &moveLock);

// The steps of a move, for DataFolderMover (each but switchOver() may run on any thread).
struct Plan;
struct Steps
{
    // Checks the places and copies every file, each copy compared with what was read; stops with
    // "cancelled" set when `cancel` turns true (the copies are removed again). `progress` gets the
    // files done of all.
    static std::shared_ptr<Plan> copy(const QString &currentDataFolder, const QString &newBase,
                                      const std::atomic_bool &cancel,
                                      const std::function<void(qsizetype done, qsizetype total)> &progress);
    // Brings the copies up to date with files written, added or removed since they were made, and
    // watches the old folders from the moment each is listed (any thread).
    static void catchUp(Plan &plan);
    // Whether nothing changed in the old folders since the last catch-up listed them.
    static bool upToDate(Plan &plan);
    // Brings the copies up to date (unless upToDate()), moves the lock and points the locator at
    // the new base. Fails, with the copies removed, when that cannot be done. Runs on the thread
    // that owns the lock and the data folder's settings.
    static void switchOver(Plan &plan, const LockMover &moveLock);
    // Stops a move that has not switched yet: its copies are removed by cleanUp().
    static void cancelBeforeSwitch(Plan &plan);
    // After a switch, the old files go; after a failure, the copies (where not done yet). The plan's
    // lists are freed.
    static void cleanUp(Plan &plan);
    static Result resultOf(const Plan &plan);
};

} // namespace DataFolderMove

Q_DECLARE_METATYPE(DataFolderMove::Result)

// Runs a move in steps: the checks, copies and the catch-up on a worker thread (progress() as they
// go, cancel() until the switch stops them and removes the copies), the switch on this object's
// thread, the removal of the old files on a worker again; finished() comes once with the result.
// switched() comes right after a switch, before the old files go: from then on everything is
// written into the new data folder. The object must outlive the run.
class DataFolderMover : public QObject
{
    Q_OBJECT
public:
    explicit DataFolderMover(QObject *parent = nullptr);
    ~DataFolderMover() override;

    // `beforeSwitch` runs on this thread before the catch-up and again just before the switch (to
    // write what waits to be saved).
    void start(const QString &currentDataFolder, const QString &newBase, DataFolderMove::LockMover moveLock,
               std::function<void()> beforeSwitch = {});
    void cancel();
    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] bool wasCancelled() const;

signals:
    void progress(qsizetype done, qsizetype total);
    // The locator names the new data folder `dataFolder` now (the old files are still there).
    void switched(const QString &dataFolder);
    void finished(const DataFolderMove::Result &result);

private:
    void runOnWorker(std::function<void()> work, std::function<void()> then);
    void catchUp(int pass);
    void finish();

    std::shared_ptr<std::atomic_bool> m_cancel;
    std::shared_ptr<DataFolderMove::Plan> m_plan;
    QPointer<QThread> m_thread;
    DataFolderMove::LockMover m_moveLock;
    std::function<void()> m_beforeSwitch;
    bool m_running = false;
};
