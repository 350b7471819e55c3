// Note tree operations of NoteMachine: creating, copying, moving, deleting, restoring and
// removing notes for good, the current note, the breadcrumb and opening files.

#include "note_tree_fixture.h"

#include "store/entity.h"
#include "store/file_functions.h"
#include "store/json_util.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>

class TestNoteTree : public QObject
{
    Q_OBJECT

    NoteTreeFixture f;

    // Runs one step of a sequence, "verb Title [Target] [mode]".
    void apply(const QString &step);
    // Every live note appears exactly once in the tree, children and parents agree, the recycle
    // bin holds loose notes only, no list names a note that has gone.
    void checkInvariants(const NoteMachine &m);

private slots:
    void init() { QVERIFY(f.setUp()); }
    void cleanup() { f.tearDown(); }

    void sequences_data();
    void sequences();
    void renumbering();
    void renumberingInSlices_data();
    void renumberingInSlices();
    void newNotes();
    void copyNotes();
    void moveRefusedWhenTargetUnreadable();
    void moveKeepsFoldersOpen();
    void deleteCurrentPicksNewest();
    void deleteForeverLeavesNoDanglingId();
    void deleteSubtreeInOneBatch();
    void deleteSubtreeSavedInSlices();
    void deleteSubtreeListRowsInTurns_data();
    void deleteSubtreeListRowsInTurns();
    void largeIndexSavedInSlices();
    void switchUnloadsPreviousNote();
    void breadcrumb();
    void openFileDirect_data();
    void openFileDirect();
    void importRefusesParentOutsideDataFolder();
    void adoptUnlistedNoteFiles();
};

