#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class PreferenceStore;

// The picker's recently used emoji, addressed by the picker's key and kept in the user's
// preferences across panels and restarts: newest first, at most 100, each emoji once.
class EmojiRecents
{
public:
    static constexpr int kMax = 100;

    // `preferences` may be null (kept for this run only).
    EmojiRecents(PreferenceStore *preferences, QString key);

    [[nodiscard]] QStringList list() const;
    void add(const QString &emoji);

    // The 28 emoji (text, name) a picker's empty recent list is seeded with.
    [[nodiscard]] static const QList<std::pair<QString, QString>> &defaults();
    // When the list is empty, the defaults as if added one after the other (the last one first),
    // stored with one write; otherwise does nothing.
    void seedDefaults();

private:
    // Keeps the first kMax of `current` for this run and in the preferences.
    void store(QStringList current);

    PreferenceStore *m_preferences;
    QString m_key;
};
