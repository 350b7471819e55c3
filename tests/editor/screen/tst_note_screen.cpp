// The note screen: autosave (debounce, note switch, window close, trailing paragraph), typing on
// the page reaching the note file, the empty-note check and tips, the secret-note lock, tag chips,
// links, the tool catalogue and the builder slots.

#include "../../store/note_tree_fixture.h"
#include "../editor_fixture.h"

#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/edit_context.h"
#include "document/file_node.h"
#include "document/horizontal_rule_node.h"
#include "document/image_node.h"
#include "document/list_item_node.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"
#include "document_editor/block_editor.h"
#include "document_editor/block_view.h"
#include "document_editor/default_document_layout.h"
#include "editor/page/block_builder_registry.h"
#include "editor/screen/editor_board.h"
#include "editor/screen/empty_note_tips.h"
#include "editor/page/incremental_note_text.h"
#include "editor/page/note_content.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/note_page_view.h"
#include "editor/screen/s_editor.h"
#include "editor/screen/s_editor_state.h"
#include "editor/screen/secret_cover.h"
#include "editor/screen/tag_chip_row.h"
#include "editor/page/tool_catalogue.h"
#include "l10n/s.h"
#include "store/device.h"
#include "store/stored_json.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QImage>
#include <QtTest>

namespace {

// The stored content of note file `id`, read from disk.
QString screenStoredContent(const QString &id)
{
    const std::optional<QString> path = localFile(*Entity::fileNameFor(id));
    QFile file(*path);
    // A marker text is returned instead of an empty one, so a missing file cannot pass for an
    // empty note, and callers can go on polling until the file is there.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    const std::optional<OrderedJson> json = parseStoredJson(QString::fromUtf8(file.readAll()));
    if (!json || !json->contains("content"))
        return QStringLiteral("<no content>");
    return fromStd((*json)["content"].get<std::string>());
}

// Compares the raw file rather than the parsed content, so a rewrite that changes any other field
// shows up too.
QByteArray fileBytes(const QString &id)
{
    QFile file(*localFile(*Entity::fileNameFor(id)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

DocumentNodePtr paragraph(const QString &text = {})
{
    // Each paragraph gets a new node id, since blocks in one document are told apart by id.
    return std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText(text));
}

// Types `text` at the end of the first block through the editing operations.
void typeAtEnd(EditorMachine &editor, const QString &text)
{
    // The caret is put at the end of block 0 and each character goes in as an edit of its own, so
    // one call makes the burst of changes that the autosave has to gather. The text is walked by
    // UTF-16 unit, so it suits plain characters.
    const DocumentNodePtr first = editor.document()->nodeAt(0);
    editor.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition(first->id(), first->endPosition())));
    for (const QChar c : text)
        editor.editContext()->operations().insertCharacter(QString(c));
}

} // namespace

// Runs the note screen over a real EditorMachine and a note tree built on disk for each test. A
// typical test opens a note by title, edits it through the editing operations or key events, then
// waits for the autosave and compares the file, the note in memory and the widgets. The screen
// refers to the editor and both use the fixture's manager, so they are built in the order fixture,
// editor, screen and released in reverse.
class TstNoteScreen : public QObject
{
    Q_OBJECT

    NoteTreeFixture f;
    std::unique_ptr<EditorMachine> editor;
    std::unique_ptr<SEditor> screen;

    // Goes through a whole note switch. setIsInit() comes first and reInitDone() last, with the
    // load between them. The manager has to switch before reInit(), because the note handed to the
    // editor is the manager's current one. Any unsaved edit of the previous note is dealt with on
    // the way, which autosaveAcrossNoteSwitch() relies on.
    void open(const QString &title)
    {
        editor->setIsInit();
        f.m->switchEntity(f.id(title));
        editor->reInit(f.m->curEntity.get());
        editor->reInitDone();
    }

    void makeScreen()
    {
        editor = std::make_unique<EditorMachine>();
        useFastTimings(*editor);
        // A 20 ms debounce is long enough to be seen as pending and short enough to wait for.
        // Tests that need another delay set it on their own editor, which is rebuilt for the next
        // test.
        editor->autoSave().delayMs = 20;
        editor->autoSave().heightCheckMs = 1;
        // The screen keeps working on this editor, so the editor must exist first and be destroyed
        // later.
        screen = std::make_unique<SEditor>(*editor, f.m.get());
        screen->passDelayMs = 1;
        screen->resize(1100, 700);
    }

private slots:
    void initTestCase()
    {
        // The language is fixed because some tests compare visible texts such as "New subnote".
        S::load(QLocale(QStringLiteral("en_US")));
        Device::setInfo({{QStringLiteral("width"), 1100.0}, {QStringLiteral("height"), 700.0}, {QStringLiteral("type"), QStringLiteral("Pc")}});
    }

    void init()
    {
        // If the fixture cannot be set up, init() fails here and Qt Test does not run the test
        // function.
        QVERIFY(f.setUp());
        f.buildTree();
        makeScreen();
    }

    void cleanup()
    {
        if (editor)
            editor->flushPendingSaves();
        screen.reset();
        editor.reset();
        f.tearDown();
    }

