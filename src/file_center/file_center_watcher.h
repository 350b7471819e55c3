#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

// Watches the file-centre folder and every folder below it. Raw notifications only mark folders
// as dirty; after a quiet spell (the debounce) the dirty folders are listed again and compared
// with the last snapshot, and one change per file that was added, modified or removed is
// reported (full local paths, temporary download names left out). A storm of notifications thus
// costs one listing per touched folder.
class FileCenterWatcher final : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Add, Modify, Remove };

    explicit FileCenterWatcher(const QString &root, QObject *parent = nullptr);
    ~FileCenterWatcher() override;

    [[nodiscard]] QString root() const { return m_root; }
    // Takes the folder as it is now as the snapshot and drops pending changes (after a sync
    // pass, whose own writes are no user changes). Folders are watched at once; the watches of
    // single files are added in short slices on the following turns of the event loop.
    void rebaseline();
    // The same with the folder listed on a worker thread: changes noticed until the listing is
    // in are held back, then compared with it. Only watches that changed are added or removed.
    void rebaselineInBackground();
    [[nodiscard]] bool isRebasing() const { return m_rebasing; }
    // Debounce delay in ms (tests shorten it).
    void setDebounceMs(int ms) { m_timer.setInterval(ms); }
    // Marks `dir` dirty as a notification would (for tests and the benchmark).
    void touch(const QString &dir);
    // Handles the dirty folders now.
    void flush();
    [[nodiscard]] int watchedCount() const;
    [[nodiscard]] int flushes() const { return m_flushes; }

signals:
    void changed(FileCenterWatcher::Kind kind, const QString &path);

private:
    struct Stat
    {
        bool isDir = false;
        qint64 size = 0;
        qint64 modified = 0;
        bool operator==(const Stat &) const = default;
    };
    using Listing = QHash<QString, Stat>; // name -> stat
    using Snapshot = QHash<QString, Listing>; // folder path -> its entries
    [[nodiscard]] static Listing list(const QString &dir);
    // Lists `dir` and every folder below it into `snapshot`; with `files`, the file paths found.
    static void listTree(const QString &dir, Snapshot &snapshot, QStringList *files);
    [[nodiscard]] static Snapshot listRoot(const QString &root);
    // A new snapshot and the watches that bring the watched paths in line with it.
    struct Rebase
    {
        Snapshot snapshot;
        QStringList drop;
        QStringList addDirs;
        QStringList addFiles;
    };
    [[nodiscard]] static Rebase planRebase(Snapshot snapshot, const QStringList &watchedDirs,
                                           const QStringList &watchedFiles);
    void install(Rebase plan);
    // Adds queued file watches until a slice of a few milliseconds is used up.
    void watchQueued();
    void scanTree(const QString &dir, QList<QPair<Kind, QString>> *events);
    void forgetTree(const QString &dir, QList<QPair<Kind, QString>> *events);

    QString m_root;
    QFileSystemWatcher m_watcher;
    QTimer m_timer;
    Snapshot m_snapshot;
    QSet<QString> m_dirty;
    QStringList m_toWatch; // file watches still to add
    bool m_watchQueuedScheduled = false;
    bool m_rebasing = false;
    quint64 m_rebaseGeneration = 0;
    int m_flushes = 0;
};
