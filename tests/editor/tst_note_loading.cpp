// Opening a note in the editor: text preparation, the legacy cut-off, the flags of reInit, the
// batched load of long notes, the loaded window and its thresholds, and that a long note is
// always saved whole.

#include "editor/loaded_window.h"
#include "editor/note_content.h"
#include "editor/note_page_scene.h"
#include "document/document_composer.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_document_layout.h"
#include <QGraphicsView>
#include <QInputMethodEvent>
#include "editor_fixture.h"

#include "document/attributed_text.h"
#include "document/document_editor.h"
#include "document/image_node.h"
#include "document/markdown/editor_text_transforms.h"
#include "document/markdown/markdown_reader.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "store/clock.h"
#include "store/device.h"

#include <QtTest>

namespace {

// Runs text through the same preparation and reading steps as the tests' expectations, so the
// count includes any nodes that come from the line feeds added at the end, not just the visible
// blocks.
int nodeCountOf(const QString &text)
{
    return int(deserializeMarkdownToDocument(prepareNoteTextForReading(text), false).size());
}

// Paragraphs "P0", "P1", ... making a note of exactly `nodes` nodes once read.
QString textWithNodeCount(int nodes)
{
    // The surplus is measured on a one-paragraph note instead of being written down as a number.
    // This relies on the surplus being the same for every note length, and `nodes` must be larger
    // than it. If the surplus were 9, for example, 400 nodes would need 391 paragraphs.
    const int extra = nodeCountOf(paragraphs(1)) - 1;
    return paragraphs(nodes - extra);
}

// Node lists hold shared pointers, so comparing two lists directly would compare addresses, and
// two separate readings of one text would never match. Comparing the text written from them
// compares the content instead.
QString serializeForCompare(const QList<DocumentNodePtr> &nodes)
{
    return noteTextOf(nodes);
}

// Position and height are set by hand, so window arithmetic can be tested without a layout pass.
// With the default height of 100 and tops 100 apart, the nodes touch without gaps or overlaps.
DocumentNodePtr positioned(double top, double height = 100)
{
    auto node = std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText(QStringLiteral("x")));
    node->setPosition(top);
    node->setHeight(height);
    return node;
}

// A node that is not a text node gives an empty string, so a wrong index shows up as a failed
// comparison in the caller and not as a null dereference.
QString plainTextAt(const QList<DocumentNodePtr> &nodes, int index)
{
    const auto text = nodeAs<TextNode>(nodes.value(index));
    return text ? text->plainText() : QString();
}

} // namespace

// Qt Test runs each private slot as a test, feeds it the rows of the slot with the same name plus
// `_data`, and calls `init` before every row. Most tests build their own `NoteFolder` and
// `EditorMachine`, so no note or timer setting is carried from one to the next.
class TestNoteLoading : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void textIsPrepared_data();
    void textIsPrepared();
    void legacyCutOff_data();
    void legacyCutOff();
    void reInitFlags();
    void windowThresholds_data();
    void windowThresholds();
    void batchesAbove400Nodes_data();
    void batchesAbove400Nodes();
    void longNoteEditedFarDownSavesEverything();
    void fullContentWhileLoading();
    void listDepthsDecidedOverTheWholeNote();
    void undoInLongNoteRestoresScrollAndCaret();
    void imagesThatNeverLoadStillGetAWindow();
    void timersOfOneNoteNeverActOnAnother();
    void textLayerIsTheBlockEditor();
};

void TestNoteLoading::init()
{
    // The device information is shared state outside the test object. Setting it before each row
    // gives every editor the same page size, whatever ran earlier.
    Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720}, {QStringLiteral("type"), QStringLiteral("Pc")}});
}

