// Opening a note in the editor: text preparation, the legacy cut-off, the flags of reInit, the
// long note shown at once through its loaded window and measured in the background, the window's
// thresholds, and that a long note is always saved whole.

#include "editor/page/loaded_window.h"
#include "editor/page/note_content.h"
#include "editor/page/note_page_scene.h"
#include "document/document_composer.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_document_layout.h"
#include <QGraphicsView>
#include <QInputMethodEvent>
#include "../editor_fixture.h"

#include "document/attributed_text.h"
#include "document/document_editor.h"
#include "document/editor_command.h"
#include "document/image_node.h"
#include "document/markdown/editor_text_transforms.h"
#include "document/markdown/markdown_reader.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "store/clock.h"
#include "store/device.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Counts after the same preparation that opening a note applies. The line feeds added at the end
// become nodes too, so the result is higher than the number of written paragraphs.
int nodeCountOf(const QString &text)
{
    return int(deserializeMarkdownToDocument(prepareNoteTextForReading(text), false).size());
}

// Paragraphs "P0", "P1", ... making a note of exactly `nodes` nodes once read.
QString textWithNodeCount(int nodes)
{
    // Nodes that reading adds to a single paragraph. If "P0" alone read as 5 nodes, extra would be
    // 4 and a note of 401 nodes would need 397 paragraphs. Holds for counts above `extra`.
    const int extra = nodeCountOf(paragraphs(1)) - 1;
    return paragraphs(nodes - extra);
}

// Turns nodes back into note text, so two separate reads can be compared by content instead of by
// node objects.
QString serializeForCompare(const QList<DocumentNodePtr> &nodes)
{
    return noteTextOf(nodes);
}

// A paragraph with its place set by hand, so the window arithmetic can be tested without a view or
// a layout.
DocumentNodePtr positioned(double top, double height = 100)
{
    auto node = std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText(QStringLiteral("x")));
    node->setPosition(top);
    node->setHeight(height);
    return node;
}

// value() gives a null pointer for an index outside the list, such as the -1 of a failed
// indexOf(), where at() would assert.
QString plainTextAt(const QList<DocumentNodePtr> &nodes, int index)
{
    const auto text = nodeAs<TextNode>(nodes.value(index));
    return text ? text->plainText() : QString();
}

} // namespace

// Two indexes run through these tests: the one in allNodes(), which covers the whole note, and the
// one in document(), which covers just the loaded window. They differ by windowStart(); while the
// window is at the start they are equal.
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
    void windowAbove400Nodes_data();
    void windowAbove400Nodes();
    void readAheadStacksBlocksAsTheEditorDoes_data();
    void readAheadStacksBlocksAsTheEditorDoes();
    void startShownReadOnlyUntilTheRest_data();
    void startShownReadOnlyUntilTheRest();
    void measuringKeepsTheViewStill();
    void longNoteEditedFarDownSavesEverything();
    void fullContentWhileMeasuring();
    void listDepthsDecidedOverTheWholeNote();
    void undoInLongNoteRestoresScrollAndCaret();
    void ctrlEndAndHomeReachTheNotesEdges();
    void timersOfOneNoteNeverActOnAnother();
    void textLayerIsTheBlockEditor();
};

// Fixes the width that text is wrapped and estimated for, and with it the heights, positions and
// scroll offsets that the tests compare.
void TestNoteLoading::init()
{
    Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720}, {QStringLiteral("type"), QStringLiteral("Pc")}});
}

void TestNoteLoading::textIsPrepared_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sameAs");
    // A note is read with ten line feeds at its end, however many were stored: one is filled up
    // and twenty are cut down.
    const QString ten(10, QLatin1Char('\n'));
    QTest::newRow("one line feed at the end") << QStringLiteral("A\n") << QStringLiteral("A") + ten;
    QTest::newRow("twenty line feeds at the end") << QStringLiteral("A") + QString(20, QLatin1Char('\n'))
                                                  << QStringLiteral("A") + ten;
    // Only the image mark goes. The two line feeds before it and the two after it stay, which
    // makes the four between A and B.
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
    // Read without the preparation step, as `sameAs` is already written in the prepared form.
    const QList<DocumentNodePtr> expected = deserializeMarkdownToDocument(sameAs, false);
    QCOMPARE(editor.allNodes().size(), expected.size());
    QCOMPARE(serializeForCompare(editor.allNodes()), serializeForCompare(expected));
}

