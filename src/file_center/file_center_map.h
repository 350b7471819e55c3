#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The file-centre folder ("fileCenter" beside the data folder), its entry map and the small file
// operations on it. Every file-centre file is named by its relative path below the folder, with
// "/" as separator; a folder's relative path ends with "/".
//
// Relative paths come from the local scan and from the cloud's file list. Only confined ones are
// ever turned into local paths: no "..", ".", empty or absolute segments, no backslash, drive
// letter or NUL (isSafeRelativePath()).

// One entry of the map: the shape of an attachment record ("note" and "alt" stay empty here).
struct FileEntry
{
    QString note;
    QString alt;
    qint64 size = 0;
    QString type;
    qint64 modified = 0;
    bool isCloud = false;
    bool isLocal = false;
    // The name on the disk is not UTF-8: the file is shown with a mark and never synced.
    bool badName = false;
    bool operator==(const FileEntry &) const = default;
};

// Key -> record, in insertion order (a re-inserted key keeps its first place).
template<class T>
class OrderedMap
{
public:
    [[nodiscard]] bool contains(const QString &key) const { return m_entries.contains(key); }
    [[nodiscard]] T value(const QString &key) const { return m_entries.value(key); }
    [[nodiscard]] T *find(const QString &key)
    {
        const auto it = m_entries.find(key);
        return it == m_entries.end() ? nullptr : &it.value();
    }
    // The record of `key`, added (empty) at the end when missing.
    T &operator[](const QString &key)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            m_order << key;
            it = m_entries.insert(key, T{});
        }
        return it.value();
    }
    void remove(const QString &key)
    {
        if (m_entries.remove(key))
            m_order.removeOne(key);
    }
    void clear()
    {
        m_order.clear();
        m_entries.clear();
    }
    [[nodiscard]] const QStringList &keys() const { return m_order; }
    [[nodiscard]] int size() const { return int(m_order.size()); }
    [[nodiscard]] bool isEmpty() const { return m_order.isEmpty(); }

private:
    QStringList m_order;
    QHash<QString, T> m_entries;
};

// Relative path -> entry.
using FileEntryMap = OrderedMap<FileEntry>;

// One item of the local scan: a folder has a name ending with "/", size 0 and time 0.
struct ListingItem
{
    QString name;
    qint64 size = 0;
    qint64 modified = 0;
    // A name whose bytes are not UTF-8, shown with replacement characters; it cannot be turned
    // back into a path, so nothing is ever read, written or sent under it.
    bool badName = false;
};

// Uploads take files of 1 to 2^30 - 1 bytes.
constexpr qint64 kUploadLimit = qint64(1) << 30;
[[nodiscard]] inline bool isWithinUploadBound(qint64 size) { return size >= 1 && size < kUploadLimit; }

// The type text of a relative path or stored name: "dir" for a folder, else the lower-case text
// after the last dot of the last segment, else "".
[[nodiscard]] QString getFileType(const QString &path);
// Temporary names of downloads and the desktop: ".partial", ".temp", ".DS_Store" (and the temporary
// file a download writes its ".partial" copy through).
[[nodiscard]] bool isTransferTempName(const QString &path);
// A relative path that may be joined to the file-centre folder (see above).
[[nodiscard]] bool isSafeRelativePath(const QString &path);
// The local path of `relative` inside `folder`, or none when it is not confined there.
[[nodiscard]] std::optional<QString> fileCenterLocalPath(const QString &folder, const QString &relative);

// A path whose name holds a replacement character (U+FFFD) and under which nothing is found: the
// name's bytes on the disk are not UTF-8.
[[nodiscard]] bool isUndecodableName(const QString &path);
// The names in `dir` whose bytes are not UTF-8, with replacement characters (the toolkit's
// listings leave them out).
[[nodiscard]] QStringList undecodableNames(const QString &dir);
// Of the files below `folder`, the ones some process has open for writing, as far as this user
// can see (the open files listed in /proc); empty where that cannot be seen. Full paths.
[[nodiscard]] QSet<QString> filesOpenForWriting(const QString &folder);

// The folder recursively (links not followed), in the order the file system reports; temporary
// names skipped. A name that is not UTF-8 is listed with `badName` (a folder of such a name as
// one item, without its contents). A missing folder lists nothing.
[[nodiscard]] QList<ListingItem> readFromFileCenter(const QString &folder);
// Creates the folder `relative` names (itself when it ends with "/", else its parent).
void ensureFileCenterDirExists(const QString &folder, const QString &relative);
// Sets the file's modified time; false when there is no such file or it cannot be set.
bool setFileCenterModifiedTime(const QString &folder, const QString &relative, qint64 modifiedMs);
// Deletes the file (never a folder); true also when there was nothing to delete, false on an error
// or a path that is not confined.
bool removeFromFileCenter(const QString &folder, const QString &relative, QString *error = nullptr);
// The full local path when a regular file exists there, else "".
[[nodiscard]] QString getLocalFileCenterPath(const QString &folder, const QString &relative);

// "1023B", "1.50KB", "1.00MB", "2.00GB": the used-space text of the pane.
[[nodiscard]] QString formatTotalSize(qint64 bytes);
// The tile's size text: MB with two decimals, or "G" above 1024 MB.
[[nodiscard]] QString formatTileSize(qint64 bytes);
