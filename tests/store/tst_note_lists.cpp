// The note list of NoteMachine: rows and filters, the folder sort, search, tags, favourites,
// password access and the pane switches.

#include "note_tree_fixture.h"

#include "store/entity.h"
#include "store/note_sort.h"

#include <QSet>
#include <QSignalSpy>

// Drives a NoteMachine through the shared fixture and checks the rows, captions, tags, favourites
// and pane settings that come out. QtTest runs init() before and cleanup() after each test
// function and each data row, so a case never sees the notes of another. A function ending in
// _data supplies the rows that its namesake fetches. A search can finish after the call that
// starts it, so the tests wait for isSearching to fall before they read the rows. Where saved
// state is checked, pending writes are flushed first and a second machine then loads the same
// folder.
class TestNoteLists : public QObject
{
    Q_OBJECT

    NoteTreeFixture f;

    // Adds the search fixture notes, saved and unloaded, so that a search reads their files.
    void addSearchNotes();
    void runSearch(const QString &query, bool isTag = false);
    // A set hides order and repeated titles, which is why search() compares the row count as well.
    QSet<QString> rowTitleSet() const
    {
        // Both iterators have to come from one list, so the titles are held in a local; two calls
        // could yield two separate lists.
        const QStringList t = f.rowTitles();
        return QSet<QString>(t.cbegin(), t.cend());
    }

private slots:
    // When this check fails, QtTest does not run the test function for that data row.
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { f.tearDown(); }

    void search_data();
    void search();
    void searchUnloadsAndSortsNewestFirst();
    void newestQueryWins();
    void filterChangeDropsRunningSearch();
    void filtersAndCaption_data();
    void filtersAndCaption();
    void rowRefresh();
    void rowsAfterDelete_data();
    void rowsAfterDelete();
    void staleRowsRemoved();
    void sortRootList_data();
    void sortRootList();
    void tags();
    void favourites();
    void setToSecretCoversSubtree();
    void paneSwitches();
};

void TestNoteLists::addSearchNotes()
{
    struct Spec
    {
        QString title, content, tag, flow, mind;
    };
    // The texts overlap so that a query can tell the fields apart: "home" is the whole tag of the
    // first note and part of the title Homework, while "work" is the tag of the second note and
    // part of that same title.
    const QList<Spec> specs{
        {"Shopping list", "milk and EGGS", "Home", "", ""},
        {"Work plan", "meeting **notes**", "work", R"({"components":[{"type":"decision"}],"links":[]})", ""},
        {"Ideas", "random", "", "", R"({"components":[{"id":"111111","text":"Brainstorm"}],"links":[]})"},
        {"Homework", "math", "", "", ""},
    };
    for (const Spec &s : specs) {
        f.add(s.title);
        const std::shared_ptr<Entity> e = f.note(s.title);
        Entity::Update u;
        // The 60 blanks push "tail" past the summary whatever the text before them. For Ideas,
        // "random" takes 6 characters, so "tail" starts at offset 66.
        u.content = s.content + QString(60, QLatin1Char(' ')) + QStringLiteral("tail");
        // An empty tag in the table leaves tags out of the update, instead of setting a list that
        // holds one empty tag.
        if (!s.tag.isEmpty())
            u.tags = QStringList{s.tag};
        u.flowChartContent = s.flow;
        u.mindMapContent = s.mind;
        e->update(u);
        // A failed check in a helper returns from the helper, not from the test that called it;
        // the test is still marked as failed.
        QVERIFY(e->save());
    }
    // Content beyond the 60-character summary is only found in the files.
    f.m->switchEntityOnly(f.id("R"));
}

// Starts a search and runs the event loop until it has ended. A query that is answered at once
// passes the wait immediately, so callers need not know whether files had to be read.
void TestNoteLists::runSearch(const QString &query, bool isTag)
{
    f.m->search(query, isTag);
    QTRY_VERIFY(!f.m->isSearching);
}

