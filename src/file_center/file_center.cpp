#include "file_center/file_center.h"

#include "cloud/cloud_api.h"
#include "file_center/file_center_watcher.h"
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

Q_LOGGING_CATEGORY(lcFileCenter, "kavenda.file_center", QtWarningMsg)

namespace {

QVariantMap fcError(const QString &message)
{
    return {{QStringLiteral("status"), QStringLiteral("ERROR")}, {QStringLiteral("msg"), message}};
}

bool fcIsOk(const QVariantMap &result)
{
    return result.value(QStringLiteral("status")).toString() == QLatin1String("OK");
}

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
    auto run = std::make_shared<std::function<void(int)>>();
    *run = [run, count, step, finish](int index) {
        if (index >= count) {
            const std::function<void()> end = finish; // outlives this function object
            *run = nullptr; // breaks the cycle
            end();
            return;
        }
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
    FileEntryMap entries;
    for (const ListingItem &item : items) {
        FileEntry &entry = entries[item.name];
        entry.isLocal = true;
        entry.size = item.size;
        entry.modified = item.modified;
        entry.type = getFileType(item.name);
    }
    return entries;
}

// The entries of a "/user/files" reply's data. Names are joined to local folders: only confined
// ones are taken.
QList<CloudFileEntry> fcCloudEntries(const OrderedJson &data, bool isFileCenter)
{
    QList<CloudFileEntry> entries;
    if (!data.is_object())
        return entries;
    const auto list = data.find("fileList");
    if (list == data.end() || !list->is_array())
        return entries;
    entries.reserve(qsizetype(list->size()));
    for (const OrderedJson &item : *list) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string())
            continue;
        const QString name = fromStd(item["name"].get<std::string>());
        const bool safe = isFileCenter ? isSafeRelativePath(name) : isSafeFileName(name);
        if (!safe) {
            qCWarning(lcFileCenter) << "cloud file name refused";
            continue;
        }
        const std::optional<qint64> size = item.contains("size") ? fcInteger(item["size"]) : std::nullopt;
        const std::optional<qint64> modified = item.contains("modified") ? fcInteger(item["modified"]) : std::nullopt;
        entries << CloudFileEntry{name, size.value_or(0), modified.value_or(0)};
    }
    return entries;
}

// The remembered sync times as the bytes of a JSON object, in the given order.
QByteArray fcSyncedBytes(const QList<QPair<QString, qint64>> &times)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(times.size()) * 48 + 2);
    bytes += '{';
    for (const auto &[key, time] : times) {
        if (bytes.size() > 1)
            bytes += ',';
        const std::string name = compactBytes(OrderedJson(toStd(key)));
        bytes.append(name.data(), qsizetype(name.size()));
        bytes += ':';
        bytes += QByteArray::number(time);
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
}

FileCenter::~FileCenter()
{
    *m_alive = false;
    m_syncedWriter.waitForDone();
    if (m_notes.isFileCenterBusy)
        m_notes.isFileCenterBusy = false;
}

QString FileCenter::folder() const
{
    return m_notes.localPath.isEmpty() ? QString() : fileCenterFolderOf(m_notes.localPath);
}

bool FileCenter::isBusy() const
{
    return m_notes.isFileCenterBusy;
}

void FileCenter::setBusy(bool busy, bool notify)
{
    m_notes.isFileCenterBusy = busy;
    if (notify)
        m_notes.refresh();
}

void FileCenter::notifyIfOpen()
{
    if (m_notes.isFileCenter)
        m_notes.refresh();
}

QVariantMap FileCenter::verify(bool)
{
    if (!m_api)
        return fcError(QStringLiteral("no cloud"));
    return m_api->verifyCloud(m_notes);
}

QString FileCenter::userId() const
{
    const QString id = m_notes.userInfo.value(QStringLiteral("id")).toString();
    return isSafeFileName(id) ? id : QString();
}

// ---------------------------------------------------------------------------------------------
// Remembered sync times
// ---------------------------------------------------------------------------------------------

namespace {
QString fcSyncedFile(const NoteMachine &notes)
{
    return notes.localPath.isEmpty() ? QString() : notes.localPath + QStringLiteral("/fileCenterSync.json");
}
} // namespace