void TestNoteLoading::legacyCutOff_data()
{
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
    // Has to be set before reInit(), which chooses the format while reading the text.
    note->updateTime = updateTime;
    editor.reInit(note);
    QTEST(blocksOf(editor.getFullContent()).value(0), "stored");
    // The first history entry is in today's format either way, so undoing back to it never
    // stores the older format under a new change time.
    QTEST(blocksOf(editor.history().contAt(0)).value(0), "stored");
}

void TestNoteLoading::reInitFlags()
{
    NoteFolder folder;
    EditorMachine editor;

    auto empty = makeNote(std::nullopt);
    editor.reInit(empty);
    QVERIFY(editor.isCurEntityEmpty());
    QVERIFY(editor.isTitleFocusNeeded());
    QVERIFY(editor.isShowTip());
    // A note without content still gets a first history entry, the ten line feeds of an empty
    // page, so undo has a state to return to.
    QCOMPARE(editor.history().contAt(0), QString(10, QLatin1Char('\n')));
    QCOMPARE(editor.history().posiAt(0), QStringLiteral("0-0-0"));
    QVERIFY(editor.editorView());
    QVERIFY(editor.documentLayout());
    QVERIFY(!editor.isInit());

    auto titled = makeNote(QStringLiteral("Some text\n\n"), QStringLiteral("A title"));
    // Not one of the layers, so the note opens in the text layer.
    titled->mode = QStringLiteral("RELATION");
    editor.setIsInit();
    QVERIFY(editor.isInit());
    QVERIFY(editor.isReInit());
    // What follows the editor (tool bars, notices) is told once the note is in.
    QString seen;
    // Each notification overwrites `seen`, and one sent while the editor is still initialising
    // clears it. It can match the note's id only if the last notification came after isInit() was
    // reset.
    const QMetaObject::Connection follower =
        connect(&editor, &EditorMachine::changed, this, [&] { seen = editor.isInit() ? QString() : editor.noteId(); });
    editor.reInit(titled);
    // The follower writes to a local variable that is destroyed before the editor, so it must not
    // outlive its purpose.
    disconnect(follower);
    QCOMPARE(seen, titled->id);
    QVERIFY(!editor.isCurEntityEmpty());
    QVERIFY(!editor.isTitleFocusNeeded());
    QVERIFY(editor.isInitSelectionNeed());
    QCOMPARE(editor.mode(), QStringLiteral("TEXT"));
    QCOMPARE(editor.noteId(), titled->id);
    QCOMPARE(editor.titleController()->text(), QStringLiteral("A title"));
    QVERIFY(!editor.isInit());
    // isInit() ends with reInit(), but isReInit() stays set until reInitDone() is called. Code
    // that waits for the second flag depends on that call.
    QVERIFY(editor.isReInit());
    editor.reInitDone();
    QVERIFY(!editor.isReInit());

    // The stored layer mode opens, and the diagram layers hold the stored JSON unchanged.
    auto flow = makeNote(QStringLiteral("x"));
    flow->mode = QStringLiteral("FLOW");
    flow->flowChartContent = QStringLiteral("{\"components\":[{\"id\":\"a\",\"x\":1.0}],\"links\":[]}");
    editor.reInit(flow);
    QCOMPARE(editor.mode(), QStringLiteral("FLOW"));
    QVERIFY(editor.isFlowMenuVisible());
    // Equal as text, so a number such as 1.0 must not be rewritten as 1 on its way through the
    // canvas.
    QCOMPARE(*editor.flowCanvas()->serialize(), flow->flowChartContent);
    // No mind map was stored, so that canvas shows the default one.
    QCOMPARE(*editor.mindCanvas()->serialize(), editor.defaultMindData());
    QCOMPARE(editor.editorView()->mode(), QStringLiteral("FLOW"));
}