void TestNoteLoading::textIsPrepared_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sameAs");
    // Every prepared text ends in exactly ten line feeds: a shorter tail is filled up (1 becomes
    // 10) and a longer one is cut (20 becomes 10). In the placeholder row only the placeholder
    // itself goes; the two line feeds on either side of it stay, which is why four stand between A
    // and B.
    const QString ten(10, QLatin1Char('\n'));
    QTest::newRow("one line feed at the end") << QStringLiteral("A\n") << QStringLiteral("A") + ten;
    QTest::newRow("twenty line feeds at the end") << QStringLiteral("A") + QString(20, QLatin1Char('\n'))
                                                  << QStringLiteral("A") + ten;
    QTest::newRow("image placeholder dropped")
        << QStringLiteral("A\n\n![placeholder::::l]()\n\nB\n") << QStringLiteral("A\n\n\n\nB") + ten;
}

void TestNoteLoading::textIsPrepared()
{
    QFETCH(QString, text);
    QFETCH(QString, sameAs);
    NoteFolder folder;
    EditorMachine editor;
    editor.reInit(makeNote(text));
    // `sameAs` is read without the preparation step, so each row must give it in its final form,
    // with the ten line feeds included. Preparing it here as well would hide a mistake in the
    // preparation.
    const QList<DocumentNodePtr> expected = deserializeMarkdownToDocument(sameAs, false);
    QCOMPARE(editor.allNodes().size(), expected.size());
    QCOMPARE(serializeForCompare(editor.allNodes()), serializeForCompare(expected));
}

void TestNoteLoading::legacyCutOff_data()
{
    // The limit is inclusive: a change time equal to `kLegacyCutOff` still counts as the older
    // format, and one millisecond more does not. `stored` is the first block as it is written
    // back, with the label markers converted in the first case and the text untouched in the
    // second.
    QTest::addColumn<qint64>("updateTime");
    QTest::addColumn<QString>("stored");
    // "__" marked a label in the older format and marks italics today.
    QTest::newRow("at the cut-off: legacy") << EditorMachine::kLegacyCutOff << QStringLiteral("@@word@@");
    QTest::newRow("a millisecond later: today's format") << EditorMachine::kLegacyCutOff + 1 << QStringLiteral("__word__");
}

void TestNoteLoading::legacyCutOff()
{
    QFETCH(qint64, updateTime);
    NoteFolder folder;
    EditorMachine editor;
    auto note = makeNote(QStringLiteral("__word__\n\n"));
    // The change time has to be in place before `reInit`, because the choice of format is made
    // while the note is opened.
    note->updateTime = updateTime;
    editor.reInit(note);
    QTEST(blocksOf(editor.getFullContent()).value(0), "stored");
    // The first history entry is in today's format either way, so undoing back to it never
    // stores the older format under a new change time.
    QTEST(blocksOf(editor.history().contAt(0)).value(0), "stored");
}

