/*
 * Reads, writes, moves and lists files, either by absolute path or by a name inside the data
 * folder. A name is first turned into a path by localFile(), and a name that gives none ends the
 * call there. Whole-file reads meet in readAllBytes(), while writes of bytes or text meet in
 * writeAbsoluteFileInPieces(), which asks the installed gate before it opens anything. New
 * contents and copies go through a QSaveFile and reach their place only at commitSaveFile(), so a
 * failure on the way leaves the old file. The gate is the one piece of shared state, guarded by
 * its own mutex.
 */
#include "store/file_functions.h"
#include "store/store_support.h"

#include "store/data_folder.h"
#include "store/note_save_queue.h"
#include "store/path_guard.h"
#include "store/store_log.h"

#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {
// None stands for an empty path, something that is not a regular file, or a failed read; an empty
// file gives an empty array instead, so callers must test the optional and not the size.
std::optional<QByteArray> readAllBytes(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    // The queue call precedes the file check, so that the check and the read both see the file as
    // it stands afterwards.
    NoteSaveQueue::waitFor(path);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so without this test a partial read would
    // pass for the whole file.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

// Copies `source` to `destination` through a QSaveFile, so the destination is
// either the old file or the complete copy.
bool copyFileSafely(const QString& source, const QString& destination) {
    return copyFileInPieces(source, destination);
}

// Moves one file, replacing an existing destination file.
bool moveOneFile(const QString& source, const QString& destination) {
    // A rename cannot cross file systems. When it fails for this or another reason, the contents
    // are copied and the source is deleted; note that renameFile() takes the destination first.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(source.toStdString()),
                            std::filesystem::path(destination.toStdString()), ec);
    if (!ec) return true;
    return renameFile(destination, source);
}
} // namespace

namespace {
// Guards g_gate, which can be replaced on one thread while another is about to write.
QMutex g_gateMutex;
FileWriteGate g_gate;

// The refusal of the installed gate for `absolutePath`, if any.
std::optional<QString> gateRefusal(const QString& absolutePath) {
    QMutexLocker lock(&g_gateMutex);
    if (!g_gate) return std::nullopt;
    // The gate runs with the mutex held. It must not write through these functions or call
    // setFileWriteGate(), since the mutex is not recursive and the thread would wait for itself.
    return g_gate(absolutePath);
}
} // namespace

// Lets a caller learn the gate's answer without attempting a write; none means that no gate is
// installed or that it has no objection.
std::optional<QString> fileWriteRefusal(const QString& absolutePath) {
    return gateRefusal(absolutePath);
}

// Waits for a gate call in progress, so once this returns the former gate is no longer running. An
// empty function takes the gate away.
void setFileWriteGate(FileWriteGate gate) {
    QMutexLocker lock(&g_gateMutex);
    g_gate = std::move(gate);
}

// Flushing first brings out errors of writes still held in the buffer, such as a full disk, before
// the old file is replaced.
bool commitSaveFile(QSaveFile& file) {
    // Without a commit the file is dropped when it goes, and the old one stays.
    if (!file.flush() || file.error() != QFileDevice::NoError) return false;
    return file.commit();
}

// A short write counts as a failure, because the written count must equal the size. Zero bytes are
// valid and leave an empty file.
bool writeAbsoluteFile(const QString& absolutePath, QByteArrayView bytes, QString* error) {
    return writeAbsoluteFileInPieces(
        absolutePath, [bytes](QIODevice& out) { return out.write(bytes.data(), bytes.size()) == bytes.size(); },
        error);
}

