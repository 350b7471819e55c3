#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

class QSaveFile;

// File functions of the data folder. "Relative" names are relative to the data
// folder (getLocalPath()), with "/" (or "\") between segments, and must stay
// inside it: an absolute name, a ".." segment, a NUL or a link leading out is
// refused like a missing file. "Absolute" arguments are complete paths.
// Reads report failure by value; writes report it through `error`.
// Every write goes through QSaveFile, so a crash never leaves half a file, and
// never through a symbolic link: a link in place of the file is refused, so a
// write cannot replace a file elsewhere.

// Absolute path for the relative `name`, or none when it would leave the data
// folder. Touches nothing on disk.
[[nodiscard]] std::optional<QString> localFile(const QString& name);

// Replaces the whole file with `text` as UTF-8; creates the file, not its folder.
bool writeFile(const QString& name, const QString& text, QString* error = nullptr);

// The file's text, or none when missing, unreadable or not valid UTF-8.
[[nodiscard]] std::optional<QString> tryReadFile(const QString& name);

// The file's text, or the text "Error" on any failure. Prefer tryReadFile():
// a file may itself hold "Error".
[[nodiscard]] QString readFile(const QString& name);

// Replaces the whole file with `bytes`; creates the file, not its folder.
bool writeFileBytes(const QString& name, QByteArrayView bytes, QString* error = nullptr);

// The file's bytes, or none.
[[nodiscard]] std::optional<QByteArray> readImage(const QString& name);

// Writes `bytes` to file/<fileName> and returns the attachment reference
// "{FILE}/" + fileName; none when `fileName` is not a plain file name or the
// write fails. Does not create the "file" folder.
[[nodiscard]] std::optional<QString> saveImage(const QString& fileName, const QByteArray& bytes,
                                               QString* error = nullptr);

// The bytes of the file at an absolute path, or none.
[[nodiscard]] std::optional<QByteArray> readFileAsBytesSync(const QString& absolutePath);

// Makes sure the relative folder exists (with its parents); its absolute path,
// or none. The empty name stands for the data folder itself.
[[nodiscard]] std::optional<QString> checkDir(const QString& name);

// Whether the relative file exists.
[[nodiscard]] bool checkFile(const QString& name);

// Whether a file exists at the absolute path; false for an empty path or a folder.
[[nodiscard]] bool isFileExit(const QString& absolutePath);

// Deletes the relative file: false when it does not exist (or cannot be
// deleted, with `error` set), true after deleting it.
bool removeFile(const QString& name, QString* error = nullptr);

// Moves a file by copying `source` to `destination` (crash-safe) and then
// deleting `source`; the first failing step ends it. True when both steps
// succeeded.
bool renameFile(const QString& destination, const QString& source);

// Renames the entry at the absolute path `from` to `to` on the same file
// system; a symbolic link is renamed itself, never its target, and a dangling
// link can be renamed too. An existing `to` is replaced.
bool renameNoFollow(const QString& from, const QString& to, QString* error = nullptr);

// Moves the entries of folder `source` into folder `destination` (despite the
// name, a move): files by rename, falling back to renameFile(); subfolders are
// created and moved recursively. With `isJson` only files whose name contains
// "db.json" take part. A missing source has no entries. An existing
// destination file is replaced. Returns true when every entry moved; entries
// that did not move stay in place and are appended to `leftBehind`.
bool copyFile(const QString& destination, const QString& source, bool isJson = false,
              QStringList* leftBehind = nullptr);

// Absolute paths of every file and folder below the relative folder,
// recursively, links not followed; empty for a missing folder. The empty name
// lists the whole data folder.
[[nodiscard]] QStringList readDirList(const QString& name);

// Calls `visit` with the name of every entry directly in the folder at the
// absolute path (files, folders, links, hidden entries; not "." and ".."), as
// the file system's bytes, in the order it lists them. Cheaper than
// readDirList() for large folders: no path or file information is made.
// False when the folder cannot be read.
bool forEachFolderEntry(const QString& absoluteFolder, const std::function<void(std::string_view)>& visit);

