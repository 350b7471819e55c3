#include "app/keychain_credential_store.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QFileInfo>
#include <QSemaphore>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

#include <memory>

Q_LOGGING_CATEGORY(lcKeychain, "kavenda.app.keychain", QtInfoMsg)

namespace {

const char *kindName(int kind)
{
    switch (kind) {
    case 0: return "reading";
    case 1: return "storing";
    default: return "removing";
    }
}

} // namespace

namespace {

// The one thread of every keychain job of the process. The secret service's client library keeps
// its connection for the process and answers on the thread that first used it, so all jobs run on
// one thread that lives as long as the process.
class KeychainThread
{
public:
    KeychainThread()
    {
        m_thread.setObjectName(QStringLiteral("keychain"));
        m_worker = new QObject;
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start();
    }
    ~KeychainThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    [[nodiscard]] QObject *worker() const { return m_worker; }

private:
    QThread m_thread;
    QObject *m_worker = nullptr;
};

QObject *keychainWorker()
{
    static KeychainThread thread;
    return thread.worker();
}

// Whether a session bus, on which the secret service lives, can be reached at all: one is named,
// the user's bus socket is there, or its client library can start one. Without any, every job
// fails, and asking would still make the client library start a helper process (a fork of this
// process) for each job: a fork makes the first later write to every page of the process's memory
// fault, which slows the first frames of a big note by a few hundred milliseconds.
bool sessionBusReachable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return true;
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty();
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
    , m_alive(std::make_shared<char>())
{
}

KeychainCredentialStore::~KeychainCredentialStore() = default;

void KeychainCredentialStore::run(Kind kind, const QString &key, const QString &value,
                                  std::function<void(const Outcome &)> finished)
{
    const QString service = m_service;
    QMetaObject::invokeMethod(
        keychainWorker(),
        [service, kind, key, value, finished = std::move(finished)] {
            if (!sessionBusReachable()) {
                Outcome outcome;
                outcome.error = QStringLiteral("no session bus");
                qCWarning(lcKeychain) << kindName(int(kind)) << key << "failed:" << outcome.error;
                finished(outcome);
                return;
            }
            QKeychain::Job *job = nullptr;
            switch (kind) {
            case Kind::Read: {
                auto *read = new QKeychain::ReadPasswordJob(service);
                job = read;
                break;
            }
            case Kind::Write: {
                auto *write = new QKeychain::WritePasswordJob(service);
                write->setTextData(value);
                job = write;
                break;
            }
            case Kind::Remove:
                job = new QKeychain::DeletePasswordJob(service);
                break;
            }
            job->setKey(key);
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, job, [kind, key, finished](QKeychain::Job *done) {
                Outcome outcome;
                outcome.missing = done->error() == QKeychain::EntryNotFound;
                outcome.ok = done->error() == QKeychain::NoError || (kind == Kind::Remove && outcome.missing);
                if (kind == Kind::Read && done->error() == QKeychain::NoError)
                    outcome.text = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
                if (!outcome.ok && !outcome.missing) {
                    outcome.error = done->errorString();
                    // The key name is no secret; the value never reaches the log.
                    qCWarning(lcKeychain) << kindName(int(kind)) << key << "failed:" << outcome.error;
                }
                finished(outcome);
            });
            job->start();
        },
        Qt::QueuedConnection);
}

void KeychainCredentialStore::runFor(Kind kind, const QString &key, const QString &value,
                                     std::function<void(const Outcome &)> done)
{
    // The answer goes back through the application's event loop (the asking thread's: the store
    // is used from the UI thread), and is dropped when this store is gone by then.
    std::weak_ptr<char> alive = m_alive;
    run(kind, key, value, [alive, done = std::move(done)](const Outcome &outcome) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [alive, done, outcome] {
                if (alive.lock())
                    done(outcome);
            },
            Qt::QueuedConnection);
    });
}

KeychainCredentialStore::Outcome KeychainCredentialStore::runAndWait(Kind kind, const QString &key, const QString &value)
{
    auto result = std::make_shared<Outcome>();
    auto ready = std::make_shared<QSemaphore>();
    run(kind, key, value, [result, ready](const Outcome &outcome) {
        *result = outcome;
        ready->release();
    });
    ready->acquire();
    return *result;
}

std::optional<QString> KeychainCredentialStore::read(const QString &key)
{
    const Outcome outcome = runAndWait(Kind::Read, key, QString());
    if (!outcome.ok)
        return std::nullopt;
    return outcome.text;
}

bool KeychainCredentialStore::write(const QString &key, const QString &value)
{
    return runAndWait(Kind::Write, key, value).ok;
}

bool KeychainCredentialStore::remove(const QString &key)
{
    return runAndWait(Kind::Remove, key, QString()).ok;
}

void KeychainCredentialStore::readAsync(const QString &key, ReadDone done)
{
    runFor(Kind::Read, key, QString(), [done = std::move(done)](const Outcome &outcome) {
        done(outcome.ok ? std::optional<QString>(outcome.text) : std::nullopt);
    });
}

void KeychainCredentialStore::writeAsync(const QString &key, const QString &value, WriteDone done)
{
    runFor(Kind::Write, key, value, [done = std::move(done)](const Outcome &outcome) {
        if (done)
            done(outcome.ok);
    });
}

void KeychainCredentialStore::removeAsync(const QString &key, WriteDone done)
{
    runFor(Kind::Remove, key, QString(), [done = std::move(done)](const Outcome &outcome) {
        if (done)
            done(outcome.ok);
    });
}