// `fill` writes the contents to the open device and returns false to give up, in which case the
// old file stays. The folder must already exist, as QSaveFile does not create it.
bool writeAbsoluteFileInPieces(const QString& absolutePath, const std::function<bool(QIODevice&)>& fill,
                               QString* error) {
    NoteSaveQueue::waitFor(absolutePath);
    if (const std::optional<QString> refused = gateRefusal(absolutePath)) {
        setErrorText(error, QStringLiteral("Cannot write %1: %2").arg(absolutePath, *refused));
        return false;
    }
    // QSaveFile follows a link and replaces its target, wherever that lies.
    if (QFileInfo(absolutePath).isSymLink()) {
        setErrorText(error, QStringLiteral("Refused to write through the symbolic link %1").arg(absolutePath));
        return false;
    }
    QSaveFile file(absolutePath);
    if (!file.open(QIODevice::WriteOnly)) {
        setErrorText(error, QStringLiteral("Cannot write %1: %2").arg(absolutePath, file.errorString()));
        return false;
    }
    if (!fill(file)) {
        // The message is built before cancelWriting(), which replaces the device's error text with
        // its own.
        setErrorText(error, QStringLiteral("Cannot write %1: %2").arg(absolutePath, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!commitSaveFile(file)) {
        setErrorText(error, QStringLiteral("Cannot write %1: %2").arg(absolutePath, file.errorString()));
        return false;
    }
    return true;
}

// Stateless decoding makes a sequence cut off at the end an error at once, so a truncated file
// gives none. A leading byte order mark stays in the text as U+FEFF.
std::optional<QString> readAbsoluteText(const QString& absolutePath) {
    const auto bytes = readAllBytes(absolutePath);
    if (!bytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Returns the file's own bytes rather than a QString, which would take two bytes for each ASCII
// character. Unlike readAbsoluteText(), it drops a leading byte order mark.
std::optional<QByteArray> readAbsoluteUtf8(const QString& absolutePath) {
    auto bytes = readAllBytes(absolutePath);
    if (!bytes) return std::nullopt;
    if (bytes->startsWith("\xEF\xBB\xBF")) bytes->remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    constexpr qsizetype kPiece = 1 << 20;
    for (qsizetype at = 0; at < bytes->size(); at += kPiece) {
        (void)decoder.decode(QByteArrayView(*bytes).sliced(at, qMin(kPiece, bytes->size() - at)));
        if (decoder.hasError()) return std::nullopt;
    }
    // A sequence cut off at the very end is no text either.
    for (qsizetype back = 1; back <= 4 && back <= bytes->size(); ++back) {
        const uchar c = uchar(bytes->at(bytes->size() - back));
        if ((c & 0xC0) == 0x80) continue;
        // The lead byte tells how long its sequence should be, and `back` how many bytes are
        // there. A file ending in E2 82 stops at back = 2 with length 3 and is refused; one ending
        // in C3 A9 has length 2 and passes.
        const qsizetype length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        if (length > back) return std::nullopt;
        break;
    }
    return bytes;
}

// Without a data folder there is no path at all; otherwise confinedPath() decides whether the name
// is accepted.
std::optional<QString> localFile(const QString& name) {
    const QString root = getLocalPath();
    if (root.isEmpty()) return std::nullopt;
    return confinedPath(root, name);
}

namespace {
// Like localFile(), but the empty name stands for the data folder itself.
std::optional<QString> localFolder(const QString& name) {
    if (name.isEmpty()) {
        const QString root = getLocalPath();
        return root.isEmpty() ? std::nullopt : std::optional<QString>(root);
    }
    return localFile(name);
}
} // namespace

bool writeFile(const QString& name, const QString& text, QString* error) {
    return writeFileBytes(name, text.toUtf8(), error);
}

std::optional<QString> tryReadFile(const QString& name) {
    const auto path = localFile(name);
    if (!path) return std::nullopt;
    return readAbsoluteText(*path);
}

// The word "Error" stands for any failure, so a caller that must tell it from a file holding that
// word needs tryReadFile().
QString readFile(const QString& name) {
    return tryReadFile(name).value_or(QStringLiteral("Error"));
}

// The name is resolved before anything is touched, and the gate and link checks of
// writeAbsoluteFile() then apply to the resulting path.
bool writeFileBytes(const QString& name, QByteArrayView bytes, QString* error) {
    const auto path = localFile(name);
    if (!path) {
        setErrorText(error, QStringLiteral("Refused file name outside the data folder: %1").arg(name));
        return false;
    }
    return writeAbsoluteFile(*path, bytes, error);
}

std::optional<QByteArray> readImage(const QString& name) {
    const auto path = localFile(name);
    if (!path) return std::nullopt;
    return readAllBytes(*path);
}

// The result is a reference and not a path: "a.png" is written to file/a.png in the data folder
// and returned as "{FILE}/a.png". The name is checked before the prefix is added, and the "file"
// folder must exist.
std::optional<QString> saveImage(const QString& fileName, const QByteArray& bytes, QString* error) {
    if (!isSafeFileName(fileName)) {
        setErrorText(error, QStringLiteral("Refused attachment name: %1").arg(fileName));
        return std::nullopt;
    }
    if (!writeFileBytes(QStringLiteral("file/") + fileName, bytes, error)) return std::nullopt;
    return QStringLiteral("{FILE}/") + fileName;
}

std::optional<QByteArray> readFileAsBytesSync(const QString& absolutePath) {
    return readAllBytes(absolutePath);
}

// Creates the folder with its missing parents and returns its absolute path. An empty name yields
// the data folder itself, created if need be.
std::optional<QString> checkDir(const QString& name) {
    const auto path = localFolder(name);
    if (!path) return std::nullopt;
    if (!QDir().mkpath(*path) || !QFileInfo(*path).isDir()) return std::nullopt;
    return *path;
}

bool checkFile(const QString& name) {
    const auto path = localFile(name);
    return path && QFileInfo(*path).isFile();
}

bool isFileExit(const QString& absolutePath) {
    return !absolutePath.isEmpty() && QFileInfo(absolutePath).isFile();
}

// False alone does not mean an error: a refused name or a missing file leaves `error` untouched,
// and only a failed deletion sets it.
bool removeFile(const QString& name, QString* error) {
    const auto path = localFile(name);
    if (!path) return false;
    NoteSaveQueue::waitFor(*path);
    if (!QFileInfo(*path).isFile()) return false;
    QFile file(*path);
    if (!file.remove()) {
        setErrorText(error, QStringLiteral("Cannot delete %1: %2").arg(*path, file.errorString()));
        return false;
    }
    return true;
}

// The source is deleted only after the copy has been committed. If that deletion fails the result
// is false, though the destination is already complete and both files exist.
bool renameFile(const QString& destination, const QString& source) {
    if (!copyFileSafely(source, destination)) return false;
    return QFile::remove(source);
}

// The rename acts on the directory entry, so a symbolic link is itself renamed and its target
// stays put. There is no fallback to copying, so a move to another file system fails.
bool renameNoFollow(const QString& from, const QString& to, QString* error) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), ec);
    if (ec) {
        setErrorText(error, QStringLiteral("Cannot rename %1: %2").arg(from, QString::fromStdString(ec.message())));
        return false;
    }
    return true;
}

// Moves the entries of `source` into `destination`, which must exist, since only subfolders are
// created here. One failure does not stop the walk: the rest is still moved and the result turns
// false. Source folders remain, emptied of what was moved, and a missing source counts as done.
bool copyFile(const QString& destination, const QString& source, bool isJson, QStringList* leftBehind) {
    bool allMoved = true;
    const QDir dir(source);
    if (!dir.exists()) return true;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const QString target = destination + QLatin1Char('/') + name;
        // A link to a folder is handled like a file, so the link itself is renamed; descending
        // into it would move files out of a folder elsewhere.
        const bool isFolder = entry.isDir() && !entry.isSymLink();
        // With `isJson`, only files directly in `source` whose names contain "db.json" are moved.
        // The recursive call passes false because folders are reached only without that filter.
        if (isJson && (isFolder || !name.contains(QLatin1String("db.json")))) continue;
        if (isFolder) {
            if (!QDir().mkpath(target) || !copyFile(target, entry.filePath(), false, leftBehind))
                allMoved = false;
            continue;
        }
        if (!moveOneFile(entry.filePath(), target)) {
            qCWarning(lcStore) << "Could not move" << entry.filePath() << "to" << target;
            allMoved = false;
            if (leftBehind) leftBehind->append(entry.filePath());
        }
    }
    return allMoved;
}