void TestNoteTree::apply(const QString &step)
{
    const QStringList w = step.split(QLatin1Char(' '));
    const QString verb = w.value(0);
    f.tick();
    NoteMachine &m = *f.m;
    if (verb == QLatin1String("add")) {
        f.add(w.value(2), w.value(1));
    } else if (verb == QLatin1String("copy")) {
        const std::shared_ptr<Entity> copy = m.copyEntity(f.id(w.value(1)));
        QVERIFY(copy);
        f.ids.insert(copy->title, copy->id);
    } else if (verb == QLatin1String("move")) {
        const QString mode = w.value(3);
        const QString to = w.value(2) == QLatin1String("root") ? QString() : f.id(w.value(2));
        m.moveEntity(f.id(w.value(1)), to, mode == QLatin1String("child"));
    } else if (verb == QLatin1String("delete")) {
        const std::shared_ptr<Entity> e = f.note(w.value(1));
        QVERIFY(e);
        m.deleteEntity(e->id, !e->children.isEmpty());
    } else if (verb == QLatin1String("restore")) {
        m.recycleEntity(f.id(w.value(1)));
    } else if (verb == QLatin1String("forever")) {
        m.deleteEntityForever(f.id(w.value(1)));
    } else if (verb == QLatin1String("clear")) {
        m.clearRecycle();
    } else if (verb == QLatin1String("fav")) {
        m.toggleFav(f.id(w.value(1)));
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

void TestNoteTree::checkInvariants(const NoteMachine &m)
{
    // Walk the tree from the root list.
    QStringList seen;
    QStringList stack = m.foldList;
    std::reverse(stack.begin(), stack.end());
    QHash<QString, QString> parentInTree;
    for (const QString &root : m.foldList)
        parentInTree.insert(root, QString());
    while (!stack.isEmpty()) {
        const QString id = stack.takeLast();
        seen.append(id);
        QVERIFY2(seen.count(id) == 1, qPrintable(QStringLiteral("listed twice: ") + f.titleOf(id)));
        const std::shared_ptr<Entity> e = m.entityVos.value(id);
        QVERIFY2(e, qPrintable(QStringLiteral("no note for ") + id));
        QCOMPARE(e->status, 0);
        QCOMPARE(e->parent, parentInTree.value(id));
        for (auto it = e->children.crbegin(); it != e->children.crend(); ++it) {
            parentInTree.insert(*it, id);
            stack.append(*it);
        }
    }
    QCOMPARE(QSet<QString>(seen.cbegin(), seen.cend()),
             QSet<QString>(m.allNoteList.cbegin(), m.allNoteList.cend()));
    QCOMPARE(seen.size(), m.allNoteList.size());

    for (const QString &id : m.recycleList) {
        const std::shared_ptr<Entity> e = m.entityVos.value(id);
        QVERIFY(e);
        QCOMPARE(e->status, qint64(1));
        QVERIFY(e->parent.isEmpty());
        QVERIFY(e->children.isEmpty());
        QVERIFY(!m.allNoteList.contains(id));
    }
    for (const QString &id : m.favList)
        QVERIFY2(m.allNoteList.contains(id), "a favourite that is not a live note");
}

void TestNoteTree::sequences_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QStringList>("recycled");

    const QString base = QStringLiteral("R(S) A(A1(A1a) A2) B");
    QTest::newRow("fixture") << QStringList{} << base << QStringList{};
    QTest::newRow("add a child") << QStringList{"add B C"} << "R(S) A(A1(A1a) A2) B(C)" << QStringList{};
    QTest::newRow("copy goes last among siblings, without children")
        << QStringList{"copy A1"} << "R(S) A(A1(A1a) A2 A1-copy) B" << QStringList{};
    QTest::newRow("copy of a root note, then of the copy")
        << QStringList{"copy B", "copy B-copy"} << "R(S) A(A1(A1a) A2) B B-copy B-copy-copy" << QStringList{};
    QTest::newRow("move as child") << QStringList{"move A1 B child"} << "R(S) A(A2) B(A1(A1a))" << QStringList{};
    QTest::newRow("move below a root note")
        << QStringList{"move A1a R below"} << "R(S) A1a A(A1 A2) B" << QStringList{};
    QTest::newRow("move a root note below a child")
        << QStringList{"move B A1 below"} << "R(S) A(A1(A1a) B A2)" << QStringList{};
    QTest::newRow("move to the front of the root list")
        << QStringList{"move A1a root"} << "A1a R(S) A(A1 A2) B" << QStringList{};
    QTest::newRow("drop on own parent makes it first")
        << QStringList{"move A2 A below"} << "R(S) A(A2 A1(A1a)) B" << QStringList{};
    QTest::newRow("move into own subtree refused") << QStringList{"move A A1a child"} << base << QStringList{};
    QTest::newRow("move onto itself refused") << QStringList{"move A A child"} << base << QStringList{};
    QTest::newRow("delete a subtree") << QStringList{"delete A"} << "R(S) B" << QStringList{"A", "A1", "A1a", "A2"};
    QTest::newRow("delete a leaf") << QStringList{"delete A1a"} << "R(S) A(A1 A2) B" << QStringList{"A1a"};
    QTest::newRow("restore one note of a deleted subtree")
        << QStringList{"delete A", "restore A1"} << "R(S) B A1" << QStringList{"A", "A1a", "A2"};
    QTest::newRow("delete for good")
        << QStringList{"delete A1", "forever A1"} << "R(S) A(A2) B" << QStringList{"A1a"};
    QTest::newRow("empty the recycle bin") << QStringList{"delete A", "clear"} << "R(S) B" << QStringList{};
    QTest::newRow("move, delete, restore")
        << QStringList{"move A1 B child", "delete B", "restore A1"} << "R(S) A(A2) A1" << QStringList{"A1a", "B"};
    QTest::newRow("favourite deleted")
        << QStringList{"fav A1", "fav A2", "delete A1"} << "R(S) A(A2) B" << QStringList{"A1", "A1a"};
    QTest::newRow("live note removed for good (sync)")
        << QStringList{"fav A1a", "forever A1a"} << "R(S) A(A1 A2) B" << QStringList{};
}

void TestNoteTree::sequences()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, tree);
    QFETCH(QStringList, recycled);

    f.buildTree();
    for (const QString &step : steps) {
        apply(step);
        if (QTest::currentTestFailed())
            return;
        checkInvariants(*f.m);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after step ") + step));
    }
    QTest::qWait(0); // deferred uploads and renumbering
    QCOMPARE(f.treeText(), tree);
    QStringList inBin = f.titles(f.m->recycleList);
    inBin.sort();
    QCOMPARE(inBin, recycled);

    // What was written reads back as the same tree.
    QVERIFY(f.m->flushPendingSaves());
    std::unique_ptr<NoteMachine> again = f.makeMachine();
    QVERIFY(again->init());
    QCOMPARE(f.treeText(*again, again->foldList), tree);
    QCOMPARE(QSet<QString>(again->recycleList.cbegin(), again->recycleList.cend()),
             QSet<QString>(f.m->recycleList.cbegin(), f.m->recycleList.cend()));
    checkInvariants(*again);
    for (const QString &id : f.m->allNoteList) {
        const std::shared_ptr<Entity> e = again->getEntityDetailById(id);
        QVERIFY(e);
        QCOMPARE(e->parent, f.m->entityVos.value(id)->parent);
        QCOMPARE(e->children, f.m->entityVos.value(id)->children);
    }
}

