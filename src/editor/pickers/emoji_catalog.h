#pragma once

#include <QList>
#include <QString>

#include <array>

// One emoji of the picker: its text, its name, and its five skin-tone forms when it has them.
struct EmojiEntry
{
    QString text;
    QString name;
    std::array<QString, 5> tones; // light … dark; empty without skin tones

    [[nodiscard]] bool hasTones() const { return !tones[0].isEmpty(); }
};

// A tab of the picker (the recent tab is not one of these).
struct EmojiCategory
{
    QString name;
    QString icon; // the emoji drawn on the tab
    QList<EmojiEntry> emoji;
};

// The emoji the picker offers, by category, read from the Unicode emoji test data (fully
// qualified entries; skin-tone forms folded into their base emoji).
class EmojiCatalog
{
public:
    // The system's copy of the Unicode data (unicode-data), read once.
    [[nodiscard]] static const EmojiCatalog &system();
    // Parses the text of an emoji-test.txt file.
    [[nodiscard]] static EmojiCatalog parse(const QString &text);

    [[nodiscard]] const QList<EmojiCategory> &categories() const { return m_categories; }
    [[nodiscard]] int size() const;
    [[nodiscard]] const EmojiEntry *find(const QString &text) const;

private:
    QList<EmojiCategory> m_categories;
};
