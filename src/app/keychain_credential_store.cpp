#include "app/keychain_credential_store.h"

#include <QEventLoop>
#include <QLoggingCategory>

#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcKeychain, "kavenda.app.keychain", QtInfoMsg)

namespace {

// Runs a job to its end. The job deletes itself after finishing.
void runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{
}

std::optional<QString> KeychainCredentialStore::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    runJob(job);
    if (job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    if (job.error() != QKeychain::NoError) {
        // The key name is no secret; the value never reaches the log.
        qCWarning(lcKeychain) << "reading" << key << "failed:" << job.errorString();
        return std::nullopt;
    }
    return job.textData();
}

bool KeychainCredentialStore::write(const QString &key, const QString &value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    runJob(job);
    if (job.error() != QKeychain::NoError) {
        qCWarning(lcKeychain) << "storing" << key << "failed:" << job.errorString();
        return false;
    }
    return true;
}

bool KeychainCredentialStore::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    runJob(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        qCWarning(lcKeychain) << "removing" << key << "failed:" << job.errorString();
        return false;
    }
    return true;
}
