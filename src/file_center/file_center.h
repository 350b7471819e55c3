#pragma once

#include "file_center/file_center_map.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class CloudApi;
class FileCenterWatcher;
class NoteMachine;

// One attachment of the "File In Notes" table: what note texts, the attachment folder and the
// cloud list say of one stored file name.
struct AttachmentRecord
{
    QString name; // display name
    QString note;
    QString alt;
    qint64 size = 0;
    QString type;
    bool isCloud = false;
    bool isLocal = false;
    qint64 modified = 0;
};

// One entry of a cloud file list.
struct CloudFileEntry
{
    QString name;
    qint64 size = 0;
    qint64 modified = 0;
};

// An attachment reference found in a note's text.
struct NoteFileReference
{
    QString name;
    QString alt;
    QString note;
    qint64 size = 0;
    bool isCloud = false;
};

// The references of one note text: per line, the span from the first "![" to the last ")", when
// "](" lies between; web links ("{Link}") and names without an extension give none.
[[nodiscard]] QList<NoteFileReference> fileReferencesIn(const QString &noteId, const QString &content);

// The file sync centre of one note store: the entry map of the mirrored folder and its two-way
// pass with the cloud, the single-file changes of the directory watcher, the cloud list, info and
// delete calls, and the attachment map of the "File In Notes" table.
//
// Everything runs on the UI thread except the heavy, self-contained steps (listing the folder into
// entries, reading a cloud list into entries, writing the remembered sync times); network steps
// are awaited one after the other through callbacks. The store's busy flag
// (NoteMachine::isFileCenterBusy) keeps a pass and an attachment rebuild from overlapping and
// silences the watcher; it is cleared however they end.
class FileCenter final : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QVariantMap &result)>;

    FileCenter(NoteMachine &notes, std::shared_ptr<CloudApi> api, QObject *parent = nullptr);
    ~FileCenter() override;

    [[nodiscard]] NoteMachine &notes() const { return m_notes; }
    [[nodiscard]] CloudApi *api() const { return m_api.get(); }
    // The file-centre folder of the store's data folder.
    [[nodiscard]] QString folder() const;
    [[nodiscard]] bool isBusy() const;

    FileEntryMap fileCenterMap;
    OrderedMap<AttachmentRecord> fileManagerMap;

    // ---- the two-way pass ----
    // One pass (dropped while the busy flag is set); `done` runs when it has ended.
    void updateFileCenter(bool isSilence, std::function<void()> done = {});
    // true when the upload was accepted by the object storage.
    void upLoadToFileCenter(const QString &relative, std::function<void(bool)> done);
    // Fetches the cloud copy through "<path>.partial", renamed into place when complete. When
    // `conflictCopy` is set, an existing local file is first kept under that relative name.
    void downloadFileToFileCenter(const QString &relative, std::function<void(bool)> done,
                                  const QString &conflictCopy = QString());
    // {"status": "OK", "fileInfo"} or an error map.
    void getFileInfo(const QString &relative, Done done);
    // {"status": "OK", "files": list} or an error map.
    void getAllFileInCloud(bool isFileCenter, Done done);
    // The entries of the list; empty on any failure. Names that are not confined are left out.
    void getAllCloudFile(bool isFileCenter, std::function<void(QList<CloudFileEntry>)> done);
    // POST "/user/files/delete"; for the file centre the name gets "fileCenter/" in front.
    void deleteFileInCloud(const QString &name, bool isFileCenter, Done done);
    // The single-file upsert of the watcher and the drop zone.
    void updateFileCenterData(const QString &relative, qint64 size, bool needUpload,
                              std::optional<qint64> modified, std::function<void()> done = {});
    // Deletes the local copy; false (with the reason) when it could not be deleted.
    bool deleteFileFromFileCenter(const QString &relative, QString *error = nullptr);

    // ---- the pane's view of the map ----
    struct FolderItem
    {
        QString id;
        QString name;
        bool isFolder = false;
        FileEntry fileData;
    };
    [[nodiscard]] QList<FolderItem> getCurrentFolderContents() const;
    struct Breadcrumb
    {
        QString name;
        QString path;
    };
    [[nodiscard]] QList<Breadcrumb> getFileCenterBreadcrumbs() const;
    [[nodiscard]] QString getFileCenterTotalSize() const;
    void setCurrentFileCenterFolder(const QString &relativeFolder);
    [[nodiscard]] QString currentFileCenterFolder() const;

    // ---- the watcher ----
    // Starts the watcher on the file-centre folder; asked before the store has loaded (no folder
    // yet), it starts once the store has.
    void initFileCenterWatcher();
    void disposeFileCenterWatcher();
    [[nodiscard]] FileCenterWatcher *watcher() const { return m_watcher.get(); }
    enum class Change { Add, Modify, Remove };
    // One change reported by the watcher (full local path).
    void handleWatcherEvent(Change change, const QString &path);

    // ---- attachments ----
    // Rebuilds the attachment map (dropped while the busy flag is set).
    void updateFileManager(std::function<void()> done = {});
    [[nodiscard]] QList<NoteFileReference> searchFileInNote();
    // The files directly inside the data folder's "file" folder.
    [[nodiscard]] QList<CloudFileEntry> readFromFiles() const;
    void updateFileData(const QString &name, std::optional<bool> isCloud, std::optional<bool> isLocal,
                        bool isNeedUpload, std::function<void()> done = {});
    [[nodiscard]] QString getFullFilePath(const QString &name);
    // Deletes the local copy and the cloud object of attachment `name` and drops its record.
    // `done` gets false with the reason when the local copy could not be deleted.
    void deleteAttachment(const QString &name, std::function<void(bool, QString)> done);
    // The data folder's path of attachment `name`, or "" when there is no such file.
    [[nodiscard]] QString getLocalFilePath(const QString &name) const;
    // The file host address of attachment `name`, or "" when the cloud is not usable.
    [[nodiscard]] QString getOssFilePath(const QString &name);

    // Counts for the tests and the benchmark.
    struct Counters
    {
        int listRequests = 0;
        int uploads = 0;
        int downloads = 0;
        int infoRequests = 0;
        int deletes = 0;
        int passes = 0;
    };
    Counters counters;

    // Files kept as conflict copies by the last pass (relative names of the copies).
    QStringList lastConflicts;