void TestNoteTree::renumbering()
{
    // Start from an empty tree.
    f.m->deleteEntity(f.id("R"), true);
    f.m->clearRecycle();
    QVERIFY(f.m->allNoteList.isEmpty());
    QVERIFY(f.m->curEntityId.isEmpty());

    f.m->treeDelays.renumber = 50;
    const QString first = f.add("first");
    const QString second = f.add("second");
    QCOMPARE(f.note("first")->askParentId, QStringLiteral("1"));
    QCOMPARE(f.note("second")->askParentId, QStringLiteral("2"));

    f.cloud->extras.clear();
    QVERIFY(f.m->moveEntity(second));
    QCOMPARE(f.m->foldList, (QStringList{second, first}));
    // Positions change only a second (here: the shortened delay) later, numbered from 0.
    QCOMPARE(f.note("second")->askParentId, QStringLiteral("2"));
    QTRY_COMPARE(f.note("second")->askParentId, QStringLiteral("0"));
    QCOMPARE(f.note("first")->askParentId, QStringLiteral("1"));
    QVERIFY(f.cloud->extras.contains(second + "|askParentId|0"));
    QVERIFY(f.cloud->extras.contains(second + "|parent|"));

    const OrderedJson onDisk = OrderedJson::parse(
        readAbsoluteText(getLocalPath() + "/entity/" + second + ".json").value_or("{}").toStdString());
    QCOMPARE(onDisk.value("askParentId", std::string()), std::string("0"));

    // A note created afterwards gets the list's new length, which may repeat a number.
    f.add("third");
    QCOMPARE(f.note("third")->askParentId, QStringLiteral("3"));
}

void TestNoteTree::renumberingInSlices_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("left alone") << QString();
    QTest::newRow("another note dropped between slices") << QStringLiteral("drop");
    QTest::newRow("finished by a flush") << QStringLiteral("flush");
}

// A long sibling list is renumbered a slice at a time: the result, the files and the order of the
// server calls are those of one pass over the list as it stands at the end.
void TestNoteTree::renumberingInSlices()
{
    QFETCH(QString, meanwhile);
    f.m->deleteEntity(f.id("R"), true);
    f.m->clearRecycle();
    QStringList made;
    for (int i = 0; i < 40; ++i)
        made.append(f.add(QStringLiteral("n%1").arg(i)));
    QVERIFY(f.m->flushPendingSaves());
    f.cloud->extras.clear();
    f.m->treeDelays.renumberSliceUs = 1; // one note a slice

    // Dropped where it is, first: every root gets a new number (they were numbered from 1).
    QVERIFY(f.m->moveEntity(made.constFirst()));
    QTest::qWait(0);
    if (meanwhile == QLatin1String("drop")) {
        QVERIFY(f.m->moveEntity(made.at(5)));
    } else if (meanwhile == QLatin1String("flush")) {
        QVERIFY(f.m->flushPendingSaves());
        QVERIFY(!f.m->hasPendingSaves());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!f.m->hasPendingSaves(), 20000);
    QVERIFY(f.m->flushPendingSaves());

    const QStringList roots = f.m->foldList;
    QCOMPARE(roots.size(), 40);
    QStringList lastCalls; // the last number sent for each note
    for (const QString &extra : std::as_const(f.cloud->extras)) {
        if (extra.contains(QLatin1String("|askParentId|")))
            lastCalls.append(extra);
    }
    for (qsizetype i = 0; i < roots.size(); ++i) {
        const QString position = QString::number(i);
        QCOMPARE(f.m->entityVos.value(roots.at(i))->askParentId, position);
        const OrderedJson onDisk = OrderedJson::parse(
            readAbsoluteText(getLocalPath() + "/entity/" + roots.at(i) + ".json").value_or("{}").toStdString());
        QCOMPARE(QString::fromStdString(onDisk.value("askParentId", std::string())), position);
    }
    if (meanwhile.isEmpty()) {
        // Every note numbered anew, in list order.
        QStringList expected;
        for (qsizetype i = 0; i < roots.size(); ++i)
            expected.append(roots.at(i) + "|askParentId|" + QString::number(i));
        QCOMPARE(lastCalls, expected);
    }
}