void TestNoteLoading::reInitFlags()
{
    // One editor opens three notes in turn, so the flags checked after each `reInit` must come
    // from that note and not be left over from the one before.
    NoteFolder folder;
    EditorMachine editor;

    // The content is absent here, not an empty string. The note still gets a first history entry
    // of ten line feeds with the caret at the very start, so there is a state to undo back to.
    auto empty = makeNote(std::nullopt);
    editor.reInit(empty);
    QVERIFY(editor.isCurEntityEmpty());
    QVERIFY(editor.isTitleFocusNeeded());
    QVERIFY(editor.isShowTip());
    QCOMPARE(editor.history().contAt(0), QString(10, QLatin1Char('\n')));
    QCOMPARE(editor.history().posiAt(0), QStringLiteral("0-0-0"));
    QVERIFY(editor.editorView());
    QVERIFY(editor.documentLayout());
    QVERIFY(!editor.isInit());

    auto titled = makeNote(QStringLiteral("Some text\n\n"), QStringLiteral("A title"));
    // This mode is not one the editor opens in; the check below expects it to fall back to "TEXT".
    titled->mode = QStringLiteral("RELATION");
    // Two flags with different lifetimes: `setIsInit` raises both, `reInit` lowers only `isInit`,
    // and `isReInit` stays up until `reInitDone` is called. The checks after `reInit` depend on
    // that order.
    editor.setIsInit();
    QVERIFY(editor.isInit());
    QVERIFY(editor.isReInit());
    // What follows the editor (tool bars, notices) is told once the note is in.
    QString seen;
    // Each signal overwrites `seen`, and one sent while `isInit` is still up clears it. The id is
    // therefore found afterwards only if the last signal came after the flag was lowered.
    const QMetaObject::Connection follower =
        connect(&editor, &EditorMachine::changed, this, [&] { seen = editor.isInit() ? QString() : editor.noteId(); });
    editor.reInit(titled);
    // The follower writes to a local variable that is destroyed before `editor`, and its context
    // object outlives both, so the connection has to be cut by hand.
    disconnect(follower);
    QCOMPARE(seen, titled->id);
    QVERIFY(!editor.isCurEntityEmpty());
    QVERIFY(!editor.isTitleFocusNeeded());
    QVERIFY(editor.isInitSelectionNeed());
    QCOMPARE(editor.mode(), QStringLiteral("TEXT"));
    QCOMPARE(editor.noteId(), titled->id);
    QCOMPARE(editor.titleController()->text(), QStringLiteral("A title"));
    QVERIFY(!editor.isInit());
    QVERIFY(editor.isReInit());
    editor.reInitDone();
    QVERIFY(!editor.isReInit());

    // The stored layer mode opens, and the diagram layers hold the stored JSON unchanged.
    auto flow = makeNote(QStringLiteral("x"));
    flow->mode = QStringLiteral("FLOW");
    // The comparison below is on the exact text. The "1.0" matters: parsing the JSON and writing
    // it again could shorten it to "1".
    flow->flowChartContent = QStringLiteral("{\"components\":[{\"id\":\"a\",\"x\":1.0}],\"links\":[]}");
    editor.reInit(flow);
    QCOMPARE(editor.mode(), QStringLiteral("FLOW"));
    QVERIFY(editor.isFlowMenuVisible());
    QCOMPARE(*editor.flowCanvas()->serialize(), flow->flowChartContent);
    // No mind map content is set for this note, so that canvas holds the default data even though
    // the flow layer is the one that opens.
    QCOMPARE(*editor.mindCanvas()->serialize(), editor.defaultMindData());
    QCOMPARE(editor.editorView()->mode(), QStringLiteral("FLOW"));
}

void TestNoteLoading::windowThresholds_data()
{
    // `windowTop` and `windowBottom` are the pixel range loaded before the scroll. `start` and
    // `end` are node indexes with `end` exclusive, and they are ignored in rows where `moves` is
    // false.
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("windowTop");
    QTest::addColumn<double>("windowBottom");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // 1,000 nodes, one every 100 pixels.
    QTest::newRow("y 3999: the note's start wherever the window was")
        << 3999.0 << 50000.0 << 90000.0 << true << 0 << 400;
    QTest::newRow("y 4000 inside the window at the start: stays") << 4000.0 << 0.0 << 25000.0 << false << 0 << 0;
    QTest::newRow("y 23000: 2000 inside the bottom edge, stays") << 23000.0 << 0.0 << 25000.0 << false << 0 << 0;
    // The distance to the bottom edge is now 1999, one less than the row above, so the window
    // moves. It starts 10,000 pixels above y: 23001 - 10000 = 13001, the first top at or past that
    // is 13100, node 131, and 131 + 400 = 531.
    QTest::newRow("y 23001: moves to the first top at least 13001")
        << 23001.0 << 0.0 << 25000.0 << true << 131 << 531;
    QTest::newRow("y 24000: moves to the first top at least 14000")
        << 24000.0 << 0.0 << 25000.0 << true << 140 << 540;
    // 99000 - 10000 = 89000 is the top of node 890. A full window would end at 1290, so the end is
    // limited to the 1,000 nodes there are.
    QTest::newRow("near the end: fewer than 400 nodes") << 99000.0 << 0.0 << 25000.0 << true << 890 << 1000;
    // 200000 - 10000 = 190000 lies past the last top, 99900, so no node can start a window and the
    // present one is kept.
    QTest::newRow("below every node: stays") << 200000.0 << 0.0 << 25000.0 << false << 0 << 0;
}

