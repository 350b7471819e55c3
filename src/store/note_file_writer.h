#pragma once

#include "store/entity.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

// The one writer of the note files and the keeper of every write that could not be made.
//
// Order: copies handed over by write() are turned into bytes and written on one worker thread,
// one at a time, in the order they were handed over; a write made on the UI thread
// (Entity::save) first waits for those, so an older copy of a note never lands after a newer one.
//
// Failures: a write that fails (a full or read-only disk) is not dropped. The newest copy of the
// note (or the bytes of the index) is kept in memory, given by unsavedCopy() to whoever reads the
// note again, and written again every retryMs until a write of that file succeeds; a newer
// successful write of the same file supersedes it. problem() is empty while everything is on
// disk; problemChanged() fires whenever it changes, so the window can show a lasting bar.
class NoteFileWriter : public QObject
{
    Q_OBJECT
public:
    // The writer of this program (made on first use on the UI thread, owned by the application
    // object).
    static NoteFileWriter &shared();

    // Hands a copy of `note` to the worker: loaded, its whole record; unloaded, its index fields
    // patched into the file on disk. The copy is made now.
    void write(const Entity &note);
    // The same for a note whose text is still to be made: on the worker, `finish` completes the
    // copy (its text, say) before it is written; back on the UI thread, `done` gets the finished
    // copy (written or kept as failed) before written() or writeFailed() fires. Until then
    // settle() and the other writes of that note wait for it, so that nothing copies the live
    // note without the text on its way.
    void write(const Entity &note, std::function<void(Entity &copy)> finish,
               std::function<void(const Entity &copy)> done);
    // Waits for the copies of note `id` still being finished (see write()); at once when none.
    void settle(const QString &id);
    // Waits until every copy handed over is written (or kept as failed).
    void waitForWrites();
    // The same when a copy of note `id` is among them (its file is about to be read); at once when
    // none is.
    void waitForNote(const QString &id);
    // Whether a copy of note `id` handed over is not written yet.
    [[nodiscard]] bool isWriting(const QString &id) const;

    // A write made elsewhere on the UI thread failed: `file` (relative to the data folder) keeps
    // `note`'s copy, or `bytes`, to be written again.
    void reportFailure(const QString &file, const QString &error, const std::shared_ptr<Entity> &note);
    void reportFailure(const QString &file, const QString &error, const QByteArray &bytes);
    // A write of `file` made elsewhere succeeded: whatever was kept for it is obsolete.
    void reportWritten(const QString &file);

    // Whether some text is only in memory.
    [[nodiscard]] bool hasUnsaved() const { return !m_kept.isEmpty(); }
    // The files that could not be written, relative to the data folder, sorted.
    [[nodiscard]] QStringList unsavedFiles() const;
    // Why the last of them failed; empty when nothing is kept.
    [[nodiscard]] QString problem() const;
    // What is kept, as the bytes each file would hold, by file relative to the data folder: whole
    // note records and other files (the index). A note of which only the index fields were to be
    // patched into its file is left out (the index holds those fields).
    [[nodiscard]] QList<QPair<QString, QByteArray>> unsavedContents() const;
    // The kept copy of note `id` when its whole record could not be written.
    [[nodiscard]] std::shared_ptr<const Entity> unsavedCopy(const QString &id) const;
    // Writes everything kept once more (the results arrive like those of write()).
    void retry();
    // Drops everything kept: the user chose to lose it.
    void discardUnsaved();

    // How long the worker took for the last copy it wrote (ms).
    [[nodiscard]] double lastWriteMs() const { return m_lastWriteMs.load(); }

    // Delay between two tries of what is kept (ms).
    int retryMs = 2000;

signals:
    void problemChanged();
    // A copy of note `id` handed to write() is on disk.
    void written(const QString &id);
    // A write of note `id` failed; its copy is kept.
    void writeFailed(const QString &id, const QString &error);

private:
    explicit NoteFileWriter(QObject *parent);
    ~NoteFileWriter() override;

    struct Kept
    {
        std::shared_ptr<Entity> note; // a note's copy, or
        QByteArray bytes;             // another file's bytes
        QString error;
        quint64 seq = 0;
    };
    struct Result
    {
        QString file;
        QString id;
        quint64 seq = 0;
        bool ok = false;
        QString error;
        std::shared_ptr<Entity> note;
        std::function<void(const Entity &)> done;
    };
    void enqueue(const std::shared_ptr<Entity> &copy, std::function<void(Entity &)> finish = {},
                 std::function<void(const Entity &)> done = {});
    void collectResults();
    void apply(Result result);
    void keep(const QString &file, Kept kept);
    void forget(const QString &file);
    void setProblemChanged(bool before, const QString &problemBefore);

    QThreadPool m_worker;
    QTimer m_retry;
    quint64 m_seq = 0;
    // The newest write of each file asked for (UI thread only).
    QHash<QString, quint64> m_latest;
    QHash<QString, Kept> m_kept;
    // Copies being finished on the worker, by file (UI thread only).
    QHash<QString, int> m_finishing;
    // Copies handed over and not applied yet, by file (UI thread only).
    QHash<QString, int> m_pending;
    // Results taken from the worker and not applied yet, oldest first (UI thread only).
    QList<Result> m_toApply;
    QString m_lastFailed;
    // Written by the worker, taken on the UI thread.
    QMutex m_resultsMutex;
    QList<Result> m_results;
    std::atomic<double> m_lastWriteMs{0};
};