void TestNoteTree::newNotes()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    Entity::Update secret;
    secret.isSecret = true;
    f.note("B")->update(secret);

    f.tick();
    m.addEntity(0, f.id("B"), "journal", "child");
    const std::shared_ptr<Entity> child = m.curEntity;
    QVERIFY(child);
    QCOMPARE(child->title, QStringLiteral("child"));
    QCOMPARE(child->parent, f.id("B"));
    QVERIFY(child->isSecret);
    QCOMPARE(child->tags, QStringList{"journal"});
    QVERIFY(!m.tagList.contains("journal"));
    QCOMPARE(child->askParentId, QStringLiteral("1"));
    QCOMPARE(child->version, QStringLiteral("3.5.6"));
    QVERIFY(child->isExpanded);
    QCOMPARE(m.curFoldType, QStringLiteral("ALL"));
    QCOMPARE(m.searchList.first().id, child->id);
    QTRY_VERIFY(f.cloud->uploads.contains(child->id));

    // A child under a note that cannot be read is not created.
    const qsizetype count = m.allNoteList.size();
    m.addEntity(0, "99999999-0000-4000-8000-000000000000");
    m.addEntity(0, "../outside");
    QCOMPARE(m.allNoteList.size(), count);

    const QString simple = m.addEntitySimple("{FILE}/x.pdf", "simple");
    QCOMPARE(m.entityVos.value(simple)->bgFilePath, QStringLiteral("{FILE}/x.pdf"));
    QCOMPARE(m.foldList.last(), simple);
    QVERIFY(m.curEntityId != simple);
    QTRY_VERIFY(f.cloud->uploads.contains(simple));
}

void TestNoteTree::copyNotes()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    std::shared_ptr<Entity> source = m.getEntityDetailById(f.id("A1"));
    Entity::Update u;
    u.content = QStringLiteral("source text\n\n");
    u.tags = QStringList{"t1"};
    u.flowChartContent = QStringLiteral(R"({"components":[],"links":[]})");
    source->update(u);
    QVERIFY(source->save());
    m.toggleFav(f.id("A1"));

    const std::shared_ptr<Entity> copy = m.copyEntity(f.id("A1"));
    QVERIFY(copy);
    QCOMPARE(copy->title, QStringLiteral("A1-copy"));
    QCOMPARE(copy->content, std::optional<QString>(QStringLiteral("source text\n\n")));
    QCOMPARE(copy->summary, QStringLiteral("source text"));
    QCOMPARE(copy->tags, QStringList{"t1"});
    QCOMPARE(copy->flowChartContent, source->flowChartContent);
    QVERIFY(copy->children.isEmpty());
    QVERIFY(copy->askParentId.isEmpty());
    QVERIFY(!m.favList.contains(copy->id));
    QCOMPARE(m.curEntity, copy);
    QCOMPARE(m.curEntityId, copy->id);
    QCOMPARE(f.note("A")->children.last(), copy->id);

    QVERIFY(!m.copyEntity("99999999-0000-4000-8000-000000000000"));
}

void TestNoteTree::moveRefusedWhenTargetUnreadable()
{
    f.buildTree();
    NoteMachine &m = *f.m;

    // A target that names no note.
    QVERIFY(!m.moveEntity(f.id("A2"), "99999999-0000-4000-8000-000000000000", true));
    QVERIFY(!m.moveEntity(f.id("A2"), "../../etc", false));
    // Below a note whose parent cannot be read: A1a's parent A1 is gone from memory and disk.
    const QString a1 = f.id("A1");
    const QString a1a = f.id("A1a");
    m.entityVos.remove(a1);
    QVERIFY(QFile::remove(getLocalPath() + "/entity/" + a1 + ".json"));
    QVERIFY(!m.moveEntity(f.id("A2"), a1a, false));

    // A2 stayed where it was.
    QCOMPARE(f.note("A2")->parent, f.id("A"));
    QVERIFY(f.note("A")->children.contains(f.id("A2")));
    QVERIFY(m.allNoteList.contains(f.id("A2")));
}

