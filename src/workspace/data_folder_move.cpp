#include "workspace/data_folder_move.h"

#include "store/data_folder.h"
#include "workspace/workspace_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace DataFolderMove {

namespace {

const QString kLockFile = QStringLiteral(".kavenda.lock");

QString canonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    const QString a = canonicalOrClean(path);
    const QString b = canonicalOrClean(folder);
    return a == b || a.startsWith(b + QLatin1Char('/'));
}

std::optional<QByteArray> digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

// Copies one file with QSaveFile; empty on success, else the reason.
QString copyOne(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return QStringLiteral("Cannot create %1").arg(QFileInfo(target).absolutePath());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        }
    }
    if (!out.commit())
        return QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
    const auto a = digestOf(source);
    const auto b = digestOf(target);
    if (!a || !b || *a != *b)
        return QStringLiteral("The copy of %1 differs from the original").arg(source);
    return QString();
}

struct Entry
{
    QString source;
    QString target;
};

// The files below `from`, paired with their place below `to`. Symbolic links are not followed
// and not copied (the store never makes them); the lock file belongs to the running copy.
QList<Entry> filesOf(const QString &from, const QString &to)
{
    QList<Entry> entries;
    if (!QFileInfo(from).isDir())
        return entries;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            qCWarning(lcWorkspace) << "not moved (a symbolic link):" << path;
            continue;
        }
        const QString relative = base.relativeFilePath(path);
        if (relative == kLockFile)
            continue;
        entries.append({path, to + QLatin1Char('/') + relative});
    }
    return entries;
}

// Removes the files of `entries` (their sources, or their targets) and then the folders below `root` that became
// empty (deepest first), and `root` itself when empty.
void removeFiles(const QList<Entry> &entries, bool sources, const QStringList &roots)
{
    for (const Entry &entry : entries) {
        const QString path = sources ? entry.source : entry.target;
        if (QFileInfo::exists(path) && !QFile::remove(path))
            qCWarning(lcWorkspace) << "could not remove" << path;
    }
    for (const QString &root : roots) {
        QStringList folders;
        QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!it.fileInfo().isSymLink())
                folders.append(path);
        }
        std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &folder : folders)
            QDir().rmdir(folder); // only when empty
        QDir().rmdir(root);
    }
}

Result failure(const QString &dataFolder, const QString &error)
{
    qCWarning(lcWorkspace) << "data folder not moved:" << error;
    Result result;
    result.dataFolder = dataFolder;
    result.error = error;
    return result;
}

} // namespace

Result moveDataFolder(const QString &currentDataFolder, const QString &newBase, const LockMover &moveLock)
{
    const QString oldData = QDir::cleanPath(currentDataFolder);
    const QString newData = QDir::cleanPath(dataFolderOf(QFileInfo(newBase).absoluteFilePath()));
    const QString oldCenter = fileCenterFolderOf(oldData);
    const QString newCenter = fileCenterFolderOf(newData);

    if (canonicalOrClean(newData) == canonicalOrClean(oldData)) {
        Result same;
        same.ok = true;
        same.dataFolder = oldData;
        return same;
    }
    for (const QString &target : {newData, newCenter}) {
        for (const QString &source : {oldData, oldCenter}) {
            if (isSameOrInside(target, source) || isSameOrInside(source, target))
                return failure(oldData, QStringLiteral("%1 and %2 lie inside one another").arg(target, source));
        }
    }

    QList<Entry> entries = filesOf(oldData, newData);
    entries += filesOf(oldCenter, newCenter);
    for (const Entry &entry : entries) {
        if (QFileInfo::exists(entry.target) || QFileInfo(entry.target).isSymLink())
            return failure(oldData, QStringLiteral("%1 already exists; choose a folder without Kavenda data")
                                        .arg(entry.target));
    }
    const bool newDataExisted = QFileInfo(newData).isDir();
    const bool newCenterExisted = QFileInfo(newCenter).isDir();
    auto rollback = [&](qsizetype copied) {
        removeFiles(entries.mid(0, copied), false, {});
        QStringList roots;
        if (!newDataExisted)
            roots << newData;
        if (!newCenterExisted)
            roots << newCenter;
        removeFiles({}, false, roots);
    };
    for (const QString &folder : {newData + QStringLiteral("/entity"), newData + QStringLiteral("/file"),
                                  newData + QStringLiteral("/fonts"), newCenter}) {
        if (!QDir().mkpath(folder)) {
            rollback(0);
            return failure(oldData, QStringLiteral("Cannot create %1").arg(folder));
        }
    }
    const DataFolderState state = checkDataFolder(newData);
    if (!state.usable()) {
        rollback(0);
        return failure(oldData, QStringLiteral("Cannot write in %1 %2").arg(newData, state.detail).trimmed());
    }

    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString problem = copyOne(entries.at(i).source, entries.at(i).target);
        if (!problem.isEmpty()) {
            rollback(i + 1);
            return failure(oldData, problem);
        }
    }

    QString error;
    if (moveLock && !moveLock(newData, &error)) {
        rollback(entries.size());
        return failure(oldData, error.isEmpty() ? QStringLiteral("Cannot lock %1").arg(newData) : error);
    }
    if (!setBasePath(QFileInfo(newBase).absoluteFilePath(), &error)) {
        QString back;
        if (moveLock && !moveLock(oldData, &back))
            qCWarning(lcWorkspace) << "could not take the old data folder's lock back:" << back;
        rollback(entries.size());
        return failure(oldData, error);
    }
    (void)updateBasePath();

    // Switched: the old files go.
    removeFiles(entries, true, {oldData, oldCenter});

    Result result;
    result.ok = true;
    result.moved = true;
    result.dataFolder = newData;
    return result;
}

} // namespace DataFolderMove
