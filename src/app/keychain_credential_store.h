#pragma once

#include "store/credential_store.h"

#include <functional>
#include <memory>

class QObject;
namespace QKeychain {
class Job;
}

// Secrets in the desktop's secret service (Secret Service over D-Bus, through QtKeychain).
//
// Every job runs on a thread of its own (one for the process): reaching the service can take long
// (starting a D-Bus session, a keyring prompt), and the UI thread must not wait for it. The
// asynchronous calls are made from the UI thread and answer there, through its event loop; the
// waiting ones (read, write, remove) block the calling thread until the job is done, without
// running its event loop. When the service is missing the calls fail and report it; the program
// goes on without the stored secrets.
class KeychainCredentialStore final : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("kavenda"));
    ~KeychainCredentialStore() override;

    [[nodiscard]] std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
    void readAsync(const QString &key, ReadDone done) override;
    void writeAsync(const QString &key, const QString &value, WriteDone done) override;
    void removeAsync(const QString &key, WriteDone done) override;

private:
    // The outcome of one job, taken on the worker thread.
    struct Outcome
    {
        bool ok = false;
        bool missing = false; // no entry under the key
        QString text;
        QString error;
    };
    enum class Kind { Read, Write, Remove };
    // Starts a job on the worker thread; `finished` runs there with its outcome.
    void run(Kind kind, const QString &key, const QString &value, std::function<void(const Outcome &)> finished);
    // The same, the outcome handed to `done` on the calling thread.
    void runFor(Kind kind, const QString &key, const QString &value, std::function<void(const Outcome &)> done);
    // The same, waiting for it.
    Outcome runAndWait(Kind kind, const QString &key, const QString &value);

    QString m_service;
    // Answers that come after the store is gone are dropped.
    std::shared_ptr<char> m_alive;
};