// The parents a move reads again keep their expanded flag, so the folder a note was dropped into
// stays open in the tree.
void TestNoteTree::moveKeepsFoldersOpen()
{
    f.buildTree();
    f.m->switchEntity(f.id("B"));
    for (const QString &t : {QStringLiteral("A"), QStringLiteral("A1")}) {
        f.note(t)->clearContent();
        f.note(t)->isExpanded = true;
    }
    f.note("A2")->isExpanded = false;
    QVERIFY(f.m->moveEntity(f.id("B"), f.id("A1"), false)); // below A1: A is read again
    QVERIFY(f.note("A")->isLoaded());
    QVERIFY(f.note("A")->isExpanded);
    QVERIFY(f.m->moveEntity(f.id("A1a"), QString(), false)); // out of A1: A1 is read again
    QVERIFY(f.note("A1")->isExpanded);
    QVERIFY(!f.m->getEntityDetailById(f.id("A2"))->isExpanded);
}

void TestNoteTree::deleteCurrentPicksNewest()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    m.switchEntity(f.id("B"));
    f.tick();
    Entity::Update touch;
    touch.title = QStringLiteral("A1 renamed");
    f.note("A1")->update(touch); // now the most recently updated
    f.tick();
    m.deleteEntity(f.id("B"));
    QCOMPARE(m.curEntityId, f.id("A1"));
    QVERIFY(m.curEntity && m.curEntity->isLoaded());
    QCOMPARE(f.cloud->recycles.last(), qMakePair(f.id("B"), true));

    // Deleting the last live notes leaves no current note.
    for (const QString &root : QStringList(m.foldList))
        m.deleteEntity(root, true);
    QVERIFY(m.allNoteList.isEmpty());
    QVERIFY(m.curEntityId.isEmpty());
    QVERIFY(!m.curEntity);

    // Emptying the recycle bin sends one request with every id; an empty bin still sends one.
    const qsizetype inBin = m.recycleList.size();
    m.clearRecycle();
    QCOMPARE(f.cloud->forevers.last().size(), inBin);
    m.clearRecycle();
    QVERIFY(f.cloud->forevers.last().isEmpty());
    QCOMPARE(m.entityVos.size(), 0);
    QCOMPARE(QDir(getLocalPath() + "/entity").entryList(QDir::Files).size(), 0);
}

void TestNoteTree::deleteForeverLeavesNoDanglingId()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    const QString a1a = f.id("A1a");
    m.toggleFav(a1a);
    m.switchEntityOnly(a1a);
    // The synchronisation removes a note the server reports deleted, live or not.
    m.deleteEntityForever(a1a, false, false);
    for (const QStringList *list : {&m.allNoteList, &m.foldList, &m.favList, &m.recycleList})
        QVERIFY(!list->contains(a1a));
    QVERIFY(!f.note("A1")->children.contains(a1a));
    QVERIFY(!m.entityVos.contains(a1a));
    QVERIFY(m.curEntityId.isEmpty());
    QVERIFY(!m.curEntity);
    QVERIFY(!QFile::exists(getLocalPath() + "/entity/" + a1a + ".json"));
    QVERIFY(f.cloud->forevers.isEmpty());
    QVERIFY(!m.deletedList.contains(a1a));

    // From the recycle bin, with refresh and server call.
    m.deleteEntity(f.id("B"));
    m.deleteEntityForever(f.id("B"));
    QVERIFY(m.deletedList.contains(f.id("B")));
    QCOMPARE(f.cloud->forevers.last(), QStringList{f.id("B")});
}

