#include "workspace/data_folder_move.h"
#include "store/file_functions.h"

#include "store/data_folder.h"
#include "workspace/workspace_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QThread>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace DataFolderMove {

namespace {

const QString kLockFile = QStringLiteral(".kavenda.lock");

QString canonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    const QString a = canonicalOrClean(path);
    const QString b = canonicalOrClean(folder);
    return a == b || a.startsWith(b + QLatin1Char('/'));
}

std::optional<QByteArray> digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

// Copies one file with QSaveFile and compares the copy with the bytes read (the source may be
// replaced meanwhile: a later look at it finds that); empty on success, else the reason.
QString copyOne(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return QStringLiteral("Cannot create %1").arg(QFileInfo(target).absolutePath());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
    QCryptographicHash read(QCryptographicHash::Sha256);
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
        }
        if (n == 0)
            break;
        read.addData(QByteArrayView(buffer, n));
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        }
    }
    if (!commitSaveFile(out))
        return QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
    const auto written = digestOf(target);
    if (!written || *written != read.result())
        return QStringLiteral("The copy of %1 differs from the original").arg(source);
    return QString();
}

struct Entry
{
    QString source;
    QString target;
};

// What a source file looked like when it was copied.
struct Seen
{
    qint64 size = -1;
    qint64 modifiedMs = 0;
    bool operator==(const Seen &) const = default;
};

Seen seenOf(const struct stat &info)
{
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1000000};
}

// The size and modification time of `path` (links followed); nothing for a file that is not there.
Seen seenOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return seenOf(info);
}

// Change notification on the folders a walk lists: each folder is watched before it is read, so
// whatever is written, added or removed in it afterwards leaves an event. `complete` turns false
// when a folder cannot be watched (then only a new walk can tell what changed).
struct FolderWatch
{
    int fd = -1;
    bool complete = false;
    // The watch of the data folder itself, where the lock file lies.
    int rootWatch = -1;

    FolderWatch() = default;
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;
    ~FolderWatch() { close(); }

    void open()
    {
        close();
#ifdef __linux__
        fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
#endif
        complete = fd >= 0;
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        complete = false;
        rootWatch = -1;
    }
    // Watches the folder at `path` (not followed when it is a link and `follow` is false).
    int add(const QString &path, bool follow)
    {
        int watch = -1;
#ifdef __linux__
        if (fd >= 0) {
            uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
                            | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
            if (!follow)
                mask |= IN_DONT_FOLLOW;
            watch = ::inotify_add_watch(fd, QFile::encodeName(path).constData(), mask);
        }
#else
        Q_UNUSED(path);
        Q_UNUSED(follow);
#endif
        if (watch < 0)
            complete = false;
        return watch;
    }
    // Reads the events so far; true when none tells of a change (the lock file aside) and the watch
    // is still whole.
    bool quiet()
    {
        if (!complete)
            return false;
#ifdef __linux__
        static const QByteArray lockName = QFile::encodeName(kLockFile);
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    complete = false;
                break;
            }
            if (n == 0)
                break;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event)) + event->len;
                // The lock file (and the files its lock makes beside it) belongs to the running copy.
                const bool lockFile = event->wd == rootWatch && event->len > 0
                                      && std::strncmp(event->name, lockName.constData(), size_t(lockName.size())) == 0;
                if (!lockFile)
                    complete = false;
            }
        }
#endif
        return complete;
    }
};

