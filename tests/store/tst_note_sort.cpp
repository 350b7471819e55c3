/*
 * Feeds small hand-made inputs to the sort, search and row functions of the note list and compares
 * their results with literal expectations. Most cases live in tables, and the test body fetches
 * one row at a time, so a new case usually needs only a new row. The tests share no fixture: each
 * builds its own lists, and the file scan writes its notes into a temporary directory. The last
 * test instead fills lists with seeded random times and takes std::stable_sort as the reference.
 */
#include "store/note_list_row.h"
#include "store/note_search.h"
#include "store/note_sort.h"

#include <algorithm>

#include <QDir>
#include <QRandomGenerator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Pure parts of the note list: the folder sort keys, the search matching
// rules and the row helpers.
class TestNoteSort : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in order and pairs a table with its test by the _data suffix, so
    // both must be renamed together.
    void nameKey_data();
    void nameKey();
    void sortRules_data();
    void sortRules();
    void nameRuleOrdersMixedTitles();
    void indexMatch_data();
    void indexMatch();
    void contentMatch_data();
    void contentMatch();
    void scanNoteFiles();
    void rows();
    void rowsSortAsAStableSort_data();
    void rowsSortAsAStableSort();
};

// Keys are built so that plain string order gives the list order. Chinese runs become pinyin
// initials set off by spaces from neighbouring text, so "abc中文def" gives "abc zw def". A leading
// digit gets "zz" in front and an empty title becomes "zzzz", which places both after ordinary
// lower-case titles.
void TestNoteSort::nameKey_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << "" << "zzzz";
    QTest::newRow("latin kept") << "Hello world" << "Hello world";
    QTest::newRow("leading emoji dropped") << QString::fromUtf8("😀🎉abc") << "abc";
    // The zero-width joiner and the variation selector vanish even between and after letters,
    // leaving "ab" without a gap.
    QTest::newRow("flag and joiner dropped") << QString::fromUtf8("🇨🇳a\u200Db\uFE0F") << "ab";
    QTest::newRow("digit first") << "3 things" << "zz3 things";
    QTest::newRow("digit after emoji") << QString::fromUtf8("✅1st") << "zz1st";
    QTest::newRow("chinese initials") << QString::fromUtf8("中文笔记") << "zwbj";
    // The first character is also read "zhong", so working character by character could give "zq";
    // the phrase as a whole decides for "c".
    QTest::newRow("known phrase") << QString::fromUtf8("重庆") << "cq";
    QTest::newRow("mixed runs") << QString::fromUtf8("abc中文def") << "abc zw def";
    QTest::newRow("chinese then latin") << QString::fromUtf8("日记2024") << "rj 2024";
    // A title that becomes empty by dropping emoji keeps an empty key, unlike the empty title
    // above with its "zzzz".
    QTest::newRow("only emoji") << QString::fromUtf8("😀") << "";
}

void TestNoteSort::nameKey()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    QCOMPARE(nameSortKey(title), key);
    QCOMPARE(nameSortKey(title), key); // the cached value is the same
}

namespace {

// Builds an item for a note that exists. A default-constructed FolderSortItem stands for a missing
// note in the tables below.
FolderSortItem item(const QString &title, const QString &pos, bool children = false,
                    qint64 update = 0, qint64 create = 0)
{
    return FolderSortItem{true, title, pos, children, update, create};
}

} // namespace

void TestNoteSort::sortRules_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<QList<FolderSortItem>>("items");
    QTest::addColumn<QStringList>("expected");

    const QList<FolderSortItem> positions{item("a", "2"), item("b", ""), item("c", "0"), item("d", "1")};
    QTest::newRow("default: by position, unnumbered last")
        << 0 << positions << QStringList{"c", "d", "a", "b"};
    // Having children outweighs position: b at 1 and d at 3 come before a at 0 and c at 2.
    QTest::newRow("folder first")
        << 1
        << QList<FolderSortItem>{item("a", "0"), item("b", "1", true), item("c", "2"), item("d", "3", true)}
        << QStringList{"b", "d", "a", "c"};
    QTest::newRow("edit time, oldest first")
        << 3 << QList<FolderSortItem>{item("a", "", false, 30), item("b", "", false, 10), item("c", "", false, 20)}
        << QStringList{"b", "c", "a"};
    // Update times rise from a to c while create times are 5, 9 and 1, so sorting by the wrong
    // field would give a, b, c and fail.
    QTest::newRow("create time, oldest first")
        << 4
        << QList<FolderSortItem>{item("a", "", false, 1, 5), item("b", "", false, 2, 9), item("c", "", false, 3, 1)}
        << QStringList{"c", "a", "b"};
    QTest::newRow("unknown rule keeps order") << 7 << positions << QStringList{"a", "b", "c", "d"};
    // The missing note has no position and takes its list index 1, which lands between c at 0 and
    // a at 5.
    QTest::newRow("missing note keyed by index under default")
        << 0 << QList<FolderSortItem>{item("a", "5"), FolderSortItem{}, item("c", "0")}
        << QStringList{"c", "x1", "a"};
    QTest::newRow("missing note last under name rule")
        << 2 << QList<FolderSortItem>{FolderSortItem{}, item("b", ""), item("a", "")}
        << QStringList{"a", "b", "x0"};
}

