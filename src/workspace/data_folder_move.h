#pragma once

#include <QString>

#include <functional>

// Moves the data folder to another base folder without ever leaving the notes in danger.
//
// How it works: every file of the data folder (and of the file-centre folder beside it) is copied
// to the new place and each copy is read back and compared with its source. Only when all copies
// match does the move switch over: the single-instance lock is taken on the new data folder (and
// released on the old one), then the locator ("base_data.json") is pointed at the new base. Last,
// the old files are removed. Any failure before the switch removes the copies made so far and
// leaves the old folder in use, untouched; the error says what went wrong.
//
// Everything runs on the UI thread and returns when the work is done. Pending saves must be
// written before (the caller flushes them), and the file-centre watcher stopped.
namespace DataFolderMove {

// Takes the single-instance lock of `dataFolder` and then releases the lock held so far; false,
// with `error` set and the old lock kept, when the new one cannot be taken. Unset: no lock is held.
using LockMover = std::function<bool(const QString &dataFolder, QString *error)>;

struct Result
{
    bool ok = false;
    // The data folder in use afterwards (the new one after a move, the old one otherwise).
    QString dataFolder;
    // Why the move failed, for the user.
    QString error;
    // Whether anything moved (false when the chosen base already holds the data folder).
    bool moved = false;
};

// Moves the data folder `currentDataFolder` (and its file-centre folder) under `newBase`.
// Refused when the new data folder would lie inside the old one or the other way round, when a
// file of the same name already lies at the new place (it would be overwritten), or when the new
// folder cannot be written. Choosing the base that already holds the data folder moves nothing.
[[nodiscard]] Result moveDataFolder(const QString &currentDataFolder, const QString &newBase,
                                    const LockMover &moveLock);

} // namespace DataFolderMove
