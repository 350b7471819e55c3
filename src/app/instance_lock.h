#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running copy per data folder.
//
// tryLock() takes ".kavenda.lock" in the data folder (QLockFile). A lock whose process has ended
// on this machine (a crashed run) is taken over; a live one is never treated as stale by its age.
// A lock whose process number now belongs to another running copy is taken over too: before
// refusing, the copy listening on the folder's socket is asked which process and folder it holds.
// While it holds the lock the copy listens on a local socket named after the data folder, so that
// a second start can ask it to come to the front (raiseRequested()). The lock is released when
// the object goes.
class InstanceLock : public QObject
{
    Q_OBJECT
public:
    explicit InstanceLock(const QString &dataFolder, QObject *parent = nullptr);
    ~InstanceLock() override;

    // Takes the lock. False when another running copy holds it, or it cannot be made (error()).
    bool tryLock();
    [[nodiscard]] bool isLocked() const { return m_lock->isLocked(); }
    [[nodiscard]] QLockFile::LockError error() const { return m_lock->error(); }
    [[nodiscard]] QString lockFilePath() const { return m_path; }
    // Moves the hold to `dataFolder` (the data folder moved): takes that folder's lock first and
    // only then releases the old one. False, with `error` set and the old lock still held, when
    // the new lock cannot be taken.
    bool moveTo(const QString &dataFolder, QString *error = nullptr);
    [[nodiscard]] QString folder() const { return m_folder; }
    // The lock this run holds (set by the start-up), or null.
    [[nodiscard]] static InstanceLock *current();
    static void setCurrent(InstanceLock *lock);
    // Asks the copy that holds the lock to show its window; false when it cannot be reached.
    bool askHolderToRaise(int timeoutMs = 1000) const;

signals:
    void raiseRequested();

private:
    void listen();

    QString m_folder;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
