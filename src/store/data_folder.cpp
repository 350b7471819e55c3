/*
 * Finds, records and moves the folder the notes live in. Resolution starts at the Documents folder
 * or its override, reads the "basePath" text in the locator file there, turns it into an absolute
 * base folder and then into the data folder. getLocalPath() caches the result;
 * setDocumentsFolder(), setBasePath() and setLocatorAside() clear that cache, and updateBasePath()
 * refills it. modifyStoragePath() leaves the cache alone, so updateBasePath() has to follow it
 * before getLocalPath() gives the new place. Queued note saves are waited for before the folder
 * they resolve against changes.
 */
#include "store/data_folder.h"
#include "store/store_support.h"

#include "store/clock.h"
#include "store/file_functions.h"
#include "store/json_util.h"
#include "store/note_save_queue.h"
#include "store/path_guard.h"
#include "store/store_log.h"
#include "store/stored_json.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
// Serves both as the locator folder's name under Documents and as the last component that marks a
// data folder, so with Documents as the base the two are normally one folder.
const QString kFolderName = QStringLiteral("kavenda");
const QString kFileCenterName = QStringLiteral("fileCenter");

QString& documentsOverride() {
    static QString path;
    return path;
}

// The module-wide data-folder path; empty until first resolved.
QString& localPathCache() {
    static QString path;
    return path;
}

void setProblem(LocatorProblem* problem, LocatorProblem value) {
    if (problem) *problem = value;
}

// The parsed locator object; none when it is a link, cannot be read or parsed,
// or its "basePath" is not a string.
std::optional<OrderedJson> readLocator(QString* error, LocatorProblem* problem = nullptr) {
    // Tested before reading, because opening the file would follow the link.
    if (QFileInfo(locatorFile()).isSymLink()) {
        setErrorText(error, QStringLiteral("%1 is a symbolic link").arg(locatorFile()));
        setProblem(problem, LocatorProblem::SymbolicLink);
        return std::nullopt;
    }
    // Set in advance so that each failing return below reports it; only the end of the function
    // puts it back to None.
    setProblem(problem, LocatorProblem::Damaged);
    bool unreadable = false;
    QString why;
    auto locator = readStoredJsonFile(locatorFile(), &why, &unreadable);
    if (unreadable) {
        setErrorText(error, QStringLiteral("Cannot read %1").arg(locatorFile()));
        return std::nullopt;
    }
    if (!locator || !locator->is_object()) {
        setErrorText(error, QStringLiteral("%1 is not a JSON object").arg(locatorFile()));
        return std::nullopt;
    }
    const auto basePath = locator->find("basePath");
    // Callers take "basePath" out as a string without testing it again, so this check must stay
    // ahead of them.
    if (basePath == locator->end() || !basePath->is_string()) {
        setErrorText(error, QStringLiteral("%1 has no text \"basePath\"").arg(locatorFile()));
        return std::nullopt;
    }
    setProblem(problem, LocatorProblem::None);
    return locator;
}

// `path` relative to `folder` when it lies strictly inside it (plain text
// comparison of cleaned absolute paths), else none.
std::optional<QString> relativeInside(const QString& path, const QString& folder) {
    // An empty folder would make the prefix "/", which every absolute path starts with.
    if (folder.isEmpty() || folder == QLatin1String("/")) return std::nullopt;
    // The closing slash keeps siblings out: for the folder "/home/a", "/home/a/Notes" gives
    // "Notes" while "/home/ab/Notes" gives none.
    const QString prefix = folder + QLatin1Char('/');
    if (!path.startsWith(prefix) || path.size() == prefix.size()) return std::nullopt;
    return path.mid(prefix.size());
}
} // namespace

QString homeFolder() {
    return QDir::cleanPath(QDir::homePath());
}

// With the home folder "/home/a", "~/Notes" loses its "~" and becomes "/home/a/Notes". Another
// user's "~name" is not expanded: it counts as a relative path and gives "/home/a/~name".
QString resolveBasePath(const QString& stored) {
    if (stored.isEmpty()) return documentsFolder();
    if (stored == QLatin1String("~")) return homeFolder();
    if (stored.startsWith(QLatin1String("~/"))) return QDir::cleanPath(homeFolder() + stored.mid(1));
    if (QDir::isRelativePath(stored)) return QDir::cleanPath(homeFolder() + QLatin1Char('/') + stored);
    return QDir::cleanPath(stored);
}

