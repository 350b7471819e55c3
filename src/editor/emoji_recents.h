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
    // Adds the defaults one after the other when the list is empty; otherwise does nothing.
    void seedDefaults();

private:
    PreferenceStore *m_preferences;
    QString m_key;
};
