/*
 * Turns relative names into local paths below one folder, and lists, stamps, deletes and describes
 * the files there. Operations that reach a file by relative name go through fileCenterLocalPath(),
 * which applies isSafeRelativePath() before joining, so a refused name ends the call before the
 * disk is touched. The scan merges two sources: Qt's directory iterator, and raw directory entries
 * for names that are not UTF-8. Nothing is cached between calls except the compiled patterns.
 */
#include "file_center/file_center_map.h"

#include "store/path_guard.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString getFileType(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')))
        return QStringLiteral("dir");
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString last = path.mid(dot + 1).toLower();
    // The last dot may belong to a folder: "v1.2/readme" gives "2/readme" here, so the file itself
    // has no type.
    if (last.contains(QLatin1Char('/')))
        return QString();
    return last;
}

bool isTransferTempName(const QString &path)
{
    // Matches a name such as "a.pdf.partial.Ab12Cd", which the plain suffix tests below would
    // miss.
    static const QRegularExpression saveFileTemp(QStringLiteral("\\.partial\\.[A-Za-z0-9]{6}$"));
    return path.endsWith(QLatin1String(".partial")) || path.endsWith(QLatin1String(".temp"))
        || path.endsWith(QLatin1String(".DS_Store")) || saveFileTemp.match(path).hasMatch();
}

bool isSafeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)))
        return false;
    // "C:notes" has no leading slash, yet on Windows it names a place on another drive.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(path).hasMatch())
        return false;
    // One trailing "/" is allowed as the folder mark. "docs/" becomes "docs" and passes, while
    // "docs//" still leaves an empty segment and is refused.
    QString body = path;
    if (body.endsWith(QLatin1Char('/')))
        body.chop(1);
    if (body.isEmpty())
        return false;
    const QStringList segments = body.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

std::optional<QString> fileCenterLocalPath(const QString &folder, const QString &relative)
{
    if (folder.isEmpty() || !isSafeRelativePath(relative))
        return std::nullopt;
    // The folder mark is dropped before joining, so "docs/" and "docs" give the same local path;
    // callers that care about the difference must test `relative` themselves.
    QString body = relative;
    if (body.endsWith(QLatin1Char('/')))
        body.chop(1);
    return confinedPath(folder, body);
}

bool isUndecodableName(const QString &path)
{
    if (!QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1).contains(QChar(0xFFFD)))
        return false;
#ifdef Q_OS_UNIX
    struct stat st;
    // A file whose real name contains U+FFFD is found under this path and is not reported. lstat()
    // looks at the entry itself, so a link with a missing target still counts as found.
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0;
#else
    return false;
#endif
}