// Adds the files below the folder open as `folder` (whose path is `path`, and whose place below
// the walk's start is `relative`) to `entries`, each with how it looked (`seen`, one per entry).
// A folder that cannot be read adds nothing. With `watch`, every folder below is watched before
// it is read.
void walkFolder(int folder, const QString &path, const QString &relative, const QString &to, QList<Entry> &entries,
                QList<Seen> *seen, FolderWatch *watch, const QString &locator)
{
    DIR *dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return;
    }
    while (const dirent *item = ::readdir(dir)) {
        const char *name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString file = QFile::decodeName(name);
        const QString childPath = path + QLatin1Char('/') + file;
        const QString childRelative = relative.isEmpty() ? file : relative + QLatin1Char('/') + file;
        if (S_ISDIR(info.st_mode)) {
            if (watch)
                watch->add(childPath, false);
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (child >= 0)
                walkFolder(child, childPath, childRelative, to, entries, seen, watch, locator);
            else if (watch)
                watch->complete = false;
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat target;
            // A link to a folder is neither listed nor followed.
            if (::fstatat(::dirfd(dir), name, &target, 0) == 0 && S_ISDIR(target.st_mode))
                continue;
            qCWarning(lcWorkspace) << "not moved (a symbolic link):" << childPath;
            continue;
        }
        if (childRelative == kLockFile || childPath == locator)
            continue;
        entries.append({childPath, to + QLatin1Char('/') + childRelative});
        if (seen)
            seen->append(seenOf(info));
    }
    ::closedir(dir);
}

// The files below `from`, paired with their place below `to`, and with `seen` how each looked
// when listed. Symbolic links are not followed and not copied (the store never makes them); the
// lock file belongs to the running copy; the locator ("base_data.json", inside the data folder
// when that lies in its default place) stays where the program looks for it. With `watch`, `from`
// and every folder below it are watched before they are read; the watch of `from` is returned
// through `rootWatch`.
QList<Entry> filesOf(const QString &from, const QString &to, QList<Seen> *seen = nullptr, FolderWatch *watch = nullptr,
                     int *rootWatch = nullptr)
{
    QList<Entry> entries;
    if (watch) {
        const int root = watch->add(from, true);
        if (rootWatch)
            *rootWatch = root;
    }
    const int folder = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        if (watch)
            watch->complete = false;
        return entries;
    }
    walkFolder(folder, from, QString(), to, entries, seen, watch, QDir::cleanPath(locatorFile()));
    return entries;
}

// Removes the files of `entries` (their sources, or their targets) and then the folders below `root` that became
// empty (deepest first), and `root` itself when empty.
void removeFiles(const QList<Entry> &entries, bool sources, const QStringList &roots)
{
    for (const Entry &entry : entries) {
        const QString path = sources ? entry.source : entry.target;
        if (QFileInfo::exists(path) && !QFile::remove(path))
            qCWarning(lcWorkspace) << "could not remove" << path;
    }
    for (const QString &root : roots) {
        QStringList folders;
        QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!it.fileInfo().isSymLink())
                folders.append(path);
        }
        std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &folder : folders)
            QDir().rmdir(folder); // only when empty
        QDir().rmdir(root);
    }
}

} // namespace

struct Plan
{
    QString oldData;
    QString newData;
    QString oldCenter;
    QString newCenter;
    QString newBase;
    QList<Entry> entries;
    // For entries[i] (i < copied): the source as it was copied.
    QList<Seen> seen;
    qsizetype copied = 0;
    // Copies made when the sources changed after the first pass, and whose source has gone.
    QList<Entry> extra;
    bool newDataExisted = false;
    bool newCenterExisted = false;
    bool same = false;
    bool failed = false;
    bool cancelled = false;
    bool switched = false;
    bool rollbackDue = false;
    QString error;
    // Watches the old folders since the last catch-up listed them.
    FolderWatch watch;

    // Removes every copy made and the new folders that were not there before.
    void rollback()
    {
        removeFiles(entries.mid(0, copied), false, {});
        removeFiles(extra, false, {});
        QStringList roots;
        if (!newDataExisted)
            roots << newData;
        if (!newCenterExisted)
            roots << newCenter;
        removeFiles({}, false, roots);
        rollbackDue = false;
    }
    void fail(const QString &why)
    {
        qCWarning(lcWorkspace) << "data folder not moved:" << why;
        failed = true;
        error = why;
    }
};