void FileCenter::loadSyncedTimes()
{
    const QString path = fcSyncedFile(m_notes);
    if (path == m_syncedLoadedFor)
        return;
    m_syncedLoadedFor = path;
    m_synced.clear();
    m_syncedWriter.waitForDone(); // a save still on its way is read back as written
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const OrderedJson json = parseJsonOrDiscarded(file.readAll().toStdString());
    if (!json.is_object())
        return;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (const std::optional<qint64> time = fcInteger(it.value()))
            m_synced.insert(fromStd(it.key()), *time);
    }
}

void FileCenter::saveSyncedTimes()
{
    const QString path = fcSyncedFile(m_notes);
    if (path.isEmpty() || !m_syncedDirty)
        return;
    m_syncedDirty = false;
    QList<QPair<QString, qint64>> times;
    times.reserve(m_synced.size());
    for (const QString &key : fileCenterMap.keys()) {
        const auto it = m_synced.constFind(key);
        if (it != m_synced.constEnd())
            times.append({key, *it});
    }
    // Written on the one thread of m_syncedWriter, so saves land in the order they were made.
    m_syncedWriter.start([path, times = std::move(times)] {
        const QByteArray bytes = fcSyncedBytes(times);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(bytes);
        (void)file.commit();
    });
}

void FileCenter::rememberSynced()
{
    // An agreed entry carries the time its local file was found with or stamped with.
    const QSet<QString> agreed = std::exchange(m_agreed, {});
    for (const QString &key : agreed) {
        if (key.endsWith(QLatin1Char('/')) || !fileCenterMap.contains(key))
            continue;
        const qint64 time = fileCenterMap.value(key).modified;
        const auto it = m_synced.constFind(key);
        if (it == m_synced.constEnd() || *it != time) {
            m_synced.insert(key, time);
            m_syncedDirty = true;
        }
    }
}

