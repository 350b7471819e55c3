// The note search field and the note-list header: adopting the store's search text, change
// notifications, keys, the clear button, the hint by list filter and what typing does to the list.

#include "workspace_fixture.h"

#include "workspace/center_side.h"
#include "workspace/list_drawer.h"
#include "workspace/s_app_bar_search.h"
#include "workspace/search_bar_controller.h"

#include <QLineEdit>
#include <QToolButton>

class TestSearchField : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

private slots:
    void init()
    {
        QVERIFY(f.setUpWorkspace());
        f.buildTree();
    }
    void cleanup() { f.tearDownWorkspace(); }

    void fieldAdoptsTheControllerAndReportsChanges()
    {
        SearchFieldController controller;
        QStringList changes;
        SAppBarSearch::Options options;
        options.value = QStringLiteral("start");
        auto field = std::make_unique<SAppBarSearch>(
            &controller, QStringLiteral("Search"), false,
            [&](const QString &text) { changes.append(text); }, options);
        // The initial text calls nothing.
        QCOMPARE(controller.text(), QStringLiteral("start"));
        QCOMPARE(field->input()->text(), QStringLiteral("start"));
        QVERIFY(changes.isEmpty());
        QVERIFY(!field->clearButton()->isHidden());

        field->input()->end(false);
        changes.clear();
        QTest::keyClicks(field->input(), QStringLiteral(" ab"));
        QCOMPARE(changes, (QStringList{"start ", "start a", "start ab"}));
        QCOMPARE(controller.text(), QStringLiteral("start ab"));

        // A caret move notifies too, with the same text.
        changes.clear();
        QTest::keyClick(field->input(), Qt::Key_Left);
        QCOMPARE(changes, QStringList{QStringLiteral("start ab")});

        // A text set from outside shows in the field.
        changes.clear();
        controller.setText(QStringLiteral("x"));
        QCOMPARE(field->input()->text(), QStringLiteral("x"));
        QCOMPARE(changes.first(), QStringLiteral("x"));

        // The clear button empties the text and reports "".
        changes.clear();
        field->clearButton()->click();
        QCOMPARE(controller.text(), QString());
        QCOMPARE(changes.first(), QString());
        QVERIFY(field->clearButton()->isHidden());

        // Going away clears the controller without calling anything.
        controller.setText(QStringLiteral("left"));
        changes.clear();
        field.reset();
        QCOMPARE(controller.text(), QString());
        QVERIFY(changes.isEmpty());
    }

    void arrowKeysGoToTheHandlerOnly()
    {
        SearchFieldController controller;
        QStringList keys;
        QStringList searched;
        SAppBarSearch::Options options;
        options.value = QStringLiteral("abc");
        options.handleKey = [&](const QString &label, bool ctrl) {
            if (label != QLatin1String("Control"))
                keys.append(label + (ctrl ? QStringLiteral("+ctrl") : QString()));
        };
        options.onSearch = [&](const QString &text) { searched.append(text); };
        SAppBarSearch field(&controller, QStringLiteral("Search"), false, {}, options);
        field.input()->setCursorPosition(1);
        QTest::keyClick(field.input(), Qt::Key_Down);
        QTest::keyClick(field.input(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(field.input()->cursorPosition(), 1);
        QTest::keyClick(field.input(), Qt::Key_Return);
        QCOMPARE(keys, (QStringList{"Arrow Down", "Arrow Up+ctrl", "Enter"}));
        QCOMPARE(searched, QStringList{QStringLiteral("abc")});
    }

    void headerHintFollowsTheListFilter()
    {
        SearchBarController header(*f.context, false, {});
        QCOMPARE(header.size(), QSize(232, 42));
        QCOMPARE(header.field()->hintText(), QStringLiteral("Search"));
        QCOMPARE(f.context->searchFocus.data(), header.field()->input());
        f.m->setCurFoldType(QStringLiteral("FAVOURITE"));
        QCOMPARE(header.field()->hintText(), QStringLiteral("Favorites"));
        f.m->setCurFoldType(QStringLiteral("RECYCLE"));
        QCOMPARE(header.field()->hintText(), QStringLiteral("Trash"));
        f.m->setCurFoldType(QStringLiteral("TAG"));
        f.m->curTag = QStringLiteral("work");
        f.m->refresh();
        QCOMPARE(header.field()->hintText(), QStringLiteral("#work"));
    }

    // Typing in the favourites view switches to a search over all notes; the list ends with the
    // rows of the newest text however fast it was typed.
    void typingSearchesAllNotesWithTheNewestText()
    {
        Entity::Update u;
        u.content = QStringLiteral("the travel plan for spring");
        f.note(QStringLiteral("A2"))->update(u);
        QVERIFY(f.note(QStringLiteral("A2"))->save());
        f.m->toggleFav(f.id(QStringLiteral("B")));
        f.m->setCurFoldType(QStringLiteral("FAVOURITE"));
        SearchBarController header(*f.context, false, [this](const QString &text) {
            CenterSide::valueChange(*f.context, text);
        });
        ListDrawer list(*f.context, false, 1200);
        QTest::keyClicks(header.field()->input(), QStringLiteral("Tra"));
        QCOMPARE(f.m->curFoldType, QStringLiteral("ALL"));
        QTest::keyClicks(header.field()->input(), QStringLiteral("vel"));
        QTRY_VERIFY(!f.m->isSearching);
        QCOMPARE(f.rowTitles(), QStringList{QStringLiteral("A2")});
        QCOMPARE(list.shownState(), QStringLiteral("rows"));

        // Clearing brings back every live note.
        header.field()->clearButton()->click();
        QTRY_VERIFY(!f.m->isSearching);
        QCOMPARE(f.m->searchList.size(), f.m->allNoteList.size());
    }

    // Hiding the list pane empties the field without searching; the list keeps its rows.
    void hidingTheListEmptiesTheFieldButKeepsTheRows()
    {
        CenterSide pane(*f.context, false);
        pane.setOpen(true, 0);
        QTest::keyClicks(pane.header()->field()->input(), QStringLiteral("A1"));
        QTRY_VERIFY(!f.m->isSearching);
        const QStringList rows = f.rowTitles();
        QCOMPARE(rows, (QStringList{"A1a", "A1"}));
        pane.setOpen(false, 0);
        QVERIFY(!pane.header());
        QCOMPARE(f.m->searchController()->text(), QString());
        QCOMPARE(f.rowTitles(), rows);
        QVERIFY(!f.context->searchFocus);
        pane.setOpen(true, 0);
        QCOMPARE(pane.header()->field()->input()->text(), QString());
    }
};

QTEST_MAIN(TestSearchField)
#include "tst_search_field.moc"