// A note with descendants, one of them current and tagged: all reach the recycle bin with their
// files written, the server hears of each note descendants first, and a note restored at once
// keeps its restored state on disk.
void TestNoteTree::deleteSubtreeInOneBatch()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    m.switchEntity(f.id("A1a"));
    f.note("A1a")->tags = {QStringLiteral("deep")};
    m.tagList.append(QStringLiteral("deep"));
    f.tick();
    Entity::Update touch;
    touch.title = QStringLiteral("B renamed");
    f.note("B")->update(touch); // the newest note that stays
    f.tick();
    f.cloud->recycles.clear();
    // A damaged tree that loops back to the deleted note is walked once.
    f.note("A1a")->children = {f.id("A")};
    const QStringList binBefore = m.recycleList;

    m.deleteEntity(f.id("A"), true);
    QCOMPARE(f.cloud->recycles,
             (QList<QPair<QString, bool>>{{f.id("A1a"), true}, {f.id("A1"), true}, {f.id("A2"), true}, {f.id("A"), true}}));
    // The recycle bin gets the subtree at its start, the note taken last first.
    QCOMPARE(m.recycleList, (QStringList{f.id("A2"), f.id("A1a"), f.id("A1"), f.id("A")} + binBefore));
    for (const QString &title : {QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A1a"), QStringLiteral("A2")})
        QVERIFY(!m.allNoteList.contains(f.id(title)) && !m.foldList.contains(f.id(title)));
    QCOMPARE(m.curEntityId, f.id("B"));
    QVERIFY(!m.tagList.contains(QStringLiteral("deep")));
    QCOMPARE(f.treeText(), QStringLiteral("R(S) B"));

    m.recycleEntity(f.id("A2")); // saved again while the batch may still be on its way
    QVERIFY(m.flushPendingSaves());
    std::unique_ptr<NoteMachine> again = f.makeMachine();
    QVERIFY(again->init());
    for (const QString &title : {QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A1a")}) {
        const std::shared_ptr<Entity> e = again->getEntityDetailById(f.id(title));
        QVERIFY(e);
        QCOMPARE(e->status, qint64(1));
        QVERIFY(e->parent.isEmpty());
        QVERIFY(e->children.isEmpty());
        QVERIFY(again->recycleList.contains(f.id(title)));
    }
    // The tag went with its note, and stays on it in the recycle bin.
    QCOMPARE(again->getEntityDetailById(f.id("A1a"))->tags, QStringList{QStringLiteral("deep")});
    QVERIFY(!again->tagList.contains(QStringLiteral("deep")));
    const std::shared_ptr<Entity> restored = again->getEntityDetailById(f.id("A2"));
    QVERIFY(restored);
    QCOMPARE(restored->status, qint64(0));
    QVERIFY(again->allNoteList.contains(f.id("A2")));
}

// The notes of a large subtree reach the save queue over turns of the event loop: a note read
// from its file meanwhile is read as recycled, and what lands on disk is the whole subtree in
// the recycle bin.
void TestNoteTree::deleteSubtreeSavedInSlices()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    QStringList made;
    for (int i = 0; i < 40; ++i)
        made.append(f.add(QStringLiteral("c%1").arg(i), QStringLiteral("A2")));
    m.switchEntity(f.id("B"));
    QVERIFY(m.flushPendingSaves());
    // Unloaded: asking for one reads its file.
    for (const QString &id : std::as_const(made))
        m.entityVos.value(id)->clearContent();
    m.treeDelays.recycleSliceUs = 1; // a few notes a slice

    m.deleteEntity(f.id("A"), true);
    QVERIFY(m.hasPendingSaves());
    for (const QString &id : std::as_const(made)) {
        const std::shared_ptr<Entity> read = m.getEntityDetailById(id);
        QVERIFY(read);
        QCOMPARE(read->status, qint64(1));
        QVERIFY(read->parent.isEmpty());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m.hasPendingSaves(), 20000);

    std::unique_ptr<NoteMachine> again = f.makeMachine();
    QVERIFY(again->init());
    QCOMPARE(again->recycleList.size(), made.size() + 4);
    for (const QString &id : std::as_const(made)) {
        QVERIFY(again->recycleList.contains(id));
        const std::shared_ptr<Entity> e = again->getEntityDetailById(id);
        QVERIFY(e);
        QCOMPARE(e->status, qint64(1));
        QVERIFY(e->parent.isEmpty());
    }
    QCOMPARE(again->foldList, m.foldList);
    QVERIFY(!again->foldList.contains(f.id("A")));
}

// The list rows of a subtree deleted from the tree are dropped over later turns of the event loop
// (a few rows a slice here), before any step queued after the delete runs: the list is then the
// one made afresh from the notes left. A list made again meanwhile is kept as it was made.
void TestNoteTree::deleteSubtreeListRowsInTurns_data()
{
    QTest::addColumn<bool>("remadeMeanwhile");
    QTest::newRow("dropped in slices") << false;
    QTest::newRow("list made again meanwhile") << true;
}

void TestNoteTree::deleteSubtreeListRowsInTurns()
{
    QFETCH(bool, remadeMeanwhile);
    f.buildTree();
    NoteMachine &m = *f.m;
    for (int i = 0; i < 150; ++i)
        f.add(QStringLiteral("a%1").arg(i), QStringLiteral("A2"));
    for (int i = 0; i < 150; ++i)
        f.add(QStringLiteral("b%1").arg(i), QStringLiteral("B"));
    m.switchEntity(f.id("B"));
    m.updateSearchList(m.allNoteList);
    QVERIFY(m.flushPendingSaves());
    m.treeDelays.rowDropSliceUs = 1; // 64 rows a slice

    const qsizetype left = m.allNoteList.size() - 154;
    m.deleteSubtreeInTurns(f.id("A"));
    QCOMPARE(m.allNoteList.size(), left);
    if (remadeMeanwhile)
        m.updateSearchList(m.allNoteList);
    bool listedAfter = false;
    m.inTurnOfItsOwn([&] {
        listedAfter = true;
        QCOMPARE(m.searchList.size(), left);
    });
    QTRY_VERIFY(listedAfter);
    const QList<NoteListRow> dropped = m.searchList;
    m.updateSearchList(m.allNoteList);
    QCOMPARE(dropped, m.searchList);
    QCOMPARE(m.curEntityId, f.id("B"));
}

// The index of a large store is copied for saving over turns of the event loop: a save made
// meanwhile takes its place, and what lands on disk is the store as it was at the last save.
void TestNoteTree::largeIndexSavedInSlices()
{
    NoteMachine &m = *f.m;
    QStringList made;
    for (int i = 0; i < 2500; ++i) {
        Entity::NewOptions o;
        o.title = QStringLiteral("bulk %1").arg(i);
        auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
        m.entityVos.insert(note->id, note);
        m.allNoteList.append(note->id);
        m.foldList.append(note->id);
        made.append(note->id);
    }
    m.save();
    QVERIFY(m.hasPendingSaves());
    Entity::Update rename;
    rename.title = QStringLiteral("renamed");
    m.entityVos.value(made.last())->update(rename);
    m.save();
    QTRY_VERIFY(!m.hasPendingSaves());
    std::unique_ptr<NoteMachine> again = f.makeMachine();
    QVERIFY(again->init());
    QCOMPARE(again->foldList.mid(again->foldList.size() - made.size()), made);
    QCOMPARE(again->entityVos.value(made.last())->title, QStringLiteral("renamed"));
}

void TestNoteTree::switchUnloadsPreviousNote()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    m.switchEntityOnly(f.id("A1"));
    const std::shared_ptr<Entity> a1 = m.curEntity;
    QVERIFY(a1 && a1->isLoaded() && a1->isExpanded);
    m.isFileCenter = true;
    m.curFoldType = QStringLiteral("RECYCLE");
    m.switchEntityOnly(f.id("A2"));
    QVERIFY(!a1->isLoaded());
    QVERIFY(!m.isFileCenter);
    QCOMPARE(m.curFoldType, QStringLiteral("RECYCLE")); // switchEntityOnly leaves the list alone
    m.curTag = QStringLiteral("tag");
    m.switchEntity(f.id("B"));
    QCOMPARE(m.curFoldType, QStringLiteral("ALL"));
    QVERIFY(m.curTag.isEmpty());

    QVERIFY(m.curEntity->isLoaded());

    // A missing id means the first live note.
    m.switchEntityOnly(QString());
    QCOMPARE(m.curEntityId, m.allNoteList.first());

    // A note set current by id only (as a command-line file is) does not overwrite the note map
    // entry of the new id with the old note.
    const QString previous = m.curEntity->id;
    m.curEntityId = f.id("A2");
    m.switchEntityOnly(f.id("A2"));
    QCOMPARE(m.entityVos.value(f.id("A2"))->title, QStringLiteral("A2"));
    QCOMPARE(m.entityVos.value(previous)->id, previous);

    m.onToggleFold(f.id("A"));
    const bool expanded = f.note("A")->isExpanded;
    m.onToggleFold(f.id("A"));
    QCOMPARE(f.note("A")->isExpanded, !expanded);
}