    // A burst of changes gives one save after the last; the save is the whole chain.
    void debouncedSave()
    {
        open(QStringLiteral("A"));
        QSignalSpy saved(&editor->autoSave(), &NoteAutoSave::saved);
        QSignalSpy written(&editor->autoSave(), &NoteAutoSave::written);
        typeAtEnd(*editor, QStringLiteral("hello"));
        // No event loop has run since the typing, so the debounce timer cannot have fired yet.
        QCOMPARE(saved.count(), 0);
        // The written signal comes after the file is on disk, so the checks below need no further
        // waiting. Five typed characters must have led to one save.
        QTRY_COMPARE(written.count(), 1);
        QCOMPARE(saved.count(), 1);
        // The same save has to reach four places: the file, the current note in memory, the text
        // history and the summary in the search list.
        QVERIFY(screenStoredContent(f.id(QStringLiteral("A"))).startsWith(QStringLiteral("hello")));
        QVERIFY(f.m->curEntity->content->startsWith(QStringLiteral("hello")));
        QVERIFY(editor->history().contAt(editor->history().index()).startsWith(QStringLiteral("hello")));
        QCOMPARE(f.m->searchList.first().summary.left(5), QStringLiteral("hello"));
    }

    // An edit of A pending when B opens is written into A, with A's text; B is untouched.
    void autosaveAcrossNoteSwitch()
    {
        const QString a = f.id(QStringLiteral("A"));
        const QString b = f.id(QStringLiteral("B"));
        open(QStringLiteral("A"));
        // Taken before B is opened, so any write to B caused by the switch would show.
        const QByteArray bBefore = fileBytes(b);
        typeAtEnd(*editor, QStringLiteral("edit of A"));
        // Without a pending save the switch would have nothing to carry over, and the test would
        // prove nothing.
        QVERIFY(editor->autoSave().isPending());
        open(QStringLiteral("B"));
        editor->autoSave().waitForWrites();
        // Three times the 20 ms delay, so a late timer that wrote A's text into B would have fired
        // by now.
        QTest::qWait(60);
        QVERIFY(screenStoredContent(a).startsWith(QStringLiteral("edit of A")));
        QCOMPARE(fileBytes(b), bBefore);
        // B's content may not be loaded at all, so the optional is checked before it is searched.
        QVERIFY(!f.m->entityVos.value(b)->content || !f.m->entityVos.value(b)->content->contains(QStringLiteral("edit of A")));
        // The next edit lands in B.
        typeAtEnd(*editor, QStringLiteral("B text"));
        editor->flushPendingSaves();
        QVERIFY(screenStoredContent(b).startsWith(QStringLiteral("B text")));
        // A is read once more: saving B must not have written over it.
        QVERIFY(screenStoredContent(a).startsWith(QStringLiteral("edit of A")));
    }

    // Leaving a scrolled note: the page view lets go of the old page (whose scroll bars reset
    // as it does) before the page and its text layer are deleted.
    void leavingAScrolledNote()
    {
        open(QStringLiteral("A"));
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        NotePageView *view = screen->pageView();
        // Even rounds open B and odd rounds open A, so each round leaves one note for the other,
        // starting from A.
        for (int round = 0; round < 4; ++round) {
            // Waits until the view shows the editor's current page and that page is taller than
            // the view; before that there is no scroll range to use.
            QTRY_VERIFY(view->scene() && view->scene() == editor->editorView() && view->verticalScrollBar()->maximum() > 0);
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
            QVERIFY(view->verticalScrollBar()->value() > 0);
            // The guarded pointer turns null when the old page is deleted. The wait below allows
            // for a deletion that happens in a later turn of the event loop.
            QPointer<NotePageScene> old = editor->editorView();
            open(round % 2 ? QStringLiteral("A") : QStringLiteral("B"));
            QTRY_VERIFY(!old);
        }
    }

    // Closing the window writes a pending autosave at once.
    void flushOnClose()
    {
        open(QStringLiteral("A"));
        // A delay of one minute rules out the timer, so only flushPendingSaves() can have written
        // the file.
        editor->autoSave().delayMs = 60000;
        typeAtEnd(*editor, QStringLiteral("closing"));
        QVERIFY(editor->autoSave().isPending());
        editor->flushPendingSaves();
        QVERIFY(!editor->autoSave().isPending());
        QVERIFY(screenStoredContent(f.id(QStringLiteral("A"))).startsWith(QStringLiteral("closing")));
    }