std::shared_ptr<Plan> Steps::copy(const QString &currentDataFolder, const QString &newBase,
                                  const std::atomic_bool &cancel,
                                  const std::function<void(qsizetype, qsizetype)> &progress)
{
    auto plan = std::make_shared<Plan>();
    plan->oldData = QDir::cleanPath(currentDataFolder);
    plan->newBase = QFileInfo(newBase).absoluteFilePath();
    plan->newData = QDir::cleanPath(dataFolderOf(plan->newBase));
    plan->oldCenter = fileCenterFolderOf(plan->oldData);
    plan->newCenter = fileCenterFolderOf(plan->newData);

    if (canonicalOrClean(plan->newData) == canonicalOrClean(plan->oldData)) {
        plan->same = true;
        return plan;
    }
    for (const QString &target : {plan->newData, plan->newCenter}) {
        for (const QString &source : {plan->oldData, plan->oldCenter}) {
            if (isSameOrInside(target, source) || isSameOrInside(source, target)) {
                plan->fail(QStringLiteral("%1 and %2 lie inside one another").arg(target, source));
                return plan;
            }
        }
    }

    plan->entries = filesOf(plan->oldData, plan->newData);
    plan->entries += filesOf(plan->oldCenter, plan->newCenter);
    for (const Entry &entry : std::as_const(plan->entries)) {
        if (QFileInfo::exists(entry.target) || QFileInfo(entry.target).isSymLink()) {
            plan->fail(QStringLiteral("%1 already exists; choose a folder without Kavenda data").arg(entry.target));
            return plan;
        }
    }
    plan->newDataExisted = QFileInfo(plan->newData).isDir();
    plan->newCenterExisted = QFileInfo(plan->newCenter).isDir();
    for (const QString &folder : {plan->newData + QStringLiteral("/entity"), plan->newData + QStringLiteral("/file"),
                                  plan->newData + QStringLiteral("/fonts"), plan->newCenter}) {
        if (!QDir().mkpath(folder)) {
            plan->rollback();
            plan->fail(QStringLiteral("Cannot create %1").arg(folder));
            return plan;
        }
    }
    const DataFolderState state = checkDataFolder(plan->newData);
    if (!state.usable()) {
        plan->rollback();
        plan->fail(QStringLiteral("Cannot write in %1 %2").arg(plan->newData, state.detail).trimmed());
        return plan;
    }

    const qsizetype total = plan->entries.size();
    plan->seen.reserve(total);
    for (qsizetype i = 0; i < total; ++i) {
        if (cancel) {
            plan->rollback();
            plan->cancelled = true;
            plan->fail(QStringLiteral("The move was cancelled"));
            return plan;
        }
        const Entry &entry = plan->entries.at(i);
        // Looked at before reading: a change made while the file is read shows later.
        plan->seen.append(seenOf(entry.source));
        plan->copied = i + 1;
        const QString problem = copyOne(entry.source, entry.target);
        if (!problem.isEmpty()) {
            plan->rollback();
            plan->fail(problem);
            return plan;
        }
        if (progress)
            progress(i + 1, total);
    }
    return plan;
}