void TestNoteTree::breadcrumb()
{
    f.buildTree();
    NoteMachine &m = *f.m;
    m.switchEntityOnly(f.id("A"));
    QVERIFY(m.getEntityPath().isEmpty());
    m.switchEntityOnly(f.id("A1a"));
    const QList<QVariantMap> path = m.getEntityPath();
    QCOMPARE(path.size(), 2);
    QCOMPARE(path.at(0).value("title").toString(), QStringLiteral("A"));
    QCOMPARE(path.at(0).value("id").toString(), f.id("A"));
    QCOMPARE(path.at(1).value("title").toString(), QStringLiteral("A1"));
}

void TestNoteTree::openFileDirect_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");

    const QString ten(10, QLatin1Char('\n'));
    QTest::newRow("markdown") << "notes.today.md" << QByteArray("# Hi\u200b\r\nthere") << true << "notes"
                              << QStringLiteral("# Hi\n\nthere") + ten;
    QTest::newRow("text") << "plain.txt" << QByteArray("a\r\n\r\nb") << true << "plain"
                          << QStringLiteral("a\n\nb") + ten;
    QTest::newRow("extension compared exactly") << "LOUD.MD" << QByteArray("x") << false << "" << "";
    QTest::newRow("capital PDF refused") << "scan.PDF" << QByteArray("%PDF") << false << "" << "";
    QTest::newRow("other extension") << "image.png" << QByteArray("x") << false << "" << "";
    QTest::newRow("no extension") << "md" << QByteArray("x") << false << "" << "";
    QTest::newRow("pdf becomes a background") << "scan.pdf" << QByteArray("%PDF-1.4") << true << "scan.pdf" << ten;
}

