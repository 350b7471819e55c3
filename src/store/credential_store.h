#pragma once

#include <QHash>
#include <QString>

#include <functional>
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

    // The same without waiting: `done` runs on the calling thread once the store has answered,
    // later or (the defaults, which call the forms above) at once. A store that talks to another
    // process overrides these, so that the UI thread never waits for it.
    using ReadDone = std::function<void(std::optional<QString> value)>;
    using WriteDone = std::function<void(bool ok)>;
    virtual void readAsync(const QString &key, ReadDone done) { done(read(key)); }
    virtual void writeAsync(const QString &key, const QString &value, WriteDone done)
    {
        const bool ok = write(key, value);
        if (done)
            done(ok);
    }
    virtual void removeAsync(const QString &key, WriteDone done)
    {
        const bool ok = remove(key);
        if (done)
            done(ok);
    }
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
