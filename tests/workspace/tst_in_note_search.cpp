// The in-note search bar: the matching rules, next and previous with wrap-around, replacing, the
// opening from Ctrl+F, and the hits drawn as decorations that never reach the stored text.

#include "workspace_fixture.h"

#include "document/code_node.h"
#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/list_item_node.h"
#include "document/markdown/markdown_writer.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"
#include "editor/page/focus_node.h"
#include "editor/page/page_overlay_registry.h"
#include "workspace/note_text_search.h"
#include "workspace/s_app_bar_search.h"
#include "workspace/search_bar_note.h"
#include "workspace/search_hits_item.h"
#include "editor/page/note_page_scene.h"
#include "workspace/workspace_key_listener.h"

#include <QGraphicsScene>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>

namespace {

// The given id becomes the node's id, so the expected strings in matching_data can name the block
// a match lies in.
DocumentNodePtr para(const QString &id, const QString &text)
{
    return std::make_shared<ParagraphNode>(id, AttributedText(text));
}

// Writes each match as id:start-end, joined by single spaces in list order. The end is exclusive:
// "aa" at the start of block p reads p:0-2. An empty list gives an empty string.
QString describe(const QList<NoteTextMatch> &matches)
{
    QStringList parts;
    for (const NoteTextMatch &m : matches)
        parts << QStringLiteral("%1:%2-%3").arg(m.id).arg(m.start).arg(m.end);
    return parts.join(QLatin1Char(' '));
}

// A missing selection comes back as a marker of its own, so a failed comparison tells it apart
// from a selection with other text.
QString selectedText(EditorMachine &editor)
{
    const auto &selection = editor.composer()->selection();
    if (!selection)
        return QStringLiteral("<none>");
    return CommonEditorOperations::textInSelection(*editor.document(), *selection);
}

} // namespace

// Loads Markdown into the current note, puts a search bar on the editor and checks the bar, the
// editor's selection and the document against each other. A search fills the matches and selects
// the first; next and previous move the index and the selection together; a replacement edits the
// document and then searches again with a delay, so tests wait for the new match count. Each test
// runs on a workspace of its own, set up in init and torn down in cleanup.
class TestInNoteSearch : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // Opens the current note with `text` (the stored Markdown) in the editor and builds a bar.
    std::unique_ptr<SearchBarNote> openWith(const QString &text, int *changes = nullptr)
    {
        // The content goes into the entity first, because reInit is handed that entity as the note
        // to show.
        std::shared_ptr<Entity> note = f.m->curEntity;
        note->content = text;
        f.editor->reInit(note.get());
        // The callback keeps the caller's pointer, not the number. The counter must therefore
        // outlive the bar, which is why tests declare it before the bar. A null pointer means the
        // changes are not counted.
        auto bar = std::make_unique<SearchBarNote>(*f.editor, false, [changes] {
            if (changes)
                ++*changes;
        }, nullptr);
        // Zero delays keep the tests quick, but the search after a replacement still has to be
        // waited for.
        bar->refocusDelayMs = 0;
        bar->researchDelayMs = 0;
        return bar;
    }

