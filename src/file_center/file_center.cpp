/*
 * Keeps a local folder and a user's cloud folder in step. A pass lists the local folder on a
 * worker thread, fetches the cloud's list, settles the names both sides may hold one by one, then
 * moves what just one side has. Between passes, watcher events and retries wait in m_settling
 * until a file has stopped changing, and then go up through a check of the cloud's copy. These
 * paths share fileCenterMap, the remembered agreements in m_synced and the busy flag on
 * NoteMachine, which keeps them from running into a pass. Network callbacks test a weak pointer to
 * m_alive before they touch members, since a reply can arrive after the object is gone.
 */
#include "file_center/file_center.h"
#include "store/file_functions.h"

#include "cloud/cloud_api.h"
#include "file_center/file_center_watcher.h"
#include "l10n/s.h"
#include "store/data_folder.h"
#include "store/note_machine.h"
#include "store/path_guard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QUrl>

// The default threshold is warning, so debug and info messages of this category stay off unless
// logging rules turn them on.
Q_LOGGING_CATEGORY(lcFileCenter, "kavenda.file_center", QtWarningMsg)

namespace {

// Builds the same map shape as the cloud calls return, so callers can test any result with fcIsOk
// and read the text from "msg".
QVariantMap fcError(const QString &message)
{
    return {{QStringLiteral("status"), QStringLiteral("ERROR")}, {QStringLiteral("msg"), message}};
}

// A map without a "status" counts as failed, because the missing value reads as an empty string.
bool fcIsOk(const QVariantMap &result)
{
    return result.value(QStringLiteral("status")).toString() == QLatin1String("OK");
}

// Takes JSON integers only: 12.0, "12" and null give nullopt. Callers can so tell a value that is
// absent or of the wrong kind from a real 0.
std::optional<qint64> fcInteger(const OrderedJson &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_unsigned())
        return qint64(value.get<quint64>());
    return std::nullopt;
}

// Runs `step` for each index in turn; `step` calls its `next` when done, then `finish` runs.
void fcForEach(int count, std::function<void(int, std::function<void()>)> step, std::function<void()> finish)
{
    // The function object captures the pointer that owns it, which keeps it alive between turns of
    // the event loop, when nothing on the stack refers to it any more.
    auto run = std::make_shared<std::function<void(int)>>();
    *run = [run, count, step, finish](int index) {
        // With a count of 0 this branch is taken at once, so `finish` runs before fcForEach
        // returns.
        if (index >= count) {
            const std::function<void()> end = finish; // outlives this function object
            *run = nullptr; // breaks the cycle
            end();
            return;
        }
        // The next index starts on a later turn of the event loop. Steps that finish immediately
        // would otherwise nest one call deeper per file, and the UI would get no turn in between.
        // An emptied `*run` means the walk has ended, so a late call of `next` does nothing.
        step(index, [run, index] {
            if (*run)
                QTimer::singleShot(0, [run, index] {
                    if (*run)
                        (*run)(index + 1);
                });
        });
    };
    (*run)(0);
}

// The entries of a local listing, in its order.
FileEntryMap fcLocalEntries(const QList<ListingItem> &items)
{
    // The cloud flag is not set here. The pass sets it for names it meets in the cloud's list, and
    // what is left without it is treated as held on this side alone.
    FileEntryMap entries;
    for (const ListingItem &item : items) {
        FileEntry &entry = entries[item.name];
        entry.isLocal = true;
        entry.size = item.size;
        entry.modified = item.modified;
        entry.type = getFileType(item.name);
        entry.badName = item.badName;
    }
    return entries;
}

// The entries of a "/user/files" reply's data. Names are joined to local folders: only confined
// ones are taken.
QList<CloudFileEntry> fcCloudEntries(const OrderedJson &data, bool isFileCenter)
{
    QList<CloudFileEntry> entries;
    // Data that is no object, or has no "fileList" array, gives an empty list and no error.
    if (!data.is_object())
        return entries;
    const auto list = data.find("fileList");
    if (list == data.end() || !list->is_array())
        return entries;
    entries.reserve(qsizetype(list->size()));
    for (const OrderedJson &item : *list) {
        // One malformed item is skipped by itself; the rest of the list is still used.
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string())
            continue;
        const QString name = fromStd(item["name"].get<std::string>());
        // A file centre name is a path below the folder and may contain subfolders, while any
        // other name has to be a plain file name.
        const bool safe = isFileCenter ? isSafeRelativePath(name) : isSafeFileName(name);
        if (!safe) {
            qCWarning(lcFileCenter) << "cloud file name refused";
            continue;
        }
        // A size or time that is missing or no integer becomes 0. In a pass a time of 0 makes the
        // cloud copy look older than a local file with an ordinary time.
        const std::optional<qint64> size = item.contains("size") ? fcInteger(item["size"]) : std::nullopt;
        const std::optional<qint64> modified = item.contains("modified") ? fcInteger(item["modified"]) : std::nullopt;
        entries << CloudFileEntry{name, size.value_or(0), modified.value_or(0)};
    }
    return entries;
}

// The remembered agreements as the bytes of a JSON object, in the given order: each name with
// [local time, cloud time, cloud size] (-1 where not known).
QByteArray fcSyncedBytes(const QList<std::tuple<QString, qint64, qint64, qint64>> &agreed)
{
    QByteArray bytes;
    // 80 bytes an entry is a starting capacity and no limit; the 2 are for the braces. Longer
    // names just make the array grow.
    bytes.reserve(qsizetype(agreed.size()) * 80 + 2);
    bytes += '{';
    for (const auto &[key, local, cloud, size] : agreed) {
        // More than one byte means that something already follows the opening brace, so a comma is
        // due.
        if (bytes.size() > 1)
            bytes += ',';
        // The name goes through the JSON writer so that quotes, backslashes and control characters
        // are escaped. One entry then reads {"a.txt":[1000,2000,5]}.
        const std::string name = compactBytes(OrderedJson(toStd(key)));
        bytes.append(name.data(), qsizetype(name.size()));
        bytes += ":[" + QByteArray::number(local) + ',' + QByteArray::number(cloud) + ',' + QByteArray::number(size) + ']';
    }
    bytes += '}';
    return bytes;
}

} // namespace

FileCenter::FileCenter(NoteMachine &notes, std::shared_ptr<CloudApi> api, QObject *parent)
    : QObject(parent)
    , m_notes(notes)
    , m_api(std::move(api))
{
    m_syncedWriter.setMaxThreadCount(1);
    // Both timers fire once per start. Their handlers start them again for as long as files are
    // waiting, so an idle file centre causes no wake-ups.
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this, &FileCenter::checkSettling);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &FileCenter::retryFailed);
}

FileCenter::~FileCenter()
{
    *m_alive = false;
    // Saves already handed to the writer are finished first, so the last agreements reach the
    // disk.
    m_syncedWriter.waitForDone();
    // The flag belongs to NoteMachine, which outlives this object; a pass cut short here would
    // otherwise leave it set for good.
    if (m_notes.isFileCenterBusy)
        m_notes.isFileCenterBusy = false;
}

// Empty while no data folder is set, which initFileCenterWatcher takes as the sign to wait for
// loading.
QString FileCenter::folder() const
{
    return m_notes.localPath.isEmpty() ? QString() : fileCenterFolderOf(m_notes.localPath);
}

bool FileCenter::isBusy() const
{
    return m_notes.isFileCenterBusy;
}

