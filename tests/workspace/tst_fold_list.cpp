// The note tree of the left menu: its rows as an item model (checked by QAbstractItemModelTester
// through every kind of store change), the view's expansion and parts, what the rows do, the drops
// of a dragged note with their questions, the renumbering after a move, and the tag rows.

#include "workspace_fixture.h"

#include "workspace/fold_actions.h"
#include "workspace/fold_item_line.h"
#include "workspace/fold_list.h"
#include "workspace/fold_machine.h"
#include "workspace/fold_rules.h"
#include "workspace/fold_tree_model.h"
#include "workspace/menu_drawer.h"
#include "workspace/menu_item.h"
#include "workspace/note_list_model.h"

#include "editor/page/note_page_scene.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QMenu>

using Kind = FoldTreeModel::Kind;

namespace {
// Every row of the tree model and what it shows, one line a row, indented by depth.
QString rowLooks(FoldTreeModel &model, const QModelIndex &parent = {}, int depth = 0)
{
    QString text;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex row = model.index(r, 0, parent);
        text += QString(depth * 2, QLatin1Char(' ')) + row.data().toString() + QLatin1Char(' ')
            + row.data(FoldTreeModel::IdRole).toString()
            + QStringLiteral(" kind=%1 depth=%2 arrow=%3 open=%4 selected=%5 secret=%6\n")
                  .arg(row.data(FoldTreeModel::KindRole).toInt())
                  .arg(row.data(FoldTreeModel::DepthRole).toInt())
                  .arg(row.data(FoldTreeModel::HasChildrenRole).toBool())
                  .arg(row.data(FoldTreeModel::ExpandedRole).toBool())
                  .arg(row.data(FoldTreeModel::SelectedRole).toBool())
                  .arg(row.data(FoldTreeModel::IsSecretRole).toBool());
        text += rowLooks(model, row, depth + 1);
    }
    return text;
}
} // namespace

class TestFoldList : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // The rows as text, "title" per row and indented children in brackets, as far as they are
    // expanded in the view (or made, without a view).
    static QString rowsText(const FoldTreeModel &model, const QModelIndex &parent, const QTreeView *view)
    {
        QStringList parts;
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex index = model.index(r, 0, parent);
            QString part = index.data().toString();
            const bool open = view ? view->isExpanded(index) : index.data(FoldTreeModel::ExpandedRole).toBool();
            if (open && model.rowCount(index) > 0)
                part += QLatin1Char('(') + rowsText(model, index, view) + QLatin1Char(')');
            parts.append(part);
        }
        return parts.join(QLatin1Char(' '));
    }

    // Every note collapsed (making a note current expands it).
    void collapseAll()
    {
        f.m->entityVos.forEach([](const QString &, const std::shared_ptr<Entity> &note) { note->isExpanded = false; });
    }

    void setSiblingPositions(const QString &parent)
    {
        const QStringList children = f.note(parent)->children;
        for (int i = 0; i < children.size(); ++i) {
            Entity::Update u;
            u.askParentId = QString::number(i);
            f.m->entityVos.value(children.at(i))->update(u);
        }
    }

    // A shown tree over the fixture, laid out.
    struct Shown
    {
        FoldMachine fold;
        std::unique_ptr<FoldList> list;
    };
    std::unique_ptr<Shown> showTree(bool touch = false)
    {
        auto shown = std::make_unique<Shown>();
        shown->list = std::make_unique<FoldList>(*f.context, shown->fold, 200, touch);
        shown->list->resize(200, 700);
        shown->list->show();
        if (!QTest::qWaitForWindowExposed(shown->list.get()))
            return nullptr;
        return shown;
    }
    QPoint rowCentre(const FoldList &list, const QModelIndex &index)
    {
        return list.visualRect(index).center();
    }