void TestNoteLists::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("isTag");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("content, any case") << "eggs" << false << QStringList{"Shopping list"};
    QTest::newRow("content beyond the summary") << "tail" << false
                                                << QStringList{"Shopping list", "Work plan", "Ideas", "Homework"};
    // Shopping list matches because its tag "Home" equals the query when case is ignored; Homework
    // matches because its title contains it.
    QTest::newRow("tag whole, title substring") << "HOME" << false << QStringList{"Shopping list", "Homework"};
    QTest::newRow("tag search: tag only") << "home" << true << QStringList{"Shopping list"};
    // Homework contains "work" in its title but carries no tag, so a tag search has to leave it
    // out.
    QTest::newRow("tag search ignores titles") << "work" << true << QStringList{"Work plan"};
    QTest::newRow("markup takes part") << "**notes**" << false << QStringList{"Work plan"};
    QTest::newRow("flowchart value") << "decision" << false << QStringList{"Work plan"};
    // The key stands in both the flowchart and the mind map text, so the two notes match on the
    // raw JSON and not on something a user typed.
    QTest::newRow("diagram json key") << "components" << false << QStringList{"Work plan", "Ideas"};
    QTest::newRow("mind map text") << "brainstorm" << false << QStringList{"Ideas"};
    QTest::newRow("nothing") << "zzz" << false << QStringList{};
    // The accented letter must not match the plain one in "Shopping list".
    QTest::newRow("no accent or pinyin folding") << "shoppíng" << false << QStringList{};
}

void TestNoteLists::search()
{
    QFETCH(QString, query);
    QFETCH(bool, isTag);
    QFETCH(QStringList, found);
    addSearchNotes();
    runSearch(query, isTag);
    QCOMPARE(rowTitleSet(), QSet<QString>(found.cbegin(), found.cend()));
    // Catches a note listed twice, which the comparison of sets above would let through.
    QCOMPARE(f.m->searchList.size(), found.size());
}

void TestNoteLists::searchUnloadsAndSortsNewestFirst()
{
    addSearchNotes();
    NoteMachine &m = *f.m;
    // Notes read for other reasons are loaded; the search leaves only the current one loaded.
    QVERIFY(m.getEntityDetailById(f.id("Ideas"))->isLoaded());
    runSearch("tail");
    // The reverse of the order in which addSearchNotes() adds the notes, since the last one added
    // is the newest.
    QCOMPARE(f.rowTitles(), (QStringList{"Homework", "Ideas", "Work plan", "Shopping list"}));
    m.entityVos.forEach([&](const QString &id, const std::shared_ptr<Entity> &e) {
        if (id != m.curEntityId)
            QVERIFY2(!e->isLoaded(), qPrintable(e->title));
    });
    QVERIFY(m.curEntity->isLoaded());

    // The recycle bin is not searched.
    m.deleteEntity(f.id("Ideas"));
    // The word stands in the mind map of Ideas alone, so an empty result shows that the deleted
    // note was left out.
    runSearch("brainstorm");
    QVERIFY(m.searchList.isEmpty());

    // An empty query shows every live note, newest first.
    runSearch(QString());
    QCOMPARE(m.searchList.size(), m.allNoteList.size());
    // Compares neighbours, starting at the second row. Equal times are allowed, as notes may share
    // a stamp.
    for (qsizetype i = 1; i < m.searchList.size(); ++i)
        QVERIFY(m.searchList.at(i - 1).updateTime >= m.searchList.at(i).updateTime);
    // A tag search with an empty tag does the same.
    m.setCurTag(QString());
    QTRY_VERIFY(!m.isSearching);
    QCOMPARE(m.searchList.size(), m.allNoteList.size());
}

// Covers three queries sent without a pause: the first runs, the second waits and the third takes
// the second's place. The rows of the last one must be the ones that appear, both at the end and
// at each notification on the way.
void TestNoteLists::newestQueryWins()
{
    addSearchNotes();
    NoteMachine &m = *f.m;
    QList<QStringList> shown;
    // Records the rows at every change that is announced while no search is running, so a brief
    // wrong result is caught even if the final rows are right.
    connect(&*f.m, &NoteMachine::changed, this, [&] {
        if (!m.isSearching)
            shown.append(f.rowTitles());
    });
    m.search("eggs");     // needs the files: runs on the worker
    QVERIFY(m.isSearching);
    m.search("brainstorm"); // waits
    m.search("decision");   // replaces the waiting one
    QTRY_VERIFY(!m.isSearching);
    QCOMPARE(f.rowTitles(), QStringList{"Work plan"});
    for (const QStringList &rows : std::as_const(shown)) {
        QVERIFY2(!rows.contains("Shopping list"), "an older query's rows were shown");
        QVERIFY2(!rows.contains("Ideas"), "a replaced query's rows were shown");
    }

    // Clearing the field while a search runs ends with all notes.
    m.search("eggs");
    m.search(QString());
    QTRY_VERIFY(!m.isSearching);
    QCOMPARE(m.searchList.size(), m.allNoteList.size());
}