signals:
    // A pass's progress: files handled of those to transfer.
    void progress(int done, int total);
    // A pass kept local files beside the cloud versions it downloaded (names of the copies).
    void conflictsKept(const QStringList &copies);
    void passFinished();
    void fileManagerUpdated();

private:
    void setBusy(bool busy, bool notify);
    void notifyIfOpen();
    [[nodiscard]] QVariantMap verify(bool isCareSpace = false);
    [[nodiscard]] QString userId() const;
    [[nodiscard]] QString conflictNameFor(const QString &relative) const;
    // The "/user/files" call: the status map ({"status": "OK"} or an error) and the confined entries.
    void fetchCloudList(bool isFileCenter, std::function<void(const QVariantMap &, QList<CloudFileEntry>)> done);
    void loadSyncedTimes();
    void saveSyncedTimes();
    void rememberSynced();

    NoteMachine &m_notes;
    std::shared_ptr<CloudApi> m_api;
    std::unique_ptr<FileCenterWatcher> m_watcher;
    bool m_watchWanted = false; // between initFileCenterWatcher() and disposeFileCenterWatcher()
    QMetaObject::Connection m_watchOnLoad;
    // The time both copies of each file carried when they last agreed: a local file whose time
    // differs has changed here since, and is never replaced without keeping it.
    QHash<QString, qint64> m_synced;
    // Files whose copies agreed during the running pass (equal times or a finished transfer).
    QSet<QString> m_agreed;
    QString m_syncedLoadedFor;
    bool m_syncedDirty = false;
    QThreadPool m_syncedWriter;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
