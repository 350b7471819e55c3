#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The data folder: where db.json, entity/, file/ and fonts/ live.
//
// Its place is recorded in the locator file <Documents>/kavenda/base_data.json
// as {"basePath": <base folder>, "dbFile": "db.json"}. The data folder is the
// base folder itself when its last path component is "kavenda", otherwise
// <base>/kavenda. The file-centre folder "fileCenter" lies beside it.
//
// Everything here runs on the UI thread and returns when the work is done.

// Replaces the Documents folder (tests point it at a temporary folder); an
// empty path goes back to the platform's Documents folder. Clears the cached
// data-folder path.
void setDocumentsFolder(const QString& path);

// The Documents folder in use.
[[nodiscard]] QString documentsFolder();

// <Documents>/kavenda, the folder of the locator file.
[[nodiscard]] QString locatorFolder();

// <Documents>/kavenda/base_data.json.
[[nodiscard]] QString locatorFile();

// The data folder of base folder `base` (an empty base means the Documents
// folder): `base` itself when its last component is exactly "kavenda", else
// `base`/kavenda.
[[nodiscard]] QString dataFolderOf(const QString& base);

// The file-centre folder of `dataFolder`: "fileCenter" beside it.
[[nodiscard]] QString fileCenterFolderOf(const QString& dataFolder);

// Resolves the data folder through the locator file, creating the locator
// folder and file when missing and filling in an empty "basePath" with the
// Documents folder. Does not create the data folder. None (with `error` set)
// when the locator cannot be read, parsed, has no string "basePath", or
// cannot be written.
[[nodiscard]] std::optional<QString> loadPath(QString* error = nullptr);

// The cached data-folder path, resolved with loadPath() on first use; empty
// when resolution failed.
[[nodiscard]] QString getLocalPath();

// Sets the cache to a fresh loadPath() result. False (cache unchanged) when
// resolution fails.
bool updateBasePath(QString* error = nullptr);

// Moves the data folder and the file-centre folder under `newBase` and points
// the locator at it; returns the new data folder.
//
// Refused (none, `error` set, nothing touched) when the locator cannot be
// read, the new folders cannot be created, or the new data or file-centre
// folder would lie inside the current data or file-centre folder. Picking the
// current base returns the current data folder and moves nothing.
// An entry that cannot be moved stays where it is and is listed in
// `leftBehind`; the old entity, file, fonts and file-centre folders are
// deleted only when every entry moved. A locator that cannot be rewritten is
// reported as an error after the move, with the old folders kept.
[[nodiscard]] std::optional<QString> modifyStoragePath(const QString& newBase, QString* error = nullptr,
                                                       QStringList* leftBehind = nullptr);
