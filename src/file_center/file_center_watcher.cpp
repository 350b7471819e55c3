#include "file_center/file_center_watcher.h"

#include "file_center/file_center_map.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>

FileCenterWatcher::FileCenterWatcher(const QString &root, QObject *parent)
    : QObject(parent)
    , m_root(QDir(root).absolutePath())
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, &FileCenterWatcher::flush);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileCenterWatcher::touch);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this](const QString &file) { touch(QFileInfo(file).absolutePath()); });
    rebaseline();
}

FileCenterWatcher::~FileCenterWatcher() = default;

int FileCenterWatcher::watchedCount() const
{
    return int(m_watcher.directories().size() + m_watcher.files().size());
}

FileCenterWatcher::Listing FileCenterWatcher::list(const QString &dir) const
{
    Listing entries;
    const QFileInfoList infos = QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                         | QDir::System);
    for (const QFileInfo &info : infos) {
        if (isTransferTempName(info.fileName()))
            continue;
        Stat stat;
        stat.isDir = info.isDir() && !info.isSymLink();
        if (!stat.isDir) {
            if (!info.isFile() || info.isSymLink())
                continue;
            stat.size = info.size();
            stat.modified = info.lastModified().toMSecsSinceEpoch();
        }
        entries.insert(info.fileName(), stat);
    }
    return entries;
}

void FileCenterWatcher::rebaseline()
{
    m_timer.stop();
    m_dirty.clear();
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    m_snapshot.clear();
    if (QFileInfo(m_root).isDir())
        scanTree(m_root, nullptr);
}

void FileCenterWatcher::scanTree(const QString &dir, QList<QPair<Kind, QString>> *events)
{
    const Listing entries = list(dir);
    m_snapshot.insert(dir, entries);
    QStringList watch{dir};
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString path = dir + QLatin1Char('/') + it.key();
        if (it->isDir) {
            scanTree(path, events);
        } else {
            watch << path;
            if (events)
                events->append({Kind::Add, path});
        }
    }
    m_watcher.addPaths(watch);
}

void FileCenterWatcher::forgetTree(const QString &dir, QList<QPair<Kind, QString>> *events)
{
    const Listing entries = m_snapshot.take(dir);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString path = dir + QLatin1Char('/') + it.key();
        if (it->isDir) {
            forgetTree(path, events);
        } else {
            m_watcher.removePath(path);
            events->append({Kind::Remove, path});
        }
    }
    m_watcher.removePath(dir);
}

void FileCenterWatcher::touch(const QString &dir)
{
    m_dirty.insert(dir);
    m_timer.start();
}

void FileCenterWatcher::flush()
{
    m_timer.stop();
    ++m_flushes;
    // A vanished root (an unmounted or moved folder) reports nothing.
    if (!QFileInfo(m_root).isDir()) {
        m_dirty.clear();
        return;
    }
    QList<QPair<Kind, QString>> events;
    const QSet<QString> dirty = std::exchange(m_dirty, {});
    // In slices of a few milliseconds: what is left waits for the next turn of the event loop.
    QElapsedTimer slice;
    slice.start();
    QSet<QString> later;
    for (const QString &dir : dirty) {
        if (slice.elapsed() >= 6) {
            later.insert(dir);
            continue;
        }
        if (!m_snapshot.contains(dir))
            continue; // already forgotten with its parent, or never known
        if (!QFileInfo(dir).isDir()) {
            // Handled when its parent is listed; with no dirty parent, listed here.
            const QString parent = QFileInfo(dir).absolutePath();
            if (!dirty.contains(parent) && m_snapshot.contains(parent))
                m_dirty.insert(parent);
            continue;
        }
        const Listing before = m_snapshot.value(dir);
        const Listing now = list(dir);
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const QString path = dir + QLatin1Char('/') + it.key();
            const auto old = before.constFind(it.key());
            if (it->isDir) {
                if (old == before.cend() || !old->isDir)
                    scanTree(path, &events);
                continue;
            }
            if (old == before.cend() || old->isDir) {
                m_watcher.addPath(path);
                events.append({Kind::Add, path});
            } else if (!(*old == *it)) {
                events.append({Kind::Modify, path});
            }
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (now.contains(it.key()) && now.value(it.key()).isDir == it->isDir)
                continue;
            const QString path = dir + QLatin1Char('/') + it.key();
            if (it->isDir) {
                forgetTree(path, &events);
            } else {
                m_watcher.removePath(path);
                events.append({Kind::Remove, path});
            }
        }
        m_snapshot.insert(dir, now);
    }
    m_dirty.unite(later);
    for (const auto &[kind, path] : events)
        emit changed(kind, path);
    if (!m_dirty.isEmpty()) {
        // Parents found dirty here and the slices left over, right after this turn.
        QTimer::singleShot(0, this, [this] {
            if (!m_dirty.isEmpty() && !m_timer.isActive())
                flush();
        });
    }
}
