/*
 * Puts copies of note and index files aside in a folder of their own under the user's state
 * folder, and copies them back later. keep() writes such a set, pending() finds the sets that
 * belong to a data folder, and restore() writes one back and then deletes it. The file set.json
 * ties a set to its data folder and time, and a folder without a readable one is not a set. Data
 * folders are compared in canonical form, and file names pass the same filter when they are kept,
 * listed and restored.
 */
#include "store/unsaved_recovery.h"

#include "store/clock.h"
#include "store/stored_json.h"
#include "store/json_util.h"
#include "store/store_log.h"
#include "store/file_functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace UnsavedRecovery {

namespace {

constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;
// A folder needs the execute bit to be entered.
constexpr QFile::Permissions kOwnerFolder = kOwnerFile | QFile::ExeOwner;
const QString kSetFile = QStringLiteral("set.json");
const QString kFilesFolder = QStringLiteral("files");

// The only files a set may hold: a note file or an index, by their place in the data folder.
bool isKeptFileName(const QString &relative)
{
    // \A and \z tie the pattern to the whole name; a $ would let a newline through at the end. The
    // index part has no slash, so it names a file directly in the data folder. It does allow dots,
    // hence the separate test for "..".
    static const QRegularExpression allowed(QStringLiteral(
        R"(\A(entity/[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\.json|[A-Za-z0-9_.@+-]*db\.json)\z)"));
    return allowed.match(relative).hasMatch() && !relative.contains(QLatin1String(".."));
}

bool makePrivateFolder(const QString &path)
{
    // mkpath() also succeeds for a folder that exists, and the permissions are then set again.
    // They apply to the last folder of the path, not to parents made on the way.
    return QDir().mkpath(path) && QFile::setPermissions(path, kOwnerFolder);
}

bool writePrivate(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // The permissions are set before the bytes are written, so the content does not lie in a file
    // with wider ones, even briefly.
    if (file.open(QIODevice::WriteOnly) && file.setPermissions(kOwnerFile) && file.write(bytes) == bytes.size()
        && commitSaveFile(file))
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

// The "updateTime" of a note record; 0 when it has none.
qint64 updateTimeOf(const QByteArray &record)
{
    const std::optional<OrderedJson> json = parseStoredJson(QString::fromUtf8(record));
    if (!json || !json->is_object() || !json->contains("updateTime") || !(*json)["updateTime"].is_string())
        return 0;
    // A text that is not a number gives 0 as well, so restore() treats such a record as older than
    // one with a time.
    return QString::fromStdString((*json)["updateTime"].get<std::string>()).toLongLong();
}

std::optional<Set> readSet(const QString &path)
{
    QFile file(path + QLatin1Char('/') + kSetFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<OrderedJson> json = parseStoredJson(QString::fromUtf8(file.read(64 * 1024)));
    if (!json || !json->is_object() || !json->contains("dataFolder") || !(*json)["dataFolder"].is_string()
        || !json->contains("keptAt") || !(*json)["keptAt"].is_number_integer())
        return std::nullopt;
    Set set;
    set.path = path;
    set.dataFolder = QString::fromStdString((*json)["dataFolder"].get<std::string>());
    set.keptAt = (*json)["keptAt"].get<qint64>();
    const QString files = path + QLatin1Char('/') + kFilesFolder;
    // The files are taken from the disk, since set.json does not list them. Hidden ones are
    // included because an index name may begin with a dot.
    QDirIterator it(files, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(files).relativeFilePath(it.next());
        if (isKeptFileName(relative))
            set.files.append(relative);
    }
    std::sort(set.files.begin(), set.files.end());
    return set;
}

QString canonical(const QString &folder)
{
    // Resolves symbolic links, so one folder reached by two paths compares equal. The result is
    // empty for a folder that does not exist, and the cleaned absolute path then stands in.
    const QString path = QFileInfo(folder).canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : path;
}

} // namespace

QString folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules say that a relative path in this variable is to be ignored.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/kavenda/recovery");
}

std::optional<Set> keep(const QString &dataFolder, const QList<QPair<QString, QByteArray>> &files, QString *error)
{
    Set set;
    set.dataFolder = canonical(dataFolder);
    set.keptAt = Clock::now();
    // The process id keeps two processes apart that keep a set in the same millisecond.
    set.path = folder() + QLatin1Char('/') + QString::number(set.keptAt) + QLatin1Char('-')
        + QString::number(QCoreApplication::applicationPid());
    bool ok = makePrivateFolder(folder()) && makePrivateFolder(set.path);
    if (!ok && error)
        *error = QStringLiteral("cannot make the folder %1").arg(set.path);
    for (const auto &[relative, bytes] : files) {
        if (!ok)
            break;
        // A name the filter refuses is logged and skipped without failing the whole set, so the
        // set can hold fewer files than were given.
        if (!isKeptFileName(relative)) {
            qCWarning(lcStore) << "not kept for recovery:" << relative;
            continue;
        }
        const QString target = set.path + QLatin1Char('/') + kFilesFolder + QLatin1Char('/') + relative;
        ok = makePrivateFolder(QFileInfo(target).path()) && writePrivate(target, bytes, error);
        if (ok)
            set.files.append(relative);
    }
    if (ok) {
        OrderedJson json = OrderedJson::object();
        json["dataFolder"] = set.dataFolder.toStdString();
        json["keptAt"] = set.keptAt;
        // Written last: a set without it is not offered.
        ok = writePrivate(set.path + QLatin1Char('/') + kSetFile, QByteArray::fromStdString(compactBytes(json)), error);
    }
    // A set is kept whole or not at all: after a failure the files written so far are removed too.
    if (!ok) {
        QDir(set.path).removeRecursively();
        return std::nullopt;
    }
    std::sort(set.files.begin(), set.files.end());
    return set;
}

QList<Set> pending(const QString &dataFolder)
{
    const QString wanted = canonical(dataFolder);
    QList<Set> sets;
    const QStringList names = QDir(folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const std::optional<Set> set = readSet(folder() + QLatin1Char('/') + name);
        if (set && set->dataFolder == wanted && !set->files.isEmpty())
            sets.append(*set);
    }
    // Oldest first. The folder names are sorted as text, which puts "1000-7" before "999-7", so
    // the times are compared as numbers.
    std::sort(sets.begin(), sets.end(), [](const Set &a, const Set &b) { return a.keptAt < b.keptAt; });
    return sets;
}

QString restore(const Set &set)
{
    for (const QString &relative : set.files) {
        if (!isKeptFileName(relative))
            continue;
        QFile kept(set.path + QLatin1Char('/') + kFilesFolder + QLatin1Char('/') + relative);
        if (!kept.open(QIODevice::ReadOnly))
            return QStringLiteral("%1: %2").arg(kept.fileName(), kept.errorString());
        const QByteArray bytes = kept.readAll();
        const QString target = set.dataFolder + QLatin1Char('/') + relative;
        const QFileInfo there(target);
        // Asked before exists(), which follows the link and is false for one that leads nowhere.
        if (there.isSymLink())
            return QStringLiteral("%1 is a symbolic link").arg(target);
        // What changed in the folder after the set was kept stays.
        if (there.exists()) {
            // A note is judged by the updateTime inside both records, and a tie leaves the current
            // file: 1000 against a kept 1000 stays, against 1001 it is replaced. An index is
            // judged by its modification time against the time the set was kept.
            const bool note = relative.startsWith(QLatin1String("entity/"));
            QFile current(target);
            const bool newer = note ? current.open(QIODevice::ReadOnly) && updateTimeOf(current.readAll()) >= updateTimeOf(bytes)
                                    : there.lastModified().toMSecsSinceEpoch() > set.keptAt;
            if (newer)
                continue;
        }
        if (!QDir().mkpath(there.path()))
            return QStringLiteral("cannot make the folder %1").arg(there.path());
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !commitSaveFile(out))
            return QStringLiteral("%1: %2").arg(target, out.errorString());
    }
    // Reached only when no file failed. After an early return the set is still there and restore()
    // can run again: notes already put back then tie on updateTime, and indexes have a later
    // modification time, so both are passed over.
    QDir(set.path).removeRecursively();
    return QString();
}

} // namespace UnsavedRecovery
