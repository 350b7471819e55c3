/*
 * Turns the text of the Unicode emoji list into the picker's tabs. Parsing runs line by line: a
 * group heading selects the tab that the following entries join, and a skin-tone form is attached
 * to a base emoji already read, so a base has to come before its tone forms. A last pass clears
 * incomplete tone sets. The system catalogue is parsed once per run from the first file that
 * opens, and lookups scan the tabs in order.
 */
#include "editor/pickers/emoji_catalog.h"

#include <QFile>
#include <QHash>

namespace {

// First of five consecutive skin-tone modifiers, U+1F3FB to U+1F3FF; a modifier's distance from it
// is the index into EmojiEntry::tones.
constexpr char32_t kFirstTone = 0x1F3FB;

// The picker's eight category tabs and the data's groups they gather.
struct TabSpec
{
    const char *name;
    char32_t icon;
    std::initializer_list<const char *> groups;
};

// The order here is the order of the tabs. Group names must match the data's headings exactly,
// since entries under a heading not listed here are skipped.
const TabSpec kTabs[] = {
    {"Smileys", 0x1F600, {"Smileys & Emotion", "People & Body"}},
    {"Animals", 0x1F43E, {"Animals & Nature"}},
    {"Foods", 0x1F354, {"Food & Drink"}},
    {"Activities", 0x1F3C3, {"Activities"}},
    {"Travel", 0x1F3D9, {"Travel & Places"}},
    {"Objects", 0x1F4A1, {"Objects"}},
    {"Symbols", 0x1F523, {"Symbols"}},
    {"Flags", 0x1F3F3, {"Flags"}},
};

QString fromCodePoints(const QList<char32_t> &points)
{
    return QString::fromUcs4(points.constData(), points.size());
}

// Makes a base and its tone forms comparable: a base may be written 261D FE0F while its tone form
// is 261D 1F3FB, without the selector.
QString withoutPresentationSelector(QString text)
{
    return text.remove(QChar(0xFE0F));
}

} // namespace

const EmojiCatalog &EmojiCatalog::system()
{
    // Built on the first call and kept until the program ends, so references and entry pointers
    // taken from it stay valid. If neither file opens, the catalogue has no categories at all.
    static const EmojiCatalog catalog = [] {
        for (const char *path : {"/usr/share/unicode/emoji/emoji-test.txt", "/usr/share/unicode-data/emoji-test.txt"}) {
            QFile file(QString::fromLatin1(path));
            if (file.open(QIODevice::ReadOnly))
                return parse(QString::fromUtf8(file.readAll()));
        }
        return EmojiCatalog();
    }();
    return catalog;
}

EmojiCatalog EmojiCatalog::parse(const QString &text)
{
    EmojiCatalog catalog;
    QHash<QString, int> tabOfGroup;
    for (const TabSpec &tab : kTabs) {
        const char32_t icon = tab.icon;
        catalog.m_categories.append({QString::fromLatin1(tab.name), QString::fromUcs4(&icon, 1), {}});
        // The size minus one is the index of the category just appended; both groups of the first
        // tab therefore map to 0.
        for (const char *group : tab.groups)
            tabOfGroup.insert(QString::fromUtf8(group), int(catalog.m_categories.size()) - 1);
    }

    // No tab until a known group heading is met; entries read while this is -1 are dropped.
    int tab = -1;
    // Base emoji (without the presentation selector) → (tab, index), for folding tone forms.
    QHash<QString, std::pair<int, int>> bases;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QStringView line = QStringView(raw).trimmed();
        // Has to be tested before the check for '#' below, which would skip the heading as an
        // ordinary comment. Subgroup lines do not match and are skipped there.
        if (line.startsWith(u"# group:")) {
            tab = tabOfGroup.value(line.mid(8).trimmed().toString(), -1);
            continue;
        }
        if (line.isEmpty() || line.startsWith(u'#') || tab < 0)
            continue;
        const qsizetype semicolon = line.indexOf(u';');
        const qsizetype hash = line.indexOf(u'#');
        // Also covers a line without '#', where hash is -1 and so less than the semicolon's
        // position.
        if (semicolon < 0 || hash < semicolon)
            continue;
        if (line.mid(semicolon + 1, hash - semicolon - 1).trimmed() != u"fully-qualified")
            continue;
        QList<char32_t> points;
        int tone = -1;
        int toneCount = 0;
        bool ok = true;
        // One field that is not hexadecimal drops the whole line. For "1F44B 1F3FD" the second
        // point gives tone 2 (1F3FD - 1F3FB) and a tone count of 1.
        for (QStringView hex : line.left(semicolon).trimmed().split(u' ', Qt::SkipEmptyParts)) {
            const uint point = hex.toUInt(&ok, 16);
            if (!ok)
                break;
            if (point >= kFirstTone && point < kFirstTone + 5) {
                tone = int(point - kFirstTone);
                ++toneCount;
            }
            points.append(char32_t(point));
        }
        if (!ok || points.isEmpty())
            continue;
        // The name follows the version after "#": "# 😀 E1.0 grinning face".
        const QStringList comment = line.mid(hash + 1).trimmed().toString().split(QLatin1Char(' '));
        const QString name = comment.size() > 2 ? comment.mid(2).join(QLatin1Char(' ')) : QString();
        const QString emoji = fromCodePoints(points);
        if (toneCount > 0) {
            // One tone throughout: a form of its base emoji; mixed tones are left out.
            QList<char32_t> base;
            for (char32_t p : points) {
                if (p < kFirstTone || p >= kFirstTone + 5)
                    base.append(p);
            }
            // A tone form whose base has not been read is dropped too, rather than becoming an
            // entry of its own.
            const auto it = bases.constFind(withoutPresentationSelector(fromCodePoints(base)));
            if (toneCount == 1 && it != bases.constEnd())
                catalog.m_categories[it->first].emoji[it->second].tones[size_t(tone)] = emoji;
            continue;
        }
        EmojiCategory &category = catalog.m_categories[tab];
        // Runs before the append, so the current size is the index the new entry will get. Indices
        // are stored rather than pointers because appending can move the entries.
        bases.insert(withoutPresentationSelector(emoji), {tab, int(category.emoji.size())});
        category.emoji.append({emoji, name, {}});
    }
    // A base whose tone forms are incomplete offers none.
    for (EmojiCategory &category : catalog.m_categories) {
        for (EmojiEntry &entry : category.emoji) {
            // hasTones() looks at the first tone alone, so a partly filled set would otherwise
            // offer blank choices.
            if (std::any_of(entry.tones.begin(), entry.tones.end(), [](const QString &t) { return t.isEmpty(); }))
                entry.tones = {};
        }
    }
    return catalog;
}

int EmojiCatalog::size() const
{
    int n = 0;
    for (const EmojiCategory &category : m_categories)
        n += int(category.emoji.size());
    return n;
}

// The text must match exactly, presentation selector included; a tone form is not found, because
// it is stored inside its base entry. The pointer refers into this catalogue and is null when
// nothing matches.
const EmojiEntry *EmojiCatalog::find(const QString &text) const
{
    for (const EmojiCategory &category : m_categories) {
        for (const EmojiEntry &entry : category.emoji) {
            if (entry.text == text)
                return &entry;
        }
    }
    return nullptr;
}