void TestNoteLoading::windowThresholds()
{
    QFETCH(double, y);
    QFETCH(double, windowTop);
    QFETCH(double, windowBottom);
    QFETCH(bool, moves);
    QList<DocumentNodePtr> nodes;
    for (int i = 0; i < 1000; ++i)
        nodes.append(positioned(i * 100.0));
    const std::optional<NodeWindow> window = windowForScroll(nodes, y, windowTop, windowBottom);
    // An empty result means that the window stays. A failed `QCOMPARE` returns from the test, so
    // `window` is not dereferenced below when it is unexpectedly empty.
    QCOMPARE(window.has_value(), moves);
    if (moves) {
        QTEST(window->start, "start");
        QTEST(window->end, "end");
    }
}

void TestNoteLoading::batchesAbove400Nodes_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<bool>("batched");
    // These are the two sides of the limit. 401 is the smallest batched note, and its second batch
    // holds a single node, which keeps the checks on that batch exact.
    QTest::newRow("400 nodes: shown whole") << 400 << false;
    QTest::newRow("401 nodes: two batches") << 401 << true;
}

void TestNoteLoading::batchesAbove400Nodes()
{
    QFETCH(int, nodes);
    QFETCH(bool, batched);
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.timings.measurePass = 30;
    // Once the second batch is shown, its measuring waits a second, so that the state looked at
    // below lasts longer than a poll of QTRY_ on a busy machine (at 30 ms the two passes could
    // both run between two polls).
    QObject::connect(&editor, &EditorMachine::changed, &editor, [&editor] {
        // Two rendered nodes can only be the spacer and the one node left over from the first 400,
        // so this condition picks out the second batch.
        if (editor.renderedNodes().size() == 2)
            editor.timings.measurePass = 1000;
    });
    const QString text = textWithNodeCount(nodes);
    // Checks the assumption in `textWithNodeCount` that the surplus is constant. Without it, a
    // change in reading could move both rows to the same side of the limit.
    QCOMPARE(nodeCountOf(text), nodes);
    editor.reInit(makeNote(text));
    QCOMPARE(editor.isBatched(), batched);
    QCOMPARE(editor.isReRender(), batched);
    QCOMPARE(editor.document()->nodeCount(), qMin(nodes, kWindowSize));
    if (!batched) {
        QCOMPARE(editor.allNodes().size(), nodes);
        return;
    }
    // The second batch lays out below a hidden spacer as high as the first batch.
    QTRY_COMPARE(editor.renderedNodes().size(), 2);
    const DocumentNodePtr spacer = editor.renderedNodes().constFirst();
    QVERIFY(!spacer->isShow());
    QVERIFY(nodeAs<ParagraphNode>(spacer));
    QVERIFY(spacer->height() > 0);
    // Index 400 is the 401st node, the first one that did not fit in the first batch.
    QCOMPARE(editor.renderedNodes().at(1), editor.pendingNodes().at(400));
    // Positions in `allNodes` were filled in by the first measuring pass, so the bottom of node
    // 399 is the height the spacer has to stand in for.
    const double firstBatchBottom = editor.allNodes().at(399)->position() + editor.allNodes().at(399)->height();
    QVERIFY(qAbs(spacer->height() - firstBatchBottom) < 10);

    QTRY_VERIFY(!editor.isReRender());
    QCOMPARE(editor.allNodes().size(), 401);
    QCOMPARE(editor.windowStart(), 0);
    QCOMPARE(editor.windowEnd(), 400);
    QCOMPARE(editor.document()->nodeCount(), 400);
    // The window covers nodes 0 to 399, so node 400 is no longer in the document and its room is
    // kept by the placeholder at the end.
    QVERIFY(editor.endPlaceholderHeight() > 0);
    // The last node, measured in the second batch, stands below the first batch.
    const DocumentNodePtr last = editor.allNodes().constLast();
    QVERIFY(last->position() >= firstBatchBottom);
    // The upper bound catches a spacer counted twice, and the lower bound above catches one left
    // out, which would put the node near the top of the page.
    QVERIFY(last->position() < firstBatchBottom + 60);
    QCOMPARE(blocksOf(editor.getFullContent()).size(), blocksOf(text).size());
}