// With `notify` false the flag changes without a refresh, which is how a silent pass stays
// invisible.
void FileCenter::setBusy(bool busy, bool notify)
{
    m_notes.isFileCenterBusy = busy;
    if (notify)
        m_notes.refresh();
    // A pass asked for during the busy time starts on the next turn, after the code that cleared
    // the flag has sent its signals and called its callback.
    if (!busy && m_passAgain)
        QTimer::singleShot(0, this, &FileCenter::requestPass);
}

void FileCenter::requestPass()
{
    // Any number of requests made while busy fold into one flag, so they lead to a single further
    // pass.
    if (m_notes.isFileCenterBusy) {
        m_passAgain = true;
        return;
    }
    // An open pane shows the pass and its end.
    updateFileCenter(!m_notes.isFileCenter);
}

void FileCenter::notifyIfOpen()
{
    if (m_notes.isFileCenter)
        m_notes.refresh();
}

QVariantMap FileCenter::verify(bool)
{
    // The methods that use m_api call this first and stop on an error, so a null pointer is caught
    // here before it is used.
    if (!m_api)
        return fcError(QStringLiteral("no cloud"));
    return m_api->verifyCloud(m_notes);
}

// The id becomes part of the storage key and of the download address. One that is no plain file
// name is returned as empty, and uploadFile and downloadFileToFileCenter then refuse to start.
QString FileCenter::userId() const
{
    const QString id = m_notes.userInfo.value(QStringLiteral("id")).toString();
    return isSafeFileName(id) ? id : QString();
}

// ---------------------------------------------------------------------------------------------
// Remembered sync times
// ---------------------------------------------------------------------------------------------

namespace {
// The agreements are stored per data folder, so another localPath means another file and another
// table.
QString fcSyncedFile(const NoteMachine &notes)
{
    return notes.localPath.isEmpty() ? QString() : notes.localPath + QStringLiteral("/fileCenterSync.json");
}
} // namespace

void FileCenter::loadSyncedTimes()
{
    const QString path = fcSyncedFile(m_notes);
    // Already loaded for this folder: the table in memory is kept, because it may hold agreements
    // that are not saved yet.
    if (path == m_syncedLoadedFor)
        return;
    m_syncedLoadedFor = path;
    m_synced.clear();
    m_syncedWriter.waitForDone(); // a save still on its way is read back as written
    QFile file(path);
    // Without a readable file the table stays empty and every file counts as never agreed. A pass
    // then keeps both copies wherever the two times differ, instead of choosing one.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const OrderedJson json = parseJsonOrDiscarded(file.readAll().toStdString());
    if (!json.is_object())
        return;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const OrderedJson &value = it.value();
        // So {"a.txt": 1700} loads as local 1700, cloud 1700, size -1, and the negative size is
        // left out of later comparisons.
        if (const std::optional<qint64> time = fcInteger(value)) {
            // Written by an earlier version: the time both copies were stamped with.
            m_synced.insert(fromStd(it.key()), Agreed{*time, *time, -1});
        } else if (value.is_array() && value.size() == 3) {
            const std::optional<qint64> local = fcInteger(value[0]);
            const std::optional<qint64> cloud = fcInteger(value[1]);
            const std::optional<qint64> size = fcInteger(value[2]);
            // A triple with a member that is no integer is dropped, and its file is then treated
            // as never agreed.
            if (local && cloud && size)
                m_synced.insert(fromStd(it.key()), Agreed{*local, *cloud, *size});
        }
    }
}

void FileCenter::saveSyncedTimes()
{
    const QString path = fcSyncedFile(m_notes);
    // agree() sets the flag on a real change only, so a pass that found nothing new writes no
    // file.
    if (path.isEmpty() || !m_syncedDirty)
        return;
    m_syncedDirty = false;
    // The writer thread gets its own flat copy, so m_synced can go on changing here while the save
    // runs.
    QList<std::tuple<QString, qint64, qint64, qint64>> agreed;
    agreed.reserve(m_synced.size());
    // In the map's order; files not in the map (none after a pass) after them.
    QSet<QString> written;
    for (const QString &key : fileCenterMap.keys()) {
        const auto it = m_synced.constFind(key);
        if (it != m_synced.constEnd()) {
            agreed.append({key, it->local, it->cloud, it->size});
            written.insert(key);
        }
    }
    if (written.size() < m_synced.size()) {
        QStringList rest;
        for (auto it = m_synced.constBegin(); it != m_synced.constEnd(); ++it) {
            if (!written.contains(it.key()))
                rest << it.key();
        }
        // Gives the leftovers a fixed order, whatever order m_synced iterates in.
        rest.sort();
        for (const QString &key : rest) {
            const Agreed &a = m_synced[key];
            agreed.append({key, a.local, a.cloud, a.size});
        }
    }
    // Written on the one thread of m_syncedWriter, so saves land in the order they were made.
    m_syncedWriter.start([path, agreed = std::move(agreed)] {
        const QByteArray bytes = fcSyncedBytes(agreed);
        // QSaveFile writes to a temporary file and replaces the real one on commit, so an
        // interrupted save leaves the previous agreements in place.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(bytes);
        (void)commitSaveFile(file);
    });
}

// Records the state in which both copies were last equal: the local time, the cloud time and the
// cloud size. Later passes compare against it to find which side has changed. A cloud time or size
// of -1 stands for unknown and counts as unchanged.
void FileCenter::agree(const QString &relative, qint64 local, qint64 cloud, qint64 size)
{
    const auto it = m_synced.constFind(relative);
    if (it != m_synced.constEnd() && it->local == local && it->cloud == cloud && it->size == size)
        return;
    m_synced.insert(relative, Agreed{local, cloud, size});
    m_syncedDirty = true;
}