    // A note whose text does not end in the empty lines gains an empty last paragraph at its
    // first save; the next save stores it.
    void trailingParagraph()
    {
        const std::shared_ptr<Entity> a = f.note(QStringLiteral("A"));
        Entity::Update update;
        // The content stops right after "two", without the blank lines that would close the last
        // block.
        update.content = QStringLiteral("one\n\ntwo");
        a->update(update);
        QVERIFY(a->save());
        open(QStringLiteral("A"));
        // Loading keeps the text's ending; trim the document to end in a text block.
        while (editor->document()->nodeCount() > 2)
            editor->document()->deleteNodeAt(editor->document()->nodeCount() - 1);
        const int before = editor->document()->nodeCount();
        QSignalSpy saved(&editor->autoSave(), &NoteAutoSave::saved);
        typeAtEnd(*editor, QStringLiteral("!"));
        // "At least one", because the paragraph added by the first save is itself a change and
        // starts a second save that may follow quickly.
        QTRY_VERIFY(saved.count() >= 1);
        // Exactly one block is added.
        QCOMPARE(editor->document()->nodeCount(), before + 1);
        QTRY_VERIFY(saved.count() >= 2);
        // The saved signal can come before the file is written, so the writes are waited for
        // before reading.
        editor->autoSave().waitForWrites();
        const QString stored = screenStoredContent(a->id);
        // The text now closes with four newlines, where the content set above had none.
        QVERIFY2(stored.endsWith(QStringLiteral("\n\n\n\n")), qPrintable(stored));
    }

