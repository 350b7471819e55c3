// Moving around the real main window as a new user does: leaving a scrolled note, undo and the
// keyboard, clicks into a scrolled note, a new note's title, pages without a screen yet, the note
// tree following titles and deletions, Tab in table cells, the search side bar and the caption.

#include "main_window_fixture.h"

#include "app/router.h"
#include "cloud/cloud_texts.h"
#include "document/document_node.h"
#include "document/text_node.h"
#include "document/text_node_position.h"
#include "document_editor/default_document_layout.h"
#include "editor/components/editable/cell_editor.h"
#include "editor/components/editable/editable.h"
#include "editor/components/editable/row_builder.h"
#include "editor/components/latex_source_editor.h"
#include "document/latex_node.h"
#include "editor/screen/editor_board.h"
#include "editor/page/focus_node.h"
#include "editor/page/text_controller.h"
#include "editor/toolbars/tool_bar.h"
#include "workspace/editor_pane_bar.h"
#include "workspace/window_buttons.h"
#include "workspace/fold_actions.h"
#include "workspace/fold_list.h"
#include "workspace/fold_tree_model.h"
#include "workspace/note_list_model.h"

#include <QAbstractButton>

#include <algorithm>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Every row title of the note tree's "All notes" branch and below it, with the row's note id.
QHash<QString, QString> treeTitles(const QAbstractItemModel &model)
{
    QHash<QString, QString> titles;
    std::vector<QModelIndex> pending{model.index(2, 0)};
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        for (int r = 0; r < model.rowCount(index); ++r) {
            const QModelIndex child = model.index(r, 0, index);
            titles.insert(child.data(FoldTreeModel::IdRole).toString(), child.data(FoldTreeModel::TitleRole).toString());
            pending.push_back(child);
        }
    }
    return titles;
}

} // namespace

