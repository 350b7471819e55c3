#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the folder sort needs to know of one note. `known` is false for an id
// that has no note in the note map; such an id is keyed by its index.
struct FolderSortItem
{
    bool known = false;
    QString title;
    QString askParentId;
    bool hasChildren = false;
    qint64 updateTime = 0;
    qint64 createTime = 0;

    bool operator==(const FolderSortItem &) const = default;
};

// Sort rules of the note tree.
enum FolderSortRule : int {
    SortDefault = 0,    // position among siblings
    SortFolderFirst = 1, // notes with children first, each group by position
    SortNameAZ = 2,     // name key of the title
    SortEditTime = 3,   // least recently edited first
    SortCreateTime = 4, // oldest first
};

// The name key of a title: empty titles give "zzzz"; emoji, pictographs,
// flags, joiners and variation selectors are dropped; a title then starting
// with a digit gives "zz" + the rest; otherwise each run of Chinese characters
// becomes the lower-case initials of its pinyin, separated by a blank from the
// runs of other characters around it. Computed once per distinct title.
[[nodiscard]] QString nameSortKey(const QString &title);

// The title with every emoji range of the name key removed (uncached).
[[nodiscard]] QString stripSortEmoji(const QString &title);

// Pinyin initials of the Chinese characters of `text`, other characters kept,
// a blank between a Chinese run and a run of other characters (uncached).
[[nodiscard]] QString pinyinInitials(const QString &text);

// Sorts `ids` in place by the keys of `rule`; `items[i]` describes `ids[i]`.
// Ties keep their order. Under the name rule an id without a note sorts after
// every titled note.
void sortFolderItems(QStringList &ids, const QList<FolderSortItem> &items, int rule);