void TestNoteLoading::longNoteEditedFarDownSavesEverything()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    auto note = makeNote(paragraphs(5000));
    editor.reInit(note);
    QTRY_VERIFY_WITH_TIMEOUT(!editor.isReRender(), 120000);
    QTRY_COMPARE(editor.windowEnd(), 400);
    // The total can exceed 5,000 because of the nodes made from the trailing line feeds. The check
    // on node 4500 shows that index and paragraph number agree, which the rest of the test relies
    // on.
    const int total = int(editor.allNodes().size());
    QVERIFY(total >= 5000);
    QCOMPARE(plainTextAt(editor.allNodes(), 4500), QStringLiteral("P4500"));

    // Scroll to block 4,500: the window follows.
    const DocumentNodePtr target = editor.allNodes().at(4500);
    editor.setPositionY(target->position(), true);
    QTRY_VERIFY(editor.windowStart() <= 4500 && 4500 < editor.windowEnd());
    QVERIFY(editor.startPlaceholderHeight() > 0);
    // The document holds only the window, so a note index becomes a document index by subtracting
    // `windowStart`.
    QCOMPARE(editor.document()->nodeAt(4500 - editor.windowStart()), target);

    // Edit it, add a block after it and delete another one of the window.
    MutableDocument &document = *editor.document();
    nodeAs<TextNode>(target)->setText(AttributedText(QStringLiteral("EDITED")));
    const int local = document.getNodeIndex(target);
    document.insertNodeAt(local + 1, std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(),
                                                                    AttributedText(QStringLiteral("INSERTED"))));
    // The inserted block has moved the later ones down by one: `local + 2` is P4501, so `local +
    // 11` is P4510. One block in and one out leaves 5,000 blocks, with P4999 still at index 4999.
    document.deleteNode(document.nodeAt(local + 11)); // "P4510"

    // A failed check inside the lambda returns only from the lambda. The failure is recorded, but
    // the test goes on with the next step.
    const auto checkWhole = [&] {
        const QStringList blocks = blocksOf(editor.getFullContent());
        QCOMPARE(blocks.size(), 5000);
        QCOMPARE(blocks.at(0), QStringLiteral("P0"));
        QCOMPARE(blocks.at(4500), QStringLiteral("EDITED"));
        QCOMPARE(blocks.at(4501), QStringLiteral("INSERTED"));
        QVERIFY(!blocks.contains(QStringLiteral("P4510")));
        QCOMPARE(blocks.at(4999), QStringLiteral("P4999"));
    };
    checkWhole();

    // The window moves back to the start: the edits stay in the note.
    editor.setPositionY(0, true);
    QTRY_COMPARE(editor.windowStart(), 0);
    QTRY_COMPARE(editor.windowEnd(), 400);
    QCOMPARE(editor.allNodes().size(), total);
    // The edited nodes have now left the document, so this passes only if the insertion and the
    // deletion were carried over into the list of the whole note.
    checkWhole();
    // Node positions still grow down the note.
    for (int i = 1; i < editor.allNodes().size(); ++i)
        QVERIFY(editor.allNodes().at(i)->position() >= editor.allNodes().at(i - 1)->position());
}

void TestNoteLoading::fullContentWhileLoading()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    // A minute is far longer than this test runs, so the first batch is still being measured at
    // every check and nothing below needs to wait.
    editor.timings.measurePass = 60000;
    editor.reInit(makeNote(paragraphs(1000)));
    QVERIFY(editor.isReRender());
    // A block typed into the first batch, and the batches still to come, are all there.
    editor.document()->insertNodeAt(1, std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(),
                                                                      AttributedText(QStringLiteral("NEW"))));
    const QStringList blocks = blocksOf(editor.getFullContent());
    // 1,000 paragraphs and the new one. The last block, P999, belongs to a batch that has not been
    // shown yet, so it has to come from the pending nodes.
    QCOMPARE(blocks.size(), 1001);
    QCOMPARE(blocks.at(1), QStringLiteral("NEW"));
    QCOMPARE(blocks.last(), QStringLiteral("P999"));
}

