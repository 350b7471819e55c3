#include "file_center/file_center_watcher.h"

#include "file_center/file_center_map.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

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

FileCenterWatcher::Listing FileCenterWatcher::list(const QString &dir)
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
    // Names that are not UTF-8 (left out above) are reported as files: they cannot be looked into.
    for (const QString &name : undecodableNames(dir))
        entries.insert(name, Stat{});
    return entries;
}

void FileCenterWatcher::listTree(const QString &dir, Snapshot &snapshot, QStringList *files)
{
    const Listing entries = list(dir);
    snapshot.insert(dir, entries);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString path = dir + QLatin1Char('/') + it.key();
        if (it->isDir)
            listTree(path, snapshot, files);
        else if (files)
            files->append(path);
    }
}

FileCenterWatcher::Snapshot FileCenterWatcher::listRoot(const QString &root)
{
    Snapshot snapshot;
    if (QFileInfo(root).isDir())
        listTree(root, snapshot, nullptr);
    return snapshot;
}

void FileCenterWatcher::rebaseline()
{
    m_timer.stop();
    m_dirty.clear();
    ++m_rebaseGeneration; // a listing still on its way is superseded
    m_rebasing = false;
    m_toWatch.clear();
    install(planRebase(listRoot(m_root), m_watcher.directories(), m_watcher.files()));
}

void FileCenterWatcher::rebaselineInBackground()
{
    m_timer.stop();
    m_dirty.clear();
    const quint64 generation = ++m_rebaseGeneration;
    m_rebasing = true;
    m_toWatch.clear(); // planned again from what is watched now
    auto *watch = new QFutureWatcher<Rebase>(this);
    connect(watch, &QFutureWatcherBase::finished, this, [this, watch, generation] {
        watch->deleteLater();
        if (generation != m_rebaseGeneration)
            return;
        m_rebasing = false;
        install(watch->future().takeResult());
        // Folders touched meanwhile are compared with the new snapshot: what the listing already
        // holds is no change, what came after it is.
        if (!m_dirty.isEmpty())
            m_timer.start();
    });
    watch->setFuture(QtConcurrent::run([root = m_root, dirs = m_watcher.directories(), files = m_watcher.files()] {
        return planRebase(listRoot(root), dirs, files);
    }));
}

FileCenterWatcher::Rebase FileCenterWatcher::planRebase(Snapshot snapshot, const QStringList &watchedDirs,
                                                       const QStringList &watchedFiles)
{
    Rebase plan;
    QSet<QString> wantedDirs;
    QSet<QString> wantedFiles;
    wantedDirs.reserve(snapshot.size());
    for (auto dir = snapshot.cbegin(); dir != snapshot.cend(); ++dir) {
        wantedDirs.insert(dir.key());
        for (auto it = dir->cbegin(); it != dir->cend(); ++it) {
            if (!it->isDir)
                wantedFiles.insert(dir.key() + QLatin1Char('/') + it.key());
        }
    }
    // What is watched, as the file system watcher itself says: a watch it dropped on its own (a
    // file replaced or removed) is added again.
    for (const QString &dir : watchedDirs) {
        if (!wantedDirs.remove(dir))
            plan.drop << dir;
    }
    for (const QString &file : watchedFiles) {
        if (!wantedFiles.remove(file))
            plan.drop << file;
    }
    plan.addDirs = QStringList(wantedDirs.cbegin(), wantedDirs.cend());
    plan.addFiles = QStringList(wantedFiles.cbegin(), wantedFiles.cend());
    plan.snapshot = std::move(snapshot);
    return plan;
}

void FileCenterWatcher::install(Rebase plan)
{
    std::swap(m_snapshot, plan.snapshot);
    if (!plan.drop.isEmpty())
        m_watcher.removePaths(plan.drop);
    // Folders at once, so that added and removed files are seen from now on; single files (whose
    // watches only report edits in place) a slice at a time.
    if (!plan.addDirs.isEmpty())
        m_watcher.addPaths(plan.addDirs);
    m_toWatch = std::move(plan.addFiles);
    watchQueued();
}

void FileCenterWatcher::watchQueued()
{
    m_watchQueuedScheduled = false;
    QElapsedTimer slice;
    slice.start();
    constexpr qsizetype kChunk = 4;
    while (!m_toWatch.isEmpty() && slice.nsecsElapsed() < 2000000) {
        const qsizetype n = std::min(kChunk, m_toWatch.size());
        m_watcher.addPaths(m_toWatch.mid(m_toWatch.size() - n));
        m_toWatch.resize(m_toWatch.size() - n);
    }
    if (!m_toWatch.isEmpty() && !m_watchQueuedScheduled) {
        m_watchQueuedScheduled = true;
        QTimer::singleShot(0, this, &FileCenterWatcher::watchQueued);
    }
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
    if (m_rebasing)
        return; // kept dirty: compared with the new snapshot once it is in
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
        if (slice.nsecsElapsed() >= 3000000) {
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

#include "moc_file_center_watcher.cpp"
