// The outline of the note page: which blocks it lists and at which level, following edits of
// the note, the side-bar requests, the rows shown, and a click putting the caret on a heading and
// scrolling the page to it.

#include "../../store/note_tree_fixture.h"
#include "../editor_fixture.h"

#include "document/document_composer.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/text_node_position.h"
#include "editor/page/note_auto_save.h"
#include "editor/screen/note_page_parts.h"
#include "editor/outline/outline_entries.h"
#include "editor/outline/outline_view_note.h"
#include "editor/screen/s_editor.h"
#include "editor/screen/s_editor_state.h"
#include "l10n/s.h"
#include "store/device.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Flattens the outline into one string of indent:text pairs joined by |, so a single comparison
// checks level, text and order together. Entries with indent 1 and text One, then 2 and Two, give
// "1:One|2:Two"; an empty outline gives an empty string.
QString outlineText(const QList<QVariantMap> &outline)
{
    QStringList parts;
    for (const QVariantMap &entry : outline)
        parts << QString::number(entry.value(QStringLiteral("indent")).toInt()) + QLatin1Char(':')
                + entry.value(QStringLiteral("text")).toString();
    return parts.join(QLatin1Char('|'));
}

} // namespace

// Each test gets its own note tree, editor and screen from init, loads a note through open, then
// drives the screen's state or the list widget and reads the result back from both the editor's
// outline and the widget.
class TstOutlineView : public QObject
{
    Q_OBJECT

    NoteTreeFixture f;
    // Declared before the screen that is built on it, so that even without cleanup the screen is
    // destroyed first.
    std::unique_ptr<EditorMachine> editor;
    std::unique_ptr<SEditor> screen;

    // Stores the content in note A and saves it before the switch, so the editor starts from a
    // note already holding the text under test.
    void open(const QString &content)
    {
        const std::shared_ptr<Entity> a = f.note(QStringLiteral("A"));
        Entity::Update update;
        update.content = content;
        a->update(update);
        QVERIFY(a->save());
        editor->setIsInit();
        f.m->switchEntity(a->id);
        // Has to follow switchEntity, because it takes whatever entity that call made current.
        editor->reInit(f.m->curEntity.get());
        editor->reInitDone();
    }