    // Typing on the page (key events through the view) reaches entity/<id>.json.
    void keyClicksReachTheNoteFile()
    {
        open(QStringLiteral("A"));
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        // The text layer appears only after the page is built, and there is nothing to focus
        // before that.
        QTRY_VERIFY(editor->editorView() && editor->editorView()->textEditor());
        screen->state().editorFocus();
        // Focus has to arrive first, or the key clicks sent to the view would not reach the text.
        QTRY_VERIFY(editor->editorFocusNode()->hasFocus());
        QTest::keyClicks(screen->pageView(), QStringLiteral("Typed here"));
        // Polls the file itself, which covers the whole path from key event through debounce to
        // disk.
        QTRY_VERIFY2(screenStoredContent(f.id(QStringLiteral("A"))).contains(QStringLiteral("Typed here")),
                     qPrintable(screenStoredContent(f.id(QStringLiteral("A")))));
        // Ctrl+B, a word, Ctrl+B: the bold run is stored in the dialect.
        QTest::keyClick(screen->pageView(), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClicks(screen->pageView(), QStringLiteral(" bold"));
        // The second press ends the bold run. The stored text then has to contain the marker "**".
        QTest::keyClick(screen->pageView(), Qt::Key_B, Qt::ControlModifier);
        QTRY_VERIFY2(screenStoredContent(f.id(QStringLiteral("A"))).contains(QStringLiteral("**")),
                     qPrintable(screenStoredContent(f.id(QStringLiteral("A")))));
    }

    // The screen deleted while it is shown with the keyboard on the page (its window goes without
    // being closed first): nothing of the screen is called on as the focus leaves its widgets,
    // and the page lives on for the next screen.
    void deletedWhileFocused()
    {
        open(QStringLiteral("A"));
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QTRY_VERIFY(editor->editorView() && editor->editorView()->textEditor());
        screen->activateWindow();
        screen->state().editorFocus();
        QTRY_VERIFY(editor->editorFocusNode()->hasFocus());
        QTRY_VERIFY(screen->pageView()->hasFocus());
        QTest::keyClicks(screen->pageView(), QStringLiteral("kept"));
        // The screen is deleted while it has the focus, and the editor goes on without it.
        screen.reset();
        // Lets events posted during the deletion arrive, since a late focus event is what could
        // call into the deleted screen.
        QCoreApplication::processEvents();
        // The editor must not go on believing that it has the keyboard when no view is left to
        // give it.
        QVERIFY(!editor->editorFocusNode()->hasFocus());
        QVERIFY(!editor->isEditorFocused());
        // Saving belongs to the editor, so the typed text reaches the file with no screen present.
        editor->flushPendingSaves();
        QVERIFY(screenStoredContent(f.id(QStringLiteral("A"))).contains(QStringLiteral("kept")));
        // A new screen over the same editor takes the keyboard again.
        screen = std::make_unique<SEditor>(*editor, f.m.get());
        screen->resize(1100, 700);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        screen->activateWindow();
        screen->state().editorFocus();
        QTRY_VERIFY(editor->editorFocusNode()->hasFocus());
        QTest::keyClicks(screen->pageView(), QStringLiteral(" again"));
        // The words join up as "kept again", so the caret stayed where the first screen left it.
        QTRY_VERIFY(screenStoredContent(f.id(QStringLiteral("A"))).contains(QStringLiteral("kept again")));
    }

    // Files dropped onto the page: a picture becomes an image block, another file a file block,
    // each stored in the data folder; a file that does not exist adds nothing.
    void droppedFilesBecomeBlocks()
    {
        open(QStringLiteral("A"));
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QTRY_VERIFY(editor->editorView() && editor->editorView()->textEditor());
        screen->state().editorFocus();
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("shot.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        // Closed before the drop, so that the five bytes are in the file when it is copied.
        file.close();
        // Three paths are given but only two exist, so the counts below must be one image and one
        // file. They are read straight after the call, without waiting.
        screen->state().insertDroppedFiles({picture, text, dir.filePath(QStringLiteral("missing.bin"))});
        int images = 0;
        int files = 0;
        for (const DocumentNodePtr &node : editor->document()->nodes()) {
            if (const auto *img = dynamic_cast<const ImageNode *>(node.get())) {
                ++images;
                // The block refers to its picture through the {FILE} placeholder and not by the
                // dropped path, which disappears with the temporary folder.
                QVERIFY2(img->imageUrl().startsWith(QStringLiteral("{FILE}/")), qPrintable(img->imageUrl()));
            }
            files += dynamic_cast<const FileNode *>(node.get()) ? 1 : 0;
        }
        QCOMPARE(images, 1);
        QCOMPARE(files, 1);
    }

    // The title field saves the title (not the text) and its keys move into the text.
    void titleField()
    {
        open(QStringLiteral("A"));
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QLineEdit *title = screen->board()->titleField();
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("A"));
        // Kept for comparison after the rename: saving a title must not add or change an entry in
        // the text history.
        const QString history = editor->history().contAt(editor->history().index());
        // The field is emptied first, otherwise the typed word would be added to the existing "A".
        title->setText(QString());
        QTest::keyClicks(title, QStringLiteral("Renamed"));
        QTRY_COMPARE(f.m->entityVos.value(f.id(QStringLiteral("A")))->title, QStringLiteral("Renamed"));
        editor->autoSave().waitForWrites();
        QCOMPARE(editor->history().contAt(editor->history().index()), history);
        const int nodes = editor->document()->nodeCount();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QVERIFY(screen->state().titleHandleKey(enter));
        // Return in the title is handled and adds one block to the text.
        QCOMPARE(editor->document()->nodeCount(), nodes + 1);
        QKeyEvent composing(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // While an input method is composing, Return belongs to it, so the title must leave the
        // key alone.
        QVERIFY(!screen->state().titleHandleKey(composing, true));
    }

    // The note text kept block by block is the note text, edit after edit.
    void incrementalText()
    {
        const std::shared_ptr<Entity> a = f.note(QStringLiteral("A"));
        Entity::Update update;
        // The example note gets nested and numbered list items added, so that blocks whose text
        // depends on list data are covered as well.
        update.content = S().exampleNode() + QStringLiteral("* item\n\n  * deeper\n\n1. one\n\n2. two\n\n");
        a->update(update);
        QVERIFY(a->save());
        open(QStringLiteral("A"));
        IncrementalNoteText text;
        // Compares the text put together from kept blocks with the one written in full by
        // noteTextOf(). Each call also refreshes lastWritten(), the number of blocks that had to
        // be written again, so that number is read right after it.
        const auto same = [&] {
            const QList<DocumentNodePtr> nodes = editor->contentNodes();
            return text.textOf(nodes) == noteTextOf(nodes);
        };
        QVERIFY(same());
        QVERIFY(same());
        // The first call fills the kept blocks; the second finds no change and writes none.
        QCOMPARE(text.lastWritten(), 0);
        typeAtEnd(*editor, QStringLiteral(" more **text**"));
        QVERIFY(same());
        QCOMPARE(text.lastWritten(), 1);
        MutableDocument &document = *editor->document();
        // Three setters touch two blocks, and a block changed twice is written once, hence 2.
        document.nodeAt(2)->setInd(3);
        document.nodeAt(2)->setWid(2);
        document.nodeAt(3)->setInd(3);
        QVERIFY(same());
        QCOMPARE(text.lastWritten(), 2);
        // Inserting at 1 moves the later blocks down by one, so index 4 is the block that was at
        // 3. Only the new block has to be written; those that merely moved keep their text.
        document.insertNodeAt(1, paragraph(QStringLiteral("inserted")));
        document.deleteNodeAt(4);
        QVERIFY(same());
        QCOMPARE(text.lastWritten(), 1);
        // Blocks moved, and a block replaced by another at the same place.
        const DocumentNodePtr first = document.nodeAt(0);
        document.deleteNodeAt(0);
        document.insertNodeAt(document.nodeCount(), first);
        QVERIFY(same());
        // The moved block is the same node object, so its kept text still holds: it follows the
        // node and not the position.
        QCOMPARE(text.lastWritten(), 0);
        document.deleteNodeAt(1);
        document.insertNodeAt(1, paragraph(QStringLiteral("replaced")));
        QVERIFY(same());
        // The place is the same but the node is new, so it has to be written.
        QCOMPARE(text.lastWritten(), 1);
        typeAtEnd(*editor, QStringLiteral(" again"));
        QVERIFY(same());
        QCOMPARE(text.lastWritten(), 1);
        // An indent change alters the stored text without touching the item's characters. The
        // first list item is enough to show it.
        for (int i = 0; i < document.nodeCount(); ++i) {
            if (const auto item = nodeAs<ListItemNode>(document.nodeAt(i))) {
                item->setIndent(item->indent() + 1);
                break;
            }
        }
        QVERIFY(same());
        // The block type also changes how a block is written, again with no edit to its
        // characters.
        if (const auto paragraphNode = nodeAs<ParagraphNode>(document.nodeAt(0)))
            paragraphNode->setBlockType(QStringLiteral("header2"));
        QVERIFY(same());
        // Blocks written ahead (a long note primed in parts) never hide a change made since the
        // last call.
        typeAtEnd(*editor, QStringLiteral(" late"));
        QList<DocumentNodePtr> nodes = editor->contentNodes();
        // primePart() returns the index where the next part starts. The limit of 1000 is more than
        // the note holds, so it returns the number of blocks.
        QCOMPARE(text.primePart(nodes, 0, 1000), nodes.size());
        QVERIFY(same());
        // A save between two parts takes a block changed after the first part; the last part
        // then leaves the save's blocks as they are.
        IncrementalNoteText parts;
        qsizetype changed = 0;
        while (!nodeAs<ParagraphNode>(nodes.at(changed)))
            ++changed;
        // At least one block must be left after the changed one, or the second part would be
        // empty.
        QVERIFY(changed + 1 < nodes.size());
        QCOMPARE(parts.primePart(nodes, 0, changed + 1), changed + 1);
        const std::shared_ptr<ParagraphNode> heading = nodeAs<ParagraphNode>(nodes.at(changed));
        // Makes sure that the next line is a real change.
        QVERIFY(heading->blockType() != QStringLiteral("header3"));
        heading->setBlockType(QStringLiteral("header3"));
        // This save falls between the two parts. It has to write the heading again, although the
        // first part had already taken it in its old form.
        QCOMPARE(parts.textOf(nodes), noteTextOf(nodes));
        QCOMPARE(parts.primePart(nodes, changed + 1, 1000), nodes.size());
        // The last part must not put back the older text of the heading.
        QCOMPARE(parts.textOf(nodes), noteTextOf(nodes));
        // Parts that run undisturbed leave the blocks as one prime() would: the next save writes
        // only the block typed into.
        IncrementalNoteText primed;
        // Goes in steps of two blocks, each starting at the index the last one returned, until
        // that index reaches the end.
        for (qsizetype at = 0; at < nodes.size();)
            at = primed.primePart(nodes, at, 2);
        typeAtEnd(*editor, QStringLiteral(" last"));
        nodes = editor->contentNodes();
        QCOMPARE(primed.textOf(nodes), noteTextOf(nodes));
        // Had priming left any block unfinished, this save would have written more than the one
        // typed into.
        QCOMPARE(primed.lastWritten(), 1);
    }

    // Another note's blocks: the listeners the kept blocks left on the last note's nodes come off
    // on this thread, over later turns (not in the call), while the nodes are still held; what is
    // written afterwards is right.
    void forgottenBlocksLeaveNothingOnTheirNodes()
    {
        // 2000 blocks are meant to need more than one turn to clear, and the test holds the nodes
        // itself so that their listeners can still be counted.
        QList<DocumentNodePtr> nodes;
        for (int i = 0; i < 2000; ++i)
            nodes << paragraph(QStringLiteral("block %1").arg(i));
        const auto listened = [&nodes] {
            return int(std::count_if(nodes.cbegin(), nodes.cend(), [](const DocumentNodePtr &node) { return node->hasListeners(); }));
        };
        IncrementalNoteText text;
        QCOMPARE(text.textOf(nodes), noteTextOf(nodes));
        // Writing the text leaves a listener on each node, which is how later changes are noticed.
        QCOMPARE(listened(), int(nodes.size()));
        text.clear();
        // Straight after clear() all the listeners are still in place; the call itself does not do
        // the removal.
        QCOMPARE(listened(), int(nodes.size()));
        // The count falls to zero only while the event loop runs, which this wait allows.
        QTRY_COMPARE(listened(), 0);
        // The list is changed before the next use, so text kept from the earlier round would give
        // a wrong result.
        nodes.removeFirst();
        QCOMPARE(text.textOf(nodes), noteTextOf(nodes));
    }

    void emptiness_data()
    {
        QTest::addColumn<QList<DocumentNodePtr>>("nodes");
        QTest::addColumn<bool>("empty");
        const auto rule = [] { return DocumentNodePtr(std::make_shared<HorizontalRuleNode>(DocumentEditor::createNodeId())); };
        QTest::newRow("no blocks") << QList<DocumentNodePtr>{} << true;
        QTest::newRow("one empty paragraph") << QList<DocumentNodePtr>{paragraph()} << true;
        QTest::newRow("empty paragraphs") << QList<DocumentNodePtr>{paragraph(), paragraph(), paragraph()} << true;
        QTest::newRow("text") << QList<DocumentNodePtr>{paragraph(QStringLiteral("x"))} << false;
        QTest::newRow("text further down") << QList<DocumentNodePtr>{paragraph(), paragraph(QStringLiteral("x"))} << false;
        // An empty list item counts as content, unlike an empty paragraph, because its marker is
        // visible.
        QTest::newRow("one empty list item")
            << QList<DocumentNodePtr>{std::make_shared<ListItemNode>(DocumentEditor::createNodeId(), ListItemType::unordered, 0, AttributedText())}
            << false;
        // A rule counts only in first place: the next row has the same two blocks the other way
        // round and is empty.
        QTest::newRow("rule first") << QList<DocumentNodePtr>{rule(), paragraph()} << false;
        QTest::newRow("empty paragraph then rule") << QList<DocumentNodePtr>{paragraph(), rule()} << true;
        // An image, and likewise the table and the file below, counts even after an empty
        // paragraph.
        QTest::newRow("image") << QList<DocumentNodePtr>{paragraph(), std::make_shared<ImageNode>(QString(), DocumentEditor::createNodeId(), QStringLiteral("a.png"))} << false;
        QTest::newRow("table") << QList<DocumentNodePtr>{paragraph(), std::make_shared<TableNode>(DocumentEditor::createNodeId(), QList<QStringList>{{QStringLiteral("a")}})} << false;
        QTest::newRow("file") << QList<DocumentNodePtr>{paragraph(), std::make_shared<FileNode>(QString(), DocumentEditor::createNodeId(), QStringLiteral("a.pdf"))} << false;
    }

    void emptiness()
    {
        QFETCH(QList<DocumentNodePtr>, nodes);
        QFETCH(bool, empty);
        MutableDocument document(nodes);
        QCOMPARE(SEditorState::isDocumentEmpty(document), empty);
    }

    // The tips of an empty note show in the text mode unless any layer holds something.
    void tips_data()
    {
        // Names the one layer a row fills; the text stays blank in each row.
        QTest::addColumn<QString>("layer");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("PDF background") << QStringLiteral("pdf") << false;
        QTest::newRow("whiteboard strokes") << QStringLiteral("paint") << false;
        QTest::newRow("flowchart") << QStringLiteral("flow") << false;
        QTest::newRow("mind map") << QStringLiteral("mind") << false;
    }

    void tips()
    {
        QFETCH(QString, layer);
        QFETCH(bool, shown);
        const std::shared_ptr<Entity> a = f.note(QStringLiteral("A"));
        Entity::Update update;
        // Ten newlines hold no visible text, so the note counts as empty.
        update.content = QString(10, QLatin1Char('\n'));
        if (layer == QLatin1String("pdf"))
            update.bgFilePath = QStringLiteral("doc.pdf");
        if (layer == QLatin1String("paint"))
            update.paint = StrokeList(std::vector<std::string>{"{\"points\":[]}"});
        if (layer == QLatin1String("flow"))
            update.flowChartContent = QStringLiteral("{\"elements\":[{\"id\":\"x\"}]}");
        if (layer == QLatin1String("mind"))
            update.mindMapContent = QStringLiteral("{\"elements\":[{\"id\":\"y\"}]}");
        a->update(update);
        QVERIFY(a->save());
        open(QStringLiteral("A"));
        // Builds the screen directly instead of waiting for its delayed pass.
        screen->build();
        // This looks at the text alone, so it is true even in the rows where a drawing or
        // background is present.
        QVERIFY(editor->isCurEntityEmpty());
        QCOMPARE(screen->values().tipText, QStringLiteral("Ctrl"));
        // Two separate things: the placeholder belongs to empty text and shows in each row, while
        // the tips also need the other layers to be empty.
        QVERIFY(screen->tips()->isPlaceholderShown());
        QCOMPARE(screen->tips()->isTipsShown(), shown);
        if (shown) {
            QVERIFY(screen->tips()->tipsText().contains(QStringLiteral("Ctrl+/")));
            QVERIFY(screen->tips()->tipsText().contains(QStringLiteral("New subnote")));
        }
        // Text makes the note non-empty; the tips go.
        typeAtEnd(*editor, QStringLiteral("x"));
        // The screen follows the edit after a short delay, so this has to wait.
        QTRY_VERIFY(!screen->tips()->isPlaceholderShown());
    }

    void tipLinks()
    {
        open(QStringLiteral("A"));
        // The link does three things at once: it changes the mode, selects bar 1 and closes the
        // menu.
        screen->state().tipLink(QStringLiteral("whiteboard"));
        QCOMPARE(editor->mode(), QStringLiteral("PAINT"));
        QCOMPARE(f.m->bar, 1);
        QVERIFY(!f.m->showMenu);
        screen->build();
        // The window is not shown in this test, so isVisible() would be false throughout.
        // isVisibleTo() asks whether the widget would show along with its parent.
        QVERIFY(screen->modeButton()->isVisibleTo(screen.get()));
        QCOMPARE(screen->modeButton()->toolTip(), S().compShow1());
        QVERIFY(screen->canvasTitleField()->isVisibleTo(screen.get()));
        // The first click leaves PAINT for FLOW and opens the component bar; the second only hides
        // the bar. The tool tip names the next step each time: compShow1, then compHide, then
        // compShow.
        screen->modeButton()->click();
        QCOMPARE(editor->mode(), QStringLiteral("FLOW"));
        QVERIFY(screen->componentBar()->isVisibleTo(screen.get()));
        QCOMPARE(screen->modeButton()->toolTip(), S().compHide());
        screen->modeButton()->click();
        QVERIFY(!screen->componentBar()->isVisibleTo(screen.get()));
        QCOMPARE(screen->modeButton()->toolTip(), S().compShow());
    }

    // The lock covers a secret note only while encrypted sync is on; the text is not built
    // under it, and the right password builds it.
    void secretCover_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("encrypted sync off") << false;
        QTest::newRow("encrypted sync on") << true;
    }

    void secretCover()
    {
        QFETCH(bool, encrypted);
        f.m->userInfo.insert(QStringLiteral("cloudSyncEncryptEnabled"), encrypted);
        // The stored key is the MD5 of the password as hex text, so the password "secret" has to
        // match it.
        f.m->md5key = QString::fromLatin1(QCryptographicHash::hash("secret", QCryptographicHash::Md5).toHex());
        QStringList toasts;
        // Catches the messages in a list, so the test can check which one each failed attempt
        // gives.
        screen->state().toast = [&toasts](const QString &text, PageToastKind) { toasts << text; };
        const std::shared_ptr<Entity> a = f.note(QStringLiteral("A"));
        Entity::Update update;
        update.isSecret = true;
        update.content = QStringLiteral("hidden text\n\n");
        a->update(update);
        QVERIFY(a->save());
        open(QStringLiteral("A"));
        screen->build();
        // One flag decides all three: under the lock the cover shows, the text layer is not built
        // and the view has no scene. With encrypted sync off the same note opens normally.
        QCOMPARE(screen->secretCover()->isVisibleTo(screen.get()), encrypted);
        QCOMPARE(editor->editorView()->textEditor() == nullptr, encrypted);
        QCOMPARE(screen->pageView()->scene() == nullptr, encrypted);
        if (!encrypted)
            return;
        screen->secretCover()->passwordField()->setText(QStringLiteral("wrong"));
        screen->secretCover()->confirmButton()->click();
        QCOMPARE(toasts, QStringList{S().passwordErrorRetry()});
        // A wrong password must not build the text, even behind the cover.
        QVERIFY(!editor->editorView()->textEditor());
        // With no stored key there is nothing to compare with, which has a message of its own.
        // Return is used here to show that it submits like the button.
        f.m->md5key.clear();
        QTest::keyClick(screen->secretCover()->passwordField(), Qt::Key_Return);
        QCOMPARE(toasts.last(), S().passwordNotExist());
        // The key is put back, as the right password cannot match without it.
        f.m->md5key = QString::fromLatin1(QCryptographicHash::hash("secret", QCryptographicHash::Md5).toHex());
        screen->secretCover()->passwordField()->setText(QStringLiteral("secret"));
        screen->secretCover()->confirmButton()->click();
        QVERIFY(!screen->secretCover()->isVisibleTo(screen.get()));
        QVERIFY(editor->editorView()->textEditor());
        QCOMPARE(screen->pageView()->scene(), editor->editorView());
    }

    void tagChips()
    {
        const std::shared_ptr<Entity> a = f.note(QStringLiteral("A"));
        Entity::Update update;
        update.tags = QStringList{QStringLiteral("work"), QStringLiteral("home")};
        a->update(update);
        QVERIFY(a->save());
        // The manager's list of tags is separate from the note's own, and removeTag() has to
        // update both.
        f.m->tagList = QStringList{QStringLiteral("work"), QStringLiteral("home")};
        open(QStringLiteral("A"));
        screen->build();
        QVERIFY(screen->tagRow()->isVisibleTo(screen.get()));
        QCOMPARE(screen->tagRow()->chipTexts(), (QStringList{QStringLiteral("#work"), QStringLiteral("#home")}));
        // One call must change the note, tell the cloud, shorten the global list and redraw the
        // chips.
        screen->state().removeTag(QStringLiteral("work"));
        QCOMPARE(f.m->curEntity->tags, QStringList{QStringLiteral("home")});
        QCOMPARE(f.cloud->tagCalls, QStringList{a->id + QStringLiteral("|work|2")});
        QVERIFY(!f.m->tagList.contains(QStringLiteral("work")));
        QCOMPARE(screen->tagRow()->chipTexts(), QStringList{QStringLiteral("#home")});
        // A tag the note no longer carries still leaves the global list.
        f.m->tagList << QStringLiteral("gone");
        screen->state().removeTag(QStringLiteral("gone"));
        QVERIFY(!f.m->tagList.contains(QStringLiteral("gone")));
        // Still one cloud call: the note did not carry this tag, so there was no change to report.
        QCOMPARE(f.cloud->tagCalls.size(), 1);
    }

    void links_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << QStringLiteral("http://example.org/a") << true;
        // The scheme is recognised whatever its case.
        QTest::newRow("https") << QStringLiteral("HTTPS://example.org") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:someone@example.org") << true;
        // Goes to openNote and not to the launcher, and the links() test checks the id it
        // receives.
        QTest::newRow("note link") << QStringLiteral("kavenda://11111111-1111-1111-1111-111111111111") << true;
        // This and the rows below are refused: a file, a script, another scheme and a bare path.
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("command scheme") << QStringLiteral("ssh://host") << false;
        QTest::newRow("no scheme") << QStringLiteral("/usr/bin/xterm") << false;
    }