void TestNoteLoading::windowThresholds_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("windowTop");
    QTest::addColumn<double>("windowBottom");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // 1,000 nodes, one every 100 pixels.
    QTest::newRow("y 3999: the note's start wherever the window was")
        << 3999.0 << 50000.0 << 90000.0 << true << 0 << 400;
    // For rows that stay, start and end are not looked at; the zeros are fillers.
    QTest::newRow("y 4000 inside the window at the start: stays") << 4000.0 << 0.0 << 25000.0 << false << 0 << 0;
    // The bottom edge less 2000 is 23000, and the limit itself still counts as inside.
    QTest::newRow("y 23000: 2000 inside the bottom edge, stays") << 23000.0 << 0.0 << 25000.0 << false << 0 << 0;
    // The new window begins 10000 above y: 23001 - 10000 = 13001. With a top every 100 pixels the
    // next one is 13100, block 131, and 400 blocks on the end is 531.
    QTest::newRow("y 23001: moves to the first top at least 13001")
        << 23001.0 << 0.0 << 25000.0 << true << 131 << 531;
    // Here 24000 - 10000 hits the top of block 140 exactly, and that block is included.
    QTest::newRow("y 24000: moves to the first top at least 14000")
        << 24000.0 << 0.0 << 25000.0 << true << 140 << 540;
    // 99000 - 10000 leads to block 890; 400 blocks more would be 1290, so the end is cut to the
    // 1000 there are.
    QTest::newRow("near the end: fewer than 400 nodes") << 99000.0 << 0.0 << 25000.0 << true << 890 << 1000;
    // The last block ends at 100000, so no block lies at this place and no new window is given.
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
    // An empty result means that the current window stays; a value is the range to load instead.
    QCOMPARE(window.has_value(), moves);
    if (moves) {
        QTEST(window->start, "start");
        QTEST(window->end, "end");
    }
    // Blocks of 20 pixels: 400 of them from y - 10000 would end above y; the window still holds
    // y and 2000 pixels below it.
    QList<DocumentNodePtr> small;
    // 10000 above 50000 is the top of block 2000. 400 blocks from there would end at 48000, above
    // y itself, so the number of blocks has to grow with small heights.
    for (int i = 0; i < 5000; ++i)
        small.append(positioned(i * 20.0, 20));
    const std::optional<NodeWindow> around = windowForScroll(small, 50000, 0, 0);
    QVERIFY(around);
    // With 20-pixel blocks, the last one loaded may begin at most 20 above the 52000 that must be
    // covered.
    QVERIFY(small.at(around->end - 1)->position() >= 52000 - 20);
    QVERIFY(small.at(around->start)->position() <= 50000);
}

void TestNoteLoading::windowAbove400Nodes_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<bool>("batched");
    // The pair 400 and 401 fixes the limit: a window is used only once there are more nodes than
    // fit in it.
    QTest::newRow("400 nodes: shown whole") << 400 << false;
    QTest::newRow("401 nodes: a window") << 401 << true;
    QTest::newRow("5,000 nodes: a window") << 5000 << true;
}

void TestNoteLoading::windowAbove400Nodes()
{
    QFETCH(int, nodes);
    QFETCH(bool, batched);
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    const QString text = textWithNodeCount(nodes);
    // Checks the helper first; were it off by one, the rows at the limit would test the wrong side
    // of it.
    QCOMPARE(nodeCountOf(text), nodes);
    editor.reInit(makeNote(text));
    QCOMPARE(editor.isBatched(), batched);
    // The note's start is on the page at once, whatever its length.
    QCOMPARE(editor.document()->nodeCount(), qMin(nodes, kWindowSize));
    QCOMPARE(plainTextAt(editor.document()->nodes(), 0), QStringLiteral("P0"));
    QCOMPARE(editor.allNodes().size(), nodes);
    QCOMPARE(blocksOf(editor.getFullContent()).size(), blocksOf(text).size());
    if (!batched)
        return;
    QCOMPARE(editor.windowStart(), 0);
    QCOMPARE(editor.windowEnd(), 400);
    QCOMPARE(editor.editorView()->textTop(), 0.0);
    // The space kept below the window for blocks that are not on the page, so the scroll range
    // fits the whole note before the rest is loaded.
    QVERIFY(editor.endPlaceholderHeight() > 0);
    QVERIFY(!editor.isFullyMeasured());

    // Measured in the background: each block stands below the one before, the window's blocks
    // where the page lays them out.
    QTRY_VERIFY_WITH_TIMEOUT(editor.isFullyMeasured(), 60000);
    const QList<DocumentNodePtr> &all = editor.allNodes();
    for (int i = 1; i < all.size(); ++i)
        QCOMPARE(all.at(i)->position(), all.at(i - 1)->position() + all.at(i - 1)->height());
    auto *layout = editor.editorView()->textLayout();
    // First, second, middle and last block of the window. The window starts at 0, so these indexes
    // fit the page and the whole list alike.
    for (int i : {0, 1, 199, 399}) {
        const std::optional<QRectF> slot = layout->slotRect(all.at(i)->id());
        QVERIFY(slot);
        // Slot rectangles are relative to the text layer, so its top is added to get a position in
        // the note.
        QCOMPARE(all.at(i)->position(), editor.editorView()->textTop() + slot->top());
    }
    QCOMPARE(editor.documentBottom(), all.constLast()->position() + all.constLast()->height());
    QCOMPARE(editor.endPlaceholderHeight(), editor.documentBottom() - editor.windowBottom());
    // The page holds the whole text.
    QVERIFY(editor.maxTrueHeight() >= editor.documentBottom());
}