    // Looks the widget up by type among all descendants of the side bar, and gives null when there
    // is none.
    OutlineViewNote *outlineWidget() const { return screen->sideBar()->findChild<OutlineViewNote *>(); }

private slots:
    void initTestCase()
    {
        // The locale is fixed because emptyOutlineShowsTip compares the tip with its English
        // wording.
        S::load(QLocale(QStringLiteral("en_US")));
        Device::setInfo({{QStringLiteral("width"), 1100.0}, {QStringLiteral("height"), 700.0},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
        installNotePageParts();
    }

    void init()
    {
        QVERIFY(f.setUp());
        f.buildTree();
        editor = std::make_unique<EditorMachine>();
        useFastTimings(*editor);
        editor->timings.searchFieldFocus = 1;
        // The short save delay lets the QTRY checks finish quickly, and followsEdits relies on its
        // 30 ms wait being longer than these 10 ms.
        editor->autoSave().delayMs = 10;
        editor->autoSave().heightCheckMs = 1;
        screen = std::make_unique<SEditor>(*editor, f.m.get());
        screen->passDelayMs = 1;
        screen->resize(1100, 700);
    }

    void cleanup()
    {
        // Pending saves are flushed while the editor and the note tree still exist; then the
        // screen goes before the editor it uses, and the tree last.
        if (editor)
            editor->flushPendingSaves();
        screen.reset();
        editor.reset();
        f.tearDown();
    }

    void listsHeadingsOnly_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("outline");
        // The levels jump from 1 to 3 to 6 and back to 2: entries keep their own level and
        // document order, with no sorting or closing of gaps.
        QTest::newRow("levels in order") << QStringLiteral("# One\n\ntext\n\n### Three\n\n###### Six\n\n## Two\n\n")
                                         << QStringLiteral("1:One|3:Three|6:Six|2:Two");
        QTest::newRow("lists, quotes and code never count")
            << QStringLiteral("- # not a heading\n\n> quoted\n\n```\n# code\n```\n\n#### Four\n\n")
            << QStringLiteral("4:Four");
        QTest::newRow("no headings") << QStringLiteral("plain\n\ntext\n\n") << QString();
        QTest::newRow("heading text keeps its styles out") << QStringLiteral("## **Bold** words\n\n")
                                                           << QStringLiteral("2:Bold words");
    }

    // Only plain paragraphs with a header block type, at their level, in document order.
    void listsHeadingsOnly()
    {
        QFETCH(QString, content);
        QFETCH(QString, outline);
        open(content);
        QCOMPARE(outlineText(buildOutline(editor->document()->nodes())), outline);
        // Every entry names its block.
        for (const QVariantMap &entry : buildOutline(editor->document()->nodes()))
            QVERIFY(editor->document()->getNodeById(entry.value(QStringLiteral("id")).toString()));
    }

    // Each side-bar request toggles it; opening fills the outline, closing empties it.
    void requestsToggleSideBar()
    {
        open(QStringLiteral("# One\n\n## Two\n\n"));
        QVERIFY(outlineWidget());
        // The flag is only a request: the pass turns it into a change of the shown state and
        // clears it, which is why the same two calls further down close the bar again.
        editor->setIsNeedSearchBarShow(true);
        screen->state().requestPass();
        QVERIFY(editor->isSearchBarShow());
        QVERIFY(!editor->isNeedSearchBarShow());
        QCOMPARE(outlineText(editor->outLineViewList()), QStringLiteral("1:One|2:Two"));
        QCOMPARE(outlineWidget()->list()->count(), 2);
        // The screen is never shown in this test, so isVisible would be false regardless;
        // isVisibleTo asks whether the tip would appear once its parent does.
        QVERIFY(!outlineWidget()->emptyTip()->isVisibleTo(outlineWidget()));

        editor->setIsNeedSearchBarShow(true);
        screen->state().requestPass();
        QVERIFY(!editor->isSearchBarShow());
        QVERIFY(editor->outLineViewList().isEmpty());
    }

    // A note without headings shows the tip.
    void emptyOutlineShowsTip()
    {
        open(QStringLiteral("plain\n\n"));
        screen->state().openOutlineView(true);
        QVERIFY(outlineWidget()->emptyTip()->isVisibleTo(outlineWidget()));
        QCOMPARE(outlineWidget()->emptyTip()->text(), QStringLiteral("No headline found"));
        QCOMPARE(outlineWidget()->list()->count(), 0);
    }

    // The outline follows the saved text while the side bar is shown, and not while it is closed.
    void followsEdits()
    {
        open(QStringLiteral("# One\n\nbody\n\n"));
        screen->state().openOutlineView(true);
        QSignalSpy updated(&screen->state(), &SEditorState::outlineUpdated);
        // Node 1 is the "body" paragraph, still plain text here; giving it a header type is what
        // should add the second entry.
        const auto heading = std::dynamic_pointer_cast<ParagraphNode>(editor->document()->nodeAt(1));
        QVERIFY(heading);
        heading->setBlockType(QStringLiteral("header2"));
        // The node was changed directly, so the edit is reported by hand. The outline follows only
        // after the delayed save, hence the QTRY checks.
        screen->state().onChange();
        QTRY_COMPARE(outlineText(editor->outLineViewList()), QStringLiteral("1:One|2:body"));
        QTRY_COMPARE(outlineWidget()->list()->count(), 2);
        QCOMPARE(outlineWidget()->list()->item(1)->text(), QStringLiteral("body"));

        // Closed: saves leave the (emptied) outline alone.
        screen->state().openOutlineView(false);
        // Counted after closing, so an update sent by the closing itself is not mistaken for one
        // caused by the save.
        const int before = updated.count();
        heading->setBlockType(QString());
        screen->state().onChange();
        QTRY_VERIFY(!editor->autoSave().isPending());
        // Nothing signals that an update did not happen, so the event loop runs a little longer to
        // let a late one arrive.
        QTest::qWait(30);
        QCOMPARE(updated.count(), before);
        QVERIFY(editor->outLineViewList().isEmpty());
    }

    // A click puts a caret at the start of the heading and scrolls to 300 px above it, never
    // above the page's top.
    void clickSelectsAndScrolls()
    {
        QString content;
        // Sixty paragraphs push the second heading far enough down that reaching it needs a scroll
        // in a 700 px high window.
        for (int i = 0; i < 60; ++i)
            content += QStringLiteral("line ") + QString::number(i) + QStringLiteral("\n\n");
        open(QStringLiteral("# Top\n\n") + content + QStringLiteral("## Far down\n\n"));
        screen->show();
        screen->state().openOutlineView(true);
        QListWidget *list = outlineWidget()->list();
        QCOMPARE(list->count(), 2);

        const QString farId = editor->outLineViewList().at(1).value(QStringLiteral("id")).toString();
        // Emitting the signal stands in for a mouse click; row 1 of the list belongs to entry 1 of
        // the outline, whose id was read above.
        emit list->itemClicked(list->item(1));
        const std::optional<DocumentSelection> selection = editor->composer()->selection();
        QVERIFY(selection && selection->isCollapsed());
        QCOMPARE(selection->base.nodeId, farId);
        QCOMPARE(selection->base.nodePosition.asText()->offset, 0);
        QVERIFY(editor->position() > 0);

        const QString topId = editor->outLineViewList().at(0).value(QStringLiteral("id")).toString();
        emit list->itemClicked(list->item(0));
        QCOMPARE(editor->composer()->selection()->base.nodeId, topId);
        // The first heading lies less than 300 px down, so the page returns fully to its top.
        QCOMPARE(editor->position(), 0.0);
        // 120 - 300 is -180, which is held at 0, while 1000 - 300 gives 700 unchanged.
        QCOMPARE(OutlineViewNote::scrollTargetFor(120), 0.0);
        QCOMPARE(OutlineViewNote::scrollTargetFor(1000), 700.0);
        // A block that is gone selects nothing.
        QVERIFY(!OutlineViewNote::selectTitle(*editor, QStringLiteral("no-such-block")));
    }
};

QTEST_MAIN(TstOutlineView)
#include "tst_outline_view.moc"