// Choosing another filter while a search runs must end that search, and its late result must not
// replace the rows of the filter.
void TestNoteLists::filterChangeDropsRunningSearch()
{
    addSearchNotes();
    NoteMachine &m = *f.m;
    m.deleteEntity(f.id("Homework"));
    m.search("eggs");
    QVERIFY(m.isSearching);
    m.setCurFoldType("RECYCLE");
    QTRY_VERIFY(!m.isSearching);
    // Keeps the event loop running a little longer, so that a result still on its way from the
    // worker would arrive before the rows are compared.
    QTest::qWait(20);
    QCOMPARE(f.rowTitles(), QStringList{"Homework"});
}

void TestNoteLists::filtersAndCaption_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("all") << "ALL" << "" << "All notes" << QStringList{"B", "A2", "A1a", "A1", "A", "S", "R"};
    QTest::newRow("favourites") << "FAVOURITE" << "" << "Favorites" << QStringList{"A1", "B"};
    QTest::newRow("recycle bin") << "RECYCLE" << "" << "Trash" << QStringList{"A2"};
    QTest::newRow("tag without a tag") << "TAG" << "" << "All notes" << QStringList{};
    QTest::newRow("tag") << "TAG" << "work" << "#work" << QStringList{};
    QTest::newRow("not a filter") << "OTHER" << "" << "All notes" << QStringList{};
}

void TestNoteLists::filtersAndCaption()
{
    QFETCH(QString, type);
    QFETCH(QString, tag);
    QFETCH(QString, caption);
    QFETCH(QStringList, rows);
    f.buildTree();
    NoteMachine &m = *f.m;
    m.toggleFav(f.id("B"));
    f.tick();
    m.toggleFav(f.id("A1"));
    Entity::Update touch;
    touch.title = QStringLiteral("A1");
    // Puts A1 ahead of B by time as well, although B was added later; the favourites row expects
    // A1 first.
    touch.updateTime = f.now + 10; // A1 newest
    f.note("A1")->update(touch);
    m.deleteEntity(f.id("A2"));
    f.note("A")->updateTime = NoteTreeFixture::kStart + 1; // the delete stamped the parent
    m.updateSearchList(m.allNoteList);

    // Created after the preparation, so the count covers the filter change alone.
    QSignalSpy changed(&*f.m, &NoteMachine::changed);
    const QStringList before = f.rowTitles();
    m.setCurFoldType(type);
    // Assigned directly instead of through setCurTag(), which would start a tag search; here the
    // caption is what depends on it.
    m.curTag = tag;
    QCOMPARE(m.curFoldText(), caption);
    // These three types leave the rows as they were. TAG still counts as a change and notifies
    // once, while ALL is already set and OTHER is not a filter, so both stay silent.
    if (type == QLatin1String("ALL") || type == QLatin1String("TAG") || type == QLatin1String("OTHER")) {
        QCOMPARE(f.rowTitles(), before); // unchanged: already ALL, or left for the tag search
        QCOMPARE(changed.count(), type == QLatin1String("TAG") ? 1 : 0);
    } else {
        QCOMPARE(f.rowTitles(), rows);
        QCOMPARE(changed.count(), 1);
    }
}

