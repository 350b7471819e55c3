#include "store/preference_store.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Named: the library's files are compiled together.
namespace preference_file {

// Where the preferences are: an INI file, or (no path) the user's settings of the application.
struct Location
{
    QString iniPath;
    QSettings::Format format = QSettings::NativeFormat;
    QString organization;
    QString application;
};

std::unique_ptr<QSettings> openSettings(const Location &location)
{
    if (!location.iniPath.isEmpty())
        return std::make_unique<QSettings>(location.iniPath, QSettings::IniFormat);
    return std::make_unique<QSettings>(location.format, QSettings::UserScope, location.organization,
                                       location.application);
}

// A change for the file: a value set, or (none) a key removed with the keys below it.
struct Change
{
    QString key;
    std::optional<QVariant> value;
};

// Applied in order and written at once (QSettings writes a new file and puts it in place).
bool writeChanges(const Location &location, const std::vector<Change> &changes)
{
    const std::unique_ptr<QSettings> settings = openSettings(location);
    for (const Change &change : changes) {
        if (change.value)
            settings->setValue(change.key, *change.value);
        else
            settings->remove(change.key);
    }
    settings->sync();
    return settings->status() == QSettings::NoError;
}

// Keys as QSettings names them: no leading, trailing or doubled slashes.
QString normalizedKey(const QString &key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

} // namespace preference_file

// The values of one preference file, shared by every store on it in this process, and the
// thread that writes them.
//
// Changes go to memory and to a list of pending changes. A hand-over (sync(), the event loop,
// the end) moves that list to the writer's queue and counts it; the writer takes everything
// queued at once, applies it to the file and counts it done. A write that failed is tried again
// with the next hand-over.
class PreferenceFile : public std::enable_shared_from_this<PreferenceFile>
{
public:
    static std::shared_ptr<PreferenceFile> open(const preference_file::Location &location);

    PreferenceFile(const preference_file::Location &location, const QString &name);
    ~PreferenceFile();
    PreferenceFile(const PreferenceFile &) = delete;
    PreferenceFile &operator=(const PreferenceFile &) = delete;

    [[nodiscard]] QVariant value(const QString &key) const;
    [[nodiscard]] QStringList keys() const;
    void change(const QString &key, std::optional<QVariant> value);
    bool handOver();
    bool flush();

private:
    struct Registry
    {
        std::mutex mutex;
        std::condition_variable closed;
        QHash<QString, std::weak_ptr<PreferenceFile>> files;
    };
    static Registry &registry();

    quint64 handOverLocked();
    void run();

    const preference_file::Location m_location;
    const QString m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QMap<QString, QVariant> m_values;
    std::vector<preference_file::Change> m_pending;
    bool m_handOverPosted = false;
    std::vector<preference_file::Change> m_queue;
    quint64 m_handed = 0;
    quint64 m_taken = 0;
    quint64 m_done = 0;
    bool m_ok = true;
    bool m_stopping = false;
    std::thread m_writer;
};

PreferenceFile::Registry &PreferenceFile::registry()
{
    static auto *r = new Registry; // kept to the end: a store may outlive the statics
    return *r;
}

std::shared_ptr<PreferenceFile> PreferenceFile::open(const preference_file::Location &location)
{
    const QString name = location.iniPath.isEmpty() ? preference_file::openSettings(location)->fileName()
                                                    : QDir::cleanPath(QFileInfo(location.iniPath).absoluteFilePath());
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    for (;;) {
        const auto it = r.files.constFind(name);
        if (it == r.files.constEnd())
            break;
        if (std::shared_ptr<PreferenceFile> open = it->lock())
            return open;
        // The last store on it is going: its writer finishes first, then the file is read.
        r.closed.wait(lock);
    }
    auto file = std::make_shared<PreferenceFile>(location, name);
    r.files.insert(name, file);
    return file;
}

PreferenceFile::PreferenceFile(const preference_file::Location &location, const QString &name)
    : m_location(location)
    , m_name(name)
{
    const std::unique_ptr<QSettings> settings = preference_file::openSettings(location);
    for (const QString &key : settings->allKeys())
        m_values.insert(key, settings->value(key));
}

PreferenceFile::~PreferenceFile()
{
    {
        std::lock_guard lock(m_mutex);
        handOverLocked();
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
    Registry &r = registry();
    {
        std::lock_guard lock(r.mutex);
        const auto it = r.files.find(m_name);
        if (it != r.files.end() && it->expired())
            r.files.erase(it);
    }
    r.closed.notify_all();
}

QVariant PreferenceFile::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(preference_file::normalizedKey(key));
}

QStringList PreferenceFile::keys() const
{
    std::lock_guard lock(m_mutex);
    return m_values.keys();
}

void PreferenceFile::change(const QString &key, std::optional<QVariant> value)
{
    const QString k = preference_file::normalizedKey(key);
    if (value && k.isEmpty())
        return; // QSettings takes no value without a key
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        if (value) {
            m_values.insert(k, *value);
        } else if (k.isEmpty()) {
            m_values.clear();
        } else {
            m_values.remove(k);
            const QString below = k + QLatin1Char('/');
            for (auto it = m_values.lowerBound(below); it != m_values.end() && it.key().startsWith(below);)
                it = m_values.erase(it);
        }
        m_pending.push_back(preference_file::Change{k, std::move(value)});
        post = !std::exchange(m_handOverPosted, true);
    }
    // Like QSettings: what is not synced is handed over once the event loop runs again.
    if (post && QCoreApplication::instance() && QAbstractEventDispatcher::instance(QThread::currentThread())) {
        QTimer::singleShot(0, [weak = weak_from_this()] {
            if (const std::shared_ptr<PreferenceFile> file = weak.lock())
                file->handOver();
        });
    }
}

