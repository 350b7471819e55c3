/*
 * Reorders the ids of a folder by one of several rules. sortFolderItems gives each id a key,
 * either a number or a text, and stable-sorts positions with keyLess before rebuilding the list.
 * Name keys drop emoji from the title and replace Chinese characters with the initials of their
 * Latin readings, which come from one shared ICU transliterator. Finished name keys stay in a
 * process-wide cache. Transliterator and cache have separate mutexes, and neither is held while
 * the other is taken.
 */
#include "store/note_sort.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <variant>
#include <vector>

namespace {

bool isSortEmoji(char32_t c)
{
    // The joiner U+200D and the variation selector U+FE0F count too, so a composed emoji leaves no
    // invisible remainder to sort by.
    return (c >= 0x1F300 && c <= 0x1F5FF) || (c >= 0x1F600 && c <= 0x1F64F)
        || (c >= 0x1F680 && c <= 0x1F6FF) || (c >= 0x2600 && c <= 0x26FF)
        || (c >= 0x2700 && c <= 0x27BF) || (c >= 0x1F900 && c <= 0x1F9FF)
        || (c >= 0x1F1E0 && c <= 0x1F1FF) || c == 0x200D || c == 0xFE0F;
}

bool isChinese(char32_t c)
{
    return QChar::script(c) == QChar::Script_Han;
}

// One transliterator for the process; ICU transliterators are not safe for
// concurrent use, so every call holds the mutex.
struct Pinyin
{
    QMutex mutex;
    std::unique_ptr<icu::Transliterator> translit;

    Pinyin()
    {
        UErrorCode status = U_ZERO_ERROR;
        translit.reset(icu::Transliterator::createInstance(
            "Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            translit.reset();
    }

    QString latin(const QString &han)
    {
        // Without a transliterator the input comes back unchanged, so 中 ends up as its own
        // initial.
        if (!translit)
            return han;
        icu::UnicodeString u(reinterpret_cast<const UChar *>(han.utf16()), int32_t(han.size()));
        {
            QMutexLocker lock(&mutex);
            translit->transliterate(u);
        }
        return QString(reinterpret_cast<const QChar *>(u.getBuffer()), u.length());
    }
};

Pinyin &pinyin()
{
    static Pinyin instance;
    return instance;
}

void appendCodePoint(QString &out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

QChar initialOf(const QString &syllable)
{
    // An empty syllable gives a null QChar, which still takes up one place in the key.
    return syllable.isEmpty() ? QChar() : syllable.at(0).toLower();
}

// Initials of one run of Chinese characters. The whole run goes through the
// transliterator so that known phrases get their reading; when the syllables
// do not line up with the characters, each character is converted alone.
QString runInitials(const QList<char32_t> &run)
{
    QString text;
    for (char32_t c : run)
        appendCodePoint(text, c);
    const QStringList syllables = pinyin().latin(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    // One syllable per character is needed to pair them up: 中国 gives "zhong guo", two for two,
    // hence "zg".
    if (syllables.size() == run.size()) {
        for (const QString &s : syllables)
            out.append(initialOf(s));
        return out;
    }
    for (char32_t c : run) {
        QString one;
        appendCodePoint(one, c);
        out.append(initialOf(pinyin().latin(one).trimmed()));
    }
    return out;
}

using SortKey = std::variant<qint64, QString>;

// Numbers compare by value and texts by UTF-16 code units; a number (an id
// without a note under the name rule) sorts after every text.
bool keyLess(const SortKey &a, const SortKey &b)
{
    // Index 1 is the text alternative, so a text precedes a number whichever side it is on.
    if (a.index() != b.index())
        return a.index() == 1;
    if (a.index() == 0)
        return std::get<0>(a) < std::get<0>(b);
    return QString::compare(std::get<1>(a), std::get<1>(b), Qt::CaseSensitive) < 0;
}

} // namespace

QString stripSortEmoji(const QString &title)
{
    QString out;
    out.reserve(title.size());
    for (uint c : title.toUcs4()) {
        if (!isSortEmoji(c))
            appendCodePoint(out, c);
    }
    return out;
}

QString pinyinInitials(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    QString out;
    QList<char32_t> run;
    bool lastWasChinese = false;
    bool any = false;
    auto flushRun = [&] {
        if (!run.isEmpty()) {
            out.append(runInitials(run));
            run.clear();
        }
    };
    for (uint c : points) {
        const bool chinese = isChinese(c);
        // Each change between Chinese and other text adds one space: "a中国b" becomes "a zg b".
        if (any && chinese != lastWasChinese) {
            flushRun();
            out.append(QLatin1Char(' '));
        }
        if (chinese)
            run.append(c);
        else
            appendCodePoint(out, c);
        lastWasChinese = chinese;
        any = true;
    }
    // A title ending in Chinese still has its last run waiting here.
    flushRun();
    return out;
}

QString nameSortKey(const QString &title)
{
    if (title.isEmpty())
        return QStringLiteral("zzzz");

    static QMutex cacheMutex;
    static QHash<QString, QString> cache;
    {
        // The lock is released while the key is computed, so two threads may compute the same
        // title; both insert an equal key.
        QMutexLocker lock(&cacheMutex);
        const auto it = cache.constFind(title);
        if (it != cache.constEnd())
            return it.value();
    }

    const QString rest = stripSortEmoji(title);
    QString key;
    // A leading digit moves the title back: "2024" becomes "zz2024", after "zebra" but before the
    // "zzzz" of an empty title.
    if (!rest.isEmpty() && rest.at(0) >= QLatin1Char('0') && rest.at(0) <= QLatin1Char('9'))
        key = QStringLiteral("zz") + rest;
    else
        key = pinyinInitials(rest);

    QMutexLocker lock(&cacheMutex);
    cache.insert(title, key);
    return key;
}

void sortFolderItems(QStringList &ids, const QList<FolderSortItem> &items, int rule)
{
    Q_ASSERT(ids.size() == items.size());
    const qsizetype n = ids.size();
    std::vector<SortKey> keys;
    keys.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const FolderSortItem &item = items.at(i);
        // An unknown id is keyed by position under every rule; with numeric rules that position
        // competes directly with the other items' numbers.
        if (!item.known) {
            keys.emplace_back(qint64(i));
            continue;
        }
        bool ok = false;
        qint64 p = item.askParentId.toLongLong(&ok, 10);
        // A parent value that is not a number ranks by position, offset by the list size: item 2
        // of 5 gets 7.
        if (!ok)
            p = n + i;
        switch (rule) {
        case SortDefault:
            keys.emplace_back(p);
            break;
        case SortFolderFirst:
            // Items without children are pushed back by a million: with p 3 and i 1, a folder gets
            // 4 and a leaf 1000004. The groups stay apart only while p + i differs by less than
            // that.
            keys.emplace_back(p + i + (item.hasChildren ? 0 : 1000000));
            break;
        case SortNameAZ:
            keys.emplace_back(nameSortKey(item.title));
            break;
        case SortEditTime:
            keys.emplace_back(item.updateTime);
            break;
        case SortCreateTime:
            keys.emplace_back(item.createTime);
            break;
        default:
            keys.emplace_back(qint64(i));
            break;
        }
    }

    // Positions are sorted instead of ids, so keys and ids stay aligned; equal keys keep their
    // incoming order.
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keyLess(keys[size_t(a)], keys[size_t(b)]); });
    QStringList sorted;
    sorted.reserve(n);
    for (qsizetype i : order)
        sorted.append(ids.at(i));
    ids = std::move(sorted);
}