// Compares two ways to refresh the rows: updateSearchListWithoutChange() renews the texts in
// place, and updateSearchListAfterChange() brings the given note to the front.
void TestNoteLists::rowRefresh()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    m.updateSearchList(m.allNoteList);
    const QString first = m.searchList.first().id;
    const std::shared_ptr<Entity> a = f.note("A");
    Entity::Update u;
    // The bracketed prefix must not reach the summary: "[1|2]Fresh summary" becomes "Fresh
    // summary".
    u.content = QStringLiteral("[1|2]Fresh summary");
    u.title = QStringLiteral("A new");
    a->update(u);

    m.updateSearchListWithoutChange();
    const auto row = std::find_if(m.searchList.cbegin(), m.searchList.cend(),
                                  [&](const NoteListRow &r) { return r.id == a->id; });
    QVERIFY(row != m.searchList.cend());
    QCOMPARE(row->title, QStringLiteral("A new"));
    QCOMPARE(row->summary, QStringLiteral("Fresh summary"));
    QCOMPARE(m.searchList.first().id, first); // order unchanged

    QSignalSpy changed(&*f.m, &NoteMachine::changed);
    // The note is already in front, so nothing moves and no signal is sent; for A below, the move
    // sends one.
    m.updateSearchListAfterChange(first);
    QCOMPARE(changed.count(), 0);
    m.updateSearchListAfterChange(a->id);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m.searchList.first().id, a->id);
}

void TestNoteLists::rowsAfterDelete_data()
{
    QTest::addColumn<QString>("shown"); // the rows before: all notes, or a search's
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<bool>("withChildren");
    QTest::addColumn<QStringList>("rows");
    // A loses a child, so its time changes and it comes first.
    QTest::newRow("all notes, a subtree") << "all" << "A1" << true << QStringList{"A", "B", "A2", "S", "R"};
    // B is a root, so no parent is stamped and the other rows keep their order.
    QTest::newRow("all notes, a root") << "all" << "B" << false << QStringList{"A2", "A1a", "A1", "A", "S", "R"};
    QTest::newRow("all notes, a tree") << "all" << "A" << true << QStringList{"B", "S", "R"};
    // Deleting while search results are shown gives the same rows as deleting from the full list.
    QTest::newRow("a search, a subtree") << "search" << "A1" << true << QStringList{"A", "B", "A2", "S", "R"};
}

// After a delete the list shows every live note, newest first, as a list made anew would: the
// subtree's rows are gone and the parent that lost a child has moved up.
void TestNoteLists::rowsAfterDelete()
{
    QFETCH(QString, shown);
    QFETCH(QString, deleted);
    QFETCH(bool, withChildren);
    QFETCH(QStringList, rows);
    f.buildTree();
    NoteMachine &m = *f.m;
    m.updateSearchList(m.allNoteList);
    if (shown == QLatin1String("search"))
        runSearch(QStringLiteral("B"));
    // Moves the time on, so that the stamp the delete gives the parent is later than the times of
    // the other notes.
    f.tick();
    m.deleteEntity(f.id(deleted), withChildren);
    QCOMPARE(f.rowTitles(), rows);
    const QList<NoteListRow> kept = m.searchList;
    m.updateSearchList(m.allNoteList);
    // Comes before the loop because a failure returns here, which keeps at(i) within both lists.
    QCOMPARE(kept.size(), m.searchList.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        QCOMPARE(kept.at(i).id, m.searchList.at(i).id);
        QCOMPARE(kept.at(i).updateTime, m.searchList.at(i).updateTime);
    }
}

void TestNoteLists::staleRowsRemoved()
{
    NoteMachine &m = *f.m;
    const QString ghost = QStringLiteral("99999999-0000-4000-8000-000000000000");
    // Puts an id without a note into the list. It gets no row, so two rows remain, and the id
    // itself is removed later from the event loop.
    m.allNoteList.append(ghost);
    m.updateSearchList(m.allNoteList);
    QCOMPARE(m.searchList.size(), 2);
    QTRY_VERIFY(!m.allNoteList.contains(ghost));

    // A row whose note has gone leaves the list a little later.
    const QString s = f.id("S");
    // Takes the note out of the map alone; its id stays in the list of all notes, as if the note
    // had vanished behind the list's back.
    m.entityVos.remove(s);
    m.updateSearchListWithoutChange();
    QTRY_COMPARE(m.searchList.size(), 1);
}

void TestNoteLists::sortRootList_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<QStringList>("order");
    // Roots are added in this order, so creation and edit time follow it.
    QTest::newRow("name: capitals first, pinyin, emoji skipped, digits and empty last")
        << 2 << QStringList{"R", "Zebra", "apple", QString::fromUtf8("😀banana"), QString::fromUtf8("中文"), "7 days", ""};
    // R comes first because the fixture made it before the roots added here. S is a live note too
    // but not a root, so it is in none of the expected lists.
    QTest::newRow("create time, oldest first")
        << 4 << QStringList{"R", "Zebra", "apple", "", QString::fromUtf8("中文"), "7 days", QString::fromUtf8("😀banana")};
    QTest::newRow("default: positions")
        << 0 << QStringList{"Zebra", "apple", "", QString::fromUtf8("中文"), "7 days", QString::fromUtf8("😀banana"), "R"};
}