quint64 PreferenceFile::handOverLocked()
{
    m_handOverPosted = false;
    // After a failed write, every hand-over tries again.
    if (m_pending.empty() && m_ok)
        return m_handed;
    m_queue.insert(m_queue.end(), std::make_move_iterator(m_pending.begin()),
                   std::make_move_iterator(m_pending.end()));
    m_pending.clear();
    ++m_handed;
    if (!m_writer.joinable())
        m_writer = std::thread([this] { run(); });
    m_wake.notify_one();
    return m_handed;
}

bool PreferenceFile::handOver()
{
    std::lock_guard lock(m_mutex);
    handOverLocked();
    return m_ok;
}

bool PreferenceFile::flush()
{
    std::unique_lock lock(m_mutex);
    const quint64 handed = handOverLocked();
    m_idle.wait(lock, [&] { return m_done >= handed; });
    return m_ok;
}

void PreferenceFile::run()
{
    std::vector<preference_file::Change> failed;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_taken < m_handed; });
        if (m_taken == m_handed)
            return;
        std::vector<preference_file::Change> changes = std::exchange(failed, {});
        changes.insert(changes.end(), std::make_move_iterator(m_queue.begin()),
                       std::make_move_iterator(m_queue.end()));
        m_queue.clear();
        m_taken = m_handed;
        lock.unlock();
        const bool ok = preference_file::writeChanges(m_location, changes);
        if (!ok)
            failed = std::move(changes);
        lock.lock();
        m_ok = ok;
        m_done = m_taken;
        m_idle.notify_all();
    }
}

PreferenceStore::PreferenceStore()
{
    preference_file::Location location;
    location.format = QSettings::defaultFormat();
    location.organization = QCoreApplication::organizationName();
    location.application = QCoreApplication::applicationName();
    m_file = PreferenceFile::open(location);
}

PreferenceStore::PreferenceStore(const QString &iniPath)
{
    preference_file::Location location;
    location.iniPath = iniPath;
    m_file = PreferenceFile::open(location);
}

PreferenceStore::~PreferenceStore()
{
    m_file->flush();
}

QVariant PreferenceStore::value(const QString &key) const
{
    return m_file->value(key);
}

void PreferenceStore::set(const QString &key, const QVariant &value)
{
    m_file->change(key, value);
}

bool PreferenceStore::contains(const QString &key) const
{
    return value(key).isValid();
}

std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> PreferenceStore::getInt(const QString &key) const
{
    // Sizes may have been stored as floating point; truncate like an integer read would.
    const std::optional<double> d = getDouble(key);
    if (!d)
        return std::nullopt;
    return qint64(*d);
}

std::optional<double> PreferenceStore::getDouble(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<bool> PreferenceStore::getBool(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return std::nullopt;
    const QString s = v.toString();
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    return v.toBool();
}

QStringList PreferenceStore::keys() const
{
    return m_file->keys();
}

void PreferenceStore::setString(const QString &key, const QString &value)
{
    set(key, value);
}

void PreferenceStore::setInt(const QString &key, qint64 value)
{
    set(key, value);
}

void PreferenceStore::setDouble(const QString &key, double value)
{
    set(key, value);
}

void PreferenceStore::setBool(const QString &key, bool value)
{
    set(key, value);
}

void PreferenceStore::remove(const QString &key)
{
    m_file->change(key, std::nullopt);
}

bool PreferenceStore::sync()
{
    return m_file->handOver();
}

bool PreferenceStore::flush()
{
    return m_file->flush();
}