// Finds a free name beside the original. "docs/plan.txt" becomes "docs/plan (conflict copy).txt",
// then "docs/plan (conflict copy 2).txt" and so on up to 999. The result is empty when none is
// free, and the caller then has to leave the local file where it is.
QString FileCenter::conflictNameFor(const QString &relative) const
{
    const QString root = folder();
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    // Without a slash the index is -1, so `dir` is empty and `base` is the whole name.
    const QString dir = relative.left(slash + 1);
    const QString base = relative.mid(slash + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not start an extension: ".env" becomes ".env (conflict copy)".
    // Only the last dot counts, so "a.tar.gz" becomes "a.tar (conflict copy).gz".
    const QString stem = dot > 0 ? base.left(dot) : base;
    const QString ext = dot > 0 ? base.mid(dot) : QString();
    for (int n = 1; n < 1000; ++n) {
        const QString tag = n == 1 ? QStringLiteral(" (conflict copy)") : QStringLiteral(" (conflict copy %1)").arg(n);
        const QString name = dir + stem + tag + ext;
        const std::optional<QString> local = fileCenterLocalPath(root, name);
        // The map is asked as well as the disk, because a name known from the cloud may have no
        // local file yet.
        if (local && !QFileInfo::exists(*local) && !fileCenterMap.contains(name))
            return name;
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// The pass
// ---------------------------------------------------------------------------------------------

void FileCenter::updateFileCenter(bool isSilence, std::function<void()> done)
{
    // `done` is called although no pass was run for this caller; it means that the call is over,
    // not that the folders are in step.
    if (m_notes.isFileCenterBusy) {
        if (done)
            done();
        return;
    }
    ++counters.passes;
    m_passAgain = false;
    // Has to come before any file is touched: handleWatcherEvent drops events while the flag is
    // set, so the pass does not react to its own downloads and time stamps.
    setBusy(true, !isSilence);
    fileCenterMap.clear();
    lastConflicts.clear();
    // The steps below decide by m_synced, so it has to belong to the current data folder before
    // the first comparison.
    loadSyncedTimes();
    const QString root = folder();
    (void)QDir().mkpath(root);

    std::weak_ptr<bool> alive = m_alive;
    // The common end of the pass, reached after the one-sided step and also when the cloud's list
    // could not be had. It has to run on both ways, since nothing else clears the busy flag.
    auto finish = [this, alive, isSilence, done] {
        if (alive.expired())
            return;
        // The rest on the next turn of the event loop: each part over thousands of files takes
        // a few milliseconds.
        QTimer::singleShot(0, this, [this, isSilence, done] {
            // Files gone from both sides are forgotten.
            for (auto it = m_synced.begin(); it != m_synced.end();) {
                if (fileCenterMap.contains(it.key())) {
                    ++it;
                } else {
                    it = m_synced.erase(it);
                    m_syncedDirty = true;
                }
            }
            saveSyncedTimes();
            if (m_watcher)
                m_watcher->rebaselineInBackground();
            // Cleared before the signals and `done`, so that whoever receives them can start
            // another pass right away.
            setBusy(false, !isSilence);
            if (!lastConflicts.isEmpty())
                emit conflictsKept(lastConflicts);
            emit passFinished();
            if (done)
                done();
        });
    };

    // Local step: the folder is listed, its entries made and the files open for writing found off
    // the UI thread.
    struct Local
    {
        FileEntryMap entries;
        // Paths of files some process holds open for writing; isSettled looks up a file's
        // canonical path in it.
        QSet<QString> open;
    };
    // A child of this object, so it is destroyed with it and its handler is then not called.
    auto *watch = new QFutureWatcher<Local>(this);
    connect(watch, &QFutureWatcherBase::finished, this, [this, alive, root, finish, watch] {
        watch->deleteLater();
        Local scanned = watch->future().takeResult();
        // Shared because the steps below are copied into many callbacks; the set itself is built
        // once and stays constant.
        auto open = std::make_shared<const QSet<QString>>(std::move(scanned.open));
        // Other calls, such as updateFileCenterData, can add entries while the folder is being
        // listed. In that case the listing is merged in field by field, which keeps the cloud flag
        // they may have set.
        if (fileCenterMap.isEmpty()) {
            fileCenterMap = std::move(scanned.entries);
        } else {
            for (const QString &key : scanned.entries.keys()) {
                const FileEntry item = scanned.entries.value(key);
                FileEntry &entry = fileCenterMap[key];
                entry.isLocal = true;
                entry.size = item.size;
                entry.modified = item.modified;
                entry.type = item.type;
                entry.badName = item.badName;
            }
        }
        QStringList badNames;
        for (const QString &key : fileCenterMap.keys()) {
            if (fileCenterMap.find(key)->badName)
                badNames << key;
        }
        noteBadNames(badNames);
        // The cloud is asked after the local entries are in place, since each cloud entry is
        // compared with the map.
        fetchCloudList(true, [this, alive, root, open, finish](const QVariantMap &status, QList<CloudFileEntry> cloud) {
            if (alive.expired())
                return;
            // Without the cloud's list nothing is known of the other side: nothing is moved.
            if (!fcIsOk(status))
                return finish();
            auto list = std::make_shared<QList<CloudFileEntry>>(std::move(cloud));
            const int total = int(list->size());
            // Cloud step, one entry after the other.
            auto cloudStep = [this, alive, root, list, total, open](int index, std::function<void()> next) {
                if (alive.expired())
                    return;
                emit progress(index, total);
                const CloudFileEntry c = list->at(index);
                // Held by the cloud alone so far: it is just noted here, and the one-sided step
                // downloads it.
                if (!fileCenterMap.contains(c.name)) {
                    FileEntry &entry = fileCenterMap[c.name];
                    entry.size = c.size;
                    entry.type = getFileType(c.name);
                    entry.modified = c.modified;
                    entry.isCloud = true;
                    return next();
                }
                // A copy and not a pointer, since the replies below arrive later, when the map may
                // have changed.
                const FileEntry local = fileCenterMap.value(c.name);
                if (local.badName)
                    return next(); // nothing is ever written under such a name
                const qint64 l = local.modified;
                const qint64 m = c.modified;
                // Gives the entry the cloud's size and the time `r`. The entry is looked up again
                // because it may have been removed while a transfer was running.
                auto settle = [this, c](qint64 r) {
                    if (FileEntry *e = fileCenterMap.find(c.name)) {
                        e->isCloud = true;
                        e->size = c.size;
                        e->modified = r;
                        e->type = getFileType(c.name);
                    }
                };
                // Left as it is: the next pass sees the same difference.
                auto leave = [this, c, l, m, settle] {
                    // settle() also overwrites the time, so the local one is put back afterwards.
                    // The entry counts as held by the cloud but keeps the time of the file on
                    // disk.
                    settle(m);
                    if (FileEntry *e = fileCenterMap.find(c.name))
                        e->modified = l;
                };
                // A name ending in a slash is a folder, which has no content to compare or move.
                if (c.name.endsWith(QLatin1Char('/'))) {
                    settle(m);
                    return next();
                }
                // Used in the decisions below before agree() can run, because inserting into
                // m_synced may invalidate the iterator.
                const auto known = m_synced.constFind(c.name);
                const bool isKnown = known != m_synced.constEnd();
                // The cloud copy comes down; with `keepLocal` the local file is first kept under a
                // conflict name (and goes up as a new file).
                auto takeCloud = [this, alive, root, c, m, l, settle, leave, next](bool keepLocal) {
                    // The name is chosen first but the local file stays in place; the download
                    // moves it aside once the new bytes have arrived.
                    const QString copy = keepLocal ? conflictNameFor(c.name) : QString();
                    if (keepLocal && copy.isEmpty()) { // no free name: leave the local file alone
                        leave();
                        return next();
                    }
                    downloadFileToFileCenter(c.name, [this, alive, root, c, m, l, copy, settle, leave, next](bool ok) {
                        if (alive.expired())
                            return;
                        if (!ok) {
                            leave();
                            return next();
                        }
                        // The download is given the cloud's time, so that the next pass finds both
                        // times equal and moves nothing.
                        setFileCenterModifiedTime(root, c.name, m);
                        settle(m);
                        // The local time is read back from the disk, since a file system may round
                        // it or the stamp may have failed. What is remembered has to equal what
                        // the next listing will report, or the file would look changed here.
                        agree(c.name, QFileInfo(getLocalFileCenterPath(root, c.name)).lastModified().toMSecsSinceEpoch(), m,
                              c.size);
                        if (!copy.isEmpty()) {
                            lastConflicts << copy;
                            // The kept copy has no cloud flag. The one-sided step takes its keys
                            // after the cloud step is over, so it finds this entry and can upload
                            // it in the same pass.
                            FileEntry &kept = fileCenterMap[copy];
                            const QString keptPath = getLocalFileCenterPath(root, copy);
                            kept.isLocal = true;
                            kept.size = QFileInfo(keptPath).size();
                            kept.modified = l;
                            kept.type = getFileType(copy);
                        }
                        next();
                    }, copy);
                };
                // Say the copies agreed at local time 1000 and the cloud now has 2000. A local
                // file still at 1000 is simply replaced; one at 1500 was changed here too and is
                // kept under a conflict name. A file that was never agreed is kept as well.
                if (m > l) {
                    // A local file changed since the copies last agreed is kept beside the download.
                    return takeCloud(!isKnown || known->local != l);
                }
                // The opposite case. With cloud time 1000 and size 40 agreed, a cloud copy still
                // at 1000 and 40 is replaced by the newer local file. At 2000, or with another
                // size, it was changed elsewhere and both are kept. A local file over the upload
                // bound skips this branch and nothing is moved.
                if (m < l && isWithinUploadBound(local.size)) {
                    // A cloud copy changed elsewhere since the copies last agreed is never replaced:
                    // both are kept, as for a newer cloud copy.
                    const bool changedThere = !isKnown || (known->cloud >= 0 && known->cloud != m)
                        || (known->size >= 0 && known->size != c.size);
                    if (changedThere)
                        return takeCloud(true);
                    if (!isSettled(c.name, local.size, l, *open)) {
                        // Still being written: it goes up once it has settled.
                        leave();
                        // The force flag is needed: leave() gave the entry the file's own time, so
                        // checkSettling would find nothing newer and would not upload.
                        settleThenUpload(c.name, true);
                        return next();
                    }
                    uploadFile(c.name, [this, alive, root, c, m, l, local, settle, leave, next](bool ok, const QString &reason) {
                        if (alive.expired())
                            return;
                        if (!ok) {
                            // An empty reason means that the upload was not attempted, for example
                            // with no user signed in. That is not shown as a refusal and starts no
                            // retry.
                            if (!reason.isEmpty())
                                uploadRefused(c.name, reason);
                            leave(); // not stamped: uploaded again
                            return next();
                        }
                        uploadSucceeded(c.name);
                        // The upload's reply is not used as a source for the time the cloud gave
                        // the new copy, so it is asked for here before the local file is stamped
                        // with it.
                        getFileInfo(c.name, [this, alive, root, c, m, l, local, settle, next](const QVariantMap &info) {
                            if (alive.expired())
                                return;
                            const QVariantMap data = info.value(QStringLiteral("fileInfo")).toMap();
                            // "OK" can come without a time, so the presence of the value is tested
                            // as well.
                            if (fcIsOk(info) && data.contains(QStringLiteral("modified"))) {
                                const qint64 r = data.value(QStringLiteral("modified")).toLongLong();
                                setFileCenterModifiedTime(root, c.name, r);
                                settle(r);
                                agree(c.name, QFileInfo(getLocalFileCenterPath(root, c.name)).lastModified().toMSecsSinceEpoch(),
                                      r, data.value(QStringLiteral("size"), local.size).toLongLong());
                            } else {
                                // With the local time remembered and the cloud time unknown, the
                                // next pass will not mistake this upload for a change made
                                // elsewhere and so makes no conflict copy of an unchanged file.
                                settle(m);
                                // The cloud holds what was just sent; its time is not known.
                                agree(c.name, l, -1, local.size);
                            }
                            next();
                        });
                    });
                    return;
                }
                // Reached with equal times, and with a newer local file that is too large to
                // upload. Only equal times are remembered as an agreement.
                settle(m);
                if (m == l)
                    agree(c.name, l, m, c.size);
                next();
            };
            auto oneSided = [this, alive, root, open, finish] {
                if (alive.expired())
                    return;
                // A snapshot of the names, because the map can gain and lose entries while the
                // transfers of this step are running.
                const QStringList keys = fileCenterMap.keys();
                auto step = [this, alive, root, keys, open](int index, std::function<void()> next) {
                    if (alive.expired())
                        return;
                    const QString name = keys.at(index);
                    const FileEntry e = fileCenterMap.value(name);
                    if (e.isCloud && !e.isLocal) {
                        if (name.endsWith(QLatin1Char('/'))) {
                            ensureFileCenterDirExists(root, name);
                            // Taken from the disk and not assumed, since creating the folder may
                            // have failed.
                            if (FileEntry *entry = fileCenterMap.find(name))
                                entry->isLocal = QFileInfo(fileCenterLocalPath(root, name).value_or(QString())).isDir();
                            return next();
                        }
                        const qint64 t = e.modified;
                        downloadFileToFileCenter(name, [this, alive, root, name, t, e, next](bool ok) {
                            if (alive.expired())
                                return;
                            if (ok) {
                                if (FileEntry *entry = fileCenterMap.find(name))
                                    entry->isLocal = true; // shown as held here without another pass
                                // Agreed only if the time could be set, because the local time is
                                // recorded as `t` without being read back.
                                if (setFileCenterModifiedTime(root, name, t))
                                    agree(name, t, t, e.size);
                            }
                            next();
                        });
                        return;
                    }
                    if (!e.isCloud) {
                        // Names that cannot be synced, folders and files over the upload bound
                        // stay local. m_synced is not asked here: a file missing from the cloud's
                        // list goes up whether it is new or was agreed before.
                        if (e.badName || name.endsWith(QLatin1Char('/')) || !isWithinUploadBound(e.size))
                            return next();
                        if (!isSettled(name, e.size, e.modified, *open)) {
                            // Forced, because the entry already carries this modification time and
                            // would not look newer later on.
                            settleThenUpload(name, true);
                            return next();
                        }
                        uploadFile(name, [this, alive, root, name, e, next](bool ok, const QString &reason) {
                            if (alive.expired())
                                return;
                            if (!ok) {
                                if (!reason.isEmpty())
                                    uploadRefused(name, reason);
                                return next();
                            }
                            uploadSucceeded(name);
                            if (FileEntry *entry = fileCenterMap.find(name))
                                entry->isCloud = true; // counted in the used space from now on
                            getFileInfo(name, [this, alive, root, name, e, next](const QVariantMap &info) {
                                if (alive.expired())
                                    return;
                                const QVariantMap data = info.value(QStringLiteral("fileInfo")).toMap();
                                if (fcIsOk(info) && data.contains(QStringLiteral("modified"))) {
                                    const qint64 r = data.value(QStringLiteral("modified")).toLongLong();
                                    setFileCenterModifiedTime(root, name, r);
                                    if (FileEntry *entry = fileCenterMap.find(name))
                                        entry->modified = r;
                                    // As after a download, the local time comes from the disk,
                                    // while the cloud side gets the time it reported.
                                    agree(name, QFileInfo(getLocalFileCenterPath(root, name)).lastModified().toMSecsSinceEpoch(), r,
                                          data.value(QStringLiteral("size"), e.size).toLongLong());
                                } else {
                                    agree(name, e.modified, -1, e.size);
                                }
                                next();
                            });
                        });
                        return;
                    }
                    next();
                };
                fcForEach(int(keys.size()), step, finish);
            };
            // The order matters: the one-sided step can tell what is missing on one side only
            // after all cloud entries have been marked.
            fcForEach(total, cloudStep, oneSided);
        });
    });
    watch->setFuture(QtConcurrent::run([root] {
        // The worker has nothing but its own copy of the path and touches no member, so it needs
        // no lock and may outlast this object.
        Local local;
        local.entries = fcLocalEntries(readFromFileCenter(root));
        local.open = filesOpenForWriting(root);
        return local;
    }));
}

// Drops the reason of a failure. `done` has to be set, as it is called without a test.
void FileCenter::upLoadToFileCenter(const QString &relative, std::function<void(bool)> done)
{
    uploadFile(relative, [done](bool ok, const QString &) { done(ok); });
}

// Sends one file and answers with success and, on a refusal, a text to show. It makes no
// comparison with the cloud's copy; its callers have to decide first whether that copy may be
// replaced.
void FileCenter::uploadFile(const QString &relative, std::function<void(bool, const QString &)> done)
{
    const QString root = folder();
    const std::optional<QString> local = fileCenterLocalPath(root, relative);
    const QString id = userId();
    // Nothing is sent without a valid login, a user id, a path inside the folder and a real file
    // name. The answer is posted to the event loop, so the caller gets it after this call has
    // returned, as it would from the network.
    if (!fcIsOk(verify()) || !local || id.isEmpty() || relative.endsWith(QLatin1Char('/'))) {
        QTimer::singleShot(0, this, [done] { done(false, QString()); });
        return;
    }
    const qsizetype dot = relative.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : relative.mid(dot + 1);
    // For user 42 and "docs/a.txt" the key is "42/fileCenter/docs/a.txt". The same layout is used
    // in downloadFileToFileCenter, so the two have to change together.
    const QString key = id + QStringLiteral("/fileCenter/") + relative;
    ++counters.uploads;
    std::weak_ptr<bool> alive = m_alive;
    // Noted before the call. With no key cached beforehand the failure cannot come from an old
    // one, so it is reported without a second try.
    const bool hadKey = !m_notes.accessKeyId.isEmpty();
    auto reasonOf = [](const QVariantMap &result) {
        const QString message = result.value(QStringLiteral("msg")).toString();
        return message.isEmpty() ? S::currentOrEnglish().fileUploadFailed() : message;
    };
    m_api->uploadObject(m_notes, *local, key, extension, {},
                        [this, alive, local, key, extension, hadKey, done, reasonOf](const QVariantMap &result) {
        if (alive.expired())
            return done(false, QString());
        if (fcIsOk(result))
            return done(true, QString());
        if (!hadKey)
            return done(false, reasonOf(result));
        // The cached storage key may have expired: fetch a new one and try once more.
        m_notes.accessKeyId.clear();
        m_notes.accessKeySecret.clear();
        m_api->uploadObject(m_notes, *local, key, extension, {}, [done, reasonOf](const QVariantMap &again) {
            done(fcIsOk(again), fcIsOk(again) ? QString() : reasonOf(again));
        });
    });
}

// Fetches into a ".partial" file and exchanges it for the real one at the end, so a broken
// transfer leaves the local file as it was. With `conflictCopy` given, the local file is moved to
// that name instead of being removed.
void FileCenter::downloadFileToFileCenter(const QString &relative, std::function<void(bool)> done,
                                          const QString &conflictCopy)
{
    const QString root = folder();
    const std::optional<QString> local = fileCenterLocalPath(root, relative);
    const std::optional<QString> keep = conflictCopy.isEmpty() ? std::nullopt : fileCenterLocalPath(root, conflictCopy);
    const QString id = userId();
    // An empty `keep` is fine when no copy was asked for. If one was asked for and its path was
    // refused, the download has to stop, or the local file would be lost.
    if (!fcIsOk(verify()) || !local || id.isEmpty() || relative.endsWith(QLatin1Char('/'))
        || (!conflictCopy.isEmpty() && !keep)) {
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    ensureFileCenterDirExists(root, relative);
    QString address = m_api->addresses().fileHostRoot() + QLatin1Char('/') + id + QStringLiteral("/fileCenter");
    // Encoded one segment at a time so that the slashes remain separators: "docs/a b.txt" ends as
    // "docs/a%20b.txt".
    for (const QString &segment : relative.split(QLatin1Char('/')))
        address += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    // Beside its target, so the final rename stays within one folder and does not have to copy the
    // data.
    const QString partial = *local + QStringLiteral(".partial");
    ++counters.downloads;
    // The callback works on captured paths alone and not on this object, so it can finish the
    // exchange even if the object is gone.
    m_notes.downloads().download(QUrl(address), partial, [local, partial, keep, done](bool ok) {
        // A reported success with no file on disk counts as a failure too.
        if (!ok || !QFileInfo(partial).isFile()) {
            QFile::remove(partial);
            return done(false);
        }
        // If the local file cannot be moved aside, the download is discarded and the local file
        // stays under its own name.
        if (keep && QFileInfo(*local).isFile() && !QFile::rename(*local, *keep)) {
            QFile::remove(partial);
            return done(false);
        }
        // QFile::rename does not replace an existing file, so the old one has to go first. After a
        // move to the conflict name there is nothing left to remove.
        if (QFileInfo(*local).isFile() && !QFile::remove(*local)) {
            QFile::remove(partial);
            return done(false);
        }
        done(QFile::rename(partial, *local));
    });
}

// Asks for one file's time and size in the cloud. "OK" with an empty "fileInfo" is possible, since
// a value enters it only if it is an integer; callers have to test for "modified" before they use
// it.
void FileCenter::getFileInfo(const QString &relative, Done done)
{
    const QVariantMap check = verify();
    if (!fcIsOk(check)) {
        QTimer::singleShot(0, this, [done, check] { done(check); });
        return;
    }
    ++counters.infoRequests;
    OrderedJson body = OrderedJson::object();
    body["fileName"] = toStd(relative);
    body["isFileCenter"] = true;
    std::weak_ptr<bool> alive = m_alive;
    m_api->client().post(QStringLiteral("/user/files/info"), body, [this, alive, done](const ApiReply &reply) {
        // `this` may no longer be used here, so the error is built from the reply alone.
        if (alive.expired())
            return done(fcError(reply.message));
        if (!reply.ok)
            return done(m_api->handleLoginError(m_notes, reply));
        QVariantMap info;
        if (reply.data.is_object()) {
            if (const auto m = reply.data.find("modified"); m != reply.data.end()) {
                if (const std::optional<qint64> t = fcInteger(*m))
                    info.insert(QStringLiteral("modified"), *t);
            }
            if (const auto s = reply.data.find("size"); s != reply.data.end()) {
                if (const std::optional<qint64> t = fcInteger(*s))
                    info.insert(QStringLiteral("size"), *t);
            }
        }
        done({{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("fileInfo"), info}});
    });
}

// The same list as fetchCloudList gives, turned into plain maps with "name", "size" and
// "modified".
void FileCenter::getAllFileInCloud(bool isFileCenter, Done done)
{
    fetchCloudList(isFileCenter, [done](const QVariantMap &status, const QList<CloudFileEntry> &entries) {
        if (!fcIsOk(status))
            return done(status);
        QVariantList files;
        files.reserve(entries.size());
        for (const CloudFileEntry &e : entries)
            files << QVariantMap{{QStringLiteral("name"), e.name},
                                 {QStringLiteral("size"), e.size},
                                 {QStringLiteral("modified"), e.modified}};
        done({{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("files"), files}});
    });
}

// A failure and an empty cloud both arrive as an empty list. A caller that must tell them apart,
// as the pass does before it moves anything, needs fetchCloudList.
void FileCenter::getAllCloudFile(bool isFileCenter, std::function<void(QList<CloudFileEntry>)> done)
{
    fetchCloudList(isFileCenter, [done](const QVariantMap &status, QList<CloudFileEntry> entries) {
        done(fcIsOk(status) ? std::move(entries) : QList<CloudFileEntry>());
    });
}

// Answers with a status and the entries, which are empty unless the status is "OK". The order is
// login check, request, reading on a worker thread, then `done` back on this object's thread.
void FileCenter::fetchCloudList(bool isFileCenter,
                                std::function<void(const QVariantMap &, QList<CloudFileEntry>)> done)
{
    const QVariantMap check = verify(!isFileCenter);
    if (!fcIsOk(check)) {
        QTimer::singleShot(0, this, [done, check] { done(check, {}); });
        return;
    }
    ++counters.listRequests;
    OrderedJson body = OrderedJson::object();
    body["isFileCenter"] = isFileCenter;
    std::weak_ptr<bool> alive = m_alive;
    m_api->client().post(QStringLiteral("/user/files"), body, [this, alive, isFileCenter, done](ApiReply &reply) {
        if (alive.expired())
            return done(fcError(reply.message), {});
        if (!reply.ok)
            return done(m_api->handleLoginError(m_notes, reply), {});
        // A list of thousands of files is read into entries off the UI thread.
        auto *watch = new QFutureWatcher<QList<CloudFileEntry>>(this);
        // Connected before setFuture, so the end of even a very short job is not missed.
        connect(watch, &QFutureWatcherBase::finished, this, [watch, done] {
            watch->deleteLater();
            done({{QStringLiteral("status"), QStringLiteral("OK")}}, watch->future().takeResult());
        });
        // The reply's data is moved into the job, which avoids copying a long list; `reply.data`
        // must not be read after this.
        watch->setFuture(QtConcurrent::run([data = std::move(reply.data), isFileCenter] {
            return fcCloudEntries(data, isFileCenter);
        }));
    });
}

// Removes one name in the cloud and leaves the local file and the map alone. Unlike in the other
// requests, `done` may be empty here.
void FileCenter::deleteFileInCloud(const QString &name, bool isFileCenter, Done done)
{
    QVariantMap check = verify();
    const bool safe = isFileCenter ? isSafeRelativePath(name) : isSafeFileName(name);
    // A login error is reported before a refused name; the latter carries the name as its message.
    if (fcIsOk(check) && !safe)
        check = fcError(name);
    if (!fcIsOk(check)) {
        QTimer::singleShot(0, this, [done, check] {
            if (done)
                done(check);
        });
        return;
    }
    ++counters.deletes;
    OrderedJson body = OrderedJson::object();
    // File centre files are addressed by a "fileCenter/" prefix in this request, whereas
    // getFileInfo sends the bare name and a flag.
    body["fileName"] = toStd(isFileCenter ? QStringLiteral("fileCenter/") + name : name);
    std::weak_ptr<bool> alive = m_alive;
    m_api->client().post(QStringLiteral("/user/files/delete"), body, [this, alive, done](const ApiReply &reply) {
        QVariantMap result{{QStringLiteral("status"), QStringLiteral("OK")}};
        if (alive.expired())
            result = fcError(reply.message);
        else if (!reply.ok)
            result = m_api->handleLoginError(m_notes, reply);
        if (done)
            done(result);
    });
}

// Enters a local file into the map and, if asked, uploads it after a look at the cloud. `done`
// tells that the work is over and not whether the upload went through.
void FileCenter::updateFileCenterData(const QString &relative, qint64 size, bool needUpload,
                                      std::optional<qint64> modified, std::function<void()> done)
{
    auto finish = [this, done] {
        notifyIfOpen();
        if (done)
            done();
    };
    if (!isSafeRelativePath(relative)) {
        QTimer::singleShot(0, this, finish);
        return;
    }
    if (!fileCenterMap.contains(relative)) {
        FileEntry &entry = fileCenterMap[relative];
        entry.size = size;
        entry.type = getFileType(relative);
        entry.isLocal = true;
    } else {
        FileEntry *entry = fileCenterMap.find(relative);
        entry->size = size;
        entry->isLocal = true;
        if (modified)
            entry->modified = *modified;
    }
    // The file is still shown when it is too large to send; it just stays local.
    if (!needUpload || !isWithinUploadBound(size)) {
        QTimer::singleShot(0, this, finish);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    uploadChecked(relative, [alive, finish](bool) {
        if (!alive.expired())
            finish();
    });
}

// Uploads one file outside a pass. The cloud's copy is looked at first, and in doubt the file is
// left to a pass, which can keep both copies. `done` gets true once the file has gone up.
void FileCenter::uploadChecked(const QString &relative, std::function<void(bool)> done)
{
    const QString root = folder();
    const QString path = getLocalFileCenterPath(root, relative);
    if (path.isEmpty() || !fcIsOk(verify())) {
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    // This can run before any pass has, and with an empty table a known file would look new.
    loadSyncedTimes();
    // Taken before the transfer, to be compared with the file afterwards.
    const QFileInfo before(path);
    const qint64 size = before.size();
    const qint64 time = before.lastModified().toMSecsSinceEpoch();
    std::weak_ptr<bool> alive = m_alive;
    // First a look at the cloud's copy: one changed elsewhere since the copies last agreed (or one
    // this computer never agreed on) is not replaced; a pass keeps both.
    getFileInfo(relative, [this, alive, root, path, relative, size, time, done](const QVariantMap &found) {
        if (alive.expired())
            return;
        const auto known = m_synced.constFind(relative);
        const bool isKnown = known != m_synced.constEnd();
        if (fcIsOk(found)) {
            const QVariantMap data = found.value(QStringLiteral("fileInfo")).toMap();
            const qint64 m = data.value(QStringLiteral("modified"), -1).toLongLong();
            const qint64 s = data.value(QStringLiteral("size"), -1).toLongLong();
            // With cloud time 1000 and size 40 agreed, a reply of 1000 and 40 lets the upload go
            // on, while 2000 sends it to a pass. An unknown agreed time or a size missing on
            // either side does not count as a change. A reply without a time reads as -1 and
            // differs from a known one.
            const bool unchanged = isKnown && (known->cloud < 0 || known->cloud == m)
                && (known->size < 0 || s < 0 || known->size == s);
            if (!unchanged) {
                requestPass();
                return done(false);
            }
        } else if (isKnown) {
            // The agreed copy is not to be found (gone, or the service did not say): the pass
            // decides with the whole list.
            requestPass();
            return done(false);
        }
        // Reached when the cloud still has the agreed copy, or when it gave none and none was ever
        // agreed, which is taken as a new file.
        uploadFile(relative, [this, alive, root, path, relative, size, time, done](bool ok, const QString &reason) {
            if (alive.expired())
                return;
            if (!ok) {
                if (!reason.isEmpty())
                    uploadRefused(relative, reason);
                return done(false);
            }
            uploadSucceeded(relative);
            if (FileEntry *entry = fileCenterMap.find(relative))
                entry->isCloud = true;
            const QFileInfo after(path);
            if (after.size() != size || after.lastModified().toMSecsSinceEpoch() != time) {
                // It changed while it was read: it goes up again once it has settled, and is not
                // stamped as agreed.
                settleThenUpload(relative, true);
                // Still a success, because a version of the file did go up; the newer one follows
                // through the settling table.
                return done(true);
            }
            getFileInfo(relative, [this, alive, root, relative, size, time, done](const QVariantMap &info) {
                if (alive.expired())
                    return;
                const QVariantMap data = info.value(QStringLiteral("fileInfo")).toMap();
                if (fcIsOk(info) && data.contains(QStringLiteral("modified"))) {
                    const qint64 r = data.value(QStringLiteral("modified")).toLongLong();
                    const qint64 stored = data.value(QStringLiteral("size"), size).toLongLong();
                    // If the stamp works, both sides carry `r`. If it fails, the file keeps its
                    // old time, and that has to be remembered or the next pass would see a local
                    // change.
                    if (setFileCenterModifiedTime(root, relative, r))
                        agree(relative, r, r, stored);
                    else
                        agree(relative, time, r, stored);
                    if (FileEntry *entry = fileCenterMap.find(relative))
                        entry->modified = r;
                } else {
                    agree(relative, time, -1, size);
                }
                // Saved here because no pass end follows that would do it.
                saveSyncedTimes();
                done(true);
            });
        });
    });
}

bool FileCenter::deleteFileFromFileCenter(const QString &relative, QString *error)
{
    return removeFromFileCenter(folder(), relative, error);
}

// ---------------------------------------------------------------------------------------------
// The pane's view of the map
// ---------------------------------------------------------------------------------------------

QString FileCenter::currentFileCenterFolder() const
{
    return m_notes.fileCenterFolder;
}

void FileCenter::setCurrentFileCenterFolder(const QString &relativeFolder)
{
    m_notes.fileCenterFolder = relativeFolder;
    m_notes.refresh();
}

// Derives one level of the tree from the flat map. With the folder "a" open, "a/b/c.txt" gives the
// folder "b" with the path "a/b", and "a/d.txt" gives the file "d.txt".
QList<FileCenter::FolderItem> FileCenter::getCurrentFolderContents() const
{
    const QString current = m_notes.fileCenterFolder;
    // The slash keeps "ab/x.txt" from counting as part of the folder "a".
    const QString prefix = current.isEmpty() ? QString() : current + QLatin1Char('/');
    QList<FolderItem> folders;
    QList<FolderItem> files;
    QSet<QString> seen;
    for (const QString &key : fileCenterMap.keys()) {
        if (!prefix.isEmpty() && !key.startsWith(prefix))
            continue;
        const QString rest = key.mid(prefix.size());
        // Keys of folders themselves end in a slash and are passed over; a folder is shown because
        // of the files below it.
        if (rest.isEmpty() || rest.endsWith(QLatin1Char('/')))
            continue;
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            const QString segment = rest.left(slash);
            const QString path = prefix + segment;
            // Many files can share a subfolder, so it is added once, at the first of them.
            if (!seen.contains(path)) {
                seen.insert(path);
                folders << FolderItem{path, segment, true, {}};
            }
        } else {
            files << FolderItem{key, rest, false, fileCenterMap.value(key), uploadFailure(key)};
        }
    }
    // Compares by character code, so "Z" comes before "a". Folders and files are sorted apart and
    // the folders put first.
    auto byName = [](const FolderItem &a, const FolderItem &b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    return folders + files;
}

// For "a/b" the crumbs are the root with an empty path, then "a" with "a", then "b" with "a/b".
// The second value is what setCurrentFileCenterFolder takes.
QList<FileCenter::Breadcrumb> FileCenter::getFileCenterBreadcrumbs() const
{
    QList<Breadcrumb> crumbs{{folder(), QString()}};
    const QString current = m_notes.fileCenterFolder;
    if (current.isEmpty())
        return crumbs;
    QStringList upTo;
    for (const QString &segment : current.split(QLatin1Char('/'))) {
        upTo << segment;
        crumbs << Breadcrumb{segment, upTo.join(QLatin1Char('/'))};
    }
    return crumbs;
}

QString FileCenter::getFileCenterTotalSize() const
{
    qint64 sum = 0;
    for (const QString &key : fileCenterMap.keys()) {
        const FileEntry e = fileCenterMap.value(key);
        // Files held by this computer alone take no cloud space and are left out of the sum.
        if (e.isCloud)
            sum += e.size;
    }
    return formatTotalSize(sum);
}

// ---------------------------------------------------------------------------------------------
// The watcher
// ---------------------------------------------------------------------------------------------

void FileCenter::initFileCenterWatcher()
{
    // Noted even if the watcher cannot start yet, so the handler for `loaded` knows whether it is
    // still wanted.
    m_watchWanted = true;
    if (m_watcher)
        return;
    const QString root = folder();
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        // The window asks before the store has loaded its data folder (at start-up): the watcher
        // starts once it has, unless it was disposed of meanwhile.
        if (!m_watchOnLoad)
            m_watchOnLoad = connect(&m_notes, &NoteMachine::loaded, this, [this] {
                if (m_watchWanted)
                    initFileCenterWatcher();
            });
        return;
    }
    m_watcher = std::make_unique<FileCenterWatcher>(root);
    connect(m_watcher.get(), &FileCenterWatcher::changed, this,
            [this](FileCenterWatcher::Kind kind, const QString &path) {
                // Whatever is neither Add nor Modify is passed on as Remove, so a new kind in the
                // watcher would need its own case here.
                handleWatcherEvent(kind == FileCenterWatcher::Kind::Add      ? Change::Add
                                   : kind == FileCenterWatcher::Kind::Modify ? Change::Modify
                                                                             : Change::Remove,
                                   path);
            });
}

void FileCenter::disposeFileCenterWatcher()
{
    // Also stops a watcher that has not started yet, since the `loaded` handler tests this flag.
    m_watchWanted = false;
    m_watcher.reset();
}

// Turns one change on disk into an update of the map and, for a removal, a delete in the cloud.
// Added or changed files are not sent from here but enter the settling table.
void FileCenter::handleWatcherEvent(Change change, const QString &path)
{
    // A pass writes, renames and stamps files in this very folder; reacting to that would send
    // them straight back.
    if (m_notes.isFileCenterBusy)
        return;
    if (isTransferTempName(path))
        return;
    const QString root = folder();
    // The slash keeps out a sibling folder whose name merely begins like the root.
    if (!path.startsWith(root + QLatin1Char('/')))
        return;
    const QString relative = path.mid(root.size() + 1);
    if (!isSafeRelativePath(relative))
        return;
    if (change == Change::Remove) {
        // Only a file the centre knew is deleted in the cloud, and nothing when the whole folder
        // went away (an unmounted or moved folder).
        if (!fileCenterMap.contains(relative) || !QFileInfo(root).isDir())
            return;
        const bool badName = fileCenterMap.find(relative)->badName;
        // A file with such a name was not uploaded, so there is nothing of it to delete in the
        // cloud.
        if (!badName)
            deleteFileInCloud(relative, true, {});
        fileCenterMap.remove(relative);
        m_settling.remove(relative);
        m_failures.remove(relative);
        // The agreement goes with the file; one left behind would be compared with a later file of
        // the same name. The flag lets the next save write the change.
        m_syncedDirty |= m_synced.remove(relative) > 0;
        notifyIfOpen();
        return;
    }
    if (isUndecodableName(path)) {
        FileEntry &entry = fileCenterMap[relative];
        entry.type = getFileType(relative);
        entry.isLocal = true;
        entry.badName = true;
        noteBadNames({relative});
        notifyIfOpen();
        return;
    }
    const QFileInfo info(path);
    // Folders end here, and so does a file that has vanished again since the event.
    if (!info.isFile())
        return;
    // Shown at once; uploaded once it has settled.
    if (!fileCenterMap.contains(relative)) {
        FileEntry &entry = fileCenterMap[relative];
        entry.size = info.size();
        entry.type = getFileType(relative);
        entry.isLocal = true;
    } else {
        // The entry's time is deliberately left old: checkSettling compares it with the file's
        // time to see whether the file is newer.
        FileEntry *entry = fileCenterMap.find(relative);
        entry->size = info.size();
        entry->isLocal = true;
    }
    notifyIfOpen();
    // Not forced. An event caused by our own time stamp finds the entry already at that time and
    // so leads to no upload.
    settleThenUpload(relative, false);
}

// ---------------------------------------------------------------------------------------------
// Settling, refused uploads, names that cannot be synced
// ---------------------------------------------------------------------------------------------

bool FileCenter::isSettled(const QString &relative, qint64 size, qint64 modified, const QSet<QString> &open) const
{
    // A file is settled if it still has the listed size and time, was last changed at least
    // settleMs ago and is not open for writing. All are needed, since a slow writer can pause for
    // longer than settleMs.
    const QString path = getLocalFileCenterPath(folder(), relative);
    const QFileInfo info(path);
    if (path.isEmpty() || info.size() != size || info.lastModified().toMSecsSinceEpoch() != modified)
        return false;
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - modified;
    // A modification time in the future gives a negative age and passes; otherwise such a file
    // would have to wait until the clock reached it.
    if (age >= 0 && age < timings.settleMs)
        return false;
    return !open.contains(info.canonicalFilePath());
}

// Puts a file into the waiting table or renews its entry; checkSettling takes it out again.
// `force` asks for an upload even if the file is not newer than its entry in the map.
void FileCenter::settleThenUpload(const QString &relative, bool force)
{
    const QString path = getLocalFileCenterPath(folder(), relative);
    if (path.isEmpty()) {
        m_settling.remove(relative);
        return;
    }
    const QFileInfo info(path);
    Pending &pending = m_settling[relative];
    const qint64 time = info.lastModified().toMSecsSinceEpoch();
    // The quiet time starts over only when size or time has changed, so repeated events for an
    // unchanged file do not put off its upload.
    if (!pending.since.isValid() || pending.size != info.size() || pending.modified != time) {
        pending.size = info.size();
        pending.modified = time;
        pending.since.start();
    }
    // Once forced, an entry stays forced, so a plain watcher event cannot cancel a retry.
    pending.force = pending.force || force;
    // While a check is running the timer is left alone; the end of that check starts it again if
    // files are waiting.
    if (!m_settleChecking)
        m_settleTimer.start(qMax(0, timings.settleMs));
}

// Sorts the waiting files into those quiet long enough and the rest, has the due ones checked for
// open writers on a worker thread, and passes on those that are still unchanged after that.
void FileCenter::checkSettling()
{
    if (m_settling.isEmpty() || m_settleChecking)
        return;
    // Files waiting while a pass or an attachment rebuild runs are looked at again afterwards.
    if (m_notes.isFileCenterBusy) {
        // At least 50 ms, so that a settleMs of 0 does not turn the waiting into a busy loop.
        m_settleTimer.start(qMax(50, timings.settleMs));
        return;
    }
    const QString root = folder();
    QStringList due;
    int wait = timings.settleMs;
    for (auto it = m_settling.begin(); it != m_settling.end();) {
        const QString path = getLocalFileCenterPath(root, it.key());
        if (path.isEmpty()) {
            it = m_settling.erase(it);
            continue;
        }
        const QFileInfo info(path);
        const qint64 time = info.lastModified().toMSecsSinceEpoch();
        if (info.size() != it->size || time != it->modified) {
            it->size = info.size();
            it->modified = time;
            it->since.start();
        } else if (it->since.elapsed() >= timings.settleMs) {
            due << it.key();
        } else {
            // The timer aims at the file that is due first: with settleMs 2000 and a file quiet
            // for 500, the next look comes in 1500 at the latest.
            wait = qMin(wait, int(timings.settleMs - it->since.elapsed()));
        }
        ++it;
    }
    if (due.isEmpty()) {
        if (!m_settling.isEmpty())
            m_settleTimer.start(qMax(0, wait));
        return;
    }
    // Which files are open for writing is read off the UI thread.
    m_settleChecking = true;
    std::weak_ptr<bool> alive = m_alive;
    auto *watch = new QFutureWatcher<QSet<QString>>(this);
    connect(watch, &QFutureWatcherBase::finished, this, [this, alive, root, due, watch] {
        watch->deleteLater();
        if (alive.expired())
            return;
        // Cleared before the early return below, since checkSettling does nothing while it is set.
        m_settleChecking = false;
        const QSet<QString> open = watch->future().takeResult();
        // A pass may have begun or the data folder may have changed during the check. The result
        // is then dropped and the files are looked at again later.
        if (m_notes.isFileCenterBusy || root != folder()) {
            m_settleTimer.start(qMax(50, timings.settleMs));
            return;
        }
        for (const QString &relative : due) {
            // Looked up anew, because a removal event can have taken the file out of the table in
            // the meantime.
            const auto it = m_settling.find(relative);
            if (it == m_settling.end())
                continue;
            const QString path = getLocalFileCenterPath(root, relative);
            const QFileInfo info(path);
            // The size and time are tested once more, since the file may have been written to
            // while the worker was looking.
            if (path.isEmpty() || info.size() != it->size || info.lastModified().toMSecsSinceEpoch() != it->modified
                || open.contains(info.canonicalFilePath())) {
                it->since.start(); // still being written
                continue;
            }
            // Copied before the erase destroys it. The entry goes first because the upload may put
            // the same file back into the table.
            const Pending pending = *it;
            m_settling.erase(it);
            const FileEntry *entry = fileCenterMap.find(relative);
            // An entry at 1000 and a file at 1000 mean that it is already known, so only the map
            // is updated; a file at 1500 goes up. Forced files and files without an entry go up
            // regardless.
            const bool needUpload = pending.force || !entry || pending.modified > entry->modified;
            updateFileCenterData(relative, pending.size, needUpload, pending.modified);
        }
        if (!m_settling.isEmpty())
            m_settleTimer.start(qMax(0, timings.settleMs));
    });
    watch->setFuture(QtConcurrent::run([root] { return filesOpenForWriting(root); }));
}

// Empty for a file with no failure on record.
QString FileCenter::uploadFailure(const QString &relative) const
{
    return m_failures.value(relative).reason;
}

void FileCenter::uploadRefused(const QString &relative, const QString &reason)
{
    Failure &failure = m_failures[relative];
    // The signal is sent for the first refusal only; later ones just update the reason shown with
    // the file.
    const bool first = failure.attempts == 0;
    ++failure.attempts;
    failure.reason = reason;
    if (first)
        emit uploadFailed(relative, reason);
    // The wait doubles with each refusal: a retryMs of 1000 gives 1000, 2000, 4000 and so on up to
    // maxRetryMs. The shift stops at 20, which keeps any int value well inside 64 bits.
    const qint64 delay = std::min<qint64>(qint64(qMax(0, timings.retryMs)) << std::min(failure.attempts - 1, 20),
                                          qMax(0, timings.maxRetryMs));
    // One timer serves all failed files. It is only ever moved forward, so a file with a long wait
    // cannot delay one with a short wait.
    if (!m_retryTimer.isActive() || m_retryTimer.remainingTime() > delay)
        m_retryTimer.start(int(delay));
    notifyIfOpen();
}

void FileCenter::uploadSucceeded(const QString &relative)
{
    // The content has just gone up, so a waiting entry need not force it again. The entry itself
    // stays, and a file changed since then still goes up as newer.
    if (const auto it = m_settling.find(relative); it != m_settling.end())
        it->force = false;
    if (m_failures.remove(relative))
        notifyIfOpen();
}

void FileCenter::retryFailed()
{
    if (m_notes.isFileCenterBusy) {
        m_retryTimer.start(qMax(50, timings.retryMs));
        return;
    }
    // Walks a copy of the keys, so entries can be removed on the way. The retry goes through the
    // settling table, which keeps a file that is being written from being sent half done.
    for (const QString &relative : m_failures.keys()) {
        if (getLocalFileCenterPath(folder(), relative).isEmpty())
            m_failures.remove(relative);
        else
            settleThenUpload(relative, true);
    }
}

// A name is announced once in the life of this object, although each pass finds it again; names
// already told are filtered out here.
void FileCenter::noteBadNames(const QStringList &relatives)
{
    QStringList fresh;
    for (const QString &relative : relatives) {
        if (!m_toldBadNames.contains(relative)) {
            m_toldBadNames.insert(relative);
            fresh << relative;
        }
    }
    if (!fresh.isEmpty())
        emit namesNotSynced(fresh);
}

#include "moc_file_center.cpp"