namespace {

// The entries of `dir` whose names are not UTF-8, read from the directory's raw names (the
// toolkit's listings leave them out).
QList<ListingItem> undecodableItems(const QString &root, const QString &dir)
{
    QList<ListingItem> items;
#ifdef Q_OS_UNIX
    DIR *handle = ::opendir(QFile::encodeName(dir).constData());
    if (!handle)
        return items;
    // `dir` must be `root` or lie below it, with no trailing slash on either: root "/d/fc" and dir
    // "/d/fc/a/b" give the prefix "a/b/".
    const QString prefix = dir == root ? QString() : dir.mid(root.size() + 1) + QLatin1Char('/');
    while (const dirent *entry = ::readdir(handle)) {
        const QByteArrayView raw(entry->d_name);
        // Pure ASCII is valid UTF-8, so most names skip the decoder; "." and ".." drop out here
        // too.
        if (std::all_of(raw.begin(), raw.end(), [](char c) { return uchar(c) < 0x80; }))
            continue;
        // Stateless makes a sequence cut off at the end of the name an error, instead of being
        // held back for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = utf8(raw);
        if (!utf8.hasError())
            continue;
        struct stat st;
        // Uses the raw bytes, since the decoded name no longer leads back to the entry. An entry
        // that vanished since readdir() is skipped.
        if (::fstatat(::dirfd(handle), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        ListingItem item{prefix + name, 0, 0, true};
        if (S_ISREG(st.st_mode)) {
            item.size = qint64(st.st_size);
            // Seconds and nanoseconds become milliseconds: 5 s and 250000000 ns give 5250.
            item.modified = qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
        }
        items << item;
    }
    ::closedir(handle);
#else
    Q_UNUSED(root)
    Q_UNUSED(dir)
#endif
    return items;
}

} // namespace

QStringList undecodableNames(const QString &dir)
{
    QStringList names;
    // Passing `dir` as its own root leaves the prefix empty, so bare names come back.
    for (const ListingItem &item : undecodableItems(dir, dir))
        names << item.name;
    return names;
}

QSet<QString> filesOpenForWriting(const QString &folder)
{
    QSet<QString> open;
#ifdef Q_OS_LINUX
    // The closing "/" keeps a sibling out: files in "/d/fc2" do not match "/d/fc/".
    const QByteArray under = QFile::encodeName(QDir(folder).absolutePath()) + '/';
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return open;
    while (const dirent *process = ::readdir(proc)) {
        if (process->d_name[0] < '1' || process->d_name[0] > '9')
            continue;
        const QByteArray base = QByteArray("/proc/") + process->d_name;
        DIR *fds = ::opendir((base + "/fd").constData());
        if (!fds)
            continue; // another user's process
        while (const dirent *fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            char target[4096];
            const ssize_t length = ::readlinkat(::dirfd(fds), fd->d_name, target, sizeof target);
            // readlinkat() adds no terminating NUL and cuts long targets silently, so a completely
            // filled buffer is treated as possibly cut and skipped.
            if (length <= under.size() || length >= ssize_t(sizeof target)
                || !QByteArrayView(target, length).startsWith(under))
                continue;
            // The descriptor's access mode: the "flags" line of its fdinfo, in octal.
            QFile info(QString::fromLatin1(base + "/fdinfo/" + fd->d_name));
            // The descriptor may have been closed since it was listed; it is then passed over.
            if (!info.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : info.readAll().split('\n')) {
                if (!line.startsWith("flags:"))
                    continue;
                bool ok = false;
                const int flags = line.mid(6).trimmed().toInt(&ok, 8);
                // The access mode is a small field, not separate bits, hence the mask: "0100002"
                // leaves 2 (read and write) and is reported, "0100000" leaves 0 (read only) and is
                // not.
                if (ok && (flags & O_ACCMODE) != O_RDONLY)
                    open.insert(QFile::decodeName(QByteArray(target, length)));
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
#else
    Q_UNUSED(folder)
#endif
    return open;
}

QList<ListingItem> readFromFileCenter(const QString &folder)
{
    QList<ListingItem> items;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return items;
    // absolutePath() removes a trailing slash, which the `root.size() + 1` cut below relies on to
    // yield "a/b.txt" rather than "/b.txt" or similar.
    const QString root = QDir(folder).absolutePath();
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    // Names that are not UTF-8 are missing from the toolkit's listing: each folder's raw names
    // are read for them.
    items << undecodableItems(root, root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (isTransferTempName(relative))
            continue;
        const QFileInfo info = it.fileInfo();
        // Links to folders are left out because the iterator does not descend into them either.
        if (info.isDir() && !info.isSymLink())
            items << undecodableItems(root, path);
        if (info.isFile() && !info.isSymLink()) {
            items << ListingItem{relative, info.size(),
                                 info.lastModified().toMSecsSinceEpoch()};
        } else {
            // Whatever is not a regular file, links included, gets the folder form with size and
            // time 0.
            items << ListingItem{relative + QLatin1Char('/'), 0, 0};
        }
    }
    return items;
}

void ensureFileCenterDirExists(const QString &folder, const QString &relative)
{
    const std::optional<QString> local = fileCenterLocalPath(folder, relative);
    if (!local)
        return;
    // "docs/a.txt" and "docs/" both lead to "docs" being created.
    const QString dir = relative.endsWith(QLatin1Char('/')) ? *local : QFileInfo(*local).absolutePath();
    if (!QFileInfo(dir).isDir())
        (void)QDir().mkpath(dir);
}

bool setFileCenterModifiedTime(const QString &folder, const QString &relative, qint64 modifiedMs)
{
    const std::optional<QString> local = fileCenterLocalPath(folder, relative);
    if (!local || !QFileInfo(*local).isFile())
        return false;
    QFile file(*local);
    // setFileTime() needs an open file. ReadWrite keeps the contents but would create a missing
    // file, which the isFile() test above prevents.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(QDateTime::fromMSecsSinceEpoch(modifiedMs, Qt::UTC),
                            QFileDevice::FileModificationTime);
}

bool removeFromFileCenter(const QString &folder, const QString &relative, QString *error)
{
    const std::optional<QString> local = fileCenterLocalPath(folder, relative);
    if (!local) {
        if (error)
            *error = relative;
        return false;
    }
    const QFileInfo info(*local);
    // A folder at this path is left in place and also reported as success.
    if (!info.exists() || !info.isFile())
        return true;
    QFile file(*local);
    if (file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString getLocalFileCenterPath(const QString &folder, const QString &relative)
{
    // Must come first: fileCenterLocalPath() drops the slash, so "a.txt/" would otherwise resolve
    // to the file "a.txt".
    if (relative.endsWith(QLatin1Char('/')))
        return QString();
    const std::optional<QString> local = fileCenterLocalPath(folder, relative);
    if (!local || !QFileInfo(*local).isFile())
        return QString();
    return *local;
}

QString formatTotalSize(qint64 bytes)
{
    // Limits are compared in bytes before rounding, so 1536 gives "1.50KB" and 1048575 gives
    // "1024.00KB", not "1.00MB".
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral("B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 2) + QStringLiteral("KB");
    if (bytes < 1073741824)
        return QString::number(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral("MB");
    return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral("GB");
}

QString formatTileSize(qint64 bytes)
{
    // Strictly greater: exactly 1073741824 bytes still reads "1024.00MB". There is no smaller
    // unit, so 1 byte shows as "0.00MB".
    if (bytes > qint64(1024) * 1048576)
        return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral("G");
    return QString::number(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral("MB");
}