void TestNoteLoading::listDepthsDecidedOverTheWholeNote()
{
    // A top-level item at the start, nested items after the window: written at their own depth.
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    // The top-level item is the first node and the nested ones follow 431 blocks later, past the
    // window's end at 400. The saved text therefore has to join nodes inside and outside the
    // document without losing the indentation.
    QString text = QStringLiteral("* top\n\n") + paragraphs(430);
    text += QStringLiteral("  * nested\n\n  * nested again\n\n");
    editor.reInit(makeNote(text));
    QTRY_VERIFY_WITH_TIMEOUT(!editor.isReRender(), 60000);
    QTRY_COMPARE(editor.windowEnd(), 400);
    const QString full = editor.getFullContent();
    // The line feeds in front fix the indentation at exactly two spaces. On failure the last 80
    // characters are printed, which is where the nested items stand.
    QVERIFY2(full.contains(QStringLiteral("\n\n  * nested\n\n  * nested again")), qPrintable(full.right(80)));
    QVERIFY(full.startsWith(QStringLiteral("* top\n\n")));
}

void TestNoteLoading::undoInLongNoteRestoresScrollAndCaret()
{
    NoteFolder folder;
    Clock::setNow(1'800'000'000'000);
    EditorMachine editor;
    useFastTimings(editor);
    auto note = makeNote(paragraphs(1000), QStringLiteral("Long"));
    editor.reInit(note);
    QTRY_VERIFY_WITH_TIMEOUT(!editor.isReRender(), 60000);
    QTRY_COMPARE(editor.windowEnd(), 400);
    const double at = editor.allNodes().at(700)->position();

    QString changed = *note->content;
    // `replace` changes every match, but only one block matches: "P30" has a digit before the line
    // feeds, and "P13" has one between the P and the 3.
    changed.replace(QStringLiteral("P3\n\n"), QStringLiteral("P3 changed\n\n"));
    Clock::setNow(1'800'000'010'000);
    // The position text is node index, caret offset and scroll position, here node 700, offset 2
    // and the measured top of that node with one decimal.
    editor.historyAdd(changed, QStringLiteral("700-2-%1").arg(at, 0, 'f', 1));
    Clock::setNow(1'800'000'020'000);
    // This second entry has its caret and scroll at the very top, so the undo must bring back the
    // position of the entry it returns to, not that of the one it leaves.
    editor.historyAdd(changed + QStringLiteral("tail\n\n"), QStringLiteral("0-0-0.0"));
    editor.historyUndo();

    QVERIFY(editor.isBatched());
    // The undo loads the long note in batches again, so the selection can only be set once node
    // 700 has been measured and its window is in place.
    QTRY_VERIFY_WITH_TIMEOUT(editor.historySelection().has_value(), 60000);
    QCOMPARE(editor.position(), at);
    QVERIFY(editor.windowStart() <= 700 && 700 < editor.windowEnd());
    QCOMPARE(editor.historySelection()->extent.nodeId, editor.allNodes().at(700)->id());
    QCOMPARE(editor.historySelection()->extent.nodePosition.asText()->offset, 2);
    QCOMPARE(plainTextAt(editor.allNodes(), 3), QStringLiteral("P3 changed"));
    Clock::reset();
}

void TestNoteLoading::imagesThatNeverLoadStillGetAWindow()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    // Limits how long the editor waits for an image to report. It is kept short because the image
    // here never does.
    editor.timings.imageWait = 300;
    QString text = paragraphs(450);
    // Only block 10 matches, since "P100" has another digit before its line feeds, so the image
    // becomes node 10.
    text.replace(QStringLiteral("P10\n\n"), QStringLiteral("![a](https://example.org/a.png)\n\n"));
    editor.reInit(makeNote(text));
    // After the batches every node is in the document (the others as boxes) while the image loads.
    QTRY_COMPARE_WITH_TIMEOUT(editor.imageStates().size(), 1, 60000);
    QCOMPARE(editor.document()->nodeCount(), int(editor.allNodes().size()));
    QVERIFY(nodeAs<ImageNode>(editor.allNodes().at(10)));
    QVERIFY(editor.allNodes().at(10)->isShow());
    QVERIFY(!editor.allNodes().at(11)->isShow());
    // It never reports: the window comes after the wait.
    QTRY_COMPARE(editor.document()->nodeCount(), 400);
    QCOMPARE(editor.windowStart(), 0);
    // Nodes reduced to boxes or left outside the window still count as content: the saved note has
    // as many blocks as the text it was opened from.
    QCOMPARE(blocksOf(editor.getFullContent()).size(), blocksOf(text).size());
}

