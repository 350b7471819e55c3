#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// Text that could not be written to the data folder when the program had to end (a signal while
// the disk was full), kept outside the data folder, in the user's state folder, until the next
// start offers to put it back.
//
// Each keeping is a set: a folder under folder() with "set.json" (the data folder it belongs to
// and when it was kept) and the files under "files/", by their path relative to the data folder.
// Folders and files are the user's alone (0700, 0600).
namespace UnsavedRecovery {

// "$XDG_STATE_HOME/kavenda/recovery", by default "~/.local/state/kavenda/recovery".
[[nodiscard]] QString folder();

struct Set
{
    QString path;       // the set's folder
    QString dataFolder; // the data folder the files belong to
    qint64 keptAt = 0;  // ms since the epoch
    QStringList files;  // relative to the data folder, sorted
};

// Keeps `files` (relative path and bytes) of `dataFolder` as a new set; the set, or none with
// `error` when it could not be written in full (then nothing of it is left).
[[nodiscard]] std::optional<Set> keep(const QString &dataFolder, const QList<QPair<QString, QByteArray>> &files,
                                      QString *error = nullptr);

// The sets kept for `dataFolder`, oldest first.
[[nodiscard]] QList<Set> pending(const QString &dataFolder);

// Puts the files of `set` back into its data folder, each through a crash-safe write; a note is
// put back only when its kept copy is newer than the one in the folder. The set is removed once
// every file is back; otherwise it stays, and the reason comes back (empty on success).
[[nodiscard]] QString restore(const Set &set);

} // namespace UnsavedRecovery
