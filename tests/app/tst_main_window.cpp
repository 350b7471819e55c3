// The application as a user meets it: the real main window on a fresh data folder, driven with key
// and mouse events, checked on the screen and on the stored note files.

#include "main_window_fixture.h"

#include "cloud_test_server.h"

#include "app/router.h"
#include "cloud/cloud_api.h"
#include "cloud/cloud_sync_button.h"
#include "cloud/cloud_texts.h"
#include "document/code_node.h"
#include "document/table_node.h"
#include "document/text_node.h"
#include "document_editor/block_tools.h"
#include "document_editor/default_document_layout.h"
#include "editor/components/code_component.h"
#include "editor/components/icon_button_item.h"
#include "editor/screen/editor_board.h"
#include "editor/pickers/emoji_picker.h"
#include "editor/screen/empty_note_tips.h"
#include "editor/pickers/emoji_tool_panel.h"
#include "editor/keys/note_page_actions.h"
#include "editor/screen/s_editor_state.h"
#include "editor/ai/ai_chat.h"
#include "editor/ai/ai_panel.h"
#include "editor/screen/s_editor.h"
#include "editor/toolbars/select_tool_panel.h"
#include "editor/page/text_controller.h"
#include "editor/toolbars/tool_panel_pc.h"
#include "l10n/s.h"
#include "file_center/file_drop_targets.h"
#include "file_center/file_sync_center.h"
#include "workspace/menu_drawer.h"
#include "workspace/workspace_context.h"
#include "workspace/menu_item.h"
#include "workspace/note_list_model.h"
#include "workspace/toast.h"
#include "workspace/user_label.h"

#include <cstdio>

#include <set>

#include <QCheckBox>
#include <QDir>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <QDirIterator>
#include <QFileDialog>
#include <QMimeData>
#include <QTabBar>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

// The part of the page the view shows (page coordinates).
QRectF visiblePage(const MainWindowFixture &app)
{
    QGraphicsView *view = app.pageView();
    return view->mapToScene(view->viewport()->rect()).boundingRect();
}

// The caret's rectangle on the page, or none.
std::optional<QRectF> caretOnPage(const MainWindowFixture &app)
{
    DefaultDocumentLayout *layout = app.scene()->textLayout();
    const std::optional<DocumentSelection> &selection = app.editor().composer()->selection();
    if (!layout || !selection)
        return std::nullopt;
    const std::optional<QRectF> rect = layout->getRectForPosition(selection->extent);
    if (!rect)
        return std::nullopt;
    return layout->mapRectToScene(*rect);
}

bool caretInView(const MainWindowFixture &app)
{
    const std::optional<QRectF> caret = caretOnPage(app);
    return caret && visiblePage(app).contains(caret->center());
}

// The texts of the toasts shown over the window.
QStringList toastTexts(const MainWindowFixture &app)
{
    QStringList texts;
    for (const Toast *toast : app.window().findChildren<Toast *>()) {
        if (toast->isVisible())
            texts << toast->text();
    }
    return texts;
}

// A long note: `lines` paragraphs typed after the welcome text.
void typeLines(MainWindowFixture &app, int lines)
{
    app.keys(Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < lines; ++i) {
        app.keys(Qt::Key_Return);
        app.type(QStringLiteral("line %1").arg(i));
    }
}

template<typename T>
T *itemOnPage(const MainWindowFixture &app)
{
    for (QGraphicsItem *item : app.scene()->items()) {
        if (auto *found = dynamic_cast<T *>(item))
            return found;
    }
    return nullptr;
}

// Signs a known `account` in by verification code from the user label, as a user does; true once
// the window is back from the login page.
bool signInThroughLoginPage(MainWindowFixture &app, CloudTestServer &server, const QString &account)
{
    auto *login = app.window().findChild<QWidget *>(QStringLiteral("loginRow"));
    if (!login) {
        qWarning() << "no login row";
        return false;
    }
    QTest::mouseClick(login, Qt::LeftButton, {}, login->rect().center());
    Router *router = app.window().findChild<Router *>();
    if (!QTest::qWaitFor([router] { return router->topName() == QLatin1String("/login"); })) {
        qWarning() << "no login page:" << router->topName();
        return false;
    }
    QWidget *page = router->currentWidget();
    page->findChild<QTabBar *>(QStringLiteral("loginTabs"))->setCurrentIndex(1);
    // The page offers the account signed in last; it is typed anew.
    auto *accountField = page->findChild<QLineEdit *>(QStringLiteral("account1"));
    accountField->clear();
    QTest::keyClicks(accountField, account);
    page->findChildren<QCheckBox *>(QStringLiteral("agreement")).at(1)->click();
    auto *code = page->findChild<QLineEdit *>(QStringLiteral("code"));
    QTest::keyClicks(code, server.code);
    QTest::keyClick(code, Qt::Key_Return);
    const bool back = QTest::qWaitFor([router] { return router->topName() == QLatin1String("/"); }, 5000);
    if (!back)
        qWarning() << "sign-in stopped at" << router->topName() << toastTexts(app);
    return back;
}

// The editor is up on the store's current note (the very note object the store holds).
bool editorShowsCurrentNote(const MainWindowFixture &app)
{
    return !app.editor().isInit() && app.notes().curEntity && app.editor().entity() == app.notes().curEntity.get()
        && app.textLayer();
}

// Signs `account` in by verification code from the user label, as a user does; true once the
// editor shows the note that the reloaded store made current.
bool signInAs(MainWindowFixture &app, CloudTestServer &server, const QString &account)
{
    CloudTestServer::Account known;
    known.account = account;
    known.userId = account.right(4);
    known.name = QStringLiteral("Ann");
    known.openSync = false;
    server.accounts.insert(account, known);
    return signInThroughLoginPage(app, server, account) && QTest::qWaitFor([&app] {
        return !app.notes().userInfo.value(QStringLiteral("phone")).toString().isEmpty() && editorShowsCurrentNote(app);
    });
}

// The AI service of the test server as the settings name it.
void useTestAiService(MainWindowFixture &app, const CloudTestServer &server)
{
    app.preferences().setString(QStringLiteral("site_url"), server.siteAddress());
    app.preferences().setString(QString::fromLatin1(ai::ServiceSettings::kBaseAddressKey), server.siteAddress());
    app.credentials().write(QString::fromLatin1(ai::ServiceSettings::kApiKeyCredential), server.chatKey);
}

