#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Protected storage for secrets: the login token, the sync key of each index file and the AI key.
// Secrets go only through this interface; they are never written to the preference store, the
// index file or the log. The application uses the desktop's secret service; tests use the
// in-memory store below.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // The secret stored under `key`, or nothing when there is none or the store cannot be reached.
    [[nodiscard]] virtual std::optional<QString> read(const QString &key) = 0;
    // Stores `value` under `key`, replacing an earlier one. Returns false when it could not be kept.
    virtual bool write(const QString &key, const QString &value) = 0;
    // Removes the secret under `key`; a missing entry is no error.
    virtual bool remove(const QString &key) = 0;
};

// Keeps secrets in memory only: for tests and as the fallback when no secret service runs.
class MemoryCredentialStore final : public CredentialStore
{
public:
    [[nodiscard]] std::optional<QString> read(const QString &key) override
    {
        const auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            return std::nullopt;
        return *it;
    }
    bool write(const QString &key, const QString &value) override
    {
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override
    {
        m_values.remove(key);
        return true;
    }
    [[nodiscard]] int size() const { return int(m_values.size()); }

private:
    QHash<QString, QString> m_values;
};