void TestNoteLists::sortRootList()
{
    QFETCH(int, rule);
    QFETCH(QStringList, order);
    NoteMachine &m = *f.m;
    for (const QString &t : {QStringLiteral("Zebra"), QStringLiteral("apple"), QString(),
                             QString::fromUtf8("中文"), QStringLiteral("7 days"), QString::fromUtf8("😀banana")})
        f.add(t);
    // Moves R to the end under rule 0, although it is the oldest root and comes first under rule
    // 4.
    f.note("R")->askParentId = QStringLiteral("99");
    QSignalSpy changed(&*f.m, &NoteMachine::changed);
    m.setSortRule(rule);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.titles(m.foldList), order);
    QVERIFY(m.flushPendingSaves());

    // A note created afterwards goes to the end whatever the rule.
    f.add("Aardvark");
    // By name "Aardvark" would stand near the front under rule 2, so its last place shows that
    // adding a note does not sort the roots again.
    QCOMPARE(m.foldList.last(), f.id("Aardvark"));
}

void TestNoteLists::tags()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    // Both notes register "work", yet the tag list must hold it once.
    for (const QString &t : {QStringLiteral("A1"), QStringLiteral("A2")}) {
        Entity::Update u;
        u.tags = QStringList{"work", "x"};
        f.note(t)->update(u);
        m.addTag("work");
    }
    m.addTag("x");
    QCOMPARE(m.tagList, (QStringList{"work", "x"}));

    // Still carried by a live note: kept. No longer carried: dropped.
    Entity::Update drop;
    drop.tags = QStringList{"x"};
    f.note("A1")->update(drop);
    m.removeTag("work");
    QCOMPARE(m.tagList, (QStringList{"work", "x"}));
    // A2 was the last live note with "work", so that tag goes; "x" stays because A1 still carries
    // it.
    m.deleteEntity(f.id("A2")); // its tags leave the list with it
    QCOMPARE(m.tagList, (QStringList{"x"}));
    m.removeTag("absent");

    // Restoring gives back what deleting took: the note's tags, and the tag in the list.
    m.recycleEntity(f.id("A2"));
    QCOMPARE(f.note("A2")->tags, (QStringList{"work", "x"}));
    // The restored tag is added at the end, so the order is now x, work where it was work, x
    // before.
    QCOMPARE(m.tagList, (QStringList{"x", "work"}));
    QVERIFY(m.flushPendingSaves());
    std::unique_ptr<NoteMachine> restarted = f.makeMachine();
    QVERIFY(restarted->init());
    QCOMPARE(restarted->getEntityDetailById(f.id("A2"))->tags, (QStringList{"work", "x"}));
    QVERIFY(restarted->tagList.contains("work"));

    // removeCurTag takes the tag off every live note.
    Entity::Update again;
    again.tags = QStringList{"x", "y", "x"};
    f.note("B")->update(again);
    // Forgets the calls made so far, so that the count below covers removeCurTag() alone.
    f.cloud->tagCalls.clear();
    m.removeCurTag("x");
    QCOMPARE(f.note("A1")->tags, QStringList{});
    QCOMPARE(f.note("B")->tags, (QStringList{"y", "x"})); // the first occurrence only
    QVERIFY(!m.tagList.contains("x"));
    QCOMPARE(f.note("A2")->tags, QStringList{"work"});
    // One call for each note that carried the tag: A1, A2 and B.
    QCOMPARE(f.cloud->tagCalls.size(), 3);
    QVERIFY(f.cloud->tagCalls.contains(f.id("B") + "|x|2"));
    // The notes are written as one batch after the call returns; read back, they hold it.
    QVERIFY(m.flushPendingSaves());
    std::unique_ptr<NoteMachine> reread = f.makeMachine();
    QVERIFY(reread->init());
    QCOMPARE(reread->getEntityDetailById(f.id("B"))->tags, (QStringList{"y", "x"}));
    QCOMPARE(reread->getEntityDetailById(f.id("A1"))->tags, QStringList{});
}

