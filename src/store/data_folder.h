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
// A base folder inside the home folder is stored relative to it ("~/Notes"),
// so the locator keeps working when the home folder is renamed or moved.
// Reading, "~" and "~/..." are taken from the home folder, and so is a
// relative path (which would otherwise depend on the working directory).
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

// The home folder ($HOME), cleaned.
[[nodiscard]] QString homeFolder();

// The absolute base folder that the stored "basePath" text names: empty means
// the Documents folder; "~", "~/..." and relative paths are taken from the
// home folder.
[[nodiscard]] QString resolveBasePath(const QString& stored);

// The text stored as "basePath" for the absolute folder `base`: "~" or
// "~/<relative path>" when it lies in the home folder, else the cleaned path.
[[nodiscard]] QString storedBasePath(const QString& base);

// The data folder of base folder `base` (stored form; an empty base means the
// Documents folder): `base` itself when its last component is exactly
// "kavenda", else `base`/kavenda.
[[nodiscard]] QString dataFolderOf(const QString& base);

// The file-centre folder of `dataFolder`: "fileCenter" beside it.
[[nodiscard]] QString fileCenterFolderOf(const QString& dataFolder);

// Why the locator could not be used.
enum class LocatorProblem {
    None,
    Damaged,      // unreadable, not a JSON object, or no text "basePath"
    SymbolicLink, // a link stands in its place; it is neither read nor written through
    NotWritable,  // no Documents folder, or the locator folder or file cannot be made
};

// Resolves the data folder through the locator file, creating the locator
// folder and file when missing and filling in an empty "basePath" with the
// Documents folder. Does not create the data folder. None (with `error` and
// `problem` set) when the locator is a symbolic link, cannot be read, parsed,
// has no string "basePath", or cannot be written.
[[nodiscard]] std::optional<QString> loadPath(QString* error = nullptr, LocatorProblem* problem = nullptr);

// Renames an unusable locator file (or the link in its place; a link's target
// is not touched) to "base_data.json.damaged-<ms>" and returns the new path,
// so that the next loadPath() starts a new locator on the Documents folder.
// None, with `error` set, when it cannot be renamed.
[[nodiscard]] std::optional<QString> setLocatorAside(QString* error = nullptr);

// Points the locator at the base folder `base` without moving anything (the
// old folder is gone or unusable). Keeps the locator's other keys; clears the
// cached data-folder path. False, with `error` set, when it cannot be written.
bool setBasePath(const QString& base, QString* error = nullptr);

// Whether the data folder can hold the notes.
struct DataFolderState {
    enum class Kind {
        Usable,
        Missing,     // nothing exists at the path
        NotAFolder,  // a file or something else has the name, or stands on the way to it
        NotWritable, // files cannot be created in it (or in its "entity" folder)
    };
    Kind kind = Kind::Usable;
    QString detail; // the system's reason, for NotWritable
    [[nodiscard]] bool usable() const { return kind == Kind::Usable; }
};

// Checks the data folder at `path` by creating and removing a probe file in it
// and in its "entity" folder when that exists. Creates nothing else.
[[nodiscard]] DataFolderState checkDataFolder(const QString& path);

// Creates the data folder (with its parents); false, with `error` set, when it
// cannot be created.
bool createDataFolder(const QString& path, QString* error = nullptr);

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