QString FileCenter::conflictNameFor(const QString &relative) const
{
    const QString root = folder();
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const QString dir = relative.left(slash + 1);
    const QString base = relative.mid(slash + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? base.left(dot) : base;
    const QString ext = dot > 0 ? base.mid(dot) : QString();
    for (int n = 1; n < 1000; ++n) {
        const QString tag = n == 1 ? QStringLiteral(" (conflict copy)") : QStringLiteral(" (conflict copy %1)").arg(n);
        const QString name = dir + stem + tag + ext;
        const std::optional<QString> local = fileCenterLocalPath(root, name);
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
    if (m_notes.isFileCenterBusy) {
        if (done)
            done();
        return;
    }
    ++counters.passes;
    setBusy(true, !isSilence);
    fileCenterMap.clear();
    m_agreed.clear();
    lastConflicts.clear();
    loadSyncedTimes();
    const QString root = folder();
    (void)QDir().mkpath(root);

    std::weak_ptr<bool> alive = m_alive;
    auto finish = [this, alive, isSilence, done] {
        if (alive.expired())
            return;
        rememberSynced();
        // The rest on the next turn of the event loop: each part over thousands of files takes
        // a few milliseconds.
        QTimer::singleShot(0, this, [this, isSilence, done] {
            saveSyncedTimes();
            if (m_watcher)
                m_watcher->rebaselineInBackground();
            setBusy(false, !isSilence);
            if (!lastConflicts.isEmpty())
                emit conflictsKept(lastConflicts);
            emit passFinished();
            if (done)
                done();
        });
    };

    // Local step: the folder is listed and its entries made off the UI thread.
    auto *watch = new QFutureWatcher<FileEntryMap>(this);
    connect(watch, &QFutureWatcherBase::finished, this, [this, alive, root, finish, watch] {
        watch->deleteLater();
        FileEntryMap local = watch->future().takeResult();
        if (fileCenterMap.isEmpty()) {
            fileCenterMap = std::move(local);
        } else {
            for (const QString &key : local.keys()) {
                const FileEntry item = local.value(key);
                FileEntry &entry = fileCenterMap[key];
                entry.isLocal = true;
                entry.size = item.size;
                entry.modified = item.modified;
                entry.type = item.type;
            }
        }
        getAllCloudFile(true, [this, alive, root, finish](QList<CloudFileEntry> cloud) {
            if (alive.expired())
                return;
            auto list = std::make_shared<QList<CloudFileEntry>>(std::move(cloud));
            const int total = int(list->size());
            // Cloud step, one entry after the other.
            auto cloudStep = [this, alive, root, list, total](int index, std::function<void()> next) {
                if (alive.expired())
                    return;
                emit progress(index, total);
                const CloudFileEntry c = list->at(index);
                if (!fileCenterMap.contains(c.name)) {
                    FileEntry &entry = fileCenterMap[c.name];
                    entry.size = c.size;
                    entry.type = getFileType(c.name);
                    entry.modified = c.modified;
                    entry.isCloud = true;
                    return next();
                }
                const FileEntry local = fileCenterMap.value(c.name);
                const qint64 l = local.modified;
                const qint64 m = c.modified;
                auto settle = [this, c](qint64 r) {
                    if (FileEntry *e = fileCenterMap.find(c.name)) {
                        e->isCloud = true;
                        e->size = c.size;
                        e->modified = r;
                        e->type = getFileType(c.name);
                    }
                };
                if (c.name.endsWith(QLatin1Char('/'))) {
                    settle(m);
                    return next();
                }
                if (m > l) {
                    // A local file changed since the copies last agreed is kept beside the download.
                    const auto known = m_synced.constFind(c.name);
                    const bool changedHere = known == m_synced.constEnd() || *known != l;
                    const QString copy = changedHere ? conflictNameFor(c.name) : QString();
                    if (changedHere && copy.isEmpty()) { // no free name: leave the local file alone
                        settle(m);
                        if (FileEntry *e = fileCenterMap.find(c.name))
                            e->modified = l;
                        return next();
                    }
                    downloadFileToFileCenter(c.name, [this, alive, root, c, m, l, copy, settle, next](bool ok) {
                        if (alive.expired())
                            return;
                        if (ok) {
                            setFileCenterModifiedTime(root, c.name, m);
                            settle(m);
                            m_agreed.insert(c.name);
                            if (!copy.isEmpty()) {
                                lastConflicts << copy;
                                FileEntry &kept = fileCenterMap[copy];
                                const QString keptPath = getLocalFileCenterPath(root, copy);
                                kept.isLocal = true;
                                kept.size = QFileInfo(keptPath).size();
                                kept.modified = l;
                                kept.type = getFileType(copy);
                            }
                        } else {
                            settle(m);
                            if (FileEntry *e = fileCenterMap.find(c.name))
                                e->modified = l; // the next pass sees the same difference
                        }
                        next();
                    }, copy);
                    return;
                }
                if (m < l && isWithinUploadBound(local.size)) {
                    upLoadToFileCenter(c.name, [this, alive, root, c, m, l, settle, next](bool ok) {
                        if (alive.expired())
                            return;
                        if (!ok) {
                            settle(m);
                            if (FileEntry *e = fileCenterMap.find(c.name))
                                e->modified = l; // not stamped: uploaded again next pass
                            return next();
                        }
                        getFileInfo(c.name, [this, alive, root, c, m, l, settle, next](const QVariantMap &info) {
                            if (alive.expired())
                                return;
                            const QVariantMap data = info.value(QStringLiteral("fileInfo")).toMap();
                            if (fcIsOk(info) && data.contains(QStringLiteral("modified"))) {
                                const qint64 r = data.value(QStringLiteral("modified")).toLongLong();
                                setFileCenterModifiedTime(root, c.name, r);
                                settle(r);
                                m_agreed.insert(c.name);
                            } else {
                                settle(m);
                                // The cloud holds what was just sent: the local time stands for it.
                                m_synced.insert(c.name, l);
                            }
                            next();
                        });
                    });
                    return;
                }
                settle(m);
                if (m == l)
                    m_agreed.insert(c.name);
                next();
            };
            auto oneSided = [this, alive, root, finish] {
                if (alive.expired())
                    return;
                const QStringList keys = fileCenterMap.keys();
                auto step = [this, alive, root, keys](int index, std::function<void()> next) {
                    if (alive.expired())
                        return;
                    const QString name = keys.at(index);
                    const FileEntry e = fileCenterMap.value(name);
                    if (e.isCloud && !e.isLocal) {
                        if (name.endsWith(QLatin1Char('/'))) {
                            ensureFileCenterDirExists(root, name);
                            if (FileEntry *entry = fileCenterMap.find(name))
                                entry->isLocal = QFileInfo(fileCenterLocalPath(root, name).value_or(QString())).isDir();
                            return next();
                        }
                        const qint64 t = e.modified;
                        downloadFileToFileCenter(name, [this, alive, root, name, t, next](bool ok) {
                            if (alive.expired())
                                return;
                            if (ok) {
                                if (FileEntry *entry = fileCenterMap.find(name))
                                    entry->isLocal = true; // shown as held here without another pass
                                if (setFileCenterModifiedTime(root, name, t))
                                    m_agreed.insert(name);
                            }
                            next();
                        });
                        return;
                    }
                    if (!e.isCloud) {
                        if (name.endsWith(QLatin1Char('/')) || !isWithinUploadBound(e.size))
                            return next();
                        upLoadToFileCenter(name, [this, alive, root, name, next](bool ok) {
                            if (alive.expired())
                                return;
                            if (!ok)
                                return next();
                            if (FileEntry *entry = fileCenterMap.find(name))
                                entry->isCloud = true; // counted in the used space from now on
                            getFileInfo(name, [this, alive, root, name, next](const QVariantMap &info) {
                                if (alive.expired())
                                    return;
                                const QVariantMap data = info.value(QStringLiteral("fileInfo")).toMap();
                                if (fcIsOk(info) && data.contains(QStringLiteral("modified"))) {
                                    const qint64 r = data.value(QStringLiteral("modified")).toLongLong();
                                    setFileCenterModifiedTime(root, name, r);
                                    if (FileEntry *entry = fileCenterMap.find(name))
                                        entry->modified = r;
                                }
                                m_agreed.insert(name);
                                next();
                            });
                        });
                        return;
                    }
                    next();
                };
                fcForEach(int(keys.size()), step, finish);
            };
            fcForEach(total, cloudStep, oneSided);
        });
    });
    watch->setFuture(QtConcurrent::run([root] { return fcLocalEntries(readFromFileCenter(root)); }));
}

void FileCenter::upLoadToFileCenter(const QString &relative, std::function<void(bool)> done)
{
    const QString root = folder();
    const std::optional<QString> local = fileCenterLocalPath(root, relative);
    const QString id = userId();
    if (!fcIsOk(verify()) || !local || id.isEmpty() || relative.endsWith(QLatin1Char('/'))) {
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    const qsizetype dot = relative.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : relative.mid(dot + 1);
    const QString key = id + QStringLiteral("/fileCenter/") + relative;
    ++counters.uploads;
    std::weak_ptr<bool> alive = m_alive;
    const bool hadKey = !m_notes.accessKeyId.isEmpty();
    m_api->uploadObject(m_notes, *local, key, extension, {},
                        [this, alive, local, key, extension, hadKey, done](const QVariantMap &result) {
        if (alive.expired())
            return done(false);
        if (fcIsOk(result))
            return done(true);
        if (!hadKey)
            return done(false);
        // The cached storage key may have expired: fetch a new one and try once more.
        m_notes.accessKeyId.clear();
        m_notes.accessKeySecret.clear();
        m_api->uploadObject(m_notes, *local, key, extension, {}, [done](const QVariantMap &again) {
            done(fcIsOk(again));
        });
    });
}

void FileCenter::downloadFileToFileCenter(const QString &relative, std::function<void(bool)> done,
                                          const QString &conflictCopy)
{
    const QString root = folder();
    const std::optional<QString> local = fileCenterLocalPath(root, relative);
    const std::optional<QString> keep = conflictCopy.isEmpty() ? std::nullopt : fileCenterLocalPath(root, conflictCopy);
    const QString id = userId();
    if (!fcIsOk(verify()) || !local || id.isEmpty() || relative.endsWith(QLatin1Char('/'))
        || (!conflictCopy.isEmpty() && !keep)) {
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    ensureFileCenterDirExists(root, relative);
    QString address = m_api->addresses().fileHostRoot() + QLatin1Char('/') + id + QStringLiteral("/fileCenter");
    for (const QString &segment : relative.split(QLatin1Char('/')))
        address += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    const QString partial = *local + QStringLiteral(".partial");
    ++counters.downloads;
    m_notes.downloads().download(QUrl(address), partial, [local, partial, keep, done](bool ok) {
        if (!ok || !QFileInfo(partial).isFile()) {
            QFile::remove(partial);
            return done(false);
        }
        if (keep && QFileInfo(*local).isFile() && !QFile::rename(*local, *keep)) {
            QFile::remove(partial);
            return done(false);
        }
        if (QFileInfo(*local).isFile() && !QFile::remove(*local)) {
            QFile::remove(partial);
            return done(false);
        }
        done(QFile::rename(partial, *local));
    });
}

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

void FileCenter::getAllCloudFile(bool isFileCenter, std::function<void(QList<CloudFileEntry>)> done)
{
    fetchCloudList(isFileCenter, [done](const QVariantMap &status, QList<CloudFileEntry> entries) {
        done(fcIsOk(status) ? std::move(entries) : QList<CloudFileEntry>());
    });
}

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
        connect(watch, &QFutureWatcherBase::finished, this, [watch, done] {
            watch->deleteLater();
            done({{QStringLiteral("status"), QStringLiteral("OK")}}, watch->future().takeResult());
        });
        watch->setFuture(QtConcurrent::run([data = std::move(reply.data), isFileCenter] {
            return fcCloudEntries(data, isFileCenter);
        }));
    });
}

void FileCenter::deleteFileInCloud(const QString &name, bool isFileCenter, Done done)
{
    QVariantMap check = verify();
    const bool safe = isFileCenter ? isSafeRelativePath(name) : isSafeFileName(name);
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
    if (!needUpload || !isWithinUploadBound(size)) {
        QTimer::singleShot(0, this, finish);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    upLoadToFileCenter(relative, [this, alive, relative, finish](bool ok) {
        if (alive.expired())
            return;
        if (!ok)
            return finish();
        if (FileEntry *entry = fileCenterMap.find(relative))
            entry->isCloud = true;
        getFileInfo(relative, [this, alive, relative, finish](const QVariantMap &info) {
            if (alive.expired())
                return;
            const QVariantMap data = info.value(QStringLiteral("fileInfo")).toMap();
            if (fcIsOk(info) && data.contains(QStringLiteral("modified"))) {
                const qint64 r = data.value(QStringLiteral("modified")).toLongLong();
                if (setFileCenterModifiedTime(folder(), relative, r)) {
                    m_synced.insert(relative, r);
                    m_syncedDirty = true;
                }
                if (FileEntry *entry = fileCenterMap.find(relative))
                    entry->modified = r;
                saveSyncedTimes();
            }
            finish();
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

QList<FileCenter::FolderItem> FileCenter::getCurrentFolderContents() const
{
    const QString current = m_notes.fileCenterFolder;
    const QString prefix = current.isEmpty() ? QString() : current + QLatin1Char('/');
    QList<FolderItem> folders;
    QList<FolderItem> files;
    QSet<QString> seen;
    for (const QString &key : fileCenterMap.keys()) {
        if (!prefix.isEmpty() && !key.startsWith(prefix))
            continue;
        const QString rest = key.mid(prefix.size());
        if (rest.isEmpty() || rest.endsWith(QLatin1Char('/')))
            continue;
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            const QString segment = rest.left(slash);
            const QString path = prefix + segment;
            if (!seen.contains(path)) {
                seen.insert(path);
                folders << FolderItem{path, segment, true, {}};
            }
        } else {
            files << FolderItem{key, rest, false, fileCenterMap.value(key)};
        }
    }
    auto byName = [](const FolderItem &a, const FolderItem &b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    return folders + files;
}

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
                handleWatcherEvent(kind == FileCenterWatcher::Kind::Add      ? Change::Add
                                   : kind == FileCenterWatcher::Kind::Modify ? Change::Modify
                                                                             : Change::Remove,
                                   path);
            });
}

void FileCenter::disposeFileCenterWatcher()
{
    m_watchWanted = false;
    m_watcher.reset();
}

void FileCenter::handleWatcherEvent(Change change, const QString &path)
{
    if (m_notes.isFileCenterBusy)
        return;
    if (isTransferTempName(path))
        return;
    const QString root = folder();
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
        deleteFileInCloud(relative, true, {});
        fileCenterMap.remove(relative);
        m_syncedDirty |= m_synced.remove(relative) > 0;
        notifyIfOpen();
        return;
    }
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    const qint64 time = info.lastModified().toMSecsSinceEpoch();
    const bool needUpload = !fileCenterMap.contains(relative) || time > fileCenterMap.value(relative).modified;
    updateFileCenterData(relative, info.size(), needUpload, time);
}

#include "moc_file_center.cpp"