namespace {

// Brings the copies up to date with the old folders as listed in `now` (with `seenNow`): files
// written or added since they were copied are copied again, copies of files since removed go.
// Afterwards the plan's entries are `now`. False, with the plan failed, when a copy fails.
bool reconcile(Plan &plan, QList<Entry> now, const QList<Seen> &seenNow)
{
    QHash<QString, qsizetype> known;
    known.reserve(plan.copied);
    for (qsizetype i = 0; i < plan.copied; ++i)
        known.insert(plan.entries.at(i).source, i);
    QSet<QString> present;
    present.reserve(now.size());
    for (qsizetype k = 0; k < now.size(); ++k) {
        const Entry &entry = now.at(k);
        present.insert(entry.source);
        const qsizetype i = known.value(entry.source, -1);
        if (i >= 0 && plan.seen.at(i) == seenNow.at(k))
            continue;
        if (i < 0)
            plan.extra.append(entry);
        const QString problem = copyOne(entry.source, entry.target);
        if (!problem.isEmpty()) {
            plan.rollbackDue = true;
            plan.fail(problem);
            return false;
        }
    }
    for (qsizetype i = 0; i < plan.copied; ++i) {
        const Entry &entry = plan.entries.at(i);
        if (!present.contains(entry.source) && QFileInfo::exists(entry.target))
            QFile::remove(entry.target);
    }
    plan.entries = std::move(now);
    plan.seen = seenNow;
    plan.copied = plan.entries.size();
    return true;
}

// Lists the old folders as they are now (watching them from then on when `watch` is set) and
// brings the copies up to date with them.
bool catchUpWith(Plan &plan, bool watch)
{
    if (watch)
        plan.watch.open();
    else
        plan.watch.close();
    FolderWatch *w = watch ? &plan.watch : nullptr;
    QList<Seen> seenNow;
    QList<Entry> now = filesOf(plan.oldData, plan.newData, &seenNow, w, &plan.watch.rootWatch);
    now += filesOf(plan.oldCenter, plan.newCenter, &seenNow, w);
    const bool ok = reconcile(plan, std::move(now), seenNow);
    if (!ok)
        plan.watch.close();
    return ok;
}

} // namespace

void Steps::catchUp(Plan &plan)
{
    if (plan.failed || plan.same)
        return;
    (void)catchUpWith(plan, true);
}

bool Steps::upToDate(Plan &plan)
{
    return !plan.failed && !plan.same && plan.watch.quiet();
}

void Steps::switchOver(Plan &plan, const LockMover &moveLock)
{
    if (plan.failed || plan.same)
        return;
    // Files written, added or removed while the copies were made: copied again, or their copies
    // removed, so that the new folder holds what the old one holds now. When a catch-up listed the
    // old folders and nothing changed in them since, the copies already match.
    if (!upToDate(plan) && !catchUpWith(plan, false))
        return;
    plan.watch.close();

    QString error;
    if (moveLock && !moveLock(plan.newData, &error)) {
        plan.rollbackDue = true;
        plan.fail(error.isEmpty() ? QStringLiteral("Cannot lock %1").arg(plan.newData) : error);
        return;
    }
    if (!setBasePath(plan.newBase, &error)) {
        QString back;
        if (moveLock && !moveLock(plan.oldData, &back))
            qCWarning(lcWorkspace) << "could not take the old data folder's lock back:" << back;
        plan.rollbackDue = true;
        plan.fail(error);
        return;
    }
    (void)updateBasePath();
    plan.switched = true;
}

void Steps::cancelBeforeSwitch(Plan &plan)
{
    if (plan.failed || plan.same || plan.switched)
        return;
    plan.watch.close();
    plan.rollbackDue = true;
    plan.cancelled = true;
    plan.fail(QStringLiteral("The move was cancelled"));
}

void Steps::cleanUp(Plan &plan)
{
    plan.watch.close();
    if (plan.switched)
        removeFiles(plan.entries, true, {plan.oldData, plan.oldCenter});
    else if (plan.rollbackDue)
        plan.rollback();
    // The lists go here, off the thread that started the move.
    plan.entries = {};
    plan.seen = {};
    plan.extra = {};
    plan.copied = 0;
}

Result Steps::resultOf(const Plan &plan)
{
    Result result;
    result.ok = plan.same || plan.switched;
    result.moved = plan.switched;
    result.cancelled = plan.cancelled;
    result.dataFolder = plan.switched ? plan.newData : plan.oldData;
    result.error = plan.error;
    return result;
}

Result moveDataFolder(const QString &currentDataFolder, const QString &newBase, const LockMover &moveLock)
{
    const std::atomic_bool never(false);
    const std::shared_ptr<Plan> plan = Steps::copy(currentDataFolder, newBase, never, {});
    Steps::switchOver(*plan, moveLock);
    Steps::cleanUp(*plan);
    return Steps::resultOf(*plan);
}

} // namespace DataFolderMove