void TestNoteTree::openFileDirect()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    QFETCH(QString, title);
    QFETCH(QString, content);

    QTemporaryDir outside;
    const QString path = outside.filePath(name);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    NoteMachine &m = *f.m;
    const qsizetype before = m.allNoteList.size();
    const QString current = m.curEntityId;
    const std::optional<QString> id = m.openFileDirect(path);
    QCOMPARE(id.has_value(), opens);
    if (!opens) {
        QCOMPARE(m.allNoteList.size(), before);
        QCOMPARE(m.curEntityId, current);
        QVERIFY(!m.openFileDirect(outside.filePath("missing.md")));
        return;
    }
    QCOMPARE(m.curEntityId, *id);
    const std::shared_ptr<Entity> note = m.getEntityDetailById(*id);
    QVERIFY(note);
    QCOMPARE(note->title, title);
    QCOMPARE(note->content, std::optional<QString>(content));
    QCOMPARE(m.foldList.last(), *id);
    QVERIFY(QFile::exists(getLocalPath() + "/entity/" + *id + ".json"));
    if (name.endsWith(".pdf")) {
        QVERIFY(note->bgFilePath.startsWith("{FILE}/"));
        QVERIFY(note->bgFilePath.endsWith(".pdf"));
        const QString stored = note->bgFilePath.mid(7);
        QCOMPARE(readAbsoluteText(getLocalPath() + "/file/" + stored).value_or(QString()), QString(bytes));
        QTRY_COMPARE(f.cloud->fileUploads, QStringList{stored + "|pdf"});
    }
}

void TestNoteTree::importRefusesParentOutsideDataFolder()
{
    QTemporaryDir outside;
    const QString path = outside.filePath("a.md");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text");
    }
    NoteMachine &m = *f.m;
    const qsizetype before = m.allNoteList.size();
    QVERIFY(m.importFile(path, "../../outside").isEmpty());
    QVERIFY(m.importFile(path, "99999999-0000-4000-8000-000000000000").isEmpty());
    QCOMPARE(m.allNoteList.size(), before);
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{"a.md"});

    // Under a readable parent: appended to its children.
    const QString id = m.importFile(path, f.id("R"));
    QVERIFY(!id.isEmpty());
    QCOMPARE(f.note("R")->children.last(), id);
    QCOMPARE(m.entityVos.value(id)->parent, f.id("R"));
}

void TestNoteTree::adoptUnlistedNoteFiles()
{
    f.buildTree();
    QVERIFY(f.m->flushPendingSaves());
    const QString live = QStringLiteral("dddddddd-0000-4000-8000-000000000004");
    const QString recycled = QStringLiteral("eeeeeeee-0000-4000-8000-000000000005");
    const QString gone = QStringLiteral("ffffffff-0000-4000-8000-000000000006");
    for (const auto &[id, status] : {std::pair{live, 0}, std::pair{recycled, 1}, std::pair{gone, 2}}) {
        Entity e(QStringLiteral("3.5.6"), Entity::NewOptions{id, QStringLiteral("loose"), QString(), status});
        QVERIFY(e.save());
    }
    std::unique_ptr<NoteMachine> again = f.makeMachine();
    QVERIFY(again->init());
    QCOMPARE(again->foldList.last(), live);
    QVERIFY(again->allNoteList.contains(live));
    QVERIFY(again->recycleList.contains(recycled));
    QVERIFY(!again->allNoteList.contains(gone) && !again->recycleList.contains(gone));
}

QTEST_GUILESS_MAIN(TestNoteTree)
#include "tst_note_tree.moc"