void TestNoteLists::favourites()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    // With this filter set first, toggling a favourite has to refresh the shown rows as well as
    // the list of favourites.
    m.setCurFoldType("FAVOURITE");
    const QStringList before = m.favList;
    m.toggleFav(f.id("A1"));
    QCOMPARE(m.favList.first(), f.id("A1"));
    QCOMPARE(f.rowTitles(), QStringList{"A1"});
    m.toggleFav(f.id("A1"));
    QCOMPARE(m.favList, before);
    QVERIFY(m.searchList.isEmpty());
    QCOMPARE(f.cloud->favs, (QList<QPair<QString, bool>>{{f.id("A1"), true}, {f.id("A1"), false}}));
}

void TestNoteLists::setToSecretCoversSubtree()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    // Holds the times before the change and also serves as the set of titles in A's subtree for
    // checkRows() below.
    QHash<QString, qint64> times;
    for (const QString &t : {QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A1a"), QStringLiteral("A2")})
        times.insert(t, f.note(t)->updateTime);
    // With the clock moved on, a note stamped by setToSecret() would show a different time.
    f.tick();
    m.updateSearchList(m.allNoteList);
    QSignalSpy changed(&*f.m, &NoteMachine::changed);
    m.setToSecret(f.id("A"), true);
    QCOMPARE(changed.count(), 0);
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        QVERIFY2(f.note(it.key())->isSecret, qPrintable(it.key()));
        QCOMPARE(f.note(it.key())->updateTime, it.value());
    }
    QVERIFY(!f.note("B")->isSecret);
    // The list rows mask the summaries at once, not only once the list is rebuilt.
    auto checkRows = [&](bool secret) {
        for (const NoteListRow &row : std::as_const(m.searchList)) {
            const bool underA = times.contains(row.title);
            QCOMPARE(row.isSecret, underA && secret);
            QCOMPARE(displayedSummary(row, true) == QStringLiteral("*************"), underA && secret);
        }
    };
    checkRows(true);
    m.updateSearchList(m.allNoteList);
    checkRows(true);
    // On disk too.
    std::unique_ptr<NoteMachine> again = f.makeMachine();
    // Has to precede init() of the second machine, which reads the files.
    QVERIFY(f.m->flushPendingSaves());
    QVERIFY(again->init());
    QVERIFY(again->getEntityDetailById(f.id("A1a"))->isSecret);
    m.setToSecret(f.id("A"), false);
    checkRows(false);
}

void TestNoteLists::paneSwitches()
{
    NoteMachine &m = *f.m;
    QSignalSpy changed(&*f.m, &NoteMachine::changed);
    QCOMPARE(m.bar, 2);
    m.switchBar();
    QCOMPARE(m.bar, 1);
    m.switchBar();
    QCOMPARE(m.bar, 2);
    // Without an argument, switchBar() goes from 2 to 1 and from 1 or 0 to 2.
    m.switchBar(0);
    m.switchBar();
    QCOMPARE(m.bar, 2);
    m.switchMenu();
    QVERIFY(!m.showMenu);
    m.switchMenu(false);
    QVERIFY(!m.showMenu);
    m.switchToolMenu();
    QVERIFY(!m.toolMenu);
    // Four calls of switchBar(), two of switchMenu() and one of switchToolMenu() make 7. So
    // switchMenu(false) notifies even though the menu was already hidden.
    QCOMPARE(changed.count(), 7);

    m.searchController()->setText("abc");
    QCOMPARE(m.searchController(), m.searchController());
    m.clearSearch();
    QVERIFY(m.searchController()->text().isEmpty());

    QVERIFY(m.flushPendingSaves());
    std::unique_ptr<NoteMachine> again = f.makeMachine();
    QVERIFY(again->init());
    QCOMPARE(again->bar, 2);
    QVERIFY(!again->showMenu);
    QVERIFY(!again->toolMenu);
}

// Starts the tests with an event loop but no GUI application; the QTRY checks and the delayed work
// of the store need that loop.
QTEST_GUILESS_MAIN(TestNoteLists)
#include "tst_note_lists.moc"
