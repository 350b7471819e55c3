#include "store/data_folder.h"

#include "store/file_functions.h"
#include "store/json_util.h"
#include "store/path_guard.h"
#include "store/store_log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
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

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

QByteArray toBytes(const OrderedJson& value) {
    return dumpCompact(value).toUtf8();
}

// The parsed locator object; none when it cannot be read or parsed or its
// "basePath" is not a string.
std::optional<OrderedJson> readLocator(QString* error) {
    const auto text = readAbsoluteText(locatorFile());
    if (!text) {
        setError(error, QStringLiteral("Cannot read %1").arg(locatorFile()));
        return std::nullopt;
    }
    auto locator = parseJson(*text);
    if (!locator || !locator->is_object()) {
        setError(error, QStringLiteral("%1 is not a JSON object").arg(locatorFile()));
        return std::nullopt;
    }
    const auto basePath = locator->find("basePath");
    if (basePath == locator->end() || !basePath->is_string()) {
        setError(error, QStringLiteral("%1 has no text \"basePath\"").arg(locatorFile()));
        return std::nullopt;
    }
    return locator;
}
} // namespace

void setDocumentsFolder(const QString& path) {
    documentsOverride() = path;
    localPathCache().clear();
}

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
    const QString folder = QDir::cleanPath(base.isEmpty() ? documentsFolder() : base);
    // Only a last component that is exactly "kavenda" marks the data folder
    // itself; "/x/mykavenda" is an ordinary base folder.
    if (QFileInfo(folder).fileName() == kFolderName) return folder;
    if (folder.endsWith(QLatin1Char('/'))) return folder + kFolderName;
    return folder + QLatin1Char('/') + kFolderName;
}

QString fileCenterFolderOf(const QString& dataFolder) {
    const QString folder = QDir::cleanPath(dataFolder);
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    return QDir::cleanPath(parent + QLatin1Char('/') + kFileCenterName);
}

std::optional<QString> loadPath(QString* error) {
    const QString documents = documentsFolder();
    if (documents.isEmpty()) {
        setError(error, QStringLiteral("No Documents folder"));
        return std::nullopt;
    }
    if (!QDir().mkpath(locatorFolder())) {
        setError(error, QStringLiteral("Cannot create %1").arg(locatorFolder()));
        return std::nullopt;
    }
    QString base;
    if (QFileInfo::exists(locatorFile())) {
        auto locator = readLocator(error);
        if (!locator) return std::nullopt;
        base = fromStd((*locator)["basePath"].get<std::string>());
        if (base.isEmpty()) {
            base = documents;
            (*locator)["basePath"] = toStd(documents);
            QString writeError;
            if (!writeAbsoluteFile(locatorFile(), toBytes(*locator), &writeError))
                qCWarning(lcStore) << "Could not fill in the base path:" << writeError;
        }
    } else {
        OrderedJson locator = OrderedJson::object();
        locator["basePath"] = toStd(documents);
        locator["dbFile"] = "db.json";
        if (!writeAbsoluteFile(locatorFile(), toBytes(locator), error)) return std::nullopt;
        base = documents;
    }
    return dataFolderOf(base);
}

QString getLocalPath() {
    QString& cache = localPathCache();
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
    localPathCache() = *path;
    return true;
}

std::optional<QString> modifyStoragePath(const QString& newBase, QString* error, QStringList* leftBehind) {
    auto locator = readLocator(error);
    if (!locator) return std::nullopt;
    const QString oldBase = fromStd((*locator)["basePath"].get<std::string>());

    const QString newData = dataFolderOf(newBase);
    const QString oldData = dataFolderOf(oldBase);
    const QString newCenter = fileCenterFolderOf(newData);
    const QString oldCenter = fileCenterFolderOf(oldData);

    if (resolvedPath(newData) == resolvedPath(oldData)) return newData;
    // Moving into a folder that is itself being moved would move entries into
    // themselves and then delete them.
    for (const QString& target : {newData, newCenter}) {
        for (const QString& source : {oldData, oldCenter}) {
            if (isSameOrInside(target, source)) {
                setError(error,
                         QStringLiteral("%1 lies inside the current data folder %2").arg(target, source));
                return std::nullopt;
            }
        }
    }

    const QStringList subfolders{QStringLiteral("entity"), QStringLiteral("file"), QStringLiteral("fonts")};
    for (const QString& sub : subfolders) {
        if (!QDir().mkpath(newData + QLatin1Char('/') + sub)) {
            setError(error, QStringLiteral("Cannot create %1/%2").arg(newData, sub));
            return std::nullopt;
        }
    }
    if (!QDir().mkpath(newCenter)) {
        setError(error, QStringLiteral("Cannot create %1").arg(newCenter));
        return std::nullopt;
    }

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

    (*locator)["basePath"] = toStd(newBase);
    if (!writeAbsoluteFile(locatorFile(), toBytes(*locator), error)) {
        qCWarning(lcStore) << "Data moved to" << newData << "but the locator was not rewritten";
        return std::nullopt;
    }

    if (!allMoved) {
        qCWarning(lcStore) << "Some entries stayed in" << oldData << "; old folders kept";
        return newData;
    }
    for (const QString& sub : subfolders) {
        if (!deleteDirectoryAndFile(oldData + QLatin1Char('/') + sub) &&
            QFileInfo::exists(oldData + QLatin1Char('/') + sub))
            return newData;
    }
    deleteDirectoryAndFile(oldCenter);
    return newData;
}
