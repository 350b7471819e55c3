#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

class MessageLookup;

// The process-wide message lookup: which catalogues are registered under which
// locale names, which locale name is current, and the lookup of one message.
//
// Before the first registration it is uninitialised and every lookup answers
// nothing (so callers show their default text). Registrations are never removed.
// The last resolved locale name and its catalogue are remembered, so a run of
// lookups in one language resolves the catalogue once. UI thread only.
class MessageRegistry {
public:
    [[nodiscard]] static MessageRegistry& instance();

    [[nodiscard]] bool isInitialized() const { return m_initialized; }
    // Leaves the uninitialised state (an empty registry).
    void initialize();

    [[nodiscard]] bool isRegistered(const QString& localeName) const;
    // Registers catalogue under localeName; a name already registered is kept as it is.
    void registerCatalogue(const QString& localeName, const MessageLookup* catalogue);
    [[nodiscard]] QStringList registeredNames() const;

    // The current locale name; empty while unset (lookups then use "en_US").
    [[nodiscard]] const QString& currentLocaleName() const { return m_currentLocaleName; }
    void setCurrentLocaleName(const QString& localeName);

    // The text of the message at key index in the current catalogue, or nothing when
    // no catalogue answers. arg is the argument of a message that takes one.
    [[nodiscard]] std::optional<QString> lookup(int index, const QVariant* arg = nullptr);

    // Back to the state at process start (tests only).
    void resetForTesting();

private:
    MessageRegistry() = default;
    const MessageLookup* resolve(const QString& localeName);

    bool m_initialized = false;
    QHash<QString, const MessageLookup*> m_catalogues;
    QString m_currentLocaleName;
    bool m_hasLast = false;
    QString m_lastName;
    const MessageLookup* m_lastCatalogue = nullptr;
};

// Registers the built-in catalogue that matches localeName ("en_US" and "en"
// register English under "en"; "zh_CN" and "zh_TW" their own). Returns false,
// changing nothing, when no built-in catalogue matches ("zh", "fr_FR").
bool initializeMessages(const QString& localeName);