class TestMainWindowNavigation : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindowFixture> app;

    Router &router() const { return *app->window().findChild<Router *>(); }

    // Scrolls the page `notches` wheel notches down (as the mouse wheel over the page does).
    void scrollPage(int notches)
    {
        QWidget *viewport = app->pageView()->viewport();
        const QPoint at = viewport->rect().center();
        for (int i = 0; i < notches; ++i) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QCoreApplication::processEvents();
        }
    }

    // Waits until the editor shows the current note of the store again (after a switch).
    bool waitForNote(const QString &id)
    {
        return QTest::qWaitFor(
            [&] {
                return app->editor().entity() && app->editor().entity()->id == id && !app->editor().isInit()
                    && app->textLayer() && app->pageView()->scene() == app->scene();
            },
            10000);
    }

    bool textHasKeyboard() const
    {
        return app->pageView()->hasFocus() && app->scene() && app->scene()->focusItem()
            && (app->scene()->focusItem() == app->textLayer() || app->textLayer()->isAncestorOf(app->scene()->focusItem()));
    }

    QString otherNoteId() const
    {
        for (const NoteListRow &row : app->notes().searchList) {
            if (row.id != app->notes().curEntityId)
                return row.id;
        }
        return {};
    }

    // The title field of the open note (it lives in a proxy on the page).
    QLineEdit *titleField() const
    {
        if (!app->scene())
            return nullptr;
        for (QGraphicsItem *item : app->scene()->items()) {
            if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item); proxy && proxy->widget()) {
                if (auto *field = proxy->widget()->findChild<QLineEdit *>(QStringLiteral("titleField")))
                    return field;
            }
        }
        return nullptr;
    }

    // The widget of type T shown in a proxy on the page; none when there is none.
    template<typename T>
    T *sceneWidget() const
    {
        for (QGraphicsItem *item : app->scene()->items()) {
            if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item); proxy && proxy->widget() && proxy->isVisible()) {
                if (auto *widget = qobject_cast<T *>(proxy->widget()))
                    return widget;
            }
        }
        return nullptr;
    }

    void clickButton(const char *name)
    {
        auto *button = app->window().findChild<QAbstractButton *>(QLatin1String(name));
        QVERIFY2(button && button->isVisible(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void init()
    {
        app = std::make_unique<MainWindowFixture>();
        QVERIFY(app->start());
    }
    void cleanup() { app.reset(); }

    // Leaving a scrolled note by any of the ways to another note: the page view let go of the
    // old page before it went (under ASan a use after free fails here).
    void leavingAScrolledNote_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("other note in the list") << "list";
        QTest::newRow("new note") << "new";
        QTest::newRow("today") << "today";
    }
    void leavingAScrolledNote()
    {
        QFETCH(QString, way);
        for (int round = 0; round < 3; ++round) {
            scrollPage(1);
            QTRY_VERIFY(app->pageView()->verticalScrollBar()->value() > 0 || app->editor().position() > 0
                        || app->pageView()->verticalScrollBar()->maximum() == 0);
            const QString before = app->notes().curEntityId;
            if (way == QLatin1String("list")) {
                auto *list = app->window().findChild<QListView *>(QStringLiteral("noteList"));
                QVERIFY(list);
                const QString other = otherNoteId();
                QVERIFY(!other.isEmpty());
                QModelIndex row;
                for (int r = 0; r < list->model()->rowCount(); ++r) {
                    if (list->model()->index(r, 0).data(NoteListModel::IdRole).toString() == other)
                        row = list->model()->index(r, 0);
                }
                QVERIFY(row.isValid());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
            } else if (way == QLatin1String("new")) {
                clickButton("createController");
            } else {
                clickButton("createTodayController");
            }
            QTRY_VERIFY_WITH_TIMEOUT(app->notes().curEntityId != before || way == QLatin1String("today"), 10000);
            QVERIFY(waitForNote(app->notes().curEntityId));
            QTest::qWait(app->screen().passDelayMs + 50);
        }
    }

    // A switch between two text notes keeps the note's tool bar, which then serves the opened
    // note: its menu acts on that note, never on the one left.
    void toolBarServesTheOpenedNote()
    {
        const QString left = app->notes().curEntityId;
        const QString opened = otherNoteId();
        QVERIFY(!opened.isEmpty());
        auto *list = app->window().findChild<QListView *>(QStringLiteral("noteList"));
        QVERIFY(list);
        QModelIndex row;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            if (list->model()->index(r, 0).data(NoteListModel::IdRole).toString() == opened)
                row = list->model()->index(r, 0);
        }
        QVERIFY(row.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        QVERIFY(waitForNote(opened));
        auto *bar = app->window().findChild<EditorPaneBar *>();
        QVERIFY(bar);
        QTRY_VERIFY(qobject_cast<ToolBar *>(bar->toolBar()));
        const bool leftWasFavourite = app->notes().favList.contains(left);
        QVERIFY(!app->notes().favList.contains(opened));
        qobject_cast<ToolBar *>(bar->toolBar())->runMenu(QStringLiteral("fav"));
        QTRY_VERIFY(app->notes().favList.contains(opened));
        QCOMPARE(app->notes().favList.contains(left), leftWasFavourite);
    }

    // Undo and redo rebuild the text layer; the keyboard stays with the text, and the caret
    // comes back, so that the next Ctrl+Z and the next keys work without a click.
    void undoKeepsTheKeyboard()
    {
        app->editor().timings.historyMerge = 0;
        app->keys(Qt::Key_End, Qt::ControlModifier);
        for (const QString &word : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
            app->type(word);
            app->flush();
            QTest::qWait(50);
        }
        QVERIFY(app->markdown().contains(QStringLiteral("onetwothree")));
        // Undo after undo, no click between: each one takes a step back and leaves the keyboard
        // and a caret with the text.
        int steps = 0;
        for (; steps < 40 && app->markdown().contains(QStringLiteral("one")); ++steps) {
            const QString before = app->markdown();
            app->chord(QLatin1Char('z'), Qt::ControlModifier);
            if (!QTest::qWaitFor([&] { return app->markdown() != before; }, 1500))
                break;
            QTRY_VERIFY(textHasKeyboard());
            QTRY_VERIFY(app->editor().composer() && app->editor().composer()->selection());
        }
        QVERIFY2(steps >= 3, qPrintable(QString::number(steps)));
        // Redo, then typing goes on.
        app->chord(QLatin1Char('y'), Qt::ControlModifier);
        QTRY_VERIFY(app->markdown().contains(QStringLiteral("one")));
        QTRY_VERIFY(textHasKeyboard());
        QTRY_VERIFY(app->editor().composer() && app->editor().composer()->selection());
        app->type("zq");
        QTRY_VERIFY(app->markdown().contains(QStringLiteral("zq")));
    }

    // A click right of a line's end in a scrolled note puts the caret at that line's end.
    void clickInAScrolledNote()
    {
        scrollPage(2);
        QTRY_VERIFY(app->pageView()->verticalScrollBar()->value() > 0);
        QTest::qWait(app->screen().passDelayMs + 50);
        DefaultDocumentLayout *layout = app->scene()->textLayout();
        QVERIFY(layout);
        // The last text block whose line lies wholly in sight.
        const QRectF seen = app->pageView()->mapToScene(app->pageView()->viewport()->rect()).boundingRect();
        QString target;
        QRectF targetRect;
        for (const DocumentNodePtr &node : app->document().nodes()) {
            const auto *text = dynamic_cast<const TextNode *>(node.get());
            if (!text || text->plainText().isEmpty())
                continue;
            const std::optional<QRectF> rect = layout->getRectForPosition(
                DocumentPosition(node->id(), TextNodePosition(int(text->plainText().size()), TextAffinity::upstream)));
            if (!rect)
                continue;
            const QRectF onPage = layout->mapRectToScene(*rect);
            if (onPage.top() > seen.top() + 40 && onPage.bottom() < seen.bottom() - 40) {
                target = node->id();
                targetRect = onPage;
            }
        }
        QVERIFY2(!target.isEmpty(), "no text line in sight after scrolling");
        // Pressed and released a moment later, as a hand does; apart from the click that put
        // the caret in at the start (a press far from a tap within the double-click time is not
        // a new tap).
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QPoint at = app->viewPoint(QPointF(targetRect.right() + 6, targetRect.center().y()));
        QVERIFY(app->pageView()->viewport()->rect().contains(at));
        QTest::mouseMove(app->pageView()->viewport(), at);
        QTest::mousePress(app->pageView()->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(60);
        QTest::mouseRelease(app->pageView()->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(app->screen().passDelayMs + 350);
        app->type("ZZZ");
        QTRY_VERIFY(app->editor().composer()->selection());
        const auto *landed = dynamic_cast<const TextNode *>(
            app->document().getNodeById(app->editor().composer()->selection()->extent.nodeId).get());
        QVERIFY(landed);
        QCOMPARE(landed->plainText(), dynamic_cast<const TextNode *>(app->document().getNodeById(target).get())->plainText());
        QCOMPARE(app->editor().composer()->selection()->extent.nodeId, target);
        const auto *text = dynamic_cast<const TextNode *>(app->document().getNodeById(target).get());
        QVERIFY(text && text->plainText().endsWith(QStringLiteral("ZZZ")));
    }

    // After "New note" the title has the keyboard: typing goes into it.
    void newNoteTitleTakesTyping()
    {
        const QString before = app->notes().curEntityId;
        clickButton("createController");
        QTRY_VERIFY_WITH_TIMEOUT(app->notes().curEntityId != before, 10000);
        QVERIFY(waitForNote(app->notes().curEntityId));
        QLineEdit *title = nullptr;
        QTRY_VERIFY((title = titleField()) != nullptr);
        QTRY_VERIFY(title->hasFocus());
        app->type("Plans");
        QCOMPARE(title->text(), QStringLiteral("Plans"));
        app->flush();
        QCOMPARE(app->notes().curEntity->title, QStringLiteral("Plans"));
    }

    // Letters typed at once after "New note", while the note is still being made and opened,
    // all arrive in the new note's title, in order: none is lost or typed into the old note.
    void typingRightAfterNewNoteArrives()
    {
        const QString before = app->notes().curEntityId;
        clickButton("createController");
        app->type("Qu"); // before the spinner has gone
        QTRY_VERIFY_WITH_TIMEOUT(app->notes().curEntityId != before, 10000);
        app->type("ick");
        QVERIFY(waitForNote(app->notes().curEntityId));
        QLineEdit *title = nullptr;
        QTRY_VERIFY((title = titleField()) != nullptr);
        QTRY_VERIFY(title->hasFocus());
        app->type(" title");
        QTRY_COMPARE(title->text(), QStringLiteral("Quick title"));
        app->flush();
        QCOMPARE(app->notes().curEntity->title, QStringLiteral("Quick title"));
    }

    // After a formula's Confirm the letters typed next go into the text after the formula.
    void typingAfterAFormulaConfirmArrives()
    {
        app->keys(Qt::Key_End, Qt::ControlModifier);
        app->keys(Qt::Key_Return);
        app->chord(QLatin1Char('t'), Qt::AltModifier);
        LatexSourceEditor *source = nullptr;
        QTRY_VERIFY((source = app->scene() ? sceneWidget<LatexSourceEditor>() : nullptr) != nullptr);
        QTRY_VERIFY(source->edit()->hasFocus());
        QTest::keyClicks(source->edit(), QStringLiteral("x^2"));
        auto *confirm = source->findChild<QPushButton *>();
        QVERIFY(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(!sceneWidget<LatexSourceEditor>());
        app->type("after");
        int formula = -1;
        for (int i = 0; i < app->document().nodeCount(); ++i) {
            if (const auto latex = nodeAs<LatexNode>(app->document().nodeAt(i)); latex && latex->text() == QStringLiteral("x^2"))
                formula = i;
        }
        QVERIFY(formula >= 0);
        QVERIFY(formula + 1 < app->document().nodeCount());
        const auto next = nodeAs<TextNode>(app->document().nodeAt(formula + 1));
        QVERIFY(next);
        QCOMPARE(next->plainText(), QStringLiteral("after"));
        QVERIFY(app->storedContent().contains(QStringLiteral("x^2$$\n\nafter")));
    }

    // A sub-note's title shows in the note list as it is typed, and the ages in the list grow
    // while nothing else happens.
    void noteListFollowsTitlesAndAges()
    {
        auto *tree = app->window().findChild<FoldList *>(QStringLiteral("foldList"));
        auto *list = app->window().findChild<QListView *>();
        QVERIFY(tree && list);
        auto *model = qobject_cast<NoteListModel *>(list->model());
        QVERIFY(model);
        const QString parent = app->notes().curEntityId;
        tree->actions()->subNote(parent, 0);
        QTRY_VERIFY_WITH_TIMEOUT(app->notes().curEntityId != parent, 10000);
        const QString id = app->notes().curEntityId;
        QVERIFY(waitForNote(id));
        QLineEdit *title = nullptr;
        QTRY_VERIFY((title = titleField()) != nullptr);
        QTRY_VERIFY(title->hasFocus());
        const auto shownTitle = [model, &id] {
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex index = model->index(r);
                if (index.data(NoteListModel::IdRole).toString() == id)
                    return index.data(Qt::DisplayRole).toString();
            }
            return QStringLiteral("<no row>");
        };
        app->type("Packing list");
        QTRY_COMPARE(shownTitle(), QStringLiteral("Packing list"));

        // Nothing happens for a while: the rows are repainted as their ages change.
        QSignalSpy repaints(model, &QAbstractItemModel::dataChanged);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(repaints.cbegin(), repaints.cend(),
                                             [](const QList<QVariant> &args) {
                                                 return args.value(2).value<QList<int>>().contains(
                                                     NoteListModel::UpdateTimeRole);
                                             }),
                                 2500);
    }

    // The login page says plainly that no cloud service is configured, and has a way back: the
    // back arrow, Escape and Alt+Left.
    void pagesWithoutAScreenHaveAWayBack_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("back arrow") << "arrow";
        QTest::newRow("escape") << "escape";
        QTest::newRow("alt+left") << "alt";
    }
    void pagesWithoutAScreenHaveAWayBack()
    {
        QFETCH(QString, way);
        auto *login = app->window().findChild<QWidget *>(QStringLiteral("loginRow"));
        QVERIFY(login && login->isVisible());
        QTest::mouseClick(login, Qt::LeftButton, {}, login->rect().center());
        QTRY_COMPARE(router().topName(), QStringLiteral("/login"));
        QWidget *page = router().topPage();
        QTRY_VERIFY(page->isVisible());
        auto *text = page->findChild<QLabel *>(QStringLiteral("serviceNotice"));
        QVERIFY(text && text->isVisible());
        QCOMPARE(text->text(), CloudTexts::notConfigured());
        if (way == QLatin1String("arrow")) {
            auto *back = page->findChild<QAbstractButton *>(QStringLiteral("backButton"));
            QVERIFY(back && back->isVisible());
            QTest::mouseClick(back, Qt::LeftButton);
        } else {
            page->setFocus();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page,
                            way == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Left,
                            way == QLatin1String("escape") ? Qt::NoModifier : Qt::AltModifier);
        }
        QTRY_COMPARE(router().topName(), QStringLiteral("/"));
        // The home page's editor keeps Escape for itself.
        app->focusText();
        QTest::keyClick(app->keyTarget(), Qt::Key_Escape);
        QCOMPARE(router().topName(), QStringLiteral("/"));
    }

    // The note tree shows a new note's title once it is typed, and loses a deleted note.
    void treeFollowsTitlesAndDeletions()
    {
        auto *tree = app->window().findChild<FoldList *>(QStringLiteral("foldList"));
        QVERIFY(tree);
        const QString before = app->notes().curEntityId;
        clickButton("createController");
        QTRY_VERIFY_WITH_TIMEOUT(app->notes().curEntityId != before, 10000);
        const QString id = app->notes().curEntityId;
        QVERIFY(waitForNote(id));
        QTRY_VERIFY(treeTitles(*tree->model()).contains(id));
        QLineEdit *title = nullptr;
        QTRY_VERIFY((title = titleField()) != nullptr);
        QTRY_VERIFY(title->hasFocus());
        app->type("Groceries");
        QTRY_COMPARE(treeTitles(*tree->model()).value(id), QStringLiteral("Groceries"));

        // Deleting another note from the tree's menu.
        const QString other = otherNoteId();
        QVERIFY(treeTitles(*tree->model()).contains(other) || !other.isEmpty());
        tree->actions()->runMenu(QStringLiteral("delete"), id, tree);
        QTRY_VERIFY_WITH_TIMEOUT(!treeTitles(*tree->model()).contains(id), 10000);
    }

    // Tab in a table cell moves the editing to the next cell, Shift+Tab to the previous one; no
    // tab character is typed into a cell.
    void tabMovesBetweenTableCells()
    {
        app->keys(Qt::Key_End, Qt::ControlModifier);
        app->chord(QLatin1Char('t'), Qt::ControlModifier | Qt::ShiftModifier);
        Editable *grid = nullptr;
        QTRY_VERIFY((grid = [&]() -> Editable * {
            for (QGraphicsItem *item : app->scene()->items()) {
                if (auto *editable = dynamic_cast<Editable *>(item))
                    return editable;
            }
            return nullptr;
        }()) != nullptr);
        RowBuilder *first = grid->cell(0, 0);
        QVERIFY(first);
        const QPointF at = first->mapToScene(first->boundingRect().center());
        QVERIFY(app->clickAt(at));
        QTRY_VERIFY(first->editorHasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(grid->cell(0, 1)->editorHasFocus());
        QVERIFY(!first->isEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(grid->cell(0, 0)->editorHasFocus());
        app->flush();
        QVERIFY(!app->markdown().contains(QLatin1Char('\t')));
    }

    // Escape in the Ctrl+F side bar closes it and gives the keyboard back to the text.
    void escapeClosesTheSearchSideBar()
    {
        app->chord(QLatin1Char('f'), Qt::ControlModifier);
        QTRY_VERIFY(app->editor().isSearchBarShow());
        auto *field = app->window().findChild<QWidget *>(QStringLiteral("noteSearchField"));
        QVERIFY(field);
        QTRY_VERIFY(QApplication::focusWidget() && field->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!app->editor().isSearchBarShow());
        QTRY_VERIFY(textHasKeyboard());
        // Once the bar has slid away, what is typed lands where the caret was (the end of the
        // first block, where the start put it).
        QTRY_VERIFY(!app->screen().sideBar()->isVisible());
        // The page takes its whole width back: no strip is left where the bar was.
        QTRY_COMPARE(app->pageView()->width(), app->pageView()->parentWidget()->width());
        QTest::qWait(app->screen().passDelayMs + 50);
        QVERIFY(textHasKeyboard());
        const QString firstId = app->document().nodeAt(0)->id();
        app->type("Qx");
        const auto *first = dynamic_cast<const TextNode *>(app->document().getNodeById(firstId).get());
        QVERIFY(first);
        QVERIFY2(first->plainText().endsWith(QStringLiteral("Qx")), qPrintable(first->plainText()));
    }

    // A double click on a caption bar maximises the window, another restores it.
    void doubleClickOnTheCaptionMaximises()
    {
        auto *pane = app->window().findChild<QWidget *>(QStringLiteral("editorPaneBar"));
        QVERIFY(pane && pane->isVisible());
        QVERIFY(!app->window().isMaximized());
        const QPoint spot(pane->width() / 2, pane->height() / 2);
        QTest::mouseDClick(pane->childAt(spot) ? pane->childAt(spot) : pane, Qt::LeftButton, {}, spot);
        QTRY_VERIFY(app->window().isMaximized());
        QTest::mouseDClick(pane->childAt(spot) ? pane->childAt(spot) : pane, Qt::LeftButton, {}, spot);
        QTRY_VERIFY(!app->window().isMaximized());
    }

    // At the smallest window size every pane button (menu, panes, Today, New note) still shows,
    // the note's tools stay clear of them and of the caption buttons, and a long title shows its
    // start.
    void smallestWindowKeepsTheBarClear()
    {
        auto *bar = app->window().findChild<EditorPaneBar *>();
        QVERIFY(bar && bar->toolBar());
        const QSize before = app->window().size();
        const auto allButtonsShown = [bar] {
            return std::all_of(bar->paneButtons().begin(), bar->paneButtons().end(),
                               [](QWidget *button) { return button->isVisible(); });
        };
        const auto clearOfTheTools = [bar] {
            const QRect tools = bar->toolBar()->geometry();
            for (QWidget *button : bar->paneButtons()) {
                if (QRect(button->mapTo(bar, QPoint(0, 0)), button->size()).intersects(tools))
                    return false;
            }
            return !tools.intersects(bar->windowButtons()->geometry()) && bar->rect().contains(tools);
        };
        app->window().resize(app->window().minimumSize());
        QTRY_COMPARE(app->window().size(), QSize(800, 500));
        QTRY_VERIFY(allButtonsShown());
        QTRY_VERIFY2(clearOfTheTools(),
                     qPrintable(QStringLiteral("tools %1, caption buttons %2, bar %3x%4")
                                    .arg(QString::number(bar->toolBar()->x()) + QLatin1Char(',') + QString::number(bar->toolBar()->y()))
                                    .arg(bar->windowButtons()->x())
                                    .arg(bar->width())
                                    .arg(bar->height())));
        QLineEdit *title = app->screen().board()->titleField();
        QVERIFY(title);
        app->pageView()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!title->hasFocus());
        QTRY_COMPARE(title->cursorPosition(), 0);
        // Closing the menu pane (Ctrl+Tab) makes room: one row again.
        app->notes().switchMenu(false);
        QTRY_COMPARE(bar->height(), EditorPaneBar::kRowHeight);
        QVERIFY(allButtonsShown());
        QVERIFY(clearOfTheTools());
        app->notes().switchMenu(true);
        app->window().resize(before);
        QTRY_COMPARE(bar->height(), EditorPaneBar::kRowHeight);
        QVERIFY(allButtonsShown());
        QVERIFY(clearOfTheTools());
    }
};

QTEST_MAIN(TestMainWindowNavigation)
#include "tst_main_window_navigation.moc"