// Lists folders as well as files, at every depth and in no set order. Links to folders are listed
// but not entered, so a link back to a parent cannot cause an endless walk.
QStringList readDirList(const QString& name) {
    QStringList paths;
    const auto path = localFolder(name);
    if (!path || !QFileInfo(*path).isDir()) return paths;
    QDirIterator it(*path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    return paths;
}

// Visits one level only, and passes names in the file system's encoding, without the folder. False
// means the folder could not be opened, while an empty folder gives true with no visit.
bool forEachFolderEntry(const QString& absoluteFolder, const std::function<void(std::string_view)>& visit) {
#ifdef Q_OS_UNIX
    DIR* dir = ::opendir(QFile::encodeName(absoluteFolder).constData());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        // The view points into the directory stream's entry, which the next readdir() may
        // overwrite; `visit` must copy a name it wants to keep.
        visit(name);
    }
    ::closedir(dir);
    return true;
#else
    if (!QFileInfo(absoluteFolder).isDir()) return false;
    QDirIterator it(absoluteFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QByteArray name = QFile::encodeName(it.fileName());
        visit(std::string_view(name.constData(), size_t(name.size())));
    }
    return true;
#endif
}

// Takes the later of the two times, in whole milliseconds, and needs it strictly before the
// margin. A latest time of 5000000000 ns is 5000 ms: against 7000 with a margin of 2000 it is not
// settled, against 7001 it is.
bool FileStamp::settledBefore(qint64 msSinceEpoch, qint64 marginMs) const {
    if (!exists) return true;
    const qint64 latestMs = std::max(modifiedNs, statusChangedNs) / 1000000;
    return latestMs < msSinceEpoch - marginMs;
}