private slots:
    void init() { QVERIFY(f.setUpWorkspace()); }
    void cleanup() { f.tearDownWorkspace(); }

    // The model stays consistent through every change the store can make, without ever being
    // reset, and shows what the store holds.
    void modelFollowsTheStore()
    {
        f.buildTree();
        collapseAll();
        FoldMachine fold;
        FoldTreeModel model(*f.m, fold);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        for (const QString &t : {QStringLiteral("A"), QStringLiteral("A1")})
            f.note(t)->isExpanded = true;
        f.m->addTag(QStringLiteral("work"));
        f.m->addTag(QStringLiteral("home"));
        QCOMPARE(rowsText(model, {}, nullptr),
                 QStringLiteral("Favorites Tags(work home) All notes(R A(A1(A1a) A2) B)"));

        const QPersistentModelIndex b = model.findNote(f.id("B"));
        QVERIFY(b.isValid());
        QVERIFY(f.m->moveEntity(f.id("A1"), f.id("B"), true));
        f.note("B")->isExpanded = true;
        f.m->refresh();
        QCOMPARE(rowsText(model, {}, nullptr),
                 QStringLiteral("Favorites Tags(work home) All notes(R A(A2) B(A1(A1a)))"));
        QVERIFY(b.isValid()); // an untouched row keeps its index

        f.add(QStringLiteral("C"));
        f.m->moveEntity(f.id("C"));
        f.note("R")->isExpanded = false;
        f.m->deleteEntity(f.id("A"), true);
        f.m->removeCurTag(QStringLiteral("work"));
        f.m->setSortRule(2);
        f.m->refresh();
        QCOMPARE(rowsText(model, {}, nullptr), QStringLiteral("Favorites Tags(home) All notes(B(A1(A1a)) C R)"));
        fold.onToggleOpen(false);
        QVERIFY(!model.allNotesIndex().data(FoldTreeModel::ExpandedRole).toBool());
        QCOMPARE(resets.count(), 0);

        // The current note's row is selected; a renamed note shows its new title.
        f.m->switchEntity(f.id("B"));
        Entity::Update u;
        u.title = QString();
        f.note("B")->update(u);
        QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
        f.m->refresh();
        const QModelIndex bRow = model.findNote(f.id("B"));
        QVERIFY(bRow.data(FoldTreeModel::SelectedRole).toBool());
        QCOMPARE(bRow.data().toString(), QStringLiteral("Untitled"));
        QVERIFY(changedRows.count() >= 1);
    }

    // A new order of a long root list reaches the rows: a few rows out of place move (the others
    // keep their indexes), many out of place make the list anew; the rows always follow the store.
    void rootOrderChanges_data()
    {
        QTest::addColumn<QList<int>>("order"); // the new root list, as positions in the old one
        QTest::addColumn<bool>("kept");        // the untouched rows keep their indexes
        QList<int> last{40};
        QList<int> first;
        QList<int> swapped;
        QList<int> reversed;
        QList<int> scattered;
        for (int i = 0; i < 40; ++i)
            last.append(i);
        for (int i = 1; i <= 40; ++i)
            first.append(i);
        first.append(0);
        QList<int> upInside;   // row 30 dropped before row 5
        QList<int> downInside; // row 5 dropped after row 30
        for (int i = 0; i <= 40; ++i) {
            if (i != 30)
                upInside.append(i);
            if (i == 4)
                upInside.append(30);
            if (i != 5)
                downInside.append(i);
            if (i == 30)
                downInside.append(5);
        }
        for (int i = 0; i <= 40; ++i) {
            swapped.append(i == 3 ? 30 : i == 30 ? 3 : i);
            reversed.prepend(i);
            scattered.append((i * 7) % 41);
        }
        QTest::newRow("last to the top") << last << true;
        QTest::newRow("first to the end") << first << true;
        QTest::newRow("one up inside") << upInside << true;
        QTest::newRow("one down inside") << downInside << true;
        QTest::newRow("two swapped") << swapped << true;
        QTest::newRow("reversed") << reversed << false;
        QTest::newRow("scattered") << scattered << false;
    }
    void rootOrderChanges()
    {
        QFETCH(QList<int>, order);
        QFETCH(bool, kept);
        for (int i = 0; i < 40; ++i)
            f.add(QStringLiteral("N%1").arg(i));
        collapseAll();
        FoldMachine fold;
        FoldTreeModel model(*f.m, fold);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QStringList before = f.m->foldList;
        QCOMPARE(before.size(), 41);
        QList<QPersistentModelIndex> rows;
        for (const QString &id : before)
            rows.append(QPersistentModelIndex(model.findNote(id)));
        QStringList after;
        for (int k : order)
            after.append(before.at(k));
        f.m->foldList = after;
        f.m->refresh();
        QStringList shown;
        const QModelIndex all = model.allNotesIndex();
        for (int r = 0; r < model.rowCount(all); ++r)
            shown.append(model.index(r, 0, all).data(FoldTreeModel::IdRole).toString());
        QCOMPARE(shown, after);
        int alive = 0;
        for (int k = 0; k < rows.size(); ++k) {
            if (!rows.at(k).isValid())
                continue;
            ++alive;
            QCOMPARE(rows.at(k).data(FoldTreeModel::IdRole).toString(), before.at(k));
        }
        QCOMPARE(alive == rows.size(), kept);
    }

    // Only live root notes of the note map are root rows; missing children are skipped; a damaged
    // tree (a child listed twice, a note below itself, a loop back up) shows each note once on its
    // way down, whether its children list is short or long.
    void damagedTreeRows_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("leaf"); // a row whose only children are left out
        QTest::newRow("loop back to the root") << "loop" << "R A(A1(A1a) A2) B" << "A1a";
        QTest::newRow("child listed twice") << "repeat" << "R A(A1(A1a) A2) B" << "A1a";
        QTest::newRow("note below itself") << "self" << "R A(A1(A1a) A2) B" << "A1a";
        QTest::newRow("loop among many children")
            << "long loop" << "R A(A1(A1a(B C0 C1 C2 C3 C4 C5 C6 C7 C8 C9)) A2) B C0 C1 C2 C3 C4 C5 C6 C7 C8 C9"
            << "C9";
    }
    void damagedTreeRows()
    {
        QFETCH(QString, damage);
        QFETCH(QString, rows);
        QFETCH(QString, leaf);
        f.buildTree();
        const QString missing = QStringLiteral("99999999-0000-4000-8000-000000000000");
        f.m->foldList.append(missing);
        f.m->foldList.append(f.id("A1")); // has a parent
        f.note("A")->children.insert(1, missing);
        if (damage == QLatin1String("loop")) {
            f.note("A1a")->children.append(f.id("A"));
        } else if (damage == QLatin1String("repeat")) {
            f.note("A")->children.append(f.id("A1"));
            f.note("A1")->children.prepend(f.id("A1a"));
        } else if (damage == QLatin1String("self")) {
            f.note("A1a")->children.append(f.id("A1a"));
        } else {
            // Ten roots listed below A1a too, among them a loop back to A1 and a repeat.
            for (int i = 0; i < 10; ++i)
                f.add(QStringLiteral("C%1").arg(i));
            QStringList &below = f.note("A1a")->children;
            below.append(f.id("B"));
            for (int i = 0; i < 10; ++i) {
                const QString title = QStringLiteral("C%1").arg(i);
                below.append(f.id(title));
                if (i == 4)
                    below.append(f.id("A1"));
                f.note(title)->children.append(f.id(title)); // and each below itself
            }
            below.append(f.id("C3"));
        }
        const QString recycled = f.add(QStringLiteral("Gone"));
        f.m->deleteEntity(recycled);
        f.m->foldList.append(recycled); // status 1
        collapseAll();
        for (const QString &t : {QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A1a")})
            f.note(t)->isExpanded = true;
        FoldMachine fold;
        FoldTreeModel model(*f.m, fold);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rowsText(model, model.allNotesIndex(), nullptr), rows);
        const QModelIndex leafRow = model.findNote(f.id(leaf));
        QVERIFY(leafRow.isValid());
        QVERIFY(!leafRow.data(FoldTreeModel::HasChildrenRole).toBool());
        QCOMPARE(model.rowCount(leafRow), 0);
        // Every note opened: each note's own row shows it once below each row it is listed under.
        f.m->entityVos.forEach([](const QString &, const std::shared_ptr<Entity> &note) { note->isExpanded = true; });
        f.m->refresh();
        QCOMPARE(model.rowCount(model.findNote(f.id(leaf))), 0);
    }

    // The view expands what the flags say, including rows made later, and follows the arrows.
    void viewFollowsTheFlags()
    {
        f.buildTree();
        collapseAll();
        auto shown = showTree();
        QVERIFY(shown);
        FoldList &list = *shown->list;
        FoldTreeModel &model = *list.treeModel();
        QCOMPARE(rowsText(model, {}, &list), QStringLiteral("Favorites Tags All notes(R A B)"));

        // The arrow of a collapsed note asks the server first, then expands.
        f.sync->checkReply = {{QStringLiteral("status"), QStringLiteral("OK")},
                              {QStringLiteral("isNeedUpdate"), true}};
        const QModelIndex a = model.findNote(f.id("A"));
        list.tapAt(FoldItemLine::partsFor(a, list.visualRect(a), true).arrow.center());
        QCOMPARE(f.sync->calls, (QStringList{"checkDockApi " + f.id("A"), "getDockNewApi " + f.id("A")}));
        QCOMPARE(rowsText(model, {}, &list), QStringLiteral("Favorites Tags All notes(R A(A1 A2) B)"));
        f.note("A1")->isExpanded = true;
        f.m->refresh();
        QCOMPARE(rowsText(model, {}, &list), QStringLiteral("Favorites Tags All notes(R A(A1(A1a) A2) B)"));

        // An expanded note collapses at once, without asking.
        f.sync->calls.clear();
        const QModelIndex a2 = model.findNote(f.id("A"));
        list.tapAt(FoldItemLine::partsFor(a2, list.visualRect(a2), true).arrow.center());
        QVERIFY(f.sync->calls.isEmpty());
        QCOMPARE(rowsText(model, {}, &list), QStringLiteral("Favorites Tags All notes(R A B)"));

        // "All notes": its arrow closes the roots; a tap on the row opens them again.
        list.tapAt(FoldItemLine::partsFor(model.allNotesIndex(), list.visualRect(model.allNotesIndex()), true)
                       .arrow.center());
        QVERIFY(!shown->fold.allOpen());
        QVERIFY(!list.isExpanded(model.allNotesIndex()));
        list.tapAt(list.visualRect(model.allNotesIndex()).center());
        QVERIFY(shown->fold.allOpen());
        QVERIFY(list.isExpanded(model.allNotesIndex()));
    }

    // A long root list is made in steps: its first rows at once, the rest later. Once all are
    // made the rows and their expansion are those of the list made at once, whatever happened
    // meanwhile: a tap on a row, a change of the store. A change that leaves the list as it was
    // (a note renamed) lets the steps go on instead of making every row at once.
    void longListInSteps_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("expected"); // the rows of "All notes", as far as they are open
        const auto roots = [](int from, int to, const QString &replaced = {}, const QString &with = {}) {
            QStringList titles;
            for (int i = from; i < to; ++i) {
                const QString t = QStringLiteral("N%1").arg(i);
                titles.append(t == replaced ? with : t == QLatin1String("N300") ? t + QStringLiteral("(N300a)") : t);
            }
            return titles.join(QLatin1Char(' '));
        };
        QTest::newRow("nothing") << "" << "R A B " + roots(0, 450);
        QTest::newRow("a tap on a row") << "tap" << "R A(A1 A2) B " + roots(0, 450);
        QTest::newRow("a rename") << "rename" << "R A B " + roots(0, 450, "N320", "Renamed");
        QTest::newRow("a store change") << "change"
                                        << "R A B " + roots(0, 250) + ' ' + roots(251, 450, "N320", "Renamed") + " Z";
    }
    void longListInSteps()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, expected);
        f.buildTree();
        collapseAll();
        const auto addRoot = [this](const QString &title, const QString &parent = {}) {
            Entity::NewOptions o;
            o.title = title;
            auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
            note->parent = parent.isEmpty() ? QString() : f.id(parent);
            f.m->entityVos.insert(note->id, note);
            f.m->allNoteList.append(note->id);
            if (parent.isEmpty())
                f.m->foldList.append(note->id);
            else
                f.note(parent)->children.append(note->id);
            f.ids.insert(title, note->id);
        };
        for (int i = 0; i < 450; ++i)
            addRoot(QStringLiteral("N%1").arg(i));
        addRoot(QStringLiteral("N300a"), QStringLiteral("N300"));
        f.note("N300")->isExpanded = true;

        FoldMachine fold;
        FoldList list(*f.context, fold, 200, false);
        list.resize(200, 700);
        list.show();
        FoldTreeModel &model = *list.treeModel();
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model.isStaging());
        QCOMPARE(model.rowCount(model.allNotesIndex()), FoldTreeModel::kFirstRows);
        if (meanwhile == QLatin1String("tap")) {
            const QModelIndex a = model.findNote(f.id("A"));
            list.tapAt(list.visualRect(a).center());
            QTRY_COMPARE(f.m->curEntityId, f.id("A"));
        } else if (meanwhile == QLatin1String("change")) {
            f.m->foldList.removeAll(f.id("N250"));
            Entity::Update u;
            u.title = QStringLiteral("Renamed");
            f.note("N320")->update(u);
            addRoot(QStringLiteral("Z"));
            f.m->refresh();
            QVERIFY(!model.isStaging());
        } else if (meanwhile == QLatin1String("rename")) {
            Entity::Update u;
            u.title = QStringLiteral("Renamed");
            f.note("N320")->update(u);
            f.m->refresh();
            QVERIFY(model.isStaging());
            QCOMPARE(model.rowCount(model.allNotesIndex()), FoldTreeModel::kFirstRows);
        }
        QTRY_VERIFY(!model.isStaging());
        QCOMPARE(rowsText(model, model.allNotesIndex(), &list), expected);
        QCOMPARE(model.rowCount(model.allNotesIndex()), f.m->foldList.size());
        const QModelIndex current = model.findNote(f.m->curEntityId);
        QVERIFY(current.isValid());
        QVERIFY(current.data(FoldTreeModel::SelectedRole).toBool());
    }

    // Opening every note at once and closing them again lays out the same rows the first time as
    // every later time, and as a view made with them open; the view opens what the flags say.
    void openingEveryNote()
    {
        f.buildTree();
        // A chain of twelve notes below B, with ten more children below its fourth note.
        QString parent = QStringLiteral("B");
        for (int i = 0; i < 12; ++i) {
            const QString title = QStringLiteral("D%1").arg(i);
            f.add(title, parent);
            parent = title;
        }
        for (int i = 0; i < 10; ++i)
            f.add(QStringLiteral("E%1").arg(i), QStringLiteral("D3"));
        collapseAll();
        auto setAll = [this](bool open) {
            f.m->entityVos.forEach([open](const QString &, const std::shared_ptr<Entity> &note) { note->isExpanded = open; });
            f.m->refresh();
        };
        // The rows as laid out, top down: title, depth and place.
        auto laidOut = [](FoldList &list) {
            QApplication::processEvents();
            QStringList rows;
            for (QModelIndex i = list.model()->index(0, 0); i.isValid(); i = list.indexBelow(i)) {
                rows.append(QStringLiteral("%1/%2@%3")
                                .arg(i.data().toString())
                                .arg(i.data(FoldTreeModel::DepthRole).toInt())
                                .arg(list.visualRect(i).top()));
            }
            return rows;
        };
        auto shown = showTree();
        QVERIFY(shown);
        FoldList &list = *shown->list;
        const QStringList closed = laidOut(list);
        QCOMPARE(closed.size(), 3 + 3);

        setAll(true);
        const QStringList first = laidOut(list);
        QCOMPARE(first.size(), 3 + 2 + 5 + 12 + 10);
        QVERIFY(first.contains(QStringLiteral("D11/12@%1").arg(FoldItemLine::kHeaderHeight * 3
                                                                + FoldItemLine::kNoteHeight * (2 + 5 + 12 - 1))));
        QCOMPARE(rowsText(*list.treeModel(), {}, &list), rowsText(*list.treeModel(), {}, nullptr));
        for (int round = 0; round < 2; ++round) {
            setAll(false);
            QCOMPARE(laidOut(list), closed);
            setAll(true);
            QCOMPARE(laidOut(list), first);
        }
        auto opened = showTree();
        QVERIFY(opened);
        QCOMPARE(laidOut(*opened->list), first);
    }

    // Where the buttons of a row lie, by depth and by hover.
    void rowParts_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("touch");
        QTest::addColumn<int>("actionWidth");
        QTest::addColumn<bool>("hasAdd");
        QTest::newRow("depth 5, hovered") << 5 << true << false << 56 << true;
        QTest::newRow("depth 6, hovered") << 6 << true << false << 30 << false;
        QTest::newRow("desktop, not hovered") << 0 << false << false << 0 << false;
        QTest::newRow("tablet, not hovered") << 0 << false << true << 56 << true;
    }

    void rowParts()
    {
        QFETCH(int, depth);
        QFETCH(bool, hovered);
        QFETCH(bool, touch);
        QFETCH(int, actionWidth);
        QFETCH(bool, hasAdd);
        // A chain seven notes deep, all expanded.
        QString parent;
        for (int d = 0; d <= 6; ++d) {
            parent = f.add(QStringLiteral("N%1").arg(d), d == 0 ? QString() : QStringLiteral("N%1").arg(d - 1));
            f.m->entityVos.value(parent)->isExpanded = true;
        }
        FoldMachine fold;
        FoldTreeModel model(*f.m, fold);
        QVERIFY(model.rowCount(model.allNotesIndex()) > 0);
        const QModelIndex row = model.findNote(f.id(QStringLiteral("N%1").arg(0)));
        QModelIndex index = row;
        for (int d = 0; d < depth; ++d)
            index = model.index(0, 0, index);
        QCOMPARE(index.data(FoldTreeModel::DepthRole).toInt(), depth);
        const QRect rect(0, 0, 200, 32);
        const FoldItemLine::Parts parts = FoldItemLine::partsFor(index, rect, hovered || touch);
        QCOMPARE(parts.actionWidth, actionWidth);
        QCOMPARE(!parts.add.isEmpty(), hasAdd);
        QCOMPARE(parts.arrow.left(), 8 + 14 * depth);
        QCOMPARE(parts.title.width(), 200 - 26 - (8 + 14 * depth) - actionWidth);
        FoldItemLine line(touch);
        QCOMPARE(line.partAt(index, rect, parts.more.isEmpty() ? QPoint(190, 16) : parts.more.center(), hovered),
                 actionWidth ? FoldItemLine::Part::MoreButton : FoldItemLine::Part::Title);
    }

    // Opening a note from its row: it becomes current, all notes are listed, the tag filter goes;
    // a tablet closes its drawer, a phone shows the note page.
    void openingFromTheTree_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<int>("drawerClosed");
        QTest::newRow("desktop") << "Pc" << QStringList{} << 0;
        QTest::newRow("tablet") << "Pad" << QStringList{} << 1;
        QTest::newRow("phone") << "Phone" << QStringList{"/note"} << 0;
    }

    void openingFromTheTree()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, routes);
        QFETCH(int, drawerClosed);
        f.tearDownWorkspace();
        QVERIFY(f.setUpWorkspace(device));
        f.buildTree();
        f.m->setCurFoldType(QStringLiteral("TAG"));
        f.m->curTag = QStringLiteral("x");
        FoldMachine fold;
        FoldActions actions(*f.context, fold);
        // The tree shows what the buttons create, though the store does not notify for it.
        FoldList list(*f.context, fold, 200, false);
        int closed = 0;
        actions.closeDrawer = [&closed] { ++closed; };
        actions.openNote(f.id("A1"));
        QVERIFY(f.editor->isInit());
        QTRY_COMPARE(f.editor->noteId(), f.id("A1"));
        QCOMPARE(f.m->curEntityId, f.id("A1"));
        QCOMPARE(f.m->curFoldType, QStringLiteral("ALL"));
        QVERIFY(f.m->curTag.isEmpty());
        QVERIFY(f.note("A1")->isExpanded);
        QCOMPARE(f.ui->routes, routes);
        QCOMPARE(closed, drawerClosed);

        // New notes from the tree: a root note at the end, a sub-note as the last child.
        f.ui->routes.clear();
        actions.newNote();
        QTRY_COMPARE(f.m->foldList.size(), 4);
        const QString root = f.m->foldList.last();
        QTRY_COMPARE(f.editor->noteId(), root);
        QCOMPARE(list.treeModel()->rowCount(list.treeModel()->allNotesIndex()), 4);
        QVERIFY(list.treeModel()->findNote(root).isValid());
        actions.subNote(f.id("A"), 0);
        QTRY_COMPARE(f.note("A")->children.size(), 3);
        QCOMPARE(f.m->curEntityId, f.note("A")->children.last());
        QTRY_COMPARE(f.editor->noteId(), f.m->curEntityId);
        QCOMPARE(f.ui->routes.size(), device == QLatin1String("Phone") ? 2 : 0);
    }

    // Favorites and the tap on "All notes" change the filter and open the first listed note;
    // with an empty list they open nothing.
    void headerRows()
    {
        f.buildTree();
        FoldMachine fold;
        FoldActions actions(*f.context, fold);
        f.m->switchBar(1);
        actions.switchFav();
        QCOMPARE(f.m->curFoldType, QStringLiteral("FAVOURITE"));
        QCOMPARE(f.m->bar, 2);
        f.settle();
        QVERIFY(!f.editor->isInit());
        QVERIFY(f.sync->calls.isEmpty()); // nothing opened

        f.m->toggleFav(f.id("A2"));
        actions.allTap();
        QCOMPARE(f.m->curFoldType, QStringLiteral("ALL"));
        actions.switchFav();
        QTRY_COMPARE(f.editor->noteId(), f.id("A2"));
        QCOMPARE(f.m->curFoldType, QStringLiteral("FAVOURITE")); // kept by the automatic open

        // The sort dialog offers the five rules with the current one chosen.
        f.ui->choice = 2;
        actions.chooseSortRule(nullptr);
        QCOMPARE(f.ui->selections.last(),
                 QStringLiteral("Please select sort mode|Default (draggable),Folder first (draggable),"
                                "Name (A\u2013Z),Edit time,Create time|0|280"));
        QCOMPARE(f.m->sortRule, 2);
        f.ui->choice = -1;
        actions.chooseSortRule(nullptr);
        QCOMPARE(f.m->sortRule, 2);
    }

    // Which rows take a dragged note, and what a drop asks and does.
    void drops_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target"); // "" = "All notes"
        QTest::addColumn<qint64>("sortRule");
        QTest::addColumn<int>("choice");     // the move-mode dialog: 0 below, 1 as sub-note
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("tree");

        const QString base = QStringLiteral("R(S) A(A1(A1a) A2) B");
        const QString select = QStringLiteral("select");
        QTest::newRow("onto itself") << "A1" << "A1" << qint64(0) << 1 << false << "" << "" << base;
        QTest::newRow("onto its child") << "A" << "A1" << qint64(0) << 1 << false << "" << "" << base;
        QTest::newRow("onto a deeper descendant") << "A" << "A1a" << qint64(0) << 1 << false << "" << "" << base;
        QTest::newRow("child onto its parent")
            << "A2" << "A" << qint64(3) << 0 << true << "Move position confirm|Change the sorting?" << ""
            << "R(S) A(A2 A1(A1a)) B";
        QTest::newRow("below another note") << "B" << "A1" << qint64(0) << 0 << true << select << ""
                                            << "R(S) A(A1(A1a) B A2)";
        QTest::newRow("below, folders first") << "B" << "A1" << qint64(1) << 0 << true << select << ""
                                              << "R(S) A(A1(A1a) B A2)";
        QTest::newRow("below, sorted by name") << "B" << "A1" << qint64(2) << 0 << true << select
                                               << "The current sorting mode does not support dragging" << base;
        QTest::newRow("as sub-note, sorted by name") << "B" << "A1" << qint64(2) << 1 << true << select << ""
                                                     << "R(S) A(A1(A1a B) A2)";
        QTest::newRow("a parent onto its parent's sibling") << "A1" << "B" << qint64(0) << 1 << true << select
                                                             << "" << "R(S) A(A2) B(A1(A1a))";
        QTest::newRow("root note onto All notes")
            << "B" << "" << qint64(0) << 0 << true << "Move position confirm|Change the sorting?" << ""
            << "B R(S) A(A1(A1a) A2)";
        QTest::newRow("deep note onto All notes, subtree kept")
            << "A1" << "" << qint64(4) << 0 << true
            << "Move position confirm|Move note[A1](Internal hierarchy unchanged)to the top" << ""
            << "A1(A1a) R(S) A(A2) B";
    }

    void drops()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(qint64, sortRule);
        QFETCH(int, choice);
        QFETCH(bool, accepted);
        QFETCH(QString, question);
        QFETCH(QString, toast);
        QFETCH(QString, tree);
        f.buildTree();
        collapseAll();
        f.note("A")->isExpanded = true;
        f.note("A1")->isExpanded = true;
        f.m->sortRule = sortRule;
        f.ui->choice = choice;
        auto shown = showTree();
        QVERIFY(shown);
        FoldList &list = *shown->list;
        const QModelIndex row = target.isEmpty() ? list.treeModel()->allNotesIndex()
                                                 : list.treeModel()->findNote(f.id(target));
        QVERIFY(row.isValid());
        const QPoint at = rowCentre(list, row);
        QCOMPARE(list.acceptsDropAt(at, f.id(dragged)), accepted);
        QCOMPARE(list.dropAt(at, f.id(dragged)), accepted);
        f.settle();
        const QStringList asked = f.ui->questions + f.ui->selections;
        if (question.isEmpty()) {
            QVERIFY(asked.isEmpty());
        } else if (question == QLatin1String("select")) {
            QCOMPARE(f.ui->selections,
                     QStringList{"Please select move mode|Move to the position below the target,"
                                 "Move to be sub note of the target|0|100"});
        } else {
            QCOMPARE(f.ui->questions, QStringList{question});
        }
        QCOMPARE(f.ui->toasts, toast.isEmpty() ? QStringList{} : QStringList{toast});
        QCOMPARE(f.treeText(), tree);
        // The root rows follow.
        QStringList rootRows;
        FoldTreeModel &model = *list.treeModel();
        for (int r = 0; r < model.rowCount(model.allNotesIndex()); ++r)
            rootRows.append(model.index(r, 0, model.allNotesIndex()).data().toString());
        QCOMPARE(rootRows, f.titles(f.m->foldList));
    }

    // The title in the move question: 6 characters whole, longer ones cut after 6 with "...".
    void moveQuestionText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("children");
        QTest::addColumn<QString>("question");
        QTest::newRow("6 characters") << "abcdef" << false << "Move note[abcdef]to the top";
        QTest::newRow("7 characters") << "abcdefg" << false << "Move note[abcdef...]to the top";
        QTest::newRow("with children") << "abcdefg" << true
                                       << "Move note[abcdef...](Internal hierarchy unchanged)to the top";
        QTest::newRow("emoji are not cut in two")
            << QString::fromUtf8("ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80x") << false
            << QString::fromUtf8("Move note[ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80...]to the top");
        QTest::newRow("CJK") << QString::fromUtf8("一二三四五六七") << false
                             << QString::fromUtf8("Move note[一二三四五六...]to the top");
    }

    void moveQuestionText()
    {
        QFETCH(QString, title);
        QFETCH(bool, children);
        QFETCH(QString, question);
        Entity note;
        note.title = title;
        note.parent = QStringLiteral("11111111-1111-1111-1111-111111111111");
        if (children)
            note.children = QStringList{QStringLiteral("x")};
        QCOMPARE(moveToTopQuestion(note), question);
        note.parent.clear();
        QCOMPARE(moveToTopQuestion(note), QStringLiteral("Change the sorting?"));
    }

    // A second after a move the list that took the note is numbered 0, 1, ...; only the notes
    // whose position changed are written and sent.
    void renumberingSendsOnlyChangedPositions()
    {
        f.buildTree();
        for (const QString &t : {QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5")})
            f.add(t, QStringLiteral("A"));
        setSiblingPositions(QStringLiteral("A")); // A1 A2 A3 A4 A5 as 0..4
        f.m->treeDelays.renumber = 30;
        FoldMachine fold;
        FoldActions actions(*f.context, fold);
        f.cloud->extras.clear();
        f.ui->choice = 0; // below the target
        actions.dropOnNote(f.id("B"), f.id("A2"), nullptr);
        QCOMPARE(f.titles(f.note("A")->children), (QStringList{"A1", "A2", "B", "A3", "A4", "A5"}));
        QCOMPARE(f.cloud->extras, QStringList{f.id("B") + "|parent|" + f.id("A")});
        QTRY_COMPARE(f.cloud->extras.size(), 5);
        const QStringList children = f.note("A")->children;
        for (int i = 0; i < children.size(); ++i)
            QCOMPARE(f.m->entityVos.value(children.at(i))->askParentId, QString::number(i));
        QStringList sent = f.cloud->extras.mid(1);
        sent.sort();
        QStringList expected{f.id("B") + "|askParentId|2", f.id("A3") + "|askParentId|3",
                             f.id("A4") + "|askParentId|4", f.id("A5") + "|askParentId|5"};
        expected.sort();
        QCOMPARE(sent, expected);
    }

    // The "More" menu of a note row.
    void noteMenu()
    {
        f.buildTree();
        FoldMachine fold;
        FoldActions actions(*f.context, fold);
        QCOMPARE(actions.menuValues(f.id("A")), (QStringList{"delete", "copy", "link", "drag"}));
        f.m->userInfo.insert(QStringLiteral("cloudSyncEncryptEnabled"), true);
        QCOMPARE(actions.menuValues(f.id("A")), (QStringList{"delete", "secret", "copy", "link", "drag"}));

        // Password access: refused without a sync password, and while the notes are locked.
        actions.runMenu(QStringLiteral("secret"), f.id("A"), nullptr);
        QCOMPARE(f.ui->toasts.last(), QStringLiteral("Please set your access password"));
        f.m->md5key = QStringLiteral("key");
        actions.runMenu(QStringLiteral("secret"), f.id("A"), nullptr);
        QVERIFY(f.note("A1a")->isSecret);
        QCOMPARE(actions.menuLabel(QStringLiteral("secret"), f.id("A")), QStringLiteral("Cancel password access"));
        actions.runMenu(QStringLiteral("secret"), f.id("A"), nullptr);
        QCOMPARE(f.ui->toasts.last(), QStringLiteral("Please enter the access password first"));
        QVERIFY(f.note("A")->isSecret);
        f.editor->switchSecreting();
        actions.runMenu(QStringLiteral("secret"), f.id("A"), nullptr);
        QVERIFY(!f.note("A1a")->isSecret);

        actions.runMenu(QStringLiteral("link"), f.id("A1"), nullptr);
        QCOMPARE(f.ui->clipboard, "[A1](kavenda://" + f.id("A1") + ")");
        actions.runMenu(QStringLiteral("copy"), f.id("A1"), nullptr);
        QCOMPARE(f.titles(f.note("A")->children), (QStringList{"A1", "A2", "A1-copy"}));

        // A note with children goes only after the question; a leaf at once.
        f.ui->answer = false;
        actions.runMenu(QStringLiteral("delete"), f.id("A1"), nullptr);
        QCOMPARE(f.ui->questions.size(), 1);
        QVERIFY(f.m->allNoteList.contains(f.id("A1")));
        f.ui->answer = true;
        actions.runMenu(QStringLiteral("delete"), f.id("A1"), nullptr);
        QTRY_VERIFY(!f.m->allNoteList.contains(f.id("A1a")));
        actions.runMenu(QStringLiteral("delete"), f.id("B"), nullptr);
        QCOMPARE(f.ui->questions.size(), 2);
        QTRY_VERIFY(f.m->recycleList.contains(f.id("B")));
        QTRY_VERIFY(!f.editor->isInit());

        // The menu of the view marks "drag" as a hint only.
        auto shown = showTree();
        QVERIFY(shown);
        std::unique_ptr<QMenu> menu(shown->list->buildNoteMenu(f.id("A"), nullptr));
        QCOMPARE(menu->actions().size(), 5);
        QVERIFY(!menu->actions().last()->isEnabled());
    }

    // Deleting a note with its sub-notes from the tree: the note open in the editor stays open as
    // it was (the same page) unless it goes with them; then the note current afterwards is opened.
    // The tree and the list lose the deleted notes either way: the tree by dropping the subtree's
    // rows alone, which must leave it as a tree made afresh from the store would be (rows, titles,
    // arrows, the current note); the list by dropping the rows that went.
    void deletingASubtreeKeepsTheOpenNote_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("goes");
        QTest::newRow("another root") << "A1" << "B" << false;
        QTest::newRow("the parent") << "A1" << "A" << false;
        QTest::newRow("the note deleted") << "A1" << "A1" << true;
        QTest::newRow("below it") << "A1" << "A1a" << true;
        QTest::newRow("a root, another root open") << "A" << "B" << false;
        QTest::newRow("a root, a note below it open") << "A" << "A2" << true;
    }

    void deletingASubtreeKeepsTheOpenNote()
    {
        QFETCH(QString, deleted);
        QFETCH(QString, open);
        QFETCH(bool, goes);
        f.buildTree();
        f.add(QStringLiteral("B1"), QStringLiteral("B"));
        f.m->switchEntity(f.id(open));
        f.editor->reInit(f.m->curEntity);
        f.editor->reInitDone();
        const QPointer<NotePageScene> page = f.editor->editorView();
        QVERIFY(page);
        FoldMachine fold;
        FoldList list(*f.context, fold, 200, false);
        list.expandAll();
        NoteListModel listModel(*f.m, *f.editor);
        const QSet<QString> gone = noteSubtree(*f.m, f.id(deleted));
        const bool root = f.note(deleted)->parent.isEmpty();
        QSignalSpy listResets(&listModel, &QAbstractItemModel::modelAboutToBeReset);
        f.ui->answer = true;
        list.actions()->runMenu(QStringLiteral("delete"), f.id(deleted), nullptr);
        QTRY_VERIFY(!f.editor->isInit() && f.m->recycleList.contains(f.id(deleted)));
        for (const QString &id : gone)
            QVERIFY(f.m->recycleList.contains(id));
        if (!root)
            QCOMPARE(f.note("A")->children, QStringList{f.id("A2")});
        // The list rows, the tree and the list follow on later turns of the event loop.
        const auto rowsHold = [&] {
            return std::any_of(f.m->searchList.cbegin(), f.m->searchList.cend(),
                               [&gone](const NoteListRow &row) { return gone.contains(row.id); });
        };
        QTRY_VERIFY(!rowsHold());
        const auto treeHolds = [&](const QString &id) {
            list.expandAll();
            return !list.treeModel()
                        ->match(list.treeModel()->allNotesIndex(), FoldTreeModel::IdRole, id, 1,
                                Qt::MatchExactly | Qt::MatchRecursive)
                        .isEmpty();
        };
        QTRY_VERIFY(!treeHolds(f.id(deleted)));
        for (const QString &id : gone)
            QVERIFY(!treeHolds(id));
        QVERIFY(treeHolds(f.id("B1")));
        FoldTreeModel fresh(*f.m, fold);
        QCOMPARE(rowLooks(*list.treeModel()), rowLooks(fresh));
        QVERIFY(rowLooks(fresh).contains(QStringLiteral("B1")));
        // The list shows the rows of the store; a root's notes went without the other rows moving.
        const auto listed = [&listModel] {
            QStringList ids;
            for (int r = 0; r < listModel.rowCount(); ++r)
                ids.append(listModel.index(r).data(NoteListModel::IdRole).toString());
            return ids;
        };
        QStringList stored;
        for (const NoteListRow &row : std::as_const(f.m->searchList))
            stored.append(row.id);
        QTRY_COMPARE(listed(), stored);
        if (root)
            QCOMPARE(listResets.size(), 0);
        QVERIFY(f.editor->entity());
        QCOMPARE(f.editor->entity(), f.m->curEntity.get());
        if (goes) {
            QVERIFY(!gone.contains(f.m->curEntityId));
        } else {
            QCOMPARE(f.m->curEntityId, f.id(open));
            QCOMPARE(f.editor->editorView(), page.data());
        }
    }

    // Tag rows: the filter ignores letter case, spaces and CJK included; the tag's "+" makes a
    // tagged note; deleting a tag removes its first exact occurrence from each note.
    void tagRows_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("otherCase");
        QTest::newRow("plain") << "Work" << "work";
        QTest::newRow("with spaces") << "My Tag" << "my tag";
        QTest::newRow("CJK") << QString::fromUtf8("标签 一") << QString::fromUtf8("标签 一");
    }

    void tagRows()
    {
        QFETCH(QString, tag);
        QFETCH(QString, otherCase);
        f.buildTree();
        auto tagNote = [&](const QString &title, const QStringList &tags) {
            Entity::Update u;
            u.tags = tags;
            f.note(title)->update(u);
            QVERIFY(f.note(title)->save());
        };
        tagNote(QStringLiteral("A1"), {tag, QStringLiteral("x"), tag});
        tagNote(QStringLiteral("B"), {otherCase});
        f.m->addTag(tag);
        FoldMachine fold;
        FoldTreeModel model(*f.m, fold);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        FoldActions actions(*f.context, fold);
        f.m->switchBar(1);
        actions.tagTap(tag);
        QCOMPARE(f.m->curFoldType, QStringLiteral("TAG"));
        QCOMPARE(f.m->bar, 2);
        QTRY_VERIFY(!f.m->isSearching);
        QStringList listed = f.rowTitles();
        listed.sort();
        QCOMPARE(listed, (QStringList{"A1", "B"}));
        QTRY_COMPARE(f.editor->noteId(), f.m->searchList.first().id);
        QVERIFY(model.index(0, 0, model.tagsIndex()).data(FoldTreeModel::SelectedRole).toBool());

        actions.tagAdd(tag);
        QTRY_COMPARE(f.m->foldList.size(), 4);
        QCOMPARE(f.m->entityVos.value(f.m->foldList.last())->tags, QStringList{tag});

        actions.tagDelete(tag, nullptr);
        QCOMPARE(f.ui->questions.last(),
                 QStringLiteral("Delete confirm|All tags corresponding to the notes containing this tag will "
                                "be deleted. Are you sure you want to continue?"));
        QCOMPARE(f.note("A1")->tags, (QStringList{"x", tag}));
        QCOMPARE(f.note("B")->tags, QStringList{otherCase} == QStringList{tag} ? QStringList{} : QStringList{otherCase});
        QVERIFY(!f.m->tagList.contains(tag));
        QCOMPARE(model.rowCount(model.tagsIndex()), 0);
        // What was written reads back.
        QVERIFY(f.m->flushPendingSaves());
        std::unique_ptr<NoteMachine> again = f.makeMachine();
        QVERIFY(again->init());
        QCOMPARE(again->getEntityDetailById(f.id("A1"))->tags, (QStringList{"x", tag}));
    }

    // On the desktop a tag tap shows the hidden note list but leaves a shown one alone.
    void tagTapKeepsAShownList()
    {
        f.buildTree();
        FoldMachine fold;
        FoldActions actions(*f.context, fold);
        QSignalSpy changed(&*f.m, &NoteMachine::changed);
        actions.tagTap(QStringLiteral("none"));
        QCOMPARE(f.m->bar, 2);
        QTRY_VERIFY(!f.m->isSearching);
        QVERIFY(f.m->searchList.isEmpty());
        f.settle();
        QVERIFY(!f.editor->isInit()); // nothing to open
    }

    // The menu pane: the tree's height and the fixed rows.
    void menuPane()
    {
        QCOMPARE(foldListHeight(150, false, false), 200 - 165);
        QCOMPARE(foldListHeight(720, false, true), 720 - 170);
        QCOMPARE(foldListHeight(800, true, false), 800 - 200);
        MenuDrawer pane(*f.context, 200, false, false);
        QVERIFY(!pane.fileCenterRow()->isSelected());
        const qint64 bar = f.m->bar;
        pane.toggleFileCenter();
        QVERIFY(f.m->isFileCenter);
        QVERIFY(pane.fileCenterRow()->isSelected());
        QCOMPARE(f.m->bar, 1);
        pane.toggleFileCenter();
        QVERIFY(!f.m->isFileCenter);
        QCOMPARE(f.m->bar, bar);
        pane.openSettings();
        QCOMPARE(f.ui->routes, QStringList{"/settings"});
    }
};

QTEST_MAIN(TestFoldList)
#include "tst_fold_list.moc"