// The reverse of resolveBasePath() for absolute folders: with the home folder "/home/a",
// "/home/a/Notes/" becomes "~/Notes". A home folder of "/" shortens nothing, and text already in
// the "~/" form passes through unchanged.
QString storedBasePath(const QString& base) {
    const QString clean = QDir::cleanPath(base);
    const QString home = homeFolder();
    if (home != QLatin1String("/") && clean == home) return QStringLiteral("~");
    if (const auto inside = relativeInside(clean, home)) return QStringLiteral("~/") + *inside;
    return clean;
}

void setDocumentsFolder(const QString& path) {
    // Queued note saves resolve their files from the data folder: let them finish first.
    (void)NoteSaveQueue::waitForAll();
    documentsOverride() = path;
    localPathCache().clear();
}

// Can be empty when the platform names no Documents folder; loadPath() tests for that before it
// builds any path from it.
QString documentsFolder() {
    if (!documentsOverride().isEmpty()) return QDir::cleanPath(documentsOverride());
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString locatorFolder() {
    return documentsFolder() + QLatin1Char('/') + kFolderName;
}

QString locatorFile() {
    return locatorFolder() + QStringLiteral("/base_data.json");
}

QString dataFolderOf(const QString& base) {
    const QString folder = resolveBasePath(base);
    // Only a last component that is exactly "kavenda" marks the data folder
    // itself; "/x/mykavenda" is an ordinary base folder.
    if (QFileInfo(folder).fileName() == kFolderName) return folder;
    // After cleaning, only a root still ends in a slash; "/" gives "/kavenda" here instead of
    // "//kavenda".
    if (folder.endsWith(QLatin1Char('/'))) return folder + kFolderName;
    return folder + QLatin1Char('/') + kFolderName;
}

QString fileCenterFolderOf(const QString& dataFolder) {
    const QString folder = QDir::cleanPath(dataFolder);
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    // For "/x/kavenda" the last slash is at 2 and the parent is "/x". For "/kavenda" it is at 0,
    // where left(0) would be empty, so the root is named outright.
    const QString parent = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    return QDir::cleanPath(parent + QLatin1Char('/') + kFileCenterName);
}

std::optional<QString> loadPath(QString* error, LocatorProblem* problem) {
    setProblem(problem, LocatorProblem::None);
    const QString documents = documentsFolder();
    if (documents.isEmpty()) {
        setErrorText(error, QStringLiteral("No Documents folder"));
        setProblem(problem, LocatorProblem::NotWritable);
        return std::nullopt;
    }
    if (!QDir().mkpath(locatorFolder())) {
        setErrorText(error, QStringLiteral("Cannot create %1").arg(locatorFolder()));
        setProblem(problem, LocatorProblem::NotWritable);
        return std::nullopt;
    }
    QString base;
    const QFileInfo locatorInfo(locatorFile());
    // exists() follows links and is false for one whose target is gone. The second test sends such
    // a link to readLocator(), which refuses it, instead of to the branch that writes a new
    // locator.
    if (locatorInfo.exists() || locatorInfo.isSymLink()) {
        auto locator = readLocator(error, problem);
        if (!locator) return std::nullopt;
        base = fromStd((*locator)["basePath"].get<std::string>());
        // An empty base is filled in; an absolute one in the home folder (written by an earlier
        // version) is rewritten relative to it, so that renaming the home folder keeps it.
        const QString stored = storedBasePath(base.isEmpty() ? documents : base);
        // With the home folder "/home/a", "/home/a/Notes" is stored anew as "~/Notes", while
        // "/data/Notes" and "~/Notes" stay as they are. Comparing with the cleaned base avoids a
        // write for a mere trailing slash.
        if (base.isEmpty() || (QDir::isAbsolutePath(base) && stored != QDir::cleanPath(base))) {
            if (base.isEmpty()) base = documents;
            (*locator)["basePath"] = toStd(stored);
            // A failed rewrite is only logged: the base just read is still good for this run, and
            // the caller's `error` stays untouched. The next loadPath() tries again.
            QString writeError;
            if (!writeAbsoluteFile(locatorFile(), compactBytes(*locator), &writeError))
                qCWarning(lcStore) << "Could not rewrite the base path:" << writeError;
        }
    } else {
        OrderedJson locator = OrderedJson::object();
        locator["basePath"] = toStd(storedBasePath(documents));
        locator["dbFile"] = "db.json";
        if (!writeAbsoluteFile(locatorFile(), compactBytes(locator), error)) {
            setProblem(problem, LocatorProblem::NotWritable);
            return std::nullopt;
        }
        base = documents;
    }
    // `base` may still be in its stored "~/" form; dataFolderOf() resolves it.
    return dataFolderOf(base);
}

std::optional<QString> setLocatorAside(QString* error) {
    const QString from = locatorFile();
    const QString stem = from + QStringLiteral(".damaged-") + QString::number(Clock::now());
    // Looks for a free name: when the stem is taken, "-1" is added, then "-2" and so on. Links are
    // tested apart because exists() is false for a dangling one.
    QString to = stem;
    for (int n = 1; QFileInfo::exists(to) || QFileInfo(to).isSymLink(); ++n)
        to = stem + QLatin1Char('-') + QString::number(n);
    if (!renameNoFollow(from, to, error)) return std::nullopt;
    localPathCache().clear();
    qCWarning(lcStore) << "unusable locator set aside as" << to;
    return to;
}

bool setBasePath(const QString& base, QString* error) {
    OrderedJson locator = OrderedJson::object();
    // An unusable locator is no error here: the new one then starts from an empty object, and
    // other keys survive only from one that could be read.
    if (auto current = readLocator(nullptr)) locator = std::move(*current);
    locator["basePath"] = toStd(storedBasePath(base));
    if (!locator.contains("dbFile")) locator["dbFile"] = "db.json";
    if (!QDir().mkpath(locatorFolder()) || !writeAbsoluteFile(locatorFile(), compactBytes(locator), error)) {
        // mkpath() gives no reason of its own, so the text is filled in when `error` is still
        // empty.
        if (error && error->isEmpty()) *error = QStringLiteral("Cannot create %1").arg(locatorFolder());
        return false;
    }
    localPathCache().clear();
    return true;
}

DataFolderState checkDataFolder(const QString& path) {
    DataFolderState state;
    const QFileInfo info(path);
    if (!info.exists()) {
        // A dangling link does not exist for exists(), yet it occupies the name, so it is not
        // reported as Missing.
        state.kind = info.isSymLink() ? DataFolderState::Kind::NotAFolder : DataFolderState::Kind::Missing;
        // A file on the way (a base folder that is a file) can never hold a folder.
        for (QFileInfo up(info.absolutePath()); state.kind == DataFolderState::Kind::Missing;
             up = QFileInfo(up.absolutePath())) {
            // The nearest existing ancestor decides. For "/x/notes/kavenda", a file at "/x/notes"
            // gives NotAFolder; if "/x/notes" is missing too, the climb goes on to "/x", and a
            // folder there leaves the state Missing.
            if (up.exists()) {
                if (!up.isDir()) state.kind = DataFolderState::Kind::NotAFolder;
                break;
            }
            // The parent of a root is the root itself, so without this stop a root that does not
            // exist would keep the loop running.
            if (up.isRoot()) break;
        }
        return state;
    }
    if (!info.isDir()) {
        state.kind = DataFolderState::Kind::NotAFolder;
        return state;
    }
    // Writing is what matters, and permission bits do not tell it all (read-only
    // mounts, access lists): make a file and remove it again.
    QStringList folders{path};
    if (QFileInfo(path + QStringLiteral("/entity")).isDir()) folders << path + QStringLiteral("/entity");
    for (const QString& folder : folders) {
        QTemporaryFile probe(folder + QStringLiteral("/.kavenda-probe-XXXXXX"));
        // The byte written may sit in a buffer until flush(), so a full disk can show only there.
        // The probe file is removed when `probe` goes out of scope at the end of each pass.
        if (!probe.open() || probe.write("k", 1) != 1 || !probe.flush()) {
            state.kind = DataFolderState::Kind::NotWritable;
            state.detail = probe.errorString();
            if (folder != path) state.detail = folder + QStringLiteral(": ") + state.detail;
            return state;
        }
    }
    return state;
}

bool createDataFolder(const QString& path, QString* error) {
    // A folder that is already there counts as success.
    if (QDir().mkpath(path) && QFileInfo(path).isDir()) return true;
    setErrorText(error, QStringLiteral("Cannot create %1").arg(path));
    return false;
}

QString getLocalPath() {
    QString& cache = localPathCache();
    // Empty stands for "not resolved", so after a failure each later call tries, and logs, again.
    if (cache.isEmpty()) {
        QString error;
        if (const auto path = loadPath(&error))
            cache = *path;
        else
            qCWarning(lcStore) << "Data folder not resolved:" << error;
    }
    return cache;
}

bool updateBasePath(QString* error) {
    const auto path = loadPath(error);
    if (!path) return false;
    (void)NoteSaveQueue::waitForAll();
    // Replaced only after the wait, since queued saves still resolve their files from the old
    // path.
    localPathCache() = *path;
    return true;
}

// Works in an order that keeps the old data reachable: check the targets, create the new folders,
// move the entries, rewrite the locator, and only then delete the old folders.
std::optional<QString> modifyStoragePath(const QString& newBase, QString* error, QStringList* leftBehind) {
    // Queued note saves land in the old folder before it moves.
    (void)NoteSaveQueue::waitForAll();
    auto locator = readLocator(error);
    if (!locator) return std::nullopt;
    const QString oldBase = fromStd((*locator)["basePath"].get<std::string>());

    const QString newData = dataFolderOf(newBase);
    const QString oldData = dataFolderOf(oldBase);
    const QString newCenter = fileCenterFolderOf(newData);
    const QString oldCenter = fileCenterFolderOf(oldData);

    // Returns before anything is created or moved, and leaves the locator's text as it was.
    if (resolvedPath(newData) == resolvedPath(oldData)) return newData;
    // Moving into a folder that is itself being moved would move entries into
    // themselves and then delete them.
    for (const QString& target : {newData, newCenter}) {
        // All four pairs are tested. Moving from "/a" to "/a/kavenda/new" is refused because
        // "/a/kavenda/new/kavenda" lies inside "/a/kavenda".
        for (const QString& source : {oldData, oldCenter}) {
            if (isSameOrInside(target, source)) {
                setErrorText(error,
                         QStringLiteral("%1 lies inside the current data folder %2").arg(target, source));
                return std::nullopt;
            }
        }
    }

    // Created before the first move, so a failure here leaves the old folder whole.
    const QStringList subfolders{QStringLiteral("entity"), QStringLiteral("file"), QStringLiteral("fonts")};
    for (const QString& sub : subfolders) {
        if (!QDir().mkpath(newData + QLatin1Char('/') + sub)) {
            setErrorText(error, QStringLiteral("Cannot create %1/%2").arg(newData, sub));
            return std::nullopt;
        }
    }
    if (!QDir().mkpath(newCenter)) {
        setErrorText(error, QStringLiteral("Cannot create %1").arg(newCenter));
        return std::nullopt;
    }

    // In the steps below copyFile() stands left of `&&`, so it runs even after an earlier step
    // failed; the other way round, one failure would skip the remaining moves.
    bool allMoved = true;
    if (QFileInfo(oldData).isDir()) {
        allMoved = copyFile(newData, oldData, true, leftBehind) && allMoved;
    } else {
        const QString oldIndex = oldData + QStringLiteral("/db.json");
        if (QFileInfo::exists(oldIndex)) renameFile(newData + QStringLiteral("/db.json"), oldIndex);
    }
    for (const QString& sub : subfolders) {
        allMoved =
            copyFile(newData + QLatin1Char('/') + sub, oldData + QLatin1Char('/') + sub, false, leftBehind) &&
            allMoved;
    }
    allMoved = copyFile(newCenter, oldCenter, false, leftBehind) && allMoved;

    (*locator)["basePath"] = toStd(storedBasePath(newBase));
    // Written from the object read at the start, so the locator's other keys are kept.
    if (!writeAbsoluteFile(locatorFile(), compactBytes(*locator), error)) {
        qCWarning(lcStore) << "Data moved to" << newData << "but the locator was not rewritten";
        return std::nullopt;
    }

    // Still a success for the caller, who learns of the remaining entries from `leftBehind`.
    if (!allMoved) {
        qCWarning(lcStore) << "Some entries stayed in" << oldData << "; old folders kept";
        return newData;
    }
    for (const QString& sub : subfolders) {
        // A failed delete matters only if the folder is still there; one that never existed does
        // not stop the clean-up. `oldData` itself is not deleted: it can also be the locator's
        // folder.
        if (!deleteDirectoryAndFile(oldData + QLatin1Char('/') + sub) &&
            QFileInfo::exists(oldData + QLatin1Char('/') + sub))
            return newData;
    }
    deleteDirectoryAndFile(oldCenter);
    return newData;
}