void TestNoteSort::sortRules()
{
    QFETCH(int, rule);
    QFETCH(QList<FolderSortItem>, items);
    QFETCH(QStringList, expected);
    QStringList ids;
    // The ids run parallel to the items, index by index, and are reordered in place. A missing
    // note has no title, so it is named after its original index, such as x1.
    for (qsizetype i = 0; i < items.size(); ++i)
        ids.append(items.at(i).known ? items.at(i).title : QStringLiteral("x%1").arg(i));
    sortFolderItems(ids, items, rule);
    QCOMPARE(ids, expected);
}

void TestNoteSort::nameRuleOrdersMixedTitles()
{
    const QStringList titles{
        "banana", "", QString::fromUtf8("中文笔记"), "Zebra", QString::fromUtf8("😀cherry"),
        "9lives", "Apple", QString::fromUtf8("阿姨"),
    };
    // All positions are empty, leaving the titles to decide. The keys "ay", "banana", "cherry",
    // "zwbj", "zz9lives" and "zzzz" already stand in the expected order, after the two capitals.
    QList<FolderSortItem> items;
    for (const QString &t : titles)
        items.append(item(t, ""));
    QStringList ids = titles;
    sortFolderItems(ids, items, SortNameAZ);
    // Capitals before lower case; Chinese by initials among lower case; digits
    // and the empty title last.
    const QStringList expected{
        "Apple", "Zebra", QString::fromUtf8("阿姨"), "banana", QString::fromUtf8("😀cherry"),
        QString::fromUtf8("中文笔记"), "9lives", "",
    };
    QCOMPARE(ids, expected);
}

void TestNoteSort::indexMatch_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("isTag");
    QTest::addColumn<int>("result");

    // The outcomes travel through the table as plain ints, so the enum needs no metatype
    // registration.
    const int match = int(IndexMatch::Match), no = int(IndexMatch::NoMatch),
              need = int(IndexMatch::NeedContent);
    QTest::newRow("tag equal ignoring case") << QStringList{"Work"} << "x" << "work" << false << match;
    // Tags must equal the query as a whole. Neither tag nor title settles this row, so the answer
    // is left to the note's content.
    QTest::newRow("tag substring is no tag match") << QStringList{"Workday"} << "x" << "work" << false << need;
    QTest::newRow("title substring any case") << QStringList{} << "My Recipes" << "recipe" << false << match;
    // A tag search is settled by the tags alone, so a miss is final and does not ask for the
    // content.
    QTest::newRow("tag search ignores title") << QStringList{} << "work plan" << "work" << true << no;
    QTest::newRow("tag search finds tag") << QStringList{"a", "WORK"} << "x" << "work" << true << match;
}

void TestNoteSort::indexMatch()
{
    QFETCH(QStringList, tags);
    QFETCH(QString, title);
    QFETCH(QString, query);
    QFETCH(bool, isTag);
    QFETCH(int, result);
    // The summary is the same in each row and contains none of the queries, so it cannot cause a
    // match here.
    QCOMPARE(int(matchIndexFields(tags, title, QStringLiteral("summary text"), query, isTag)), result);
}

void TestNoteSort::contentMatch_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("mind");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matches");
    QTest::newRow("content any case") << "Hello **World**" << "" << "" << "world" << true;
    QTest::newRow("markup takes part") << "Hello **World**" << "" << "" << "**w" << true;
    // Diagrams are searched as raw JSON text, so a key such as "components" matches although it is
    // not text the user typed into the map.
    QTest::newRow("mind map json key")
        << "" << R"({"components":[{"id":"111111","text":"Root"}],"links":[]})" << "" << "components" << true;
    QTest::newRow("flowchart value") << "" << "" << R"({"components":[{"label":"Decision"}]})" << "decision" << true;
    QTest::newRow("nowhere") << "abc" << "{}" << "{}" << "zzz" << false;
}

