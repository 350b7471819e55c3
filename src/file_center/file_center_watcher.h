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
    // pass, whose own writes are no user changes).
    void rebaseline();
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
    [[nodiscard]] Listing list(const QString &dir) const;
    void scanTree(const QString &dir, QList<QPair<Kind, QString>> *events);
    void forgetTree(const QString &dir, QList<QPair<Kind, QString>> *events);

    QString m_root;
    QFileSystemWatcher m_watcher;
    QTimer m_timer;
    QHash<QString, Listing> m_snapshot; // folder path -> its entries
    QSet<QString> m_dirty;
    int m_flushes = 0;
};