// The conversation stored in the current note's file.
QJsonArray storedMessages(MainWindowFixture &app)
{
    return QJsonDocument::fromJson(app.storedNote().value(QStringLiteral("messages")).toString().toUtf8()).array();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Typing into the welcome note reaches its file.
    void typedTextIsStored()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QCOMPARE(app.notes().allNoteList.size(), 2); // the welcome notes
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.keys(Qt::Key_Return);
        app.type(QStringLiteral("typed in the window"));
        QTRY_VERIFY(app.markdown().contains(QStringLiteral("typed in the window")));
        QVERIFY2(app.storedContent().contains(QStringLiteral("typed in the window")),
                 qPrintable(app.storedContent()));
    }

    // The note current at start-up is opened once: the page it came up in stays, with the caret
    // where the user put it, after the store's load has been followed.
    void currentNoteOpensOnceAtStart()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        const QPointer<NotePageScene> page = app.scene();
        QVERIFY(page);
        QTest::qWait(3 * app.root().workspace().delays.switchMs);
        QCOMPARE(app.scene(), page.data());
        QVERIFY(!app.editor().isInit());
        QVERIFY(app.editor().composer() && app.editor().composer()->selection());
    }

    // The page of the note current at start-up follows the store's load within a few turns of
    // the event loop (not after the delay of a note switch), built once, and then takes typing.
    void firstPageFollowsTheLoad()
    {
        MainWindowFixture app;
        app.build();
        QVERIFY(!app.notes().curEntity || !app.notes().curEntity->isLoaded());
        std::set<NotePageScene *> pages;
        QObject watch; // goes before the window does
        connect(&app.editor(), &EditorMachine::changed, &watch, [&app, &pages] {
            if (app.scene())
                pages.insert(app.scene());
        });
        bool loaded = false;
        connect(&app.notes(), &NoteMachine::loaded, &watch, [&loaded] { loaded = true; });
        app.window().show();
        QVERIFY(QTest::qWaitFor([&loaded] { return loaded; }, 10000));
        int turns = 0;
        for (; turns < 20 && !(app.host() && !app.host()->isShowingSpinner() && app.textLayer()); ++turns)
            QCoreApplication::processEvents();
        QVERIFY2(turns < 20, "the page did not follow the load");
        QVERIFY(!app.editor().isInit());
        QVERIFY(app.show());
        QTest::qWait(3 * app.root().workspace().delays.switchMs);
        QCOMPARE(pages.size(), size_t(1));
        QCOMPARE(app.scene(), *pages.begin());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.type(QStringLiteral(" earlybird"));
        QTRY_VERIFY(app.storedContent().contains(QStringLiteral("earlybird")));
    }

    // Behind the spinner the first page is made a piece per turn of the event loop: the note's
    // editor with the screen taking the page, then the text in view laid out, then the page
    // shows; no turn does it all. The text is laid out for the view the page shows in (not for
    // the hidden screen's size, nor for the whole note).
    void firstPageIsMadeInPieces()
    {
        MainWindowFixture app;
        app.build();
        bool loaded = false;
        QObject watch; // goes before the window does
        connect(&app.notes(), &NoteMachine::loaded, &watch, [&loaded] { loaded = true; });
        app.window().show();
        QVERIFY(QTest::qWaitFor([&loaded] { return loaded; }, 10000));
        int made = -1;
        int taken = -1;
        int laidOut = -1;
        int shown = -1;
        QRectF laidOutFor;
        for (int turn = 0; turn < 20 && shown < 0; ++turn) {
            QCoreApplication::processEvents();
            NotePageScene *page = app.scene();
            DefaultDocumentLayout *text = page ? page->textLayout() : nullptr;
            if (made < 0 && page)
                made = turn;
            if (taken < 0 && page && app.screen().pageView()->pageScene() == page)
                taken = turn;
            if (laidOut < 0 && text && text->isFullyLaidOut()) {
                laidOut = turn;
                laidOutFor = text->viewportRect();
            }
            if (!app.host()->isShowingSpinner())
                shown = turn;
        }
        QVERIFY2(shown >= 0, "the page did not follow the load");
        QVERIFY2(made >= 0 && made == taken && taken < laidOut && laidOut < shown,
                 qPrintable(QStringLiteral("made %1, taken %2, laid out %3, shown %4").arg(made).arg(taken).arg(laidOut).arg(shown)));
        const QWidget *viewport = app.screen().pageView()->viewport();
        QCOMPARE(laidOutFor.size().toSize(), viewport->size());
        QVERIFY(app.show());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.type(QStringLiteral(" piecewise"));
        QTRY_VERIFY(app.storedContent().contains(QStringLiteral("piecewise")));
    }

    // Keys typed into the first page while it is still made behind the spinner (its text given
    // the keyboard as soon as it exists) are all in the note: once the page shows, or when the
    // window closes before that (the program told to end).
    void keysTypedWhileTheFirstPageIsMade_data()
    {
        QTest::addColumn<bool>("closeEarly");
        QTest::newRow("the page shows") << false;
        QTest::newRow("the window closes first") << true;
    }
    void keysTypedWhileTheFirstPageIsMade()
    {
        QFETCH(bool, closeEarly);
        MainWindowFixture app;
        app.build();
        app.window().setExitHandler([](int) {});
        bool loaded = false;
        QObject watch; // goes before the window does
        connect(&app.notes(), &NoteMachine::loaded, &watch, [&loaded] { loaded = true; });
        app.window().show();
        QVERIFY(QTest::qWaitFor([&loaded] { return loaded; }, 10000));
        for (int turn = 0; turn < 20 && !app.scene(); ++turn)
            QCoreApplication::processEvents();
        QVERIFY(app.scene());
        QVERIFY2(app.host()->isShowingSpinner(), "the page showed with its editor");
        app.screen().state().editorFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(app.pageView()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("early"));
        QVERIFY(app.host()->isShowingSpinner());
        if (closeEarly) {
            app.window().close();
            QVERIFY(app.storedContent().contains(QStringLiteral("early")));
            return;
        }
        QTRY_VERIFY(!app.host()->isShowingSpinner());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bird"));
        QTRY_VERIFY(app.storedContent().contains(QStringLiteral("earlybird")));
    }

    // Ctrl+/ opens the insert panel with every tool; Down moves the highlight and scrolls the
    // list with it; Enter inserts the highlighted tool's block (a table).
    void insertPanelFromTheKeyboard()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.chord(QLatin1Char('/'), Qt::ControlModifier);
        QTRY_VERIFY(app.editor().isShow());
        auto *panel = app.window().findChild<ToolPanelPc *>();
        QVERIFY(panel);
        QTRY_VERIFY(panel->box()->isVisible());
        QCOMPARE(panel->rows().size(), 39);
        QCOMPARE(panel->size(), QSize(400, 420));
        QCOMPARE(app.editor().insertHighlight(), QStringLiteral("image"));
        app.keys(Qt::Key_Down, {}, 12);
        QCOMPARE(app.editor().insertHighlight(), QStringLiteral("table"));
        // The list follows the highlight (40 px a step, animated).
        QTRY_COMPARE(panel->scrollOffset(), app.editor().insertListOffset());
        QVERIFY(panel->scrollOffset() > 0);
        const double scrolled = panel->scrollOffset();
        app.keys(Qt::Key_Up, {}, 2);
        QTRY_VERIFY(panel->scrollOffset() < scrolled);
        app.keys(Qt::Key_Down, {}, 2);
        QCOMPARE(app.editor().insertHighlight(), QStringLiteral("table"));
        app.keys(Qt::Key_Return);
        QTRY_VERIFY(!app.editor().isShow());
        bool hasTable = false;
        for (const DocumentNodePtr &node : app.document().nodes())
            hasTable = hasTable || nodeAs<TableNode>(node);
        QVERIFY(hasTable);
        QTRY_VERIFY(app.storedContent().contains(QStringLiteral("|")));
    }

    // The "+" beside the caret's block opens the insert panel, and a second press closes it.
    void addButtonTogglesTheInsertPanel()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        QGraphicsItem *add = nullptr;
        QTRY_VERIFY((add = [&]() -> QGraphicsItem * {
            for (QGraphicsItem *child : app.textLayer()->blockTools()->childItems()) {
                if (child->isVisible() && child->toolTip().contains(QStringLiteral("(Ctrl+/)")))
                    return child;
            }
            return nullptr;
        }()));
        QVERIFY(app.clickAt(add->sceneBoundingRect().center()));
        QTRY_VERIFY(app.editor().isShow());
        QTRY_VERIFY(app.window().findChild<ToolPanelPc *>()->box()->isVisible());
        QVERIFY(app.clickAt(add->sceneBoundingRect().center()));
        QTRY_VERIFY(!app.editor().isShow());
    }

    // On the empty welcome note the tips show; their "PDF" link asks for a PDF file.
    void emptyNoteTipAsksForAPdf()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QString empty;
        for (const QString &id : app.notes().allNoteList) {
            if (id != app.notes().curEntity->id)
                empty = id;
        }
        QVERIFY(!empty.isEmpty());
        auto *list = app.window().findChild<QListView *>(QStringLiteral("noteList"));
        QVERIFY(list);
        // A click that lands while the first note is still opening may be passed over: click the
        // empty note's row again until it is the current one (only its row, so a late click can
        // never open the other note again).
        QVERIFY(QTest::qWaitFor([&] {
            for (int row = 0; row < list->model()->rowCount() && app.notes().curEntity->id != empty; ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                if (index.data(NoteListModel::IdRole).toString() != empty)
                    continue;
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                QTest::qWait(100);
            }
            return app.notes().curEntity->id == empty;
        }, 10000));
        QTRY_VERIFY(app.host() && !app.host()->isShowingSpinner() && app.textLayer());
        EmptyNoteTips *tips = app.screen().tips();
        QTRY_VERIFY(tips->isTipsShown());
        QVERIFY(tips->tipsText().contains(QStringLiteral("PDF")));
        QStringList filters;
        QTimer::singleShot(300, [&filters] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                filters = dialog->nameFilters();
                dialog->reject();
            }
        });
        emit tips->tipsLabel()->linkActivated(QStringLiteral("pdf"));
        QTRY_VERIFY(!filters.isEmpty());
        QVERIFY2(filters.join(u' ').contains(QStringLiteral("*.pdf")), qPrintable(filters.join(u' ')));
    }

    // In the text mode nothing of the canvases lies over the page: the whiteboard's pickers are
    // closed, and the flowchart's two palettes exist once, inside their hidden component bar.
    void textModeShowsNoCanvasPopups()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QCOMPARE(app.editor().mode(), QStringLiteral("TEXT"));
        for (const QString &name : {QStringLiteral("linePicker"), QStringLiteral("shapeTool")}) {
            auto *picker = app.window().findChild<QWidget *>(name);
            QVERIFY2(picker, qPrintable(name));
            QVERIFY2(!picker->isVisible(), qPrintable(name));
        }
        auto *bar = app.window().findChild<QWidget *>(QStringLiteral("flowComponentBar"));
        QVERIFY(bar && !bar->isVisible());
        int palettes = 0;
        for (QWidget *widget : app.window().findChildren<QWidget *>()) {
            if (QLatin1String(widget->metaObject()->className()) != QLatin1String("DraggableMenu"))
                continue;
            QVERIFY(bar->isAncestorOf(widget));
            ++palettes;
        }
        QCOMPARE(palettes, 2);
    }

    // Selecting text shows the strip of text tools; its bold button makes the selection bold.
    void selectionStripMakesBold()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.keys(Qt::Key_Return);
        app.type(QStringLiteral("make words"));
        app.keys(Qt::Key_Left, Qt::ShiftModifier, 5);
        QTRY_VERIFY(app.editor().isSelectShow());
        auto *strip = app.window().findChild<SelectToolPanel *>();
        QVERIFY(strip);
        QTRY_COMPARE(strip->buttons().size(), 16);
        QToolButton *bold = nullptr;
        for (QToolButton *button : strip->buttons()) {
            if (button->toolTip().contains(QStringLiteral("Ctrl + B")))
                bold = button;
        }
        QVERIFY(bold);
        QTRY_VERIFY(bold->isVisible());
        // The strip is a real box on the page: as wide as its buttons, over the text below the
        // selection, and the button lies in it where the pointer can reach it.
        QVERIFY(strip->isVisible());
        QVERIFY(strip->width() >= 16 * 34 - 100 && strip->height() >= 34);
        const QPoint buttonCentre = bold->mapTo(&app.window(), bold->rect().center());
        QCOMPARE(app.window().childAt(buttonCentre), static_cast<QWidget *>(bold));
        QTest::mouseMove(bold, bold->rect().center());
        QTest::mouseClick(bold, Qt::LeftButton, {}, bold->rect().center());
        QTRY_VERIFY2(app.markdown().contains(QStringLiteral("make **words**")), qPrintable(app.markdown()));
        QTRY_VERIFY(app.storedContent().contains(QStringLiteral("make **words**")));
    }

    // Typing down a long note and pressing Down through it keep the caret on screen.
    void caretStaysInView()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        typeLines(app, 90);
        QTRY_VERIFY(caretInView(app));
        const int bottom = app.pageView()->verticalScrollBar()->value();
        QVERIFY(bottom > 0);
        // Up through the note scrolls the page up with the caret.
        app.keys(Qt::Key_Up, {}, 70);
        QTRY_VERIFY(app.pageView()->verticalScrollBar()->value() < bottom - 1000);
        const int up = app.pageView()->verticalScrollBar()->value();
        app.keys(Qt::Key_Down, {}, 70);
        QTRY_VERIFY(caretInView(app));
        QVERIFY(app.pageView()->verticalScrollBar()->value() > up + 1000);
    }

    // A drag selection held at the top edge scrolls the page and extends the selection.
    void dragSelectionScrolls()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        typeLines(app, 90);
        QTRY_VERIFY(caretInView(app));
        QTest::qWait(300);
        const int bottom = app.pageView()->verticalScrollBar()->value();
        QVERIFY(bottom > 0);
        QWidget *viewport = app.pageView()->viewport();
        const std::optional<QRectF> start = caretOnPage(app);
        QVERIFY(start);
        const QPoint from = app.viewPoint(start->center() - QPointF(10, 0));
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        const QPoint edge(from.x(), 3);
        for (int i = 1; i <= 6; ++i)
            MainWindowFixture::mouseMoveWithButton(viewport, from + (edge - from) * i / 6);
        QTRY_VERIFY(app.pageView()->verticalScrollBar()->value() < bottom - 100);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, edge);
        const std::optional<DocumentSelection> &selection = app.editor().composer()->selection();
        QVERIFY(selection && !selection->isCollapsed());
    }

    // An emoji picked through the title's emoji button goes in front of the title.
    void titleEmojiGoesToTheTitle()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString body = app.markdown();
        const QString title = app.editor().titleController()->text();
        QToolButton *button = app.screen().board()->emojiButton();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(app.editor().isEmojiShow());
        auto *panel = app.window().findChild<EmojiToolPanel *>();
        QVERIFY(panel);
        EmojiPicker *picker = panel->picker();
        QTRY_VERIFY(picker->isVisible());
        if (picker->shownEmoji().isEmpty())
            picker->setCurrentTab(1);
        const QString emoji = picker->shownEmoji().value(0);
        QVERIFY(!emoji.isEmpty());
        const QPoint at = picker->emojiRect(0).center();
        QWidget *cell = picker->childAt(at);
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->mapFrom(picker, at));
        QTRY_COMPARE(app.editor().titleController()->text(), emoji + title);
        QCOMPARE(app.markdown(), body);
        QTRY_COMPARE(app.storedNote().value(QStringLiteral("title")).toString(), emoji + title);
    }

    // A code block's copy button says "Copied to clipboard" as a toast over the window.
    void blockMessagesAreShown()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.keys(Qt::Key_Return);
        app.type(QStringLiteral("```"));
        app.keys(Qt::Key_Space);
        QTRY_VERIFY(itemOnPage<blocks::CodeComponent>(app));
        app.type(QStringLiteral("x = 1"));
        blocks::CodeComponent *code = itemOnPage<blocks::CodeComponent>(app);
        QVERIFY(code->copyButton());
        QTRY_VERIFY(code->copyButton()->isVisible());
        QVERIFY(app.clickAt(code->copyButton()->sceneBoundingRect().center()));
        QTRY_VERIFY2(toastTexts(app).contains(S::current().copyTip()), qPrintable(toastTexts(app).join(u'|')));
    }

    // The outline button (or Ctrl+F) in a canvas mode brings the text layer back with input.
    void textLayerBackAfterTheSideBar_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("whiteboard, button") << QStringLiteral("PAINT") << false;
        QTest::newRow("mind map, Ctrl+F") << QStringLiteral("MIND") << true;
        QTest::newRow("flowchart, button") << QStringLiteral("FLOW") << false;
    }

    void textLayerBackAfterTheSideBar()
    {
        QFETCH(QString, mode);
        QFETCH(bool, byKey);
        MainWindowFixture app;
        QVERIFY(app.start());
        auto *tab = app.window().findChild<QToolButton *>(QStringLiteral("modeTab") + mode);
        QVERIFY(tab);
        QTest::mouseClick(tab, Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), mode);
        QTRY_COMPARE(app.scene()->mode(), mode);
        if (byKey) {
            app.chord(QLatin1Char('F'), Qt::ControlModifier);
        } else {
            auto *outline = app.window().findChild<QToolButton *>(QStringLiteral("rightBar"));
            QVERIFY(outline);
            QTest::mouseClick(outline, Qt::LeftButton);
        }
        QTRY_VERIFY(app.editor().isSearchBarShow());
        QCOMPARE(app.editor().mode(), QStringLiteral("TEXT"));
        QTRY_COMPARE(app.scene()->mode(), QStringLiteral("TEXT"));
        // The text takes clicks and keys again.
        QTest::qWait(700); // the side bar's search field takes the focus once
        const std::optional<QRectF> first = app.blockEnd(0);
        QVERIFY(first);
        QVERIFY(app.clickAt(first->center() + QPointF(1, 0)));
        app.type(QStringLiteral(" again"));
        QTRY_VERIFY2(app.markdown().contains(QStringLiteral(" again")), qPrintable(app.markdown()));
    }

    // The layer tab switches to the whiteboard; a stroke drawn with the mouse is in the note file,
    // Ctrl+Z takes it back and Ctrl+Shift+Z brings it again.
    void whiteboardStrokeIsStored()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        auto *tab = app.window().findChild<QToolButton *>(QStringLiteral("modeTabPAINT"));
        QVERIFY(tab);
        QTest::mouseClick(tab, Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("PAINT"));
        QTRY_COMPARE(app.scene()->mode(), QStringLiteral("PAINT"));
        QVERIFY(app.window().findChild<QWidget *>(QStringLiteral("drawTool")));
        const QRectF page = visiblePage(app);
        app.dragOnPage(page.center() - QPointF(120, 40), page.center() + QPointF(120, 40), 16);
        const auto storedPaint = [&app] { return app.storedNote().value(QStringLiteral("paint")).toVariant().toString(); };
        QTRY_VERIFY2(storedPaint().contains(QStringLiteral("smoothLine")), qPrintable(storedPaint()));
        QCOMPARE(app.notes().curEntity->paint.size(), size_t(1));

        app.chord(QLatin1Char('Z'), Qt::ControlModifier);
        QTRY_VERIFY2(!storedPaint().contains(QStringLiteral("smoothLine")), qPrintable(storedPaint()));
        app.chord(QLatin1Char('Z'), Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY2(storedPaint().contains(QStringLiteral("smoothLine")), qPrintable(storedPaint()));
    }

    // "Account & Cloud" opens the account and cloud page; signed out, it opens the login page a
    // second later, which says that no cloud service is configured.
    void accountPageLeadsToLogin()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        auto *label = app.window().findChild<UserLabel *>();
        QVERIFY(label);
        label->runMenu(QStringLiteral("user"));
        Router *router = app.window().findChild<Router *>();
        QTRY_COMPARE(router->topName(), QStringLiteral("/quilp"));
        QCOMPARE(router->currentWidget()->objectName(), QStringLiteral("quilpPage"));
        QTRY_COMPARE_WITH_TIMEOUT(router->topName(), QStringLiteral("/login"), 3000);
        auto *text = router->currentWidget()->findChild<QLabel *>(QStringLiteral("serviceNotice"));
        QVERIFY(text);
        QCOMPARE(text->text(), CloudTexts::notConfigured());
    }

    // Sign-in by verification code from the user label against the test service: the page
    // closes, the label shows the account's name, and the token is in no file.
    void signInByCode()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        CloudTestServer::Account known;
        known.account = QStringLiteral("13800000000");
        known.userId = QStringLiteral("42");
        known.name = QStringLiteral("Ann");
        known.openSync = false;
        server.accounts.insert(known.account, known);
        MainWindowFixture app;
        app.preferences().setString(QStringLiteral("site_url"), server.siteAddress());
        QVERIFY(app.start());
        auto *login = app.window().findChild<QWidget *>(QStringLiteral("loginRow"));
        QVERIFY(login);
        QTest::mouseClick(login, Qt::LeftButton, {}, login->rect().center());
        Router *router = app.window().findChild<Router *>();
        QTRY_COMPARE(router->topName(), QStringLiteral("/login"));
        QWidget *page = router->currentWidget();
        auto *tabs = page->findChild<QTabBar *>(QStringLiteral("loginTabs"));
        QVERIFY(tabs);
        tabs->setCurrentIndex(1);
        auto *account = page->findChild<QLineEdit *>(QStringLiteral("account1"));
        QVERIFY(account);
        QTest::keyClicks(account, known.account);
        page->findChildren<QCheckBox *>(QStringLiteral("agreement")).at(1)->click();
        auto *code = page->findChild<QLineEdit *>(QStringLiteral("code"));
        QTest::keyClicks(code, server.code);
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(router->topName(), QStringLiteral("/"), 5000);
        QTRY_VERIFY(app.window().findChild<UserLabel *>()->isSignedIn());
        QTRY_VERIFY(app.window().findChild<QWidget *>(QStringLiteral("accountRow")));
        const QString token = app.notes().userInfo.value(QStringLiteral("token")).toString();
        QVERIFY(!token.isEmpty());
        app.notes().flushPendingSaves();
        QVERIFY(app.preferences().flush());
        QDirIterator files(app.documentsFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(token.toUtf8()), qPrintable(file.fileName()));
        }
    }

    // Signed out and in again: the store reloads the account's notes and picks its current note;
    // the editor follows it, and what is typed then lands in that note and is stored.
    void signOutAndInAgainKeepsTheEditorOnTheCurrentNote()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        MainWindowFixture app;
        app.preferences().setString(QStringLiteral("site_url"), server.siteAddress());
        QVERIFY(app.start());
        const QString account = QStringLiteral("13800000005");
        QVERIFY(signInAs(app, server, account));
        auto *label = app.window().findChild<UserLabel *>();
        QTRY_VERIFY(label->isSignedIn());

        label->runMenu(QStringLiteral("logout"));
        QTRY_VERIFY(!label->isSignedIn());
        QTRY_VERIFY(app.window().findChild<QWidget *>(QStringLiteral("loginRow")));
        QVERIFY(signInThroughLoginPage(app, server, account));
        QTRY_VERIFY(label->isSignedIn());
        QTRY_VERIFY_WITH_TIMEOUT(editorShowsCurrentNote(app), 5000);

        QVERIFY(app.focusText());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.type(QStringLiteral("again"));
        QTRY_VERIFY(app.markdown().contains(QStringLiteral("again")));
        QVERIFY(app.storedContent().contains(QStringLiteral("again")));
    }

    // The AI assistant: closed to a guest ("log in first"); after sign-in Ctrl+Y opens the panel,
    // a question streams its answer into the note (the reasoning as a quote, then the answer),
    // the conversation is stored in the note file, and the next question (another model) sends
    // the whole conversation.
    void aiAnswerStreamsIntoTheNote()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        server.chatPieceDelayMs = 15;
        const QString account = QStringLiteral("13800000009");
        MainWindowFixture app;
        useTestAiService(app, server);
        QVERIFY(app.start());
        SEditorState &state = app.screen().state();
        AiPanel *panel = app.screen().aiPanel();
        QVERIFY(panel);

        QVERIFY(app.focusText());
        app.keys(Qt::Key_Y, Qt::ControlModifier);
        QTRY_VERIFY(toastTexts(app).contains(S().loginTips()));
        QVERIFY(!panel->isVisible());

        QVERIFY(signInAs(app, server, account));
        QVERIFY(app.focusText());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.keys(Qt::Key_Y, Qt::ControlModifier);
        QTRY_VERIFY(panel->isVisible());
        QTRY_VERIFY(panel->questionField()->hasFocus());
        QCOMPARE(panel->questionField()->placeholderText(), S().aiTip());
        QCOMPARE(panel->selectedLabel(), QStringLiteral("DeepSeek-R1"));
        QTest::keyClicks(panel->questionField(), QStringLiteral("Why "));
        panel->questionField()->insertPlainText(QStringLiteral("1989年")); // as an input method commits it
        QTest::keyClick(panel->questionField(), Qt::Key_Return);
        QVERIFY(state.isAiBusy());
        QVERIFY(panel->isReadOnly());
        QCOMPARE(panel->text(), S().aiTip5());
        // The answer is in the note while it still streams.
        QTRY_VERIFY(app.markdown().contains(QStringLiteral("The user asks a question.")));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isAiBusy(), 10000);
        QVERIFY(panel->text().isEmpty());
        QVERIFY(!panel->isReadOnly());
        // Read back from the stored Markdown: the labels and the bold header are formatting now.
        QTRY_VERIFY(app.markdown().contains(QStringLiteral("@@Ai:@@  You asked: Why ")));

        const QString content = app.storedContent();
        QVERIFY2(content.contains(QStringLiteral("@@你:@@ Why ")) || content.contains(QStringLiteral("@@You:@@ Why ")),
                 qPrintable(content));
        QVERIFY(!content.contains(QStringLiteral("1989")));
        QVERIFY2(content.contains(QStringLiteral("> **") + S().aiTip6() + QStringLiteral(":**  The user asks a question.")),
                 qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("@@Ai:@@  You asked: Why ")), qPrintable(content));
        QJsonArray messages = storedMessages(app);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject().value(QStringLiteral("role")).toString(), QStringLiteral("user"));
        QCOMPARE(messages.at(0).toObject().value(QStringLiteral("content")).toString(), QStringLiteral("Why ****"));
        QCOMPARE(messages.at(1).toObject().value(QStringLiteral("role")).toString(), QStringLiteral("assistant"));
        QVERIFY(messages.at(1).toObject().value(QStringLiteral("content")).toString().contains(QStringLiteral("You asked: Why ****. Done.")));

        // Another model for the next question: stored in the index, sent with the conversation.
        emit panel->modelBox()->activated(0);
        QCOMPARE(app.notes().aiType, QStringLiteral("DeepSeek-V3"));
        QTest::keyClicks(panel->questionField(), QStringLiteral("And now?"));
        QTest::keyClick(panel->questionField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!state.isAiBusy(), 10000);
        const QJsonObject sent =
            QJsonDocument::fromJson(server.requestsTo(QLatin1String(CloudTestServer::kChatPath)).constLast().body).object();
        QCOMPARE(sent.value(QStringLiteral("model")).toString(), QStringLiteral("deepseek-v3"));
        QCOMPARE(sent.value(QStringLiteral("messages")).toArray().size(), 3);
        QTRY_COMPARE(storedMessages(app).size(), 4);
        QTRY_VERIFY(app.storedContent().contains(QStringLiteral("@@Ai:@@  You asked: And now?. Done.")));
        app.flush();
        QFile index(app.dataFolder() + QLatin1Char('/') + app.notes().indexFileName());
        QVERIFY(index.open(QIODevice::ReadOnly));
        QVERIFY(index.readAll().contains("\"aiType\":\"DeepSeek-V3\""));
        // The key is in no file.
        QDirIterator files(app.documentsFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(server.chatKey.toUtf8()), qPrintable(file.fileName()));
        }
    }

    // A connection dropped in the middle of an answer: the question is posted again after the
    // retry delay and the complete second answer is what the conversation keeps.
    void aiAnswerAfterADroppedConnection()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        CloudTestServer::ChatReply dropped = CloudTestServer::chatAnswer(QStringLiteral("deepseek-r1"), QStringLiteral("Hi"));
        dropped.dropAfter = 8;
        server.chatReplies << dropped;
        MainWindowFixture app;
        useTestAiService(app, server);
        QVERIFY(app.start());
        QVERIFY(signInAs(app, server, QStringLiteral("13800000010")));
        SEditorState &state = app.screen().state();
        state.aiTimings.retryDelayMs = 200;
        QVERIFY(app.focusText());
        app.keys(Qt::Key_Y, Qt::ControlModifier);
        AiPanel *panel = app.screen().aiPanel();
        QTRY_VERIFY(panel->questionField()->hasFocus());
        QTest::keyClicks(panel->questionField(), QStringLiteral("Hi"));
        QTest::mouseClick(panel->sendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo(QLatin1String(CloudTestServer::kChatPath)).size(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!state.isAiBusy(), 10000);
        const QJsonArray messages = storedMessages(app);
        QCOMPARE(messages.size(), 2);
        const QString answer = messages.at(1).toObject().value(QStringLiteral("content")).toString();
        QCOMPARE(answer.count(QStringLiteral("You asked: Hi. Done.")), 1);
        QCOMPARE(answer.count(QStringLiteral("The user asks a question.")), 1);
        QTRY_VERIFY(app.storedContent().contains(QStringLiteral("@@Ai:@@  You asked: Hi. Done.")));
    }

    // An answer's Markdown becomes blocks the standard way: a code block with a blank line
    // inside (its fence split over events) stays one code block, a tight list is one item a
    // line, and the label stays in front of the answer.
    void aiAnswerCodeBlockStaysWhole()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        CloudTestServer::ChatReply reply;
        reply.stream = CloudTestServer::chatStream(
            {}, {QStringLiteral("Here:\n\n``"), QStringLiteral("`python\nline 1\n"), QStringLiteral("\nline 2\n```"),
                 QStringLiteral("\n\n* a\n* b")});
        server.chatReplies << reply;
        MainWindowFixture app;
        useTestAiService(app, server);
        QVERIFY(app.start());
        QVERIFY(signInAs(app, server, QStringLiteral("13800000011")));
        SEditorState &state = app.screen().state();
        QVERIFY(app.focusText());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.keys(Qt::Key_Y, Qt::ControlModifier);
        AiPanel *panel = app.screen().aiPanel();
        QTRY_VERIFY(panel->questionField()->hasFocus());
        QTest::keyClicks(panel->questionField(), QStringLiteral("Code?"));
        QTest::keyClick(panel->questionField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!state.isAiBusy(), 10000);
        QTRY_VERIFY(app.storedContent().contains(QStringLiteral("```python\nline 1\n \nline 2```")));
        const QString content = app.storedContent();
        QVERIFY2(content.contains(QStringLiteral("@@Ai:@@  Here:\n\n```python")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("* a\n\n* b")), qPrintable(content));
        QVERIFY2(!content.contains(QStringLiteral("\\`")), qPrintable(content));
        // Read back into the page: one code block holding both lines.
        QTRY_VERIFY([&] {
            for (const DocumentNodePtr &node : app.document().nodes()) {
                if (const auto *code = dynamic_cast<const CodeNode *>(node.get()))
                    return code->plainText() == QStringLiteral("line 1\n \nline 2") && code->altText() == QStringLiteral("python");
            }
            return false;
        }());
    }

    // An answer that mentions the end mark and holds a code block arrives whole; the question
    // and answer labels are labels in the window's language, whatever the block the question
    // follows, in the page while it streams, in the stored note, and after the next start.
    void aiAnswerStaysWholeAndLabelled()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        server.chatPieceDelayMs = 15;
        CloudTestServer::ChatReply reply;
        reply.stream = CloudTestServer::chatStream(
            {}, {QStringLiteral("Send "), QStringLiteral("[DONE]"), QStringLiteral(" last.\n\n"), QStringLiteral("```\n"),
                 QStringLiteral("int x = 1;\n"), QStringLiteral("```"), QStringLiteral("\n\nThat is all.")});
        server.chatReplies << reply;
        MainWindowFixture app;
        useTestAiService(app, server);
        QVERIFY(app.start());
        QVERIFY(signInAs(app, server, QStringLiteral("13800000011")));
        SEditorState &state = app.screen().state();
        QVERIFY(app.focusText());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.type(QStringLiteral("Last line"));
        app.keys(Qt::Key_Y, Qt::ControlModifier);
        AiPanel *panel = app.screen().aiPanel();
        QTRY_VERIFY(panel->questionField()->hasFocus());
        QTest::keyClicks(panel->questionField(), QStringLiteral("How do I end it?"));
        QTest::keyClick(panel->questionField(), Qt::Key_Return);
        QTRY_VERIFY(app.markdown().contains(QStringLiteral("Send ")));
        // While it streams, a save writes the labels as labels.
        QVERIFY2(app.markdown().contains(QStringLiteral("@@You:@@ How do I end it?")), qPrintable(app.markdown()));
        QVERIFY2(!app.markdown().contains(QStringLiteral("\\@")), qPrintable(app.markdown()));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isAiBusy(), 10000);

        const QString answer = QStringLiteral("Send [DONE] last.\n\n```\nint x = 1;\n```\n\nThat is all.");
        const QJsonArray messages = storedMessages(app);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(1).toObject().value(QStringLiteral("content")).toString(), answer);
        // Read back as blocks: the answer's paragraph, its code block, its last line.
        const auto checkPage = [&app] {
            QStringList paragraphs;
            QStringList code;
            for (const DocumentNodePtr &node : app.document().nodes()) {
                if (const auto *block = dynamic_cast<const CodeNode *>(node.get()))
                    code << block->plainText().trimmed();
                else if (const auto *text = dynamic_cast<const TextNode *>(node.get()))
                    paragraphs << text->plainText();
            }
            if (paragraphs.contains(QStringLiteral("You: How do I end it?"))
                && paragraphs.contains(QStringLiteral("Ai:  Send [DONE] last.")) && code.contains(QStringLiteral("int x = 1;"))
                && paragraphs.contains(QStringLiteral("That is all.")))
                return QString();
            return code.join(QStringLiteral(" | ")) + QStringLiteral(" || ") + paragraphs.mid(0, 4).join(QStringLiteral(" | "));
        };
        QTRY_COMPARE(checkPage(), QString());
        const auto checkStored = [&app] {
            const QString content = app.storedContent();
            QVERIFY2(content.contains(QStringLiteral("@@You:@@ How do I end it?")), qPrintable(content));
            QVERIFY2(content.contains(QStringLiteral("@@Ai:@@  Send")), qPrintable(content));
            QVERIFY2(!content.contains(QStringLiteral("@@\u4f60:@@")), qPrintable(content));
            QVERIFY2(!content.contains(QStringLiteral("\\@")), qPrintable(content));
            QVERIFY2(content.contains(QStringLiteral("That is all.")), qPrintable(content));
        };
        checkStored();

        // The next start reads the same transcript.
        const QString noteId = app.notes().curEntity->id;
        QVERIFY(app.restart());
        QTRY_VERIFY_WITH_TIMEOUT(app.notes().curEntity && app.notes().curEntity->id == noteId && app.textLayer(), 5000);
        QTRY_COMPARE(checkPage(), QString());
        checkStored();
    }

    // The cloud sync button of the real window against the test service: offline before sign-in;
    // after it idle; a press runs the full synchronisation, busy with its progress "done/total",
    // and idle again with the service's new note in the tree and in the data folder.
    void syncButtonStates()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        CloudTestServer::Account known;
        known.account = QStringLiteral("13800000001");
        known.userId = QStringLiteral("43");
        known.name = QStringLiteral("Bo");
        known.openSync = true;
        server.accounts.insert(known.account, known);
        const auto addServerNote = [&server, &known](int i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QJsonObject record{
                {QStringLiteral("docId"), id},
                {QStringLiteral("status"), 0},
                {QStringLiteral("parentId"), QStringLiteral("0")},
                {QStringLiteral("isFav"), false},
                {QStringLiteral("title"), QStringLiteral("Synced %1").arg(i)},
                {QStringLiteral("isSecret"), false},
                {QStringLiteral("askParentId"), QString::number(i)},
                {QStringLiteral("contents"),
                 QJsonArray{QJsonObject{{QStringLiteral("index"), 0}, {QStringLiteral("content"), QStringLiteral("Text %1").arg(i)}}}},
                {QStringLiteral("paints"), QJsonArray()},
                {QStringLiteral("height"), QStringLiteral("1258")},
                {QStringLiteral("width"), QStringLiteral("880")},
                {QStringLiteral("createTime"), qint64(1715779645586) + i},
                {QStringLiteral("tags"), QJsonArray()}};
            server.notes[known.account].insert(id, CloudTestServer::ServerNote{record, server.tick()});
            return id;
        };
        for (int i = 0; i < 25; ++i)
            addServerNote(i);

        MainWindowFixture app;
        app.preferences().setString(QStringLiteral("site_url"), server.siteAddress());
        QVERIFY(app.start());
        // The user label makes its row again when the account changes: the button is looked up.
        const auto shownButton = [&app]() -> CloudSyncButton * {
            for (CloudSyncButton *candidate : app.window().findChildren<CloudSyncButton *>()) {
                if (candidate->isVisible())
                    return candidate;
            }
            return nullptr;
        };
        QVERIFY(shownButton());
        QCOMPARE(shownButton()->state(), CloudSyncButton::State::Offline);

        // Sign-in by code from the user label.
        QVERIFY(signInThroughLoginPage(app, server, known.account));
        // Signed in, any synchronisation the sign-in started ends.
        QTRY_VERIFY_WITH_TIMEOUT(shownButton() && shownButton()->state() == CloudSyncButton::State::Idle, 20000);
        QPointer<CloudSyncButton> button = shownButton();

        // A note written elsewhere, then the button.
        const QString fresh = addServerNote(25);
        QList<CloudSyncButton::State> states;
        QStringList progress;
        QObject::connect(&app.notes(), &NoteMachine::changed, button.data(), [&] {
            states << button->state();
            progress << button->progressText();
        });
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(CloudSyncButton::State::Busy), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(button && button->state() == CloudSyncButton::State::Idle, 20000);
        QVERIFY(button->progressText().isEmpty());
        static const QRegularExpression share(QStringLiteral("^\\d+/\\d+$"));
        QVERIFY2(std::any_of(progress.cbegin(), progress.cend(), [](const QString &t) { return share.match(t).hasMatch(); }),
                 qPrintable(progress.join(QLatin1Char(','))));
        QVERIFY(app.notes().allNoteList.contains(fresh));
        QVERIFY(app.notes().flushPendingSaves());
        QTRY_VERIFY(QFile::exists(getLocalPath() + QStringLiteral("/entity/") + fresh + QStringLiteral(".json")));
    }

    // The file centre from the menu drawer's row in the real window, signed in to the test service:
    // the pane takes the editor's place with its two tabs; a file dropped on it lands in the
    // folder and in the cloud and shows as a tile; the "File In Notes" tab shows the table.
    void fileCenterFromTheDrawer()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        CloudTestServer::Account known;
        known.account = QStringLiteral("13800000002");
        known.userId = QStringLiteral("44");
        known.openSync = true;
        server.accounts.insert(known.account, known);
        MainWindowFixture app;
        app.preferences().setString(QStringLiteral("site_url"), server.siteAddress());
        QVERIFY(app.start());
        QVERIFY(signInThroughLoginPage(app, server, known.account));
        QTRY_VERIFY_WITH_TIMEOUT(!app.notes().isUpdating && !app.notes().isFileCenterBusy, 20000);

        MenuItem *row = nullptr;
        for (MenuDrawer *drawer : app.window().findChildren<MenuDrawer *>()) {
            if (drawer->fileCenterRow()->isVisible())
                row = drawer->fileCenterRow();
        }
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QVERIFY(app.notes().isFileCenter);
        QTRY_VERIFY_WITH_TIMEOUT(!app.notes().isFileCenterBusy, 10000);
        FileSyncCenter *center = nullptr;
        QTRY_VERIFY((center = app.window().findChild<FileSyncCenter *>()) && center->isVisible());
        auto *tabs = app.window().findChild<QTabBar *>(QStringLiteral("fileCenterTabs"));
        QVERIFY(tabs && tabs->isVisible());
        QCOMPARE(tabs->tabText(0), S::current().files0());

        // A file dropped from the desktop.
        QTemporaryDir outside;
        const QString source = outside.filePath(QStringLiteral("dropped.txt"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("dropped content");
        }
        auto *target = app.window().findChild<FileCenterDragTarget *>();
        QVERIFY(target && target->isVisible());
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(source)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QVERIFY(target->isDragging());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QVERIFY(!target->isDragging());
        QTRY_COMPARE_WITH_TIMEOUT(server.files.value(known.userId + QStringLiteral("/fileCenter/dropped.txt")),
                                  QByteArray("dropped content"), 5000);
        QVERIFY(QFile::exists(fileCenterFolderOf(getLocalPath()) + QStringLiteral("/dropped.txt")));
        QTRY_VERIFY([&] {
            for (QWidget *tile : center->findChildren<QWidget *>(QStringLiteral("fileCenterItem"))) {
                if (tile->isVisible() && tile->property("itemId").toString() == QLatin1String("dropped.txt"))
                    return true;
            }
            return false;
        }());

        // The attachment table.
        tabs->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(!app.notes().isFileCenterBusy, 10000);
        tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(1);
        QTRY_VERIFY(app.window().findChild<QTableView *>(QStringLiteral("fileTableView")));

        // The row again closes the pane.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QVERIFY(!app.notes().isFileCenter);
    }

    // What the file centre cannot sync is told in the real window: a name that is not text shows
    // its mark on its tile and a toast when the pane opens; a file the storage refuses shows the
    // refusal on its tile and a toast.
    void fileCenterTellsWhatItCannotSync()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        CloudTestServer::Account known;
        known.account = QStringLiteral("13800000003");
        known.userId = QStringLiteral("45");
        known.openSync = true;
        server.accounts.insert(known.account, known);
        MainWindowFixture app;
        app.preferences().setString(QStringLiteral("site_url"), server.siteAddress());
        QVERIFY(app.start());
        QVERIFY(signInThroughLoginPage(app, server, known.account));
        QTRY_VERIFY_WITH_TIMEOUT(!app.notes().isUpdating && !app.notes().isFileCenterBusy, 20000);
        const QString folder = fileCenterFolderOf(getLocalPath());
        QVERIFY(QDir().mkpath(folder));
        const QByteArray oddPath = QFile::encodeName(folder) + "/odd\xff.txt";
        const auto removeOdd = qScopeGuard([oddPath] { std::remove(oddPath.constData()); });
        {
            FILE *file = std::fopen(oddPath.constData(), "wb");
            QVERIFY(file);
            std::fputs("odd", file);
            std::fclose(file);
        }
        MenuItem *row = nullptr;
        for (MenuDrawer *drawer : app.window().findChildren<MenuDrawer *>()) {
            if (drawer->fileCenterRow()->isVisible())
                row = drawer->fileCenterRow();
        }
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!app.notes().isFileCenterBusy, 10000);
        FileSyncCenter *center = nullptr;
        QTRY_VERIFY((center = app.window().findChild<FileSyncCenter *>()) && center->isVisible());
        const QString odd = QStringLiteral("odd\uFFFD.txt");
        QTRY_VERIFY(toastTexts(app).contains(S::current().fileNamesNotSynced(odd)));
        const auto problemOf = [center](const QString &id) {
            for (QWidget *tile : center->findChildren<QWidget *>(QStringLiteral("fileCenterItem"))) {
                if (tile->isVisible() && tile->property("itemId").toString() == id) {
                    auto *problem = tile->findChild<QLabel *>(QStringLiteral("tileProblem"));
                    return problem ? problem->text() : QStringLiteral("<no mark>");
                }
            }
            return QStringLiteral("<no tile>");
        };
        QTRY_COMPARE(problemOf(odd), S::current().fileNameNotSynced());

        // A dropped file that the storage refuses.
        server.refusedUploadKeys.insert(known.userId + QStringLiteral("/fileCenter/refused.txt"));
        QTemporaryDir outside;
        const QString source = outside.filePath(QStringLiteral("refused.txt"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("refused content");
        }
        auto *target = app.window().findChild<FileCenterDragTarget *>();
        QVERIFY(target && target->isVisible());
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(source)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QTRY_VERIFY_WITH_TIMEOUT(toastTexts(app).contains(S::current().fileUploadRetry(QStringLiteral("refused.txt"))), 5000);
        QTRY_COMPARE(problemOf(QStringLiteral("refused.txt")), S::current().fileUploadFailed());
        QVERIFY(!server.files.contains(known.userId + QStringLiteral("/fileCenter/refused.txt")));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