void TestNoteLoading::readAheadStacksBlocksAsTheEditorDoes_data()
{
    QTest::addColumn<double>("widthChange");
    QTest::addColumn<bool>("withWidth");
    QTest::newRow("estimated for the editor's width") << 0.0 << true;
    QTest::newRow("estimated for another width") << 120.0 << true;
    QTest::newRow("not estimated") << 0.0 << false;
}

void TestNoteLoading::readAheadStacksBlocksAsTheEditorDoes()
{
    // A long note read on a worker stands every block where the editor would have estimated and
    // stacked it itself, whether the reader estimated them (for the right width) or not.
    QFETCH(double, widthChange);
    QFETCH(bool, withWidth);
    NoteFolder folder;
    QString text;
    // Between 0 and 296 letters, so the paragraphs wrap to different numbers of lines and an
    // estimate for the wrong width would show in the heights.
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("P%1 ").arg(i) + QString(i % 9 * 37, QLatin1Char('w')) + QStringLiteral("\n\n");
    EditorMachine own;
    EditorMachine readAhead;
    for (EditorMachine *editor : {&own, &readAhead}) {
        useFastTimings(*editor);
        // Puts measuring off beyond the length of the comparison, so both editors still stand on
        // pure estimates when they are compared.
        editor->timings.measurePass = 60000;
    }
    own.reInit(makeNote(text));
    const std::shared_ptr<Entity> note = makeNote(text);
    // Width 0 tells the reader to estimate nothing. In the row with 120 pixels added its estimates
    // are for the wrong width, and the editor has to end up with its own numbers all the same.
    readAhead.offerReadAhead(
        EditorMachine::readAhead(*note, withWidth ? readAhead.estimateWidth() + widthChange : 0));
    readAhead.reInit(note);
    QVERIFY(readAhead.isBatched());
    QVERIFY(!readAhead.isFullyMeasured());
    const QList<DocumentNodePtr> &expected = own.allNodes();
    const QList<DocumentNodePtr> &nodes = readAhead.allNodes();
    QCOMPARE(nodes.size(), expected.size());
    for (int i = 0; i < nodes.size(); ++i) {
        // Compared block by block: equal totals alone could hide errors that cancel each other
        // out.
        QCOMPARE(nodes.at(i)->height(), expected.at(i)->height());
        QCOMPARE(nodes.at(i)->position(), expected.at(i)->position());
    }
    QCOMPARE(readAhead.documentBottom(), own.documentBottom());
    QCOMPARE(readAhead.endPlaceholderHeight(), own.endPlaceholderHeight());

    // Measured in the background: each block stands right below the one before all the while.
    const auto stacked = [&readAhead] {
        const QList<DocumentNodePtr> &all = readAhead.allNodes();
        for (int i = 1; i < all.size(); ++i) {
            // qFuzzyCompare allows for rounding in the sums but is no good for comparing with
            // zero. The loop starts at the second block, whose position lies above zero.
            if (!qFuzzyCompare(all.at(i)->position(), all.at(i - 1)->position() + all.at(i - 1)->height()))
                return false;
        }
        return qFuzzyCompare(readAhead.documentBottom(), all.constLast()->position() + all.constLast()->height());
    };
    readAhead.timings.measurePass = 0;
    // Starts measuring anew with the short delay, as a pass already waiting would still carry the
    // 60 second one.
    readAhead.initDocumentNodes();
    QElapsedTimer measuring;
    measuring.start();
    // Looks between the passes, not just at the end: a gap or overlap that exists for a moment
    // would make the view jump.
    while (!readAhead.isFullyMeasured() && measuring.elapsed() < 60000) {
        QTest::qWait(2);
        QVERIFY(stacked());
    }
    // The loop also ends when the time is up, so completion has to be checked on its own.
    QVERIFY(readAhead.isFullyMeasured());
    QVERIFY(stacked());
}

