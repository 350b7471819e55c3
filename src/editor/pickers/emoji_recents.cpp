/*
 * Keeps recent emoji in two places: a table in memory shared by the whole run, and a JSON array of
 * strings in the preferences. Reading goes to memory first and loads the preferences when the key
 * is not there yet; changes go through store(), which trims the list and writes both. Objects with
 * the same key therefore see each other's changes at once, even without preferences. Nothing here
 * locks the table, so use it from one thread.
 */
#include "editor/pickers/emoji_recents.h"

#include "store/preference_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Shared by every picker of this run with the same key; the preferences are the lasting copy.
QHash<QString, QStringList> &memory()
{
    static QHash<QString, QStringList> lists;
    return lists;
}

// Builds text from code points, because some emoji need several: a keycap is the digit, U+FE0F and
// U+20E3.
QString u(std::initializer_list<char32_t> points)
{
    return QString::fromUcs4(std::data(points), qsizetype(points.size()));
}

} // namespace

// The prefixed key serves both the table and the preferences: "emojiPanel" becomes
// "emojiRecent.emojiPanel".
EmojiRecents::EmojiRecents(PreferenceStore *preferences, QString key)
    : m_preferences(preferences), m_key(QStringLiteral("emojiRecent.") + key)
{
}

// The preferences are read at most once per key and run; a later change made to them directly is
// not noticed. A missing value or invalid JSON gives an empty list.
QStringList EmojiRecents::list() const
{
    const auto it = memory().constFind(m_key);
    if (it != memory().constEnd())
        return *it;
    QStringList stored;
    if (m_preferences) {
        const QJsonArray array
            = QJsonDocument::fromJson(m_preferences->getString(m_key).value_or(QString()).toUtf8()).array();
        for (const QJsonValue &value : array) {
            // Stored data is filtered on reading: values that are not strings, empty strings and
            // whatever exceeds kMax are left out.
            if (value.isString() && !value.toString().isEmpty() && stored.size() < kMax)
                stored.append(value.toString());
        }
    }
    // An empty result is remembered as well, which spares the next call another read.
    memory().insert(m_key, stored);
    return stored;
}

void EmojiRecents::add(const QString &emoji)
{
    if (emoji.isEmpty())
        return;
    QStringList current = list();
    // Removing first moves a repeated emoji to the front instead of listing it twice: adding C to
    // A, B, C gives C, A, B.
    current.removeAll(emoji);
    current.prepend(emoji);
    store(current);
}

void EmojiRecents::store(QStringList current)
{
    // The newest are in front, so trimming from the end drops the oldest.
    while (current.size() > kMax)
        current.removeLast();
    memory().insert(m_key, current);
    if (m_preferences) {
        m_preferences->setString(m_key, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(current))
                                                              .toJson(QJsonDocument::Compact)));
        m_preferences->sync();
    }
}

// Ordered from oldest to newest: after seeding, the rocket comes first and Nine O’Clock last.
const QList<std::pair<QString, QString>> &EmojiRecents::defaults()
{
    static const QList<std::pair<QString, QString>> list = {
        {u({0x1F558}), QStringLiteral("Nine O’Clock")},
        {u({0x1F555}), QStringLiteral("Six O’Clock")},
        {u({0x1F552}), QStringLiteral("Three O’Clock")},
        {u({0x1F55B}), QStringLiteral("Twelve O’Clock")},
        {u({U'1', 0xFE0F, 0x20E3}), QStringLiteral("Keycap Digit One")},
        {u({U'2', 0xFE0F, 0x20E3}), QStringLiteral("Keycap Digit Two")},
        {u({U'3', 0xFE0F, 0x20E3}), QStringLiteral("Keycap Digit Three")},
        {u({U'4', 0xFE0F, 0x20E3}), QStringLiteral("Keycap Digit Four")},
        {u({U'5', 0xFE0F, 0x20E3}), QStringLiteral("Keycap Digit Five")},
        {u({U'6', 0xFE0F, 0x20E3}), QStringLiteral("Keycap Digit Six")},
        {u({0x260E, 0xFE0F}), QStringLiteral("Telephone")},
        {u({0x26A0, 0xFE0F}), QStringLiteral("Warning")},
        {u({0x26D4}), QStringLiteral("No Entry")},
        {u({0x1F514}), QStringLiteral("Bell")},
        {u({0x2B50}), QStringLiteral("star")},
        {u({0x2764, 0xFE0F}), QStringLiteral("Red Heart")},
        {u({0x1F9E1}), QStringLiteral("Orange Heart")},
        {u({0x1F49B}), QStringLiteral("Yellow Heart")},
        {u({0x1F49A}), QStringLiteral("Green Heart")},
        {u({0x1F4C2}), QStringLiteral("Open File Folder")},
        {u({0x1F4C1}), QStringLiteral("File Folder")},
        {u({0x1F4D9}), QStringLiteral("Orange Book")},
        {u({0x1F4D8}), QStringLiteral("Blue Book")},
        {u({0x1F4D7}), QStringLiteral("Green Book")},
        {u({0x274E}), QStringLiteral("Cross Mark Button")},
        {u({0x2705}), QStringLiteral("White Heavy Check Mark")},
        {u({0x1F6A9}), QStringLiteral("Triangular Flag")},
        {u({0x1F680}), QStringLiteral("Rocket")},
    };
    return list;
}

// Safe to call from several panels with the same key, since the first seeding leaves a list that
// is no longer empty. Any emoji the user has already picked also prevents it.
void EmojiRecents::seedDefaults()
{
    if (!list().isEmpty())
        return;
    // As if added one after the other, but stored once.
    QStringList seeded;
    for (const auto &entry : defaults()) {
        seeded.removeAll(entry.first);
        seeded.prepend(entry.first);
    }
    store(seeded);
}