FileStamp fileStampOf(const QString& absolutePath) {
    FileStamp stamp;
    if (absolutePath.isEmpty()) return stamp;
#ifdef Q_OS_UNIX
    struct stat st {};
    // lstat() describes a link itself rather than its target, so replacing the link shows in the
    // stamp even if the target stays the same.
    if (::lstat(QFile::encodeName(absolutePath).constData(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.isLink = S_ISLNK(st.st_mode);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.statusChangedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.fileId = quint64(st.st_ino);
    stamp.device = quint64(st.st_dev);
#else
    const QFileInfo info(absolutePath);
    stamp.isLink = info.isSymLink();
    // exists() follows links, so a link with a missing target needs the first test to count as
    // present.
    stamp.exists = stamp.isLink || info.exists();
    if (!stamp.exists) return stamp;
    stamp.size = info.size();
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp.statusChangedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

// isDir() follows links, hence the separate link test, which keeps the target of a link from being
// emptied. A false from the removal can still mean that part of the contents is gone.
bool deleteDirectoryAndFile(const QString& absolutePath) {
    if (absolutePath.isEmpty()) return false;
    const QFileInfo info(absolutePath);
    if (!info.isDir() || info.isSymLink()) return false;
    return QDir(absolutePath).removeRecursively();
}

std::optional<QString> savePathFile(const QString& name, const QString& sourceFile, QString* error) {
    const auto path = localFile(name);
    if (!path) {
        setErrorText(error, QStringLiteral("Refused file name outside the data folder: %1").arg(name));
        return std::nullopt;
    }
    // An existing file is never overwritten. This case returns none without setting `error`,
    // unlike a refused name or a failed copy.
    if (QFileInfo::exists(*path)) return std::nullopt;
    if (!copyFileSafely(sourceFile, *path)) {
        setErrorText(error, QStringLiteral("Cannot copy %1 to %2").arg(sourceFile, *path));
        return std::nullopt;
    }
    return *path;
}

// Copies through a buffer of 1 MiB, so memory use does not grow with the file. A source of 2.5 MiB
// reports 1048576, 2097152 and 2621440 bytes copied; an empty one reports nothing and still
// commits an empty destination.
bool copyFileInPieces(const QString& source, const QString& destination,
                      const std::function<bool(qint64, qint64)>& progress) {
    QFile in(source);
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly)) return false;
    const qint64 total = in.size();
    qint64 copied = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0) break;
        if (out.write(buffer.constData(), n) != n) {
            out.cancelWriting();
            return false;
        }
        copied += n;
        // Progress is reported after each written piece, and false cancels the copy. Even at the
        // last piece nothing has been committed yet, so the old destination survives.
        if (progress && !progress(copied, total)) {
            out.cancelWriting();
            return false;
        }
    }
    return commitSaveFile(out);
}

// Reads nothing: it hands the path back if a regular file is there, and none otherwise.
std::optional<QString> readPathFile(const QString& absolutePath) {
    if (!isFileExit(absolutePath)) return std::nullopt;
    return absolutePath;
}