void TestNoteLoading::startShownReadOnlyUntilTheRest_data()
{
    QTest::addColumn<bool>("listOverTheCut");
    QTest::newRow("paragraphs") << false;
    QTest::newRow("list depths decided after the cut") << true;
}

void TestNoteLoading::startShownReadOnlyUntilTheRest()
{
    // A note opened from its first blocks refuses every edit and saves nothing until the rest is
    // in; then it holds the whole note, as a note read at once would, also where blocks after
    // the cut change how the start reads (the depths of list items).
    QFETCH(bool, listOverTheCut);
    NoteFolder folder;
    QString text;
    for (int i = 0; i < 1500; ++i) {
        // Ten indented items lie right before the cut at 600 and ten top-level ones right after
        // it. Read alone, the start lacks the items that settle the depth of its own, so it reads
        // differently than within the whole note.
        if (listOverTheCut && i >= 590 && i < 600)
            text += QStringLiteral("  * nested %1\n\n").arg(i);
        else if (listOverTheCut && i >= 600 && i < 610)
            text += QStringLiteral("* top %1\n\n").arg(i);
        else
            text += QStringLiteral("P%1 ").arg(i) + QString(i % 9 * 37, QLatin1Char('w')) + QStringLiteral("\n\n");
    }
    EditorMachine editor;
    useFastTimings(editor);
    const std::shared_ptr<Entity> note = makeNote(text);
    const double width = editor.estimateWidth();
    EditorMachine::ReadAhead start = EditorMachine::readStartAhead(*note, width, 600);
    QVERIFY(start.onlyStart);
    // Count and text are taken out before the start is moved into the editor; afterwards `start`
    // may no longer be used for them.
    const qsizetype startCount = start.nodes.size();
    const QString startText = start.startText;
    editor.offerReadAhead(std::move(start));
    editor.reInit(note);
    QVERIFY(editor.isReadingRest());
    QCOMPARE(editor.allNodes().size(), startCount);
    QSignalSpy refused(&editor, &EditorMachine::editRefusedWhileReading);
    const QString stored = *note->content;
    bool ran = false;
    // The command does nothing but set the flag, so `ran` staying false shows that its body was
    // not entered, not merely that the text came out the same.
    editor.documentEditor()->executeCommand(EditorCommandFunction([&ran](MutableDocument &, DocumentEditorTransaction &) { ran = true; }));
    QVERIFY(!ran);
    editor.autoSave().schedule();
    // Forces the save that would otherwise wait for its delay. Writing now would cut the stored
    // note down to its start.
    editor.autoSave().flush();
    QVERIFY(refused.size() >= 1);
    QCOMPARE(*note->content, stored);
    QVERIFY(!editor.isFullyMeasured());

    // Meanwhile the page measures the blocks it lays out: the start no longer ends where the
    // whole read stacks it.
    const double estimatedEnd = editor.allNodes().constLast()->position();
    // Waits until real heights have moved the blocks. The rest was stacked on estimates, so taking
    // it in has to shift it to where the measured start ends.
    QTRY_VERIFY(editor.allNodes().constLast()->position() != estimatedEnd);
    // A copy of the list, which keeps the node pointers of this moment for the comparison after
    // takeRest().
    const QList<DocumentNodePtr> shown = editor.allNodes();

    // The reader gets the size and text of the start already shown and reports in startMatches
    // whether the whole note reads the same up to there.
    EditorMachine::ReadAhead rest = EditorMachine::readAheadAfterStart(*note, width, startCount, startText);
    QCOMPARE(rest.startMatches, !listOverTheCut);
    editor.takeRest(std::move(rest));
    QVERIFY(!editor.isReadingRest());
    QCOMPARE(serializeForCompare(editor.allNodes()), serializeForCompare(readNoteTextToDocument(text, false)));
    const QList<DocumentNodePtr> &all = editor.allNodes();
    // The blocks on the page stay the page's.
    if (!listOverTheCut) {
        // Compares pointers, not text: new objects with equal content would cost the page its
        // layout and a selection its nodes.
        for (qsizetype i = 0; i < startCount; ++i)
            QCOMPARE(all.at(i), shown.at(i));
    }
    for (int i = 1; i < all.size(); ++i)
        QVERIFY(qFuzzyCompare(all.at(i)->position(), all.at(i - 1)->position() + all.at(i - 1)->height()));
    QTRY_VERIFY_WITH_TIMEOUT(editor.isFullyMeasured(), 60000);
}