private slots:
    // If this check fails, Qt Test skips the test function instead of running it on a half-built
    // workspace.
    void init() { QVERIFY(f.setUpWorkspace()); }
    void cleanup() { f.tearDownWorkspace(); }

    void matching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        // "aaaa" holds "aa" at 0, 1 and 2. The scan goes on from the end of a match, so 1 is
        // skipped and 0-2 and 2-4 remain.
        QTest::newRow("no overlaps") << "aa" << "p:0-2 p:2-4";
        // In "plan and PLAN" the second word starts at 9, after four letters, a space, "and" and
        // another space. The matches come in document order, and the table's "plan" is missing
        // from them.
        QTest::newRow("any case, list items and code") << "Plan" << "q:0-4 q:9-13 li:2-6 code:0-4";
        QTest::newRow("not in a table") << "cell" << "";
        QTest::newRow("none") << "zzz" << "";
        QTest::newRow("empty finds nothing") << "" << "";
        // Block p ends in "aa" and block q starts with "plan", so the query would match if the
        // blocks' texts were joined.
        QTest::newRow("across blocks is not one match") << "aaplan" << "";
    }
    void matching()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        // The order of these nodes is the order in which matches are expected. Offsets count from
        // the start of each block's own text.
        MutableDocument document(NodeList{
            para(QStringLiteral("p"), QStringLiteral("aaaa")),
            para(QStringLiteral("q"), QStringLiteral("plan and PLAN")),
            ListItemNode::unordered(QStringLiteral("li"), 0, AttributedText(QStringLiteral("a Plan"))),
            std::make_shared<CodeNode>(QStringLiteral("code"), AttributedText(QStringLiteral("pLaN()"))),
            std::make_shared<TableNode>(QStringLiteral("t"), QList<QStringList>{{QStringLiteral("cell plan")}}),
        });
        QCOMPARE(describe(findNoteTextMatches(document, query)), expected);
    }

    void wrapAround_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        // From 1 of 3, the next index is 2 and the previous is 0, with no wrap.
        QTest::newRow("middle") << 1 << 3 << 2 << 0;
        QTest::newRow("last wraps to first") << 2 << 3 << 0 << 1;
        QTest::newRow("first wraps to last") << 0 << 3 << 1 << 2;
        // -1 means that no match is current. Going back from it must give the last match, 2; plain
        // wrapping arithmetic, (-1 - 1 + 3) % 3, would give 1.
        QTest::newRow("below zero") << -1 << 3 << 0 << 2;
        // With no matches both directions give -1, so a count of zero must be handled before any
        // modulo.
        QTest::newRow("no matches") << 0 << 0 << -1 << -1;
    }
    void wrapAround()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, next);
        QFETCH(int, previous);
        QCOMPARE(nextMatchIndex(index, count), next);
        QCOMPARE(previousMatchIndex(index, count), previous);
    }

    void barSelectsAndWraps()
    {
        // The three blocks spell the word differently. The search ignores case, so the case of the
        // selected text shows which block is selected.
        auto bar = openWith(QStringLiteral("one plan\n\ntwo Plan\n\nthree PLAN\n\n"));
        bar->search(QStringLiteral("plan"));
        QCOMPARE(bar->matches().size(), 3);
        QCOMPARE(bar->countText(), QStringLiteral("total 3 place"));
        // Searching alone already makes the first match current and selects it; next is not needed
        // for that.
        QCOMPARE(bar->index(), 0);
        QCOMPARE(selectedText(*f.editor), QStringLiteral("plan"));
        // Two steps lead from index 0 to 2, the last of the three matches.
        bar->next();
        bar->next();
        QCOMPARE(selectedText(*f.editor), QStringLiteral("PLAN"));
        bar->next(); // from the last to the first
        QCOMPARE(bar->index(), 0);
        bar->previous(); // from the first to the last
        QCOMPARE(bar->index(), 2);
        QCOMPARE(selectedText(*f.editor), QStringLiteral("PLAN"));

        // The same text again (a caret move in the field) does not search again.
        bar->search(QStringLiteral("plan"));
        // A repeated search would have put the index back to 0, so 2 shows that the call changed
        // nothing.
        QCOMPARE(bar->index(), 2);
        // Clearing: count 0, the editor's selection kept.
        bar->search(QString());
        QCOMPARE(bar->matches().size(), 0);
        QCOMPARE(bar->countText(), QStringLiteral("total 0 place"));
        QCOMPARE(selectedText(*f.editor), QStringLiteral("PLAN"));
        // With an empty match list next has nowhere to go: the index is -1 and no match is
        // selected.
        bar->next();
        QCOMPARE(bar->index(), -1);
    }

    void replaceOneByOne()
    {
        int changes = 0;
        auto bar = openWith(QStringLiteral("cat and cat\n\nno Cat here\n\n"), &changes);
        bar->search(QStringLiteral("cat"));
        QCOMPARE(bar->matches().size(), 3);
        bar->next(); // the second "cat" of the first block
        bar->replaceField()->input()->setText(QStringLiteral("dog"));
        QCOMPARE(bar->replaceText(), QStringLiteral("dog"));
        bar->replace();
        // The change is reported before replace returns, while the new match list arrives later
        // and is waited for below.
        QCOMPARE(changes, 1);
        // The text now reads "cat and dog" and "no Cat here", which leaves two matches.
        QTRY_COMPARE(bar->matches().size(), 2);
        // After the search again the first remaining match is selected.
        QCOMPARE(bar->index(), 0);
        QCOMPARE(selectedText(*f.editor), QStringLiteral("cat"));
        // The new search has moved the selection to the first "cat", so this call replaces that
        // one and the next call reaches "Cat" in the second block.
        bar->replace();
        QTRY_COMPARE(bar->matches().size(), 1);
        bar->replace();
        QTRY_COMPARE(bar->matches().size(), 0);
        // Reads the editor's document, not the bar's own match list, to prove that the edits
        // reached the text.
        const QString markdown = serializeDocumentToMarkdown(f.editor->document()->nodes());
        QVERIFY2(markdown.contains(QStringLiteral("dog and dog")), qPrintable(markdown));
        // The replacement goes in as typed: "Cat" becomes "dog", without taking over the capital.
        QVERIFY2(markdown.contains(QStringLiteral("no dog here")), qPrintable(markdown));
        // One report for each of the three replacements; the searches that follow them add none.
        QCOMPARE(changes, 3);
    }

    void replaceEmptyDeletesAndCollapsedOnlySearches()
    {
        int changes = 0;
        // The matches lie at 2-4 and 7-9, and next moves to the second one.
        auto bar = openWith(QStringLiteral("x ab y ab\n\n"), &changes);
        bar->search(QStringLiteral("ab"));
        bar->next();
        bar->replace(); // empty replacement: deletes the selected match
        QTRY_COMPARE(bar->matches().size(), 1);
        // Start 2 proves that the second match was deleted. Had the first one gone, the remaining
        // match would start at 5.
        QCOMPARE(bar->matches().first().start, 2);
        QCOMPARE(selectedText(*f.editor), QStringLiteral("ab"));
        // A collapsed selection: nothing is replaced, the search runs again.
        f.editor->operations()->addSelection(bar->matches().first().id, 0, 0);
        bar->replace();
        // A fixed wait, because the match count is 1 before and after the search, so waiting for
        // that value would end at once.
        QTest::qWait(5);
        QCOMPARE(changes, 1);
        QCOMPARE(bar->matches().size(), 1);
        // The repeated search selects the match again in place of the caret set above.
        QCOMPARE(selectedText(*f.editor), QStringLiteral("ab"));
    }

    void staleMatchIsFoundAgain()
    {
        auto bar = openWith(QStringLiteral("ab ab\n\n"));
        bar->search(QStringLiteral("ab"));
        // The note is edited behind the bar's back: the first block loses its text.
        const QString id = bar->matches().first().id;
        // Selects 0 to 5, the whole of "ab ab", and deletes it through the editor. The bar still
        // holds its two old matches at this point.
        f.editor->operations()->addSelection(id, 0, 5);
        f.editor->operations()->deleteSelection();
        // The step must notice that its match no longer fits the text and search again, rather
        // than select offsets that are gone. The result is checked without waiting, so this
        // happens inside the call.
        bar->next();
        QCOMPARE(bar->matches().size(), 0);
    }

    void hitsAreDecorationsOnly()
    {
        auto bar = openWith(QStringLiteral("find me, find me\n\n"));
        // Taken before the search and compared after it, so anything the hits added to the
        // document would show as a difference.
        const QString before = serializeDocumentToMarkdown(f.editor->document()->nodes());
        bar->search(QStringLiteral("find"));
        QVERIFY(bar->hits());
        QCOMPARE(bar->hits()->matches().size(), 2);
        QCOMPARE(bar->hits()->current(), 0);
        // A box exists only if the match could be placed in the page's layout.
        QVERIFY(!bar->hits()->boxesOf(bar->hits()->matches().first()).isEmpty());
        bar->next();
        QCOMPARE(bar->hits()->current(), 1);
        QCOMPARE(serializeDocumentToMarkdown(f.editor->document()->nodes()), before);
        // The entity's stored content is checked as well as the editor's document, since the two
        // are separate copies.
        QCOMPARE(*f.m->curEntity->content, QStringLiteral("find me, find me\n\n"));
        // Another note: the bar starts empty, the hits go.
        std::shared_ptr<Entity> other = f.m->getEntityDetailById(f.ids.value(QStringLiteral("S")));
        other->content = QStringLiteral("nothing\n\n");
        // The bar object stays the same while the editor changes notes, so its matches and search
        // text must be cleared by the change itself.
        f.editor->reInit(other.get());
        f.editor->refresh();
        QCOMPARE(bar->matches().size(), 0);
        QCOMPARE(bar->searchText(), QString());
    }

    // The view draws the hits: the hits item is found where a match lies, and the match's box
    // comes out tinted.
    void hitsArePainted()
    {
        QString text;
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("line %1 of the page\n\n").arg(i);
        // Forty lines come before the needle, so the hits item has to cover the page far down and
        // not just its top.
        auto bar = openWith(text + QStringLiteral("the needle is here\n\n"));
        bar->search(QStringLiteral("needle"));
        SearchHitsItem *hits = bar->hits();
        QVERIFY(hits);
        QCOMPARE(hits->matches().size(), 1);
        const QList<QRectF> boxes = hits->boxesOf(hits->matches().first());
        QCOMPARE(boxes.size(), 1);
        // The boxes are in the item's own coordinates, while looking up items and rendering need
        // scene coordinates.
        const QRectF box = hits->mapRectToScene(boxes.first());
        QGraphicsScene *scene = f.editor->editorView();
        // The scene looks items up by their bounds. An item whose bounds miss the match would not
        // be painted there, even if its boxes were right.
        QVERIFY(scene->items(box).contains(hits));

        QImage image(box.size().toSize(), QImage::Format_ARGB32);
        // White is the neutral ground: the scene is drawn over it, and untouched white pixels do
        // not count as tinted.
        image.fill(Qt::white);
        QPainter painter(&image);
        scene->render(&painter, QRectF(QPointF(), box.size()), box);
        painter.end();
        int tinted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Accepts yellow to orange tones: strong red, fair green and blue more than 40
                // below red. White fails because 255 is not below 215, and black text fails on
                // red.
                if (c.red() > 180 && c.green() > 120 && c.blue() < c.red() - 40)
                    ++tinted;
            }
        // A quarter of the box is enough, as the letters cover part of the tint.
        QVERIFY2(tinted > image.width() * image.height() / 4, qPrintable(QString::number(tinted)));
    }

    void ctrlFOpensTheSideBarWithTheBar()
    {
        // The bar is looked up by this name in the registry, so it must be registered before the
        // key is pressed.
        QVERIFY(PageOverlayRegistry::factory(QStringLiteral("searchBar")));
        QWidget view;
        WorkspaceKeyListener listener(*f.context, &view);
        const QKeyEvent down(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
        const QKeyEvent up(QEvent::KeyRelease, Qt::Key_F, Qt::ControlModifier);
        // The spy has to exist before the keys are sent, or it would miss the signal.
        QSignalSpy builds(f.editor.get(), &EditorMachine::changed);
        listener.handleKeyWrapper(down);
        listener.handleKeyWrapper(up);
        QVERIFY(f.editor->isNeedSearchBarShow());
        QVERIFY(!builds.isEmpty()); // the note screen builds, and its request pass opens the side bar
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc file must be included after it,
// or the program does not link.
QTEST_MAIN(TestInNoteSearch)
#include "tst_in_note_search.moc"
