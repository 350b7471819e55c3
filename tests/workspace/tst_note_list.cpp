// The note list pane: its model, what it shows, the note-opening sequence and the row actions.

#include "workspace_fixture.h"

#include "workspace/list_drawer.h"
#include "workspace/list_item_line.h"
#include "workspace/note_list_model.h"
#include "workspace/note_row_actions.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QListView>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>

// Drives the note list through the model, the pane, the opener and the row actions, then reads
// back the store, the editor's note id and what the fixture recorded: questions, toasts, routes,
// and server and cloud calls. Opening a note is a delayed sequence of spinner, switch, server
// check and possibly a fetch, so tests wait for a result or let the fixture settle. Where
// something must not happen, they wait a fixed time instead. The tests share one fixture member,
// rebuilt for each run.
class TestNoteList : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // Reads the display text, so an untitled note appears here as "Untitled" and not as its stored
    // title.
    QStringList modelTitles(const NoteListModel &model)
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out.append(model.index(i).data(Qt::DisplayRole).toString());
        return out;
    }

private slots:
    // The tests count on this tree: S under R, A1 and A2 under A, A1a under A1, and B without
    // children. Workspace setup must come first, as the tree is built in it.
    void init()
    {
        QVERIFY(f.setUpWorkspace());
        f.buildTree();
    }
    void cleanup() { f.tearDownWorkspace(); }

    void modelFollowsTheStore()
    {
        NoteListModel model(*f.m, *f.editor);
        // Checks the model's consistency on each change it signals and reports a breach as a test
        // failure. Declared after the model, it is destroyed before it.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(modelTitles(model), f.rowTitles());
        QCOMPARE(model.rowCount(), int(f.m->allNoteList.size()));

        // An untitled note reads "Untitled"; its stored title stays empty.
        f.add(QString());
        // Adding a note does not by itself end the update here: the shown list is recomputed from
        // all notes, then refresh announces it to the model.
        f.m->updateSearchList(f.m->allNoteList);
        f.m->refresh();
        QCOMPARE(model.index(0).data(Qt::DisplayRole).toString(), QStringLiteral("Untitled"));
        QCOMPARE(model.index(0).data(NoteListModel::TitleRole).toString(), QString());
        // The added note stands in row 0 and is the current one; the row below it must not be
        // marked as well.
        QVERIFY(model.index(0).data(NoteListModel::IsCurrentRole).toBool());
        QVERIFY(!model.index(1).data(NoteListModel::IsCurrentRole).toBool());

        // The recycle bin's rows are marked recycled.
        f.m->deleteEntity(f.id(QStringLiteral("B")));
        f.m->setCurFoldType(QStringLiteral("RECYCLE"));
        // Changing the folder type is enough for the same model object to show the bin's rows
        // instead.
        QCOMPARE(modelTitles(model), QStringList{QStringLiteral("B")});
        QVERIFY(model.index(0).data(NoteListModel::IsRecycledRole).toBool());
    }

    void passwordProtectedSummaryIsMaskedWhileLocked()
    {
        NoteListModel model(*f.m, *f.editor);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Makes A2 secret. B stays open and serves as the counter-check that just the secret
        // summary is masked.
        f.m->setToSecret(f.id(QStringLiteral("A2")), true);
        f.m->updateSearchList(f.m->allNoteList);
        f.m->refresh();
        int secret = -1;
        int open = -1;
        // Rows are found by their stored title, so the test does not depend on the order of the
        // list.
        for (int i = 0; i < model.rowCount(); ++i) {
            const QString title = model.index(i).data(NoteListModel::TitleRole).toString();
            if (title == QLatin1String("A2"))
                secret = i;
            else if (title == QLatin1String("B"))
                open = i;
        }
        // A row of -1 would give an invalid index and an empty text, and the comparisons below
        // would fail with a misleading message.
        QVERIFY(secret >= 0 && open >= 0);
        QCOMPARE(model.index(secret).data(NoteListModel::SummaryRole).toString(),
                 QStringLiteral("*************"));
        const QString summary = f.note(QStringLiteral("B"))->summary;
        QCOMPARE(model.index(open).data(NoteListModel::SummaryRole).toString(), summary);
        // Entering the sync password in the editor lifts the lock.
        f.editor->switchSecreting();
        // The same row is read again without another list update, so the change comes from the
        // editor's lock alone.
        QCOMPARE(model.index(secret).data(NoteListModel::SummaryRole).toString(),
                 f.note(QStringLiteral("A2"))->summary);
    }

    // A row's age is repainted when its text changes, and only then: rows that show their date
    // stay still, and a row turning a minute old is repainted alone, once.
    void agesAreRepaintedOnlyWhenTheyChange()
    {
        // The limit is shared by all models, so the old value is kept to be put back.
        const int maxWait = NoteListModel::maxAgeRefreshMs;
        // At 20 ms, the waits of 100 ms below are five times as long as the limit, enough for an
        // unwanted repaint to show.
        NoteListModel::maxAgeRefreshMs = 20;
        // The guard restores the limit even when a failed check leaves the function early.
        const auto restore = qScopeGuard([maxWait] { NoteListModel::maxAgeRefreshMs = maxWait; });
        const qint64 day = 24 * 3600 * 1000LL;
        {
            // 400 days on, the rows show dates, which do not change as the clock moves, so no
            // repaint may come.
            Clock::setNow(f.now + 400 * day);
            NoteListModel model(*f.m, *f.editor);
            QSignalSpy repaints(&model, &QAbstractItemModel::dataChanged);
            QTest::qWait(100);
            QCOMPARE(repaints.count(), 0);
        }

        // Half past ten minutes on, a new note: the older rows next change in half a minute.
        f.now += 10 * 60 * 1000 + 30 * 1000;
        const QString late = f.add(QStringLiteral("Late"));
        f.m->updateSearchList(f.m->allNoteList);
        f.m->refresh();
        const qint64 lateTime = f.now;
        QElapsedTimer clock;
        clock.start();
        // The clock starts 59.95 seconds after "Late" was made and then runs on, so that row turns
        // a minute old after 50 ms. A note made at the old time is then 689.95 seconds old and
        // 30.05 seconds from its next minute. The timer is captured by value, and the copy keeps
        // its starting point.
        Clock::setSource([lateTime, clock] { return lateTime + 59 * 1000 + 950 + clock.elapsed(); });
        // Built after the clock is set, so the first age it works out for "Late" is still below a
        // minute.
        NoteListModel model(*f.m, *f.editor);
        int row = -1;
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.index(i).data(NoteListModel::IdRole).toString() == late)
                row = i;
        QVERIFY(row >= 0);
        // With a single row, a repaint of that row alone would prove nothing.
        QVERIFY(model.rowCount() > 1);
        QSignalSpy repaints(&model, &QAbstractItemModel::dataChanged);
        QTRY_COMPARE_WITH_TIMEOUT(repaints.count(), 1, 2000);
        // The signal's first two arguments are the top-left and bottom-right index. Both must be
        // this row, or neighbours would be repainted too.
        QCOMPARE(repaints.at(0).at(0).toModelIndex().row(), row);
        QCOMPARE(repaints.at(0).at(1).toModelIndex().row(), row);
        QTest::qWait(100);
        // Still one after several times the limit: the row is not repainted again while its text
        // stays the same.
        QCOMPARE(repaints.count(), 1);
    }

    void paneShowsRowsSearchingOrNothingFound()
    {
        ListDrawer pane(*f.context, false, 1200);
        QCOMPARE(pane.shownState(), QStringLiteral("rows"));
        f.m->search(QStringLiteral("zzz-no-such-text"));
        // Checked straight after the call, so the pane must show the search as running before any
        // result is in.
        QCOMPARE(pane.shownState(), QStringLiteral("searching"));
        // Results arrive later; the shown state may be read again only once the flag has dropped.
        QTRY_VERIFY(!f.m->isSearching);
        QCOMPARE(pane.shownState(), QStringLiteral("empty"));
        // An empty recycle bin says the same.
        f.m->setCurFoldType(QStringLiteral("RECYCLE"));
        QCOMPARE(pane.shownState(), QStringLiteral("empty"));
    }

    void rowGeometryAndMoreButton()
    {
        const ListItemLine::Geometry desktop = ListItemLine::geometryFor(false, 1200);
        // The title is 36 narrower than the content on both devices: 196 - 160 here and 332 - 296
        // on the phone.
        QCOMPARE(desktop.contentWidth, 196);
        QCOMPARE(desktop.titleWidth, 160);
        const ListItemLine::Geometry phone = ListItemLine::geometryFor(true, 400);
        QCOMPARE(phone.contentWidth, 332);
        QCOMPARE(phone.titleWidth, 296);
        ListItemLine line(desktop);
        // The option and index are empty, so the size must come from the geometry alone. The width
        // of 232 is the content's 196 plus 36.
        QCOMPARE(line.sizeHint({}, {}), QSize(232, 76));
        QCOMPARE(line.moreButtonRect(QRect(0, 0, 232, 76)).size(), QSize(26, 22));
        // The phone has no such button, which is told by an invalid rectangle, so callers must
        // check it before using it.
        QVERIFY(!ListItemLine(phone).moreButtonRect(QRect(0, 0, 400, 88)).isValid());
    }

    void tapOpensTheNoteAndChecksTheServer()
    {
        ListDrawer pane(*f.context, false, 1200);
        // The distance from the start of the shown list is the row number that openRow expects. A
        // title that is not found would give the list's size, one past the last row.
        const int row = int(std::find_if(f.m->searchList.cbegin(), f.m->searchList.cend(),
                                         [&](const NoteListRow &r) { return r.title == QLatin1String("A1"); })
                            - f.m->searchList.cbegin());
        pane.openRow(row);
        // The spinner shows at once; the note follows after the switch delay.
        QVERIFY(f.editor->isInit());
        // The note id changes only after the delay, so it is waited for, while the spinner above
        // is checked at once.
        QTRY_COMPARE(f.editor->noteId(), f.id(QStringLiteral("A1")));
        QVERIFY(!f.editor->isInit());
        QCOMPARE(f.m->curEntityId, f.id(QStringLiteral("A1")));
        QCOMPARE(f.m->curFoldType, QStringLiteral("ALL"));
        // Opening a note also asks the server whether a newer version exists, by the note's id.
        QVERIFY(f.sync->calls.contains(QStringLiteral("checkDockApi ") + f.id(QStringLiteral("A1"))));
        // On the desktop the editor sits beside the list, so no page is opened.
        QVERIFY(f.ui->routes.isEmpty());
    }

    void searchTextIsHandedToTheEditor()
    {
        ListDrawer pane(*f.context, false, 1200);
        // The text is set on the search controller and the row opened directly after; the opener
        // has to pick the text up from there.
        f.m->searchController()->setText(QStringLiteral("Plan"));
        pane.openRow(0);
        // The end of the spinner marks the note as loaded, and by then the text must have been
        // handed over.
        QTRY_VERIFY(!f.editor->isInit());
        QCOMPARE(f.editor->needSearch(), QStringLiteral("Plan"));
    }

    // Two quick taps: only the last one's sequence runs, and the editor holds the current note.
    void lastOfTwoQuickTapsWins()
    {
        // The second tap comes about 10 ms after the first, well inside the 30 ms delay, so A's
        // sequence is still waiting when B's starts.
        f.context->delays.switchMs = 30;
        const QString a = f.id(QStringLiteral("A"));
        const QString b = f.id(QStringLiteral("B"));
        f.context->opener().open(a, {});
        QTest::qWait(10);
        f.context->opener().open(b, {});
        QTRY_COMPARE(f.editor->noteId(), b);
        // Longer than both delays together with the gap, so a leftover step of A's sequence would
        // have run by now and changed the note.
        QTest::qWait(60);
        QCOMPARE(f.m->curEntityId, b);
        QCOMPARE(f.editor->noteId(), f.m->curEntityId);
        // Only the winning sequence switched notes and asked the server.
        QCOMPARE(f.sync->calls.filter(QStringLiteral("checkDockApi")),
                 QStringList{QStringLiteral("checkDockApi ") + b});
    }

    // A late server reply for a note that is no longer current rebuilds nothing.
    void staleServerReplyLeavesTheEditorAlone()
    {
        // The replies are held back as callables in heldChecks, in the order of the requests, and
        // the test decides when each arrives.
        f.sync->holdChecks = true;
        // Both replies say that an update is needed. Otherwise no fetch would follow for either
        // note, and its absence for A would prove nothing.
        f.sync->checkReply.insert(QStringLiteral("isNeedUpdate"), true);
        const QString a = f.id(QStringLiteral("A"));
        const QString b = f.id(QStringLiteral("B"));
        f.context->opener().open(a, {});
        QTRY_COMPARE(f.editor->noteId(), a);
        f.context->opener().open(b, {});
        QTRY_COMPARE(f.editor->noteId(), b);
        // One held reply for each opened note, A's first.
        QCOMPARE(f.sync->heldChecks.size(), 2);
        f.sync->heldChecks.takeFirst()(); // the reply about A arrives late
        f.settle();
        QCOMPARE(f.editor->noteId(), b);
        // The reply asked for an update, but A is no longer current, so its newer version is not
        // even fetched.
        QVERIFY(!f.sync->calls.contains(QStringLiteral("getDockNewApi ") + a));
        // The reply about B fetches and shows the newer version.
        f.sync->heldChecks.takeFirst()();
        // This call ends the update, so the checks below see the finished state.
        QTRY_VERIFY(f.sync->calls.contains(QStringLiteral("setIsUpdating false")));
        QCOMPARE(f.sync->calls.filter(QStringLiteral("getDockNewApi")),
                 QStringList{QStringLiteral("getDockNewApi ") + b});
        QCOMPARE(f.editor->noteId(), b);
        QVERIFY(!f.editor->isInit());
        QVERIFY(!f.m->isUpdating);
    }

    void failedFetchShowsTheError()
    {
        // Two replies are prepared: the check asks for an update, and the fetch that follows
        // answers with an error.
        f.sync->checkReply.insert(QStringLiteral("isNeedUpdate"), true);
        f.sync->fetchReply.insert(QStringLiteral("status"), QStringLiteral("ERROR"));
        f.context->opener().open(f.id(QStringLiteral("B")), {});
        // The updating state must be ended on failure too, or it would stay on after the error.
        QTRY_VERIFY(f.sync->calls.contains(QStringLiteral("setIsUpdating false")));
        QCOMPARE(f.ui->toasts, QStringList{QStringLiteral("Failed to synchronize data")});
        // The note opened from local data stays in the editor although the fetch failed.
        QCOMPARE(f.editor->noteId(), f.id(QStringLiteral("B")));
    }

    void unreadableNoteStopsAfterTheSwitch()
    {
        const QString b = f.id(QStringLiteral("B"));
        // Drops the content held in memory. With the file removed as well, there is nowhere left
        // to read the note from.
        f.note(QStringLiteral("B"))->clearContent();
        QVERIFY(QFile::remove(getLocalPath() + QStringLiteral("/entity/") + b + QStringLiteral(".json")));
        f.context->opener().open(b, {});
        // A fixed wait, since the point is that a call does not happen.
        QTest::qWait(20);
        // The wait ends (no endless "Loading..."), and the server is not asked about the note.
        QVERIFY(!f.editor->isInit());
        QVERIFY(f.sync->calls.filter(QStringLiteral("checkDockApi")).isEmpty());
    }

    void phoneOpensTheNotePageWhenDone()
    {
        // The device must be a phone before the pane is built and a row opened, since the opening
        // sequence ends differently there.
        Device::setInfo({{QStringLiteral("dpr"), 1.0}, {QStringLiteral("width"), 400.0},
                         {QStringLiteral("height"), 800.0}, {QStringLiteral("type"), QStringLiteral("Phone")}});
        ListDrawer pane(*f.context, true, 400);
        pane.openRow(0);
        // The page opens at the end of the sequence, not at the tap, hence the wait; the route
        // must appear exactly once.
        QTRY_COMPARE(f.ui->routes, QStringList{QStringLiteral("/note")});
    }

    void menusOfLiveAndRecycledRows()
    {
        ListDrawer pane(*f.context, false, 1200);
        // Built without a parent widget, the menu belongs to the caller, and the smart pointer
        // deletes it.
        std::unique_ptr<QMenu> menu(pane.buildMenu(0, nullptr));
        QStringList labels;
        for (QAction *a : menu->actions())
            labels.append(a->text());
        QCOMPARE(labels, (QStringList{"Sub note", "Delete", "Copy and create new", "Copy address of note"}));
        f.m->deleteEntity(f.id(QStringLiteral("B")));
        // Row 0 now means the first row of the bin, so the same call builds the menu for a
        // recycled note.
        f.m->setCurFoldType(QStringLiteral("RECYCLE"));
        menu.reset(pane.buildMenu(0, nullptr));
        labels.clear();
        for (QAction *a : menu->actions())
            labels.append(a->text() + QLatin1Char('=') + a->data().toString());
        // The part after the equals sign is the action's data, the same key that runMenuAction
        // takes. The label may change; the key ties the menu to the action.
        QCOMPARE(labels, (QStringList{"Restore file=recycle", "Delete Permanently=delete"}));
    }

    void deleteAsksOnlyForNotesWithChildren_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("recycled");
        QTest::addColumn<int>("questions");
        QTest::newRow("no children: no question") << "B" << true << QStringList{"B"} << 0;
        // Deleting A1 takes its child A1a along, so both are expected in the bin after a single
        // question.
        QTest::newRow("children, confirmed") << "A1" << true << QStringList{"A1", "A1a"} << 1;
        QTest::newRow("children, cancelled") << "A1" << false << QStringList{} << 1;
    }

    void deleteAsksOnlyForNotesWithChildren()
    {
        QFETCH(QString, title);
        QFETCH(bool, answer);
        QFETCH(QStringList, recycled);
        QFETCH(int, questions);
        f.ui->answer = answer;
        // Kept so the cancelled case can show that the tree is exactly as before.
        const QString tree = f.treeText();
        NoteRowActions actions(*f.context);
        actions.runMenuAction(QStringLiteral("delete"), f.id(title), title, nullptr);
        // Deletion and the rebuild of the editor may go on after the call returns, so the state is
        // read only once it has settled.
        f.settle();
        QCOMPARE(f.ui->questions.size(), questions);
        if (questions)
            QCOMPARE(f.ui->questions.first(), QStringLiteral("Delete confirm|") + S::current().confirmTip());
        QStringList bin = f.titles(f.m->recycleList);
        // Sorted because the test is about which notes are in the bin, not their order there.
        bin.sort();
        QCOMPARE(bin, recycled);
        if (recycled.isEmpty())
            QCOMPARE(f.treeText(), tree);
        // The editor is rebuilt with the current note, never with the deleted one.
        if (!recycled.isEmpty()) {
            // After a deletion the editor and the store must agree on the current note, or later
            // edits could go to a note in the bin.
            QCOMPARE(f.editor->noteId(), f.m->curEntityId);
            QVERIFY(!f.m->recycleList.contains(f.editor->noteId()));
        }
    }

    void subNoteCopyAndLink()
    {
        NoteRowActions actions(*f.context);
        const QString b = f.id(QStringLiteral("B"));
        actions.runMenuAction(QStringLiteral("new"), b, QStringLiteral("B"), nullptr);
        // The spinner is up at once, while the new note is loaded into the editor later.
        QVERIFY(f.editor->isInit());
        f.settle();
        QCOMPARE(f.treeText(), QStringLiteral("R(S) A(A1(A1a) A2) B()"));
        // The new note is the current one and names B as its parent, which matches its place in
        // the tree text.
        QCOMPARE(f.m->entityVos.value(f.m->curEntityId)->parent, b);
        QCOMPARE(f.editor->noteId(), f.m->curEntityId);

        // Unlike the sub note, the copy is current and in the editor as soon as the call returns.
        actions.runMenuAction(QStringLiteral("copy"), f.id(QStringLiteral("A2")), QStringLiteral("A2"), nullptr);
        QCOMPARE(f.m->curEntity->title, QStringLiteral("A2-copy"));
        QCOMPARE(f.editor->noteId(), f.m->curEntityId);

        // The clipboard gets a Markdown link: the title in square brackets, then an address ending
        // in the note's id.
        actions.runMenuAction(QStringLiteral("link"), b, QString(), nullptr);
        QCOMPARE(f.ui->clipboard, QStringLiteral("[](kavenda://") + b + QLatin1Char(')'));
        QCOMPARE(f.ui->toasts.last(), QStringLiteral("Copied to clipboard"));
    }

    void restoreAndDeleteForever()
    {
        const QString b = f.id(QStringLiteral("B"));
        const QString a2 = f.id(QStringLiteral("A2"));
        // Both notes go to the bin first: one is restored, the other deleted for good.
        f.m->deleteEntity(b);
        f.m->deleteEntity(a2);
        f.m->setCurFoldType(QStringLiteral("RECYCLE"));
        NoteRowActions actions(*f.context);
        actions.runMenuAction(QStringLiteral("recycle"), b, QStringLiteral("B"), nullptr);
        f.settle();
        // Restoring also leaves the bin and shows all notes again.
        QCOMPARE(f.m->curFoldType, QStringLiteral("ALL"));
        QVERIFY(f.m->allNoteList.contains(b));
        // The cloud is told as well; false stands for no longer recycled.
        QCOMPARE(f.cloud->recycles.last(), qMakePair(b, false));

        // The list shows all notes by now, yet this deletes A2 for good. What decides is that the
        // note itself is in the bin, not which list is shown.
        actions.runMenuAction(QStringLiteral("delete"), a2, QStringLiteral("A2"), nullptr);
        f.settle();
        // Neither action asked anything, in contrast to deleting a live note with children.
        QVERIFY(f.ui->questions.isEmpty());
        QVERIFY(!f.m->entityVos.contains(a2));
        QCOMPARE(f.cloud->forevers.last(), QStringList{a2});
    }

    void recycleBinEntryOpensItsFirstNote()
    {
        const QString b = f.id(QStringLiteral("B"));
        // Starts on another bar, so the 2 expected below must come from opening the bin.
        f.m->switchBar(1);
        f.m->deleteEntity(b);
        NoteRowActions(*f.context).openRecycleBin();
        QCOMPARE(f.m->curFoldType, QStringLiteral("RECYCLE"));
        QCOMPARE(f.m->bar, qint64(2));
        // The folder and bar change at once; the first note follows through the delayed opening
        // sequence.
        QTRY_COMPARE(f.editor->noteId(), b);
        QCOMPARE(f.m->curEntityId, b);
    }

    // Emptying the bin asks even when it looks empty, and the editor lets go of a note that was in it.
    void emptyTrashAlwaysAsks()
    {
        NoteRowActions actions(*f.context);
        f.ui->answer = false;
        // The bin is empty and the answer is no, but the question must still have been asked, with
        // a text of its own.
        actions.emptyRecycleBin(nullptr);
        QCOMPARE(f.ui->questions, QStringList{QStringLiteral("Delete confirm|") + S::current().confirmTip1()});

        const QString b = f.id(QStringLiteral("B"));
        f.m->deleteEntity(b);
        NoteRowActions(*f.context).openRecycleBin();
        // The recycled note must really be in the editor first, or the check that the editor lets
        // go of it would mean nothing.
        QTRY_COMPARE(f.editor->noteId(), b);
        f.ui->answer = true;
        actions.emptyRecycleBin(nullptr);
        // The first question is still in the record, so this is the second one.
        QCOMPARE(f.ui->questions.size(), 2);
        QVERIFY(f.m->recycleList.isEmpty());
        QCOMPARE(f.m->curFoldType, QStringLiteral("ALL"));
        // B no longer exists, so the editor must hold no id; keeping it could write the deleted
        // note back.
        QVERIFY(f.editor->noteId().isEmpty());
        // The note's file is gone from disk too, not just its entry in the lists.
        QVERIFY(!QFile::exists(getLocalPath() + QStringLiteral("/entity/") + b + QStringLiteral(".json")));
    }

    void phoneSwipeGesture()
    {
        Device::setInfo({{QStringLiteral("dpr"), 1.0}, {QStringLiteral("width"), 400.0},
                         {QStringLiteral("height"), 800.0}, {QStringLiteral("type"), QStringLiteral("Phone")}});
        ListDrawer pane(*f.context, true, 400);
        pane.resize(400, 700);
        // The pane must really be shown, since row positions and mouse events depend on a laid-out
        // view.
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QWidget *viewport = pane.view()->viewport();
        const QRect row0 = pane.view()->visualRect(pane.model()->index(0));
        // Sends a mouse event straight to the viewport. A move names no button as its cause but
        // lists the held ones; press and release name the left button, and the release lists none
        // as held.
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &e);
        };
        const QPoint start = row0.center();
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        // A drag of 60 pixels to the left is far enough to open the area instead of counting as a
        // tap.
        send(QEvent::MouseMove, start - QPoint(60, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start - QPoint(60, 0), Qt::NoButton);
        QCOMPARE(pane.swipedRow(), 0);
        QVERIFY(f.editor->noteId().isEmpty() || !f.editor->isInit()); // the swipe opened nothing
        // Gives an opening sequence started by mistake the time to show up as a route.
        QTest::qWait(20);
        QVERIFY(f.ui->routes.isEmpty());

        // Live row: favourite, sub note, delete, sharing 80 % of the row equally.
        const QList<QRect> rects = pane.delegate()->swipeRects(row0);
        QCOMPARE(rects.size(), 3);
        QCOMPARE(rects.last().right(), row0.right() - 10);
        // Dividing the width by three may leave a rest, so one pixel of difference is allowed.
        QVERIFY(qAbs(rects.at(0).width() - rects.at(2).width()) <= 1);
        const QString id = pane.model()->index(0).data(NoteListModel::IdRole).toString();
        // The first area toggles the favourite. Using it must also close the open row.
        send(QEvent::MouseButtonPress, rects.at(0).center(), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, rects.at(0).center(), Qt::NoButton);
        QCOMPARE(f.m->favList, QStringList{id});
        QCOMPARE(pane.swipedRow(), -1);

        // A recycled row: restore and, twice as wide, delete permanently.
        f.m->deleteEntity(id);
        // The deleted note is the only one in the bin, so row 0 is that note.
        f.m->setCurFoldType(QStringLiteral("RECYCLE"));
        pane.openSwipe(0);
        const QList<QRect> recycled = pane.delegate()->swipeRects(pane.view()->visualRect(pane.model()->index(0)));
        QCOMPARE(recycled.size(), 2);
        // Doubling the smaller width doubles its rounding error, hence the tolerance of two.
        QVERIFY(qAbs(recycled.at(1).width() - 2 * recycled.at(0).width()) <= 2);
        // Index 1 is the second area, delete permanently, and the result tells that the tap was
        // handled.
        QVERIFY(pane.tapSwipeAction(1));
        QVERIFY(!f.m->entityVos.contains(id));

        // A tap beside an open area only closes it.
        f.m->setCurFoldType(QStringLiteral("ALL"));
        pane.openSwipe(1);
        // The areas take 80 % of the row at its right end, so a point 20 pixels from the left edge
        // lies beside them.
        const QPoint left = pane.view()->visualRect(pane.model()->index(1)).topLeft() + QPoint(20, 20);
        send(QEvent::MouseButtonPress, left, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, left, Qt::NoButton);
        QCOMPARE(pane.swipedRow(), -1);
        QTest::qWait(20);
        // The tap that closes the area must not open the note as well, so after the wait there is
        // still no route.
        QVERIFY(f.ui->routes.isEmpty());
    }

    void phoneSwipeActions()
    {
        NoteRowActions actions(*f.context);
        const QString b = f.id(QStringLiteral("B"));
        // The same call adds the note and, when repeated, takes it out again.
        actions.phoneToggleFav(b);
        QCOMPARE(f.m->favList.first(), b);
        actions.phoneToggleFav(b);
        QVERIFY(f.m->favList.isEmpty());
        actions.phoneSubNote(b);
        // The page opens immediately, before the new note has settled; its parent can be checked
        // only afterwards.
        QCOMPARE(f.ui->routes, QStringList{QStringLiteral("/note")});
        f.settle();
        QCOMPARE(f.m->curEntity->parent, b);
        // A2 has no children, so it goes to the bin without a question and can be restored by the
        // next call.
        actions.phoneDelete(f.id(QStringLiteral("A2")), nullptr);
        QVERIFY(f.m->recycleList.contains(f.id(QStringLiteral("A2"))));
        actions.phoneRestore(f.id(QStringLiteral("A2")));
        QVERIFY(f.m->allNoteList.contains(f.id(QStringLiteral("A2"))));
    }
};

// The slots run in the order they are declared, with init before and cleanup after each one, and
// also around each data row.
QTEST_MAIN(TestNoteList)
#include "tst_note_list.moc"