    void links()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QStringList urls;
        QStringList notes;
        // Replaces the launcher, so no browser starts during the test. It returns true to report a
        // successful launch.
        screen->state().openUrl = [&urls](const QString &url) {
            urls << url;
            return true;
        };
        screen->state().openNote = [&notes](const QString &id) { notes << id; };
        // The answer comes at once, while the launch itself may follow later.
        QCOMPARE(screen->state().linkGo(address), opened);
        // Web addresses are launched a moment later.
        QTRY_COMPARE(urls.size() + notes.size(), opened ? 1 : 0);
        // Only the id is passed on, with the scheme taken off.
        if (address.startsWith(QLatin1String("kavenda")))
            QCOMPARE(notes, QStringList{QStringLiteral("11111111-1111-1111-1111-111111111111")});
    }

    // The flags are not steps on one scale. An empty version is both old and legacy, 2.1.1 is only
    // old, 2.1.2 up to 2.6.9 only legacy, 2.8.0 is none of them, and 2.9.0 starts the new layout.
    void versionFlags_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("oldNote");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<bool>("newLayout");
        QTest::newRow("empty") << QString() << true << true << false;
        QTest::newRow("2.1.1") << QStringLiteral("2.1.1") << true << false << false;
        QTest::newRow("2.1.2") << QStringLiteral("2.1.2") << false << true << false;
        QTest::newRow("2.6.9") << QStringLiteral("2.6.9") << false << true << false;
        QTest::newRow("2.8.0") << QStringLiteral("2.8.0") << false << false << false;
        QTest::newRow("2.9.0") << QStringLiteral("2.9.0") << false << false << true;
        QTest::newRow("3.5.6") << QStringLiteral("3.5.6") << false << false << true;
    }

    void versionFlags()
    {
        QFETCH(QString, version);
        QFETCH(bool, oldNote);
        QFETCH(bool, legacy);
        QFETCH(bool, newLayout);
        const SEditor::VersionFlags flags = SEditor::versionFlags(version);
        QCOMPARE(flags.oldNote, oldNote);
        QCOMPARE(flags.legacyLayout, legacy);
        QCOMPARE(flags.newLayout, newLayout);
    }

    void toolCatalogue()
    {
        const QList<QVariantMap> &tools = ToolCatalogue::toolList();
        // Valid indices run from 0 to 38; the last is checked below.
        QCOMPARE(tools.size(), 39);
        // QVariantMap keeps its keys sorted, so the expected list is alphabetical. Each tool must
        // have these five keys and no others.
        for (const QVariantMap &tool : tools)
            QCOMPARE(tool.keys(), (QStringList{QStringLiteral("icon"), QStringLiteral("key"), QStringLiteral("md"), QStringLiteral("name"), QStringLiteral("type")}));
        // Positions are pinned because a tool can be looked up by its index, so inserting one in
        // the middle would shift the rest.
        QCOMPARE(tools.at(11).value(QStringLiteral("type")).toString(), QStringLiteral("latex"));
        QCOMPARE(tools.at(38).value(QStringLiteral("type")).toString(), QStringLiteral("clearM"));
        // The chord text has spaces around the plus sign, and a lookup must use the same form.
        QCOMPARE(ToolCatalogue::toolForChord(QStringLiteral("Ctrl + R")).value(QStringLiteral("type")).toString(), QStringLiteral("clear"));
        QCOMPARE(ToolCatalogue::toolForChord(QStringLiteral("ALT + T")).value(QStringLiteral("type")).toString(), QStringLiteral("latex"));
        QCOMPARE(ToolCatalogue::indexOf(QStringLiteral("clearTxt")), 33);
        // A chord without a tool gives an empty map, which the caller has to check for.
        QVERIFY(ToolCatalogue::toolForChord(QStringLiteral("Ctrl + Q")).isEmpty());
    }

    // A filled builder slot shows its blocks; an empty one leaves them to the placeholder.
    void builderSlots()
    {
        // "chart" is not among the slot names, so the installation is refused.
        QVERIFY(!BlockBuilderRegistry::install(QStringLiteral("chart"), [](const BlockBuilderHost &) { return QList<ComponentBuilder>(); }));
        int asked = 0;
        // The function installed here is called when the builder list is put together, and the
        // counter records how often.
        QVERIFY(BlockBuilderRegistry::install(QStringLiteral("table"), [&asked](const BlockBuilderHost &host) {
            Q_UNUSED(host)
            ++asked;
            // The builder makes no view. That is enough here, since only the length of the list is
            // compared.
            return QList<ComponentBuilder>{[](const ComponentContext &) { return std::unique_ptr<BlockView>(); }};
        }));
        const QList<ComponentBuilder> withTable = BlockBuilderRegistry::componentBuilders(BlockBuilderHost{*editor, nullptr, nullptr});
        // The registry is shared by the whole program. A function left in it would keep a
        // reference to this test's counter after the test has ended.
        BlockBuilderRegistry::uninstall(QStringLiteral("table"));
        const QList<ComponentBuilder> without = BlockBuilderRegistry::componentBuilders(BlockBuilderHost{*editor, nullptr, nullptr});
        // The second list is made after the removal, so the installed function ran only for the
        // first.
        QCOMPARE(asked, 1);
        // The two lists differ only by the table's builder.
        QCOMPARE(withTable.size(), without.size() + 1);
        QCOMPARE(BlockBuilderRegistry::slotOrder(), (QStringList{QStringLiteral("image"), QStringLiteral("code"), QStringLiteral("file"), QStringLiteral("latex"), QStringLiteral("table")}));
    }
};

QTEST_MAIN(TstNoteScreen)
#include "tst_note_screen.moc"