// The state of the entry at an absolute path, taken without opening it: whether it is there, a
// symbolic link (never followed), its size, times of change and file number. A file replaced by
// renaming a new one over it gets another number, one written in place a later time. File times
// advance in ticks of a coarse clock, so two equal stamps taken apart prove the entry unchanged
// in between only when its last change lies well before the first stamp (settledBefore()).
struct FileStamp {
    bool exists = false;
    bool isLink = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 statusChangedNs = 0;
    quint64 fileId = 0;
    quint64 device = 0;

    bool operator==(const FileStamp&) const = default;
    // Whether the entry was last changed more than `marginMs` before `msSinceEpoch` (a missing
    // entry always is).
    [[nodiscard]] bool settledBefore(qint64 msSinceEpoch, qint64 marginMs = 50) const;
};
[[nodiscard]] FileStamp fileStampOf(const QString& absolutePath);

// Deletes the folder at the absolute path with everything in it; false when it
// is missing or cannot be deleted.
bool deleteDirectoryAndFile(const QString& absolutePath);

// Copies the file at the absolute path `sourceFile` to the relative `name`.
// None without `error` when `name` already exists; none with `error` when the
// copy fails; else the copy's absolute path.
[[nodiscard]] std::optional<QString> savePathFile(const QString& name, const QString& sourceFile,
                                                  QString* error = nullptr);

// Copies the file at the absolute path `source` to the absolute path `destination` in pieces, so
// a crash leaves the old file or the whole copy. After each piece `progress` (when given) gets the
// bytes copied and the source's size; a false answer stops the copy, which then fails. Runs on any
// thread.
bool copyFileInPieces(const QString& source, const QString& destination,
                      const std::function<bool(qint64 copied, qint64 total)>& progress = {});

// The absolute path itself when a file exists there, else none.
[[nodiscard]] std::optional<QString> readPathFile(const QString& absolutePath);

// Crash-safe replacement of the file at the absolute path with `bytes`
// (QSaveFile); does not create the folder. Refused when the path is a symbolic
// link.
bool writeAbsoluteFile(const QString& absolutePath, QByteArrayView bytes, QString* error = nullptr);
// The same for a file written piece by piece: `fill` writes the new bytes to the device it is
// given and returns false to give up, which leaves the old file as it was.
bool writeAbsoluteFileInPieces(const QString& absolutePath, const std::function<bool(QIODevice&)>& fill,
                               QString* error = nullptr);

// Puts `file` in place of the old file, once every byte it still buffers has reached the disk. A
// plain commit() does not look at the last buffered write: on a full disk it would put an empty or
// cut-off file in place of a whole one and report success. False (the old file left as it was,
// the reason in file.errorString()) when any write failed.
bool commitSaveFile(QSaveFile& file);

// A check run before every file write: the reason the write of the absolute path must fail (as a
// full or read-only disk would make it), or none to let it through. Tests install one to stand
// for a disk that refuses writes; none is installed by default. Safe to set while writers run.
using FileWriteGate = std::function<std::optional<QString>(const QString& absolutePath)>;
void setFileWriteGate(FileWriteGate gate);
// What the installed gate says of a write to the absolute path, for writers that do not go
// through writeAbsoluteFile (archives, spool files): the reason to fail, or none.
[[nodiscard]] std::optional<QString> fileWriteRefusal(const QString& absolutePath);

// The text of the file at the absolute path, or none when missing, unreadable
// or not valid UTF-8.
[[nodiscard]] std::optional<QString> readAbsoluteText(const QString& absolutePath);
// The bytes of the file at `absolutePath` when they are valid UTF-8 (a leading byte-order mark
// taken off), checked piece by piece rather than decoded whole; none otherwise.
std::optional<QByteArray> readAbsoluteUtf8(const QString& absolutePath);