void TestNoteLoading::timersOfOneNoteNeverActOnAnother()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    // Both delays are 40 ms, so the 200 ms wait below is five times as long and any step left over
    // from the first note would have run by then.
    editor.timings.measurePass = 40;
    editor.timings.pageHeightGrowth = 40;
    auto longNote = makeNote(paragraphs(900));
    editor.reInit(longNote);
    editor.updatePageY(9000);
    QVERIFY(editor.isBatched());

    // Another note opens before the first one's steps are due.
    auto shortNote = makeNote(QStringLiteral("Short\n\n"));
    editor.setIsInit();
    editor.reInit(shortNote);
    editor.reInitDone();
    // The document is kept here so that the check after the wait can tell whether a late step
    // replaced it, even with one of equal content.
    const std::shared_ptr<MutableDocument> document = editor.document();
    QTest::qWait(200);
    QVERIFY(!editor.isBatched());
    QVERIFY(!editor.isReRender());
    QCOMPARE(editor.document(), document);
    QCOMPARE(plainTextAt(editor.allNodes(), 0), QStringLiteral("Short"));
    // Both heights must still be the default: the growth asked for in the long note may reach
    // neither that note after it was closed nor the one opened in its place.
    QCOMPARE(longNote->height, qint64(Entity::kDefaultHeight));
    QCOMPARE(shortNote->height, qint64(Entity::kDefaultHeight));
}

void TestNoteLoading::textLayerIsTheBlockEditor()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.reInit(makeNote(QStringLiteral("First\n\nSecond\n\n")));
    NotePageScene *page = editor.editorView();
    BlockEditor *text = page->textEditor();
    QVERIFY(text);
    // These comparisons are of addresses, not contents: the text layer and the editor must share
    // one document, one composer and one layout, or typing would change something that is never
    // saved.
    QCOMPARE(text->editContext().editor().documentPtr(), editor.document());
    QCOMPARE(&text->composer(), editor.composer().get());
    QCOMPARE(editor.documentLayout(), static_cast<DocumentLayout *>(text->layout()));
    QCOMPARE(editor.editContext()->documentLayout(), editor.documentLayout());

    // Text typed into the layer (committed by the input method) is in the note's text.
    const DocumentNodePtr first = editor.document()->nodeAt(0);
    // The caret goes to the end of the first block, so the committed text is appended to "First"
    // and not put in front of it.
    editor.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition(first->id(), first->endPosition())));
    QGraphicsView view(page);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    text->setFocus();
    QCOMPARE(page->focusItem(), static_cast<QGraphicsItem *>(text));
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral(" typed"));
    page->sendEvent(text, &typed);
    QCOMPARE(blocksOf(editor.getFullContent()).value(0), QStringLiteral("First typed"));
    // Node 0, offset 11 and no scroll: "First" has 5 characters and " typed" has 6.
    QCOMPARE(editor.positionText(), QStringLiteral("0-11-0.0"));

    // A rebuild of the editor objects makes a new text layer over the same document.
    editor.reInitEditor(true);
    QVERIFY(editor.isInitSelectionNeed());
    QVERIFY(page->textEditor());
    // The old layer may be gone after the rebuild, so `text` is compared as an address only and
    // must not be dereferenced from here on.
    QVERIFY(page->textEditor() != text);
    QCOMPARE(page->textEditor()->editContext().editor().documentPtr(), editor.document());
}

QTEST_MAIN(TestNoteLoading)
#include "tst_note_loading.moc"
