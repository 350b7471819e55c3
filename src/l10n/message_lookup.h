#pragma once

#include "l10n/message_entry.h"

#include <QString>
#include <QVariant>

#include <optional>

// One language's catalogue: an immutable map from message key to message. A
// plain message yields its text; a message with an argument yields the text
// before it, the argument's string form and the text after it (plain
// concatenation: no plural forms, no number formatting, no escaping).
class MessageLookup {
public:
    MessageLookup(QString localeName, std::span<const MessageEntry> entries);

    [[nodiscard]] const QString& localeName() const { return m_localeName; }
    [[nodiscard]] int size() const { return int(m_entries.size()); }
    [[nodiscard]] bool contains(QStringView key) const;

    // The text of key with the request's arguments, or nothing for an unknown key.
    // A plain message takes no argument; a message with an argument takes exactly one.
    [[nodiscard]] std::optional<QString> message(QStringView key, const QVariantList& args = {}) const;
    // The same by key index (see messageKeyIndex); arg is null for a plain message.
    [[nodiscard]] std::optional<QString> message(int index, const QVariant* arg = nullptr) const;

    // Whether the message at index takes an argument.
    [[nodiscard]] bool takesArgument(int index) const;

private:
    QString m_localeName;
    std::span<const MessageEntry> m_entries;
};

// Formats one entry: the text, or before + arg + after. Settings placeholders are filled.
[[nodiscard]] QString formatMessage(const MessageEntry& entry, const QVariant* arg);

// The built-in catalogue named exactly "en", "zh_CN" or "zh_TW", built on its
// first request and kept until the process ends; null for any other name.
[[nodiscard]] const MessageLookup* findExactCatalogue(QStringView localeName);