void TestNoteLoading::measuringKeepsTheViewStill()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    // Keeps the estimates in place until the view stands far down the note; measuring is started
    // by hand further below.
    editor.timings.measurePass = 60000;
    // Blocks of several lines: their estimates are off.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("P%1 ").arg(i) + QString(i % 7 * 40, QLatin1Char('w')) + QStringLiteral("\n\n");
    editor.reInit(makeNote(text));
    // Far down the note before anything is measured; the block at the view's top.
    editor.setPositionY(editor.allNodes().at(2000)->position(), true);
    QTRY_VERIFY(editor.windowStart() > 1000);
    const QList<DocumentNodePtr> &all = editor.allNodes();
    // Searches inside the window only, because just its blocks are laid out and have a slot
    // rectangle to compare.
    const auto at = std::find_if(all.cbegin() + editor.windowStart(), all.cbegin() + editor.windowEnd(),
                                 [&editor](const DocumentNodePtr &node) { return node->position() >= editor.position(); });
    QVERIFY(at != all.cbegin() + editor.windowEnd());
    const DocumentNodePtr inSight = *at;
    auto *layout = editor.editorView()->textLayout();
    const auto onScreen = [&] {
        // Distance of the block from the top of the view: its place in the note less the scroll
        // offset. This is what the reader sees and what must not change.
        return editor.editorView()->textTop() + layout->slotRect(inSight->id())->top() - editor.position();
    };
    const double before = onScreen();
    const double estimatedTop = inSight->position();
    const double scrolledTo = editor.position();
    editor.timings.measurePass = 0;
    editor.initDocumentNodes();
    QTRY_VERIFY_WITH_TIMEOUT(editor.isFullyMeasured(), 60000);
    // Makes sure that the measured heights really moved the block; otherwise the view would stay
    // still without any correction.
    QVERIFY(inSight->position() != estimatedTop);
    QCOMPARE(onScreen(), before);
    // The block moved in the note but not on screen, so the scroll offset must have gone along. If
    // its top went from 60000 to 61500, the offset had to grow by 1500 too.
    QVERIFY(editor.position() != scrolledTo);
    // The text layer was not built again meanwhile.
    QCOMPARE(editor.editorView()->textLayout(), layout);
    // The position kept in the node and the one on the page must agree as well, here to within
    // half a pixel.
    QVERIFY(qAbs(editor.editorView()->textTop() + layout->slotRect(inSight->id())->top() - inSight->position()) < 0.5);
}

void TestNoteLoading::longNoteEditedFarDownSavesEverything()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    auto note = makeNote(paragraphs(5000));
    editor.reInit(note);
    QTRY_VERIFY_WITH_TIMEOUT(editor.isFullyMeasured(), 120000);
    QCOMPARE(editor.windowEnd(), 400);
    const int total = int(editor.allNodes().size());
    // Nodes outnumber the paragraphs, as the empty end of the note adds some. The first 5000 still
    // match the paragraph numbers.
    QVERIFY(total >= 5000);
    QCOMPARE(plainTextAt(editor.allNodes(), 4500), QStringLiteral("P4500"));

    // Scroll to block 4,500: the window follows.
    const DocumentNodePtr target = editor.allNodes().at(4500);
    editor.setPositionY(target->position(), true);
    QTRY_VERIFY(editor.windowStart() <= 4500 && 4500 < editor.windowEnd());
    QVERIFY(editor.startPlaceholderHeight() > 0);
    // Block 4500 of the note sits at 4500 - windowStart() on the page, and it is the same object
    // in both lists.
    QCOMPARE(editor.document()->nodeAt(4500 - editor.windowStart()), target);

    // Edit it, add a block after it and delete another one of the window.
    MutableDocument &document = *editor.document();
    // Changes the window's document directly, without an editor command, so the whole list has to
    // pick up edits made by any route.
    nodeAs<TextNode>(target)->setText(AttributedText(QStringLiteral("EDITED")));
    const int local = document.getNodeIndex(target);
    document.insertNodeAt(local + 1, std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(),
                                                                    AttributedText(QStringLiteral("INSERTED"))));
    // "P4510" was 10 places below the edited block; the insertion pushed it to 11. The order of
    // the two steps matters for this index.
    document.deleteNode(document.nodeAt(local + 11)); // "P4510"

    const auto checkWhole = [&] {
        const QStringList blocks = blocksOf(editor.getFullContent());
        // One block added and one removed leave 5000, so "P4999" is the last block again.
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
    // The old window is put back into the whole list before another one is loaded; if that went
    // wrong, the edits would be lost right here.
    QTRY_COMPARE(editor.windowStart(), 0);
    QTRY_COMPARE(editor.windowEnd(), 400);
    QCOMPARE(editor.allNodes().size(), total);
    checkWhole();
    // Node positions still grow down the note.
    for (int i = 1; i < editor.allNodes().size(); ++i)
        QVERIFY(editor.allNodes().at(i)->position() >= editor.allNodes().at(i - 1)->position());
}

