#pragma once

#include "store/credential_store.h"

#include <QStringList>

#include <functional>
#include <memory>

// The secrets of this run, held in memory over the protected credential store.
//
// Reads answer from memory: the keys the note store needs are loaded beforehand without waiting
// (load()), so the UI thread never waits for the desktop's secret service. A write keeps the value
// in memory at once and passes it on to the store; an unchanged value is not written again. Once
// the store has refused to keep a secret (no keyring, a keyring prompt cancelled), it is not asked
// to keep another one in this run: secrets are then held for the session only, and `refused`
// runs once so that the user can be told.
class CredentialCache final : public CredentialStore
{
public:
    explicit CredentialCache(std::shared_ptr<CredentialStore> store);
    ~CredentialCache() override;

    // Loads the `keys` that are not known yet; `done` runs once every one of them has answered:
    // at once when all are known or the store answers at once, else later on this thread.
    void load(const QStringList &keys, std::function<void()> done);
    // Whether `key` has been loaded, written or removed in this run.
    [[nodiscard]] bool isKnown(const QString &key) const;

    // The value in memory. A key never loaded is read from the store, waiting for it.
    [[nodiscard]] std::optional<QString> read(const QString &key) override;
    // Holds `value` (true, also when the store refuses it: it is then held for this session).
    bool write(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
    // write() with the store's answer: true once the store keeps the value, false when it is held
    // for this session only. `done` may run at once.
    void store(const QString &key, const QString &value, WriteDone done);

    // The store refused a secret in this run; new secrets are held in memory only.
    [[nodiscard]] bool isSessionOnly() const;
    // Runs once, when the store first refuses a secret.
    std::function<void()> refused;

private:
    struct State;
    std::shared_ptr<CredentialStore> m_store;
    std::shared_ptr<State> m_state;
};
