/*
 * Finds a message by key or index in one language's table and builds its text. The key form looks
 * up the index and passes on to the index form, which checks the range and calls formatMessage().
 * The tables are viewed, not copied, so they must outlive the catalogue.
 */
#include "l10n/message_lookup.h"

#include "l10n/contact_settings.h"
#include "l10n/message_keys.h"

MessageLookup::MessageLookup(QString localeName, std::span<const MessageEntry> entries)
    : m_localeName(std::move(localeName)), m_entries(entries) {
    // Key indexes address the table directly, so each table needs one entry per key in the same
    // order; the count is checked in debug builds only.
    Q_ASSERT(int(entries.size()) == kMessageKeyCount);
}

bool MessageLookup::contains(QStringView key) const {
    return messageKeyIndex(key) >= 0;
}

std::optional<QString> MessageLookup::message(QStringView key, const QVariantList& args) const {
    const int index = messageKeyIndex(key);
    if (index < 0)
        return std::nullopt;
    Q_ASSERT(args.size() == (takesArgument(index) ? 1 : 0));
    return message(index, args.isEmpty() ? nullptr : &args.first());
}

std::optional<QString> MessageLookup::message(int index, const QVariant* arg) const {
    if (index < 0 || index >= size())
        return std::nullopt;
    return formatMessage(m_entries[size_t(index)], arg);
}

bool MessageLookup::takesArgument(int index) const {
    return index >= 0 && index < size() && m_entries[size_t(index)].hasArgument();
}

QString formatMessage(const MessageEntry& entry, const QVariant* arg) {
    QString text = QString::fromUtf16(entry.before);
    if (entry.hasArgument()) {
        // With a null argument the two fixed texts are joined with nothing between them.
        if (arg)
            text += arg->toString();
        text += QString::fromUtf16(entry.after);
    }
    // Expansion comes after joining, so it covers the argument's text as well as the fixed parts.
    if (entry.flags & MessageEntry::UsesSettings)
        text = ContactSettings::current().expand(std::move(text));
    return text;
}

const MessageLookup* findExactCatalogue(QStringView localeName) {
    if (localeName == u"en") {
        // The static object is built once and never moves, so callers may keep the pointer without
        // owning it.
        static const MessageLookup english(QStringLiteral("en"), messageTableEn());
        return &english;
    }
    if (localeName == u"zh_CN") {
        static const MessageLookup simplified(QStringLiteral("zh_CN"), messageTableZhCN());
        return &simplified;
    }
    if (localeName == u"zh_TW") {
        static const MessageLookup traditional(QStringLiteral("zh_TW"), messageTableZhTW());
        return &traditional;
    }
    return nullptr;
}