void TestNoteLoading::fullContentWhileMeasuring()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.timings.measurePass = 60000;
    editor.reInit(makeNote(paragraphs(1000)));
    QVERIFY(!editor.isFullyMeasured());
    // A block typed into the window, and the nodes below it, are all there.
    editor.document()->insertNodeAt(1, std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(),
                                                                      AttributedText(QStringLiteral("NEW"))));
    // Built from the window as edited plus the nodes outside it, without waiting for the measuring
    // to finish: 1000 paragraphs and the new one.
    const QStringList blocks = blocksOf(editor.getFullContent());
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
    // One item and 430 paragraphs put the nested items at index 431 and 432, beyond the 400 nodes
    // on the page.
    QString text = QStringLiteral("* top\n\n") + paragraphs(430);
    text += QStringLiteral("  * nested\n\n  * nested again\n\n");
    editor.reInit(makeNote(text));
    QCOMPARE(editor.windowEnd(), 400);
    const QString full = editor.getFullContent();
    // The indentation must survive although the page's document does not contain these items. On
    // failure the last 80 characters of the text are printed.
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
    QTRY_VERIFY_WITH_TIMEOUT(editor.isFullyMeasured(), 60000);
    const double at = editor.allNodes().at(700)->position();

    QString changed = *note->content;
    changed.replace(QStringLiteral("P3\n\n"), QStringLiteral("P3 changed\n\n"));
    Clock::setNow(1'800'000'010'000);
    // The place stored with an entry is node index, caret offset and scroll offset, here block
    // 700, offset 2 and that block's top.
    editor.historyAdd(changed, QStringLiteral("700-2-%1").arg(at, 0, 'f', 1));
    Clock::setNow(1'800'000'020'000);
    editor.historyAdd(changed + QStringLiteral("tail\n\n"), QStringLiteral("0-0-0.0"));
    // Three entries exist now, the opened text and two additions. Undo goes back to the middle
    // one, the one that carries the place 700-2.
    editor.historyUndo();

    QVERIFY(editor.isBatched());
    // The selection is set in a later step, once the window around block 700 is loaded, so the
    // checks have to wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(editor.historySelection().has_value(), 60000);
    QCOMPARE(editor.position(), at);
    QVERIFY(editor.windowStart() <= 700 && 700 < editor.windowEnd());
    // The id is looked up in the list as it is now, after the undo has put the older text in.
    QCOMPARE(editor.historySelection()->extent.nodeId, editor.allNodes().at(700)->id());
    QCOMPARE(editor.historySelection()->extent.nodePosition.asText()->offset, 2);
    QCOMPARE(plainTextAt(editor.allNodes(), 3), QStringLiteral("P3 changed"));
    // The clock is shared by the whole program, so a fixed time would carry over into the tests
    // that follow.
    Clock::reset();
}

