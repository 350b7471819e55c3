#pragma once

#include "store/credential_store.h"

// Secrets in the desktop's secret service (Secret Service over D-Bus, through QtKeychain).
// Each call waits for its job while running a local event loop. When the service is missing
// the calls fail and report it; the program goes on without the stored secrets.
class KeychainCredentialStore final : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("kavenda"));

    [[nodiscard]] std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;

private:
    QString m_service;
};
