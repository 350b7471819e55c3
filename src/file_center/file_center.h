#pragma once

#include "file_center/file_center_map.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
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
// entries, reading a cloud list into entries, seeing which files are open for writing, writing the
// remembered sync times); network steps are awaited one after the other through callbacks. The
// store's busy flag (NoteMachine::isFileCenterBusy) keeps a pass and an attachment rebuild from
// overlapping and silences the watcher; it is cleared however they end.
//
// No copy is ever replaced without keeping it: for each file the centre remembers what both copies
// were when they last agreed (the local time, the cloud's time and size). A newer local file goes
// up only while the cloud copy is still the agreed one, a newer cloud copy comes down over the
// local file only while that is still the agreed one; otherwise the local file is kept beside the
// cloud version as a conflict copy. A local file goes up only once it has settled: its size and
// time unchanged for a while and no process holding it open for writing. A refused upload is
// shown on the file and tried again later.
class FileCenter final : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QVariantMap &result)>;

    FileCenter(NoteMachine &notes, std::shared_ptr<CloudApi> api, QObject *parent = nullptr);
    ~FileCenter() override;

    // Delays in ms; tests shorten them.
    struct Timings
    {
        // A changed file is uploaded once its size and time stayed the same this long.
        int settleMs = 2000;
        // A refused upload is tried again after this, then after twice as long each time, up to
        // maxRetryMs.
        int retryMs = 30000;
        int maxRetryMs = 600000;
    };
    Timings timings;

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
    // Why the last upload of `relative` was refused ("" when it was not); it is tried again.
    [[nodiscard]] QString uploadFailure(const QString &relative) const;
    // Files waiting for their size and time to settle before they go up.
    [[nodiscard]] int settlingCount() const { return int(m_settling.size()); }

    // ---- the pane's view of the map ----
    struct FolderItem
    {
        QString id;
        QString name;
        bool isFolder = false;
        FileEntry fileData;
        QString uploadError; // why its upload was refused, while it waits to be tried again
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
    // The upload of a file was refused (its first refusal; the retries follow without a signal).
    void uploadFailed(const QString &relative, const QString &reason);
    // Files were found whose names are not UTF-8 and cannot be synced (each name told once).
    void namesNotSynced(const QStringList &relatives);
    void passFinished();
    void fileManagerUpdated();

private:
    // What both copies of a file were when they last agreed; -1 where not known.
    struct Agreed
    {
        qint64 local = 0;
        qint64 cloud = -1;
        qint64 size = -1;
    };
    // A changed local file waiting to settle before it goes up.
    struct Pending
    {
        qint64 size = -1;
        qint64 modified = -1;
        QElapsedTimer since; // since when its size and time are as above
        bool force = false;  // uploaded even when not newer than its entry (a retry, a pass's wish)
    };
    struct Failure
    {
        QString reason;
        int attempts = 0;
    };

    void setBusy(bool busy, bool notify);
    void notifyIfOpen();
    [[nodiscard]] QVariantMap verify(bool isCareSpace = false);
    [[nodiscard]] QString userId() const;
    [[nodiscard]] QString conflictNameFor(const QString &relative) const;
    // The "/user/files" call: the status map ({"status": "OK"} or an error) and the confined entries.
    void fetchCloudList(bool isFileCenter, std::function<void(const QVariantMap &, QList<CloudFileEntry>)> done);
    void loadSyncedTimes();
    void saveSyncedTimes();
    void agree(const QString &relative, qint64 local, qint64 cloud, qint64 size);
    // Uploads `relative`: `done(false, "")` when the cloud is not usable (nothing tried), else the
    // outcome and, on a refusal, its reason.
    void uploadFile(const QString &relative, std::function<void(bool ok, const QString &reason)> done);
    // Uploads `relative` unless its cloud copy changed since the copies last agreed (a pass then
    // keeps both), and stamps it with the cloud's time; `done(true)` when it went up.
    void uploadChecked(const QString &relative, std::function<void(bool)> done);
    // A pass now, or once the running one (or attachment rebuild) has ended.
    void requestPass();
    // The file was listed with the size and time the pass saw, has kept them for the settle time,
    // and no process has it open for writing (`open`).
    [[nodiscard]] bool isSettled(const QString &relative, qint64 size, qint64 modified,
                                 const QSet<QString> &open) const;
    void settleThenUpload(const QString &relative, bool force);
    void checkSettling();
    void uploadRefused(const QString &relative, const QString &reason);
    void uploadSucceeded(const QString &relative);
    void retryFailed();
    void noteBadNames(const QStringList &relatives);

    NoteMachine &m_notes;
    std::shared_ptr<CloudApi> m_api;
    std::unique_ptr<FileCenterWatcher> m_watcher;
    bool m_watchWanted = false; // between initFileCenterWatcher() and disposeFileCenterWatcher()
    QMetaObject::Connection m_watchOnLoad;
    // What both copies of each file were when they last agreed: a local file whose time differs
    // has changed here since, a cloud copy whose time or size differs has changed elsewhere.
    QHash<QString, Agreed> m_synced;
    QString m_syncedLoadedFor;
    bool m_syncedDirty = false;
    QThreadPool m_syncedWriter;
    QHash<QString, Pending> m_settling;
    QTimer m_settleTimer;
    bool m_settleChecking = false;
    QHash<QString, Failure> m_failures;
    QTimer m_retryTimer;
    bool m_passAgain = false;
    QSet<QString> m_toldBadNames;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