void TestNoteLoading::ctrlEndAndHomeReachTheNotesEdges()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    // The visible height, which decides how far the view must scroll to show the caret; the checks
    // below use the same 720.
    editor.setContentHeight(720);
    editor.timings.measurePass = 60000; // before anything is measured
    auto note = makeNote(paragraphs(5000));
    editor.reInit(note);
    const auto caretNode = [&editor] {
        const std::optional<DocumentSelection> &selection = editor.composer()->selection();
        // Goes from the caret's node id to the node on the page and from there to its index in the
        // whole note. No selection gives an empty string.
        return selection ? plainTextAt(editor.allNodes(), int(editor.allNodes().indexOf(
                               editor.document()->getNodeById(selection->extent.nodeId))))
                         : QString();
    };
    editor.moveCaretToNoteEdge(true);
    QCOMPARE(editor.windowEnd(), int(editor.allNodes().size()));
    // The note ends in its empty paragraphs: the caret is in the very last one, in view.
    const std::optional<DocumentSelection> &end = editor.composer()->selection();
    QVERIFY(end);
    QCOMPARE(end->extent.nodeId, editor.allNodes().constLast()->id());
    const DocumentNode &last = *editor.allNodes().constLast();
    // In view means overlapping it: the block's top lies less than 720 below the scroll offset and
    // its bottom lies beneath that offset.
    QVERIFY(editor.position() > last.position() - 720);
    QVERIFY(editor.position() < last.position() + last.height());
    // The window pass that the scroll starts keeps that window and the caret.
    const int start = editor.windowStart();
    // Lets the delayed pass run, which could otherwise choose a window by the ordinary rule and
    // take the caret's node off the page.
    QTest::qWait(20);
    QCOMPARE(editor.windowStart(), start);
    QCOMPARE(editor.composer()->selection()->extent.nodeId, editor.allNodes().constLast()->id());

    editor.moveCaretToNoteEdge(false);
    QCOMPARE(editor.windowStart(), 0);
    QCOMPARE(editor.position(), 0.0);
    QCOMPARE(caretNode(), QStringLiteral("P0"));
    QCOMPARE(editor.composer()->selection()->extent.nodePosition.asText()->offset, 0);
}

void TestNoteLoading::timersOfOneNoteNeverActOnAnother()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    // Long enough for the steps to be still waiting when the second note opens, short enough to
    // come due within the wait below.
    editor.timings.measurePass = 40;
    editor.timings.pageHeightGrowth = 40;
    auto longNote = makeNote(paragraphs(900));
    editor.reInit(longNote);
    // Asks for a taller page. The growth comes later, so it is still outstanding at the change of
    // notes.
    editor.updatePageY(9000);
    QVERIFY(editor.isBatched());
    QVERIFY(!editor.isFullyMeasured());

    // Another note opens before the first one's steps are due.
    auto shortNote = makeNote(QStringLiteral("Short\n\n"));
    editor.setIsInit();
    editor.reInit(shortNote);
    editor.reInitDone();
    // Holding the document keeps it alive, so the comparison after the wait cannot be fooled by a
    // new one at the same address.
    const std::shared_ptr<MutableDocument> document = editor.document();
    // Five times the delays set above, so leftover steps of the long note would have run by then.
    QTest::qWait(200);
    QVERIFY(!editor.isBatched());
    QCOMPARE(editor.document(), document);
    QCOMPARE(plainTextAt(editor.allNodes(), 0), QStringLiteral("Short"));
    // Neither note got the growth asked for: the old one is closed, and on the new one it would be
    // the wrong height.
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
    // The page and the editor must share one document, composer and layout. With a copy, typed
    // text would appear on screen and be missing from the saved note.
    QCOMPARE(text->editContext().editor().documentPtr(), editor.document());
    QCOMPARE(&text->composer(), editor.composer().get());
    QCOMPARE(editor.documentLayout(), static_cast<DocumentLayout *>(text->layout()));
    QCOMPARE(editor.editContext()->documentLayout(), editor.documentLayout());

    // Text typed into the layer (committed by the input method) is in the note's text.
    const DocumentNodePtr first = editor.document()->nodeAt(0);
    // Puts the caret behind "First", where the input method then inserts its text.
    editor.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition(first->id(), first->endPosition())));
    QGraphicsView view(page);
    view.show();
    // An item in a scene gets focus reliably only while a view of it is shown and active, so this
    // comes before setFocus().
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    text->setFocus();
    QCOMPARE(page->focusItem(), static_cast<QGraphicsItem *>(text));
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral(" typed"));
    // Delivers the committed text straight to the item, without an input method of the platform
    // taking part.
    page->sendEvent(text, &typed);
    QCOMPARE(blocksOf(editor.getFullContent()).value(0), QStringLiteral("First typed"));
    // Node 0, offset 11 and scroll 0.0: the 5 characters of "First" plus the 6 of " typed".
    QCOMPARE(editor.positionText(), QStringLiteral("0-11-0.0"));

    // A rebuild of the editor objects makes a new text layer over the same document.
    editor.reInitEditor(true);
    QVERIFY(editor.isInitSelectionNeed());
    QVERIFY(page->textEditor());
    // The earlier pointer serves as an address to compare with; after the rebuild it must not be
    // used to reach the layer.
    QVERIFY(page->textEditor() != text);
    QCOMPARE(page->textEditor()->editContext().editor().documentPtr(), editor.document());
}

QTEST_MAIN(TestNoteLoading)
#include "tst_note_loading.moc"