void TestNoteSort::contentMatch()
{
    QFETCH(QString, content);
    QFETCH(QString, mind);
    QFETCH(QString, flow);
    QFETCH(QString, query);
    QFETCH(bool, matches);
    QCOMPARE(matchContentFields(content, mind, flow, query), matches);
}

void TestNoteSort::scanNoteFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Returning closes the file, so its bytes are written out before the scan reads it. QVERIFY
    // returns without a value and cannot be used in a lambda that returns a string, hence qFatal.
    auto write = [&](const QString &name, const QByteArray &text) -> QString {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write the fixture");
        return dir.filePath(name);
    };
    QStringList paths{
        write("a.json", R"({"id":"a","content":"Alpha NEEDLE","mindMapContent":"","flowChartContent":""})"),
        write("b.json", R"({"id":"b","content":"beta","mindMapContent":"{\"needle\":1}","flowChartContent":""})"),
        write("c.json", R"({"id":"c","content":"gamma"})"),
        write("d.json", "not json"),
        dir.filePath("missing.json"),
    };
    // The global qualifier is needed because the test slot of the same name hides the function.
    // Results line up with the paths: a matches in its content, b in its mind map, and the
    // unparsable and missing files count as misses without ending the scan.
    const QList<bool> hits = ::scanNoteFiles(paths, QStringLiteral("needle"), nullptr, 3);
    QCOMPARE(hits, (QList<bool>{true, true, false, false, false}));

    // With the flag set beforehand, even a and b report false, yet the result still has one entry
    // for each path.
    std::atomic_bool cancel{true};
    QCOMPARE(::scanNoteFiles(paths, QStringLiteral("needle"), &cancel),
             (QList<bool>{false, false, false, false, false}));
}

void TestNoteSort::rows()
{
    QList<NoteListRow> rows{{"a", "A", "s", false, 10}, {"b", "B", "secret", true, 30}, {"c", "C", "", false, 20}};
    sortRowsByUpdateTime(rows);
    QCOMPARE(rows.at(0).id, QStringLiteral("b"));
    QCOMPARE(rows.at(2).id, QStringLiteral("a"));
    // Masking needs both the row's own flag and the second argument: b shows its text when the
    // argument is false, and a shows "s" even when it is true.
    QCOMPARE(displayedSummary(rows.at(0), true), QStringLiteral("*************"));
    QCOMPARE(displayedSummary(rows.at(0), false), QStringLiteral("secret"));
    QCOMPARE(displayedSummary(rows.at(2), true), QStringLiteral("s"));
    QCOMPARE(rows.at(0).toMap().value("updateTime").toLongLong(), 30);
    // A field added to or removed from the map must be reflected in this count.
    QCOMPARE(rows.at(0).toMap().keys().size(), 5);
}

// The fewer distinct times, the more ties: 500 rows over 7 times average about 71 rows for each
// time, while a single time makes the whole list one tie that must not move.
void TestNoteSort::rowsSortAsAStableSort_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distinctTimes");
    QTest::newRow("many ties") << 500 << 7;
    QTest::newRow("few ties") << 2000 << 100000;
    QTest::newRow("all equal") << 50 << 1;
    QTest::newRow("one row") << 1 << 1;
}

// Rows with equal times keep their order; the rows themselves (all their fields) are only moved.
void TestNoteSort::rowsSortAsAStableSort()
{
    QFETCH(int, count);
    QFETCH(int, distinctTimes);
    // Seeding with the row count repeats the same times on each run, so a failure can be
    // reproduced.
    QRandomGenerator random(count);
    QList<NoteListRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QString::number(i), QStringLiteral("T%1").arg(i), QStringLiteral("S%1").arg(i), i % 3 == 0,
                     qint64(random.bounded(distinctTimes))});
    // Copied before sorting, so both sorts start from the same order. The comparison must be a
    // strict "greater than": with "greater or equal", ties would break the ordering
    // std::stable_sort requires.
    QList<NoteListRow> expected = rows;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const NoteListRow &a, const NoteListRow &b) { return a.updateTime > b.updateTime; });
    sortRowsByUpdateTime(rows);
    QCOMPARE(rows, expected);
    // Already in order: unchanged.
    sortRowsByUpdateTime(rows);
    QCOMPARE(rows, expected);
}

// Runs under QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestNoteSort)
#include "tst_note_sort.moc"