namespace {
// Catch-ups before the switch compares the folders on its own thread.
constexpr int kCatchUpPasses = 3;
} // namespace

DataFolderMover::DataFolderMover(QObject *parent) : QObject(parent), m_cancel(std::make_shared<std::atomic_bool>(false))
{
}

DataFolderMover::~DataFolderMover()
{
    m_cancel->store(true);
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool DataFolderMover::wasCancelled() const
{
    return m_plan && m_plan->cancelled;
}

void DataFolderMover::cancel()
{
    m_cancel->store(true);
}

void DataFolderMover::runOnWorker(std::function<void()> work, std::function<void()> then)
{
    QThread *thread = QThread::create(std::move(work));
    m_thread = thread;
    connect(thread, &QThread::finished, this, [thread, then = std::move(then)] {
        thread->deleteLater();
        then();
    });
    thread->start();
}

void DataFolderMover::start(const QString &currentDataFolder, const QString &newBase,
                            DataFolderMove::LockMover moveLock, std::function<void()> beforeSwitch)
{
    if (m_running)
        return;
    m_running = true;
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_plan.reset();
    const std::shared_ptr<std::atomic_bool> cancel = m_cancel;
    QPointer<DataFolderMover> self(this);
    // Progress is passed on at most every 1% of the files.
    auto progress = [self](qsizetype done, qsizetype total) {
        if (total > 100 && done % (total / 100) != 0 && done != total)
            return;
        QMetaObject::invokeMethod(
            self.data(), [self, done, total] {
                if (self)
                    emit self->progress(done, total);
            },
            Qt::QueuedConnection);
    };
    auto plan = std::make_shared<std::shared_ptr<DataFolderMove::Plan>>();
    m_moveLock = std::move(moveLock);
    m_beforeSwitch = std::move(beforeSwitch);
    runOnWorker(
        [plan, cancel, currentDataFolder, newBase, progress] {
            *plan = DataFolderMove::Steps::copy(currentDataFolder, newBase, *cancel, progress);
        },
        [this, plan] {
            m_plan = *plan;
            if (m_plan->failed || m_plan->same) {
                finish();
                return;
            }
            // What waits to be saved is written, then the copies catch up on a worker.
            if (m_beforeSwitch)
                m_beforeSwitch();
            catchUp(1);
        });
}

void DataFolderMover::catchUp(int pass)
{
    const std::shared_ptr<DataFolderMove::Plan> plan = m_plan;
    runOnWorker([plan] { DataFolderMove::Steps::catchUp(*plan); },
                [this, plan, pass] {
                    if (m_cancel->load()) {
                        DataFolderMove::Steps::cancelBeforeSwitch(*plan);
                        finish();
                        return;
                    }
                    // Written now lands in the old folder and shows in its watch.
                    if (m_beforeSwitch)
                        m_beforeSwitch();
                    // Something changed since the catch-up listed the folders: another one, a few
                    // times at most; then the switch compares the folders itself.
                    if (!plan->failed && plan->watch.complete && !DataFolderMove::Steps::upToDate(*plan)
                        && pass < kCatchUpPasses) {
                        catchUp(pass + 1);
                        return;
                    }
                    DataFolderMove::Steps::switchOver(*plan, m_moveLock);
                    // The removal runs on a worker meanwhile: whatever is written from now on
                    // belongs in the new folder.
                    if (plan->switched)
                        emit switched(plan->newData);
                    finish();
                });
}

void DataFolderMover::finish()
{
    const std::shared_ptr<DataFolderMove::Plan> done = m_plan;
    m_moveLock = {};
    m_beforeSwitch = {};
    runOnWorker([done] { DataFolderMove::Steps::cleanUp(*done); },
                [this, done] {
                    m_running = false;
                    emit finished(DataFolderMove::Steps::resultOf(*done));
                });
}

#include "moc_data_folder_move.cpp"
