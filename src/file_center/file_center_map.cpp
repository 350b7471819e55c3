#include "file_center/file_center_map.h"

#include "store/path_guard.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString getFileType(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')))
        return QStringLiteral("dir");
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString last = path.mid(dot + 1).toLower();
    if (last.contains(QLatin1Char('/')))
        return QString();
    return last;
}

bool isTransferTempName(const QString &path)
{
    static const QRegularExpression saveFileTemp(QStringLiteral("\\.partial\\.[A-Za-z0-9]{6}$"));
    return path.endsWith(QLatin1String(".partial")) || path.endsWith(QLatin1String(".temp"))
        || path.endsWith(QLatin1String(".DS_Store")) || saveFileTemp.match(path).hasMatch();
}

bool isSafeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(path).hasMatch())
        return false;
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
    QString body = relative;
    if (body.endsWith(QLatin1Char('/')))
        body.chop(1);
    return confinedPath(folder, body);
}

QList<ListingItem> readFromFileCenter(const QString &folder)
{
    QList<ListingItem> items;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return items;
    const QString root = QDir(folder).absolutePath();
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (isTransferTempName(relative))
            continue;
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && !info.isSymLink()) {
            items << ListingItem{relative, info.size(),
                                 info.lastModified().toMSecsSinceEpoch()};
        } else {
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
    if (relative.endsWith(QLatin1Char('/')))
        return QString();
    const std::optional<QString> local = fileCenterLocalPath(folder, relative);
    if (!local || !QFileInfo(*local).isFile())
        return QString();
    return *local;
}

QString formatTotalSize(qint64 bytes)
{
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
    if (bytes > qint64(1024) * 1048576)
        return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral("G");
    return QString::number(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral("MB");
}
