// CommonEditorOperations over small documents and a fake layout with fixed line boxes.

#include "editing_fixture.h"

#include "document/document_exception.h"

#include <QtTest>

namespace {

// How a test places the selection before the operation: {base node, base offset, extent node,
// extent offset}; an offset of -1 stands for the block position of a node without text.
using Sel = QList<int>;

// Two numbers make a caret, and any other count is read as four, so an empty list must not be
// passed in. Base and extent keep the given order, which is how rows express backwards selections.
void place(Editor& e, const Sel& s)
{
    const auto position = [&e](int node, int offset) { return offset < 0 ? e.onBlock(node) : e.at(node, offset); };
    e.composer->setSelection(s.size() == 2 ? DocumentSelection::collapsed(position(s[0], s[1]))
                                           : DocumentSelection(position(s[0], s[1]), position(s[2], s[3])));
}

} // namespace

// Each test places a selection in the composer, calls one operation, and then checks its answer,
// the document and the selection. The answer matters by itself: several rows expect true with an
// unchanged document, or false with the selection kept.
class TestEditorOperations : public QObject {
    Q_OBJECT

private slots:
    void deleteUpstream_data();
    void deleteUpstream();
    void backspaceWalksAListItemOut();
    void deleteDownstream_data();
    void deleteDownstream();
    void deleteSelection_data();
    void deleteSelection();
    void enter_data();
    void enter();
    void moveCaret_data();
    void moveCaret();
    void moveDownstreamWithoutNextViewThrows();
    void selectAllAndStart();
    void addSelectionNotifiesTwice();
    void textInSelection();
    void copyWithBlockEnds();
    void styleToggles();
    void attributionsAtCaret();
    void typing();
    void tabAndShiftTab();
    void deleteNode_data();
    void deleteNode();
    void conversionsKeepTheId();
    void insertBlocks_data();
    void insertBlocks();
    void copyNode();
    void indentAndUnindent();
    void insertNewlineAtFirst();
    void editContextCarriesTheOperations();
};

// The caret column uses the fixture's form: node index and offset, "block" for a node without
// text, and "none" when nothing is selected.
void TestEditorOperations::deleteUpstream_data()
{
    QTest::addColumn<QList<NodeMaker>>("nodes");
    QTest::addColumn<Sel>("selection");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("caret");

    // The empty list makes the test skip place(), so the operation runs with no selection at all
    // and has to answer false.
    QTest::newRow("no selection") << QList<NodeMaker>{p("ab")} << Sel{} << false << QStringList{"p:ab"} << "none";
    QTest::newRow("one character") << QList<NodeMaker>{p("abc")} << Sel{0, 2} << true << QStringList{"p:ac"} << "0:1";
    // Offsets count UTF-16 code units. The emoji takes two, so the caret after it is at 3, and
    // both units must go or half a surrogate pair would stay in the text.
    QTest::newRow("an emoji whole") << QList<NodeMaker>{p(QStringLiteral("a\U0001F600b"))} << Sel{0, 3} << true
                                    << QStringList{"p:ab"} << "0:1";
    // Three emoji of two units each and two joiners of one unit make 8, plus the "a" in front
    // gives 9. One backspace removes the whole cluster.
    QTest::newRow("a family emoji whole")
        << QList<NodeMaker>{p(QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467"))} << Sel{0, 9} << true
        << QStringList{"p:a"} << "0:1";
    // The accent is a separate unit after "e", so the caret is at 3. Base and mark go together and
    // leave "x".
    QTest::newRow("a combining mark with its base")
        << QList<NodeMaker>{p(QStringLiteral("xe\u0301"))} << Sel{0, 3} << true << QStringList{"p:x"} << "0:1";
    // An expanded selection is deleted as a whole, with no extra character, and the caret stays at
    // its earlier end.
    QTest::newRow("expanded selection") << QList<NodeMaker>{p("abcd"), p("efgh")} << Sel{0, 2, 1, 1} << true
                                        << QStringList{"p:abfgh"} << "0:2";
    // At the start of a list item the indent is reduced first. The text is untouched and the caret
    // remains where it was.
    QTest::newRow("list item at indent 2 indents out")
        << QList<NodeMaker>{ul(2, "abc")} << Sel{0, 0} << true << QStringList{"ul1:abc"} << "0:0";
    // The caret lands on the seam, at the old length of the upper text, so typing continues
    // between "ab" and "cd".
    QTest::newRow("merge into the paragraph above")
        << QList<NodeMaker>{p("ab"), p("cd")} << Sel{1, 0} << true << QStringList{"p:abcd"} << "0:2";
    QTest::newRow("merge into a list item above")
        << QList<NodeMaker>{ul(1, "ab"), p("cd")} << Sel{1, 0} << true << QStringList{"ul1:abcd"} << "0:2";
    // Text cannot be merged into an image, so the first backspace just selects it and keeps both
    // nodes. The next row shows what a further backspace does.
    QTest::newRow("below an image selects the image")
        << QList<NodeMaker>{img(), p("ab")} << Sel{1, 0} << true << QStringList{"img", "p:ab"} << "0:block";
    // There is no node above to take the caret, so it goes to the start of the one that followed
    // the image.
    QTest::newRow("a selected first image is deleted")
        << QList<NodeMaker>{img(), p("ab")} << Sel{0, -1} << true << QStringList{"p:ab"} << "0:0";
    // The caret moves to the end of the text above, offset 2 in "xy", and not to the paragraph
    // below.
    QTest::newRow("a selected image goes, caret to the block above")
        << QList<NodeMaker>{p("xy"), img(), p("ab")} << Sel{1, -1} << true << QStringList{"p:xy", "p:ab"} << "0:2";
    // Deleting the sole block must not leave a document without nodes, where a caret would have no
    // place. An empty paragraph replaces the image.
    QTest::newRow("the only block, an image, leaves an empty paragraph")
        << QList<NodeMaker>{img()} << Sel{0, -1} << true << QStringList{"p:"} << "0:0";
    // Being empty, the paragraph holds nothing worth keeping and is removed, and the table becomes
    // selected. The paragraph with text under an image stayed.
    QTest::newRow("empty paragraph under a table is deleted")
        << QList<NodeMaker>{table(), p("")} << Sel{1, 0} << true << QStringList{"table"} << "0:block";
    // An empty first paragraph answers true although nothing changes, whereas the next row, a
    // first paragraph with text, answers false.
    QTest::newRow("empty first paragraph") << QList<NodeMaker>{p(""), p("x")} << Sel{0, 0} << true
                                           << QStringList{"p:", "p:x"} << "0:0";
    QTest::newRow("start of the first paragraph") << QList<NodeMaker>{p("ab")} << Sel{0, 0} << false
                                                  << QStringList{"p:ab"} << "0:0";
}

void TestEditorOperations::deleteUpstream()
{
    QFETCH(QList<NodeMaker>, nodes);
    QFETCH(Sel, selection);
    auto e = makeEditor(nodes);
    // Without this guard the row with no selection would make place() read past the end of an
    // empty list.
    if (!selection.isEmpty())
        place(*e, selection);
    QCOMPARE(e->ops->deleteUpstream(), fetch<bool>("result"));
    QCOMPARE(e->describe(), fetch<QStringList>("expected"));
    QCOMPARE(e->describeSelection(), fetch<QString>("caret"));
}

// The presses build on each other: indent 2, 1, 0, then a plain paragraph, and then the merge with
// the paragraph above. The order of the checks is therefore part of the test.
void TestEditorOperations::backspaceWalksAListItemOut()
{
    auto e = makeEditor({p("top"), ul(2, "abc")});
    e->caret(1, 0);
    QVERIFY(e->ops->deleteUpstream());
    QCOMPARE(e->describe(), (QStringList{"p:top", "ul1:abc"}));
    QVERIFY(e->ops->deleteUpstream());
    QCOMPARE(e->describe(), (QStringList{"p:top", "ul0:abc"}));
    QVERIFY(e->ops->deleteUpstream());
    QCOMPARE(e->describe(), (QStringList{"p:top", "p:abc"}));
    // Turning the item into a paragraph keeps the node's id, so the selection still points at a
    // node that exists.
    QCOMPARE(e->id(1), QStringLiteral("n1"));
    QCOMPARE(e->describeSelection(), QStringLiteral("1:0"));
    QVERIFY(e->ops->deleteUpstream());
    QCOMPARE(e->describe(), (QStringList{"p:topabc"}));
    // Offset 3 is the length of "top", the point where the two texts were joined.
    QCOMPARE(e->describeSelection(), QStringLiteral("0:3"));
}

// Here the deleted text lies after the caret, so in the rows that delete or join text the caret
// offset does not change.
void TestEditorOperations::deleteDownstream_data()
{
    QTest::addColumn<QList<NodeMaker>>("nodes");
    QTest::addColumn<Sel>("selection");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("caret");

    QTest::newRow("one character") << QList<NodeMaker>{p("abc")} << Sel{0, 1} << true << QStringList{"p:ac"} << "0:1";
    QTest::newRow("an emoji whole") << QList<NodeMaker>{p(QStringLiteral("a\U0001F600b"))} << Sel{0, 1} << true
                                    << QStringList{"p:ab"} << "0:1";
    // The node holding the caret decides the type: the list item below gives up its text and
    // becomes part of the paragraph.
    QTest::newRow("a list item joins the paragraph")
        << QList<NodeMaker>{p("ab"), ul(0, "cd")} << Sel{0, 2} << true << QStringList{"p:abcd"} << "0:2";
    // As with backspace, the image is selected first and not deleted at once. The caret leaves the
    // text for the block.
    QTest::newRow("before an image selects the image")
        << QList<NodeMaker>{p("ab"), img()} << Sel{0, 2} << true << QStringList{"p:ab", "img"} << "1:block";
    QTest::newRow("end of the document") << QList<NodeMaker>{p("ab")} << Sel{0, 2} << false << QStringList{"p:ab"}
                                         << "0:2";
    // The direction of the key makes no difference for a selected block: the caret goes to the end
    // of the text above, just as in the upstream test.
    QTest::newRow("a selected image is deleted") << QList<NodeMaker>{p("ab"), hr(), p("cd")} << Sel{1, -1} << true
                                                 << QStringList{"p:ab", "p:cd"} << "0:2";
}

void TestEditorOperations::deleteDownstream()
{
    QFETCH(QList<NodeMaker>, nodes);
    QFETCH(Sel, selection);
    auto e = makeEditor(nodes);
    place(*e, selection);
    QCOMPARE(e->ops->deleteDownstream(), fetch<bool>("result"));
    QCOMPARE(e->describe(), fetch<QStringList>("expected"));
    QCOMPARE(e->describeSelection(), fetch<QString>("caret"));
}

void TestEditorOperations::deleteSelection_data()
{
    QTest::addColumn<QList<NodeMaker>>("nodes");
    QTest::addColumn<Sel>("selection");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("caret");

    // The base is in the last node and the extent in the first. After the deletion the caret must
    // be at the earlier end, 0:2, since the last node no longer exists.
    QTest::newRow("across blocks") << QList<NodeMaker>{p("abcd"), p("x"), p("efgh")} << Sel{2, 1, 0, 2} << true
                                   << QStringList{"p:abfgh"} << "0:2";
    QTest::newRow("within one block, backwards") << QList<NodeMaker>{p("abcd")} << Sel{0, 3, 0, 1} << true
                                                 << QStringList{"p:ad"} << "0:1";
    // The image was the first end of the selection and becomes an empty paragraph. The caret moves
    // from the block position to text offset 0, because the old position no longer fits the node.
    QTest::newRow("from an image first") << QList<NodeMaker>{img(), p("abcd")} << Sel{0, -1, 1, 2} << true
                                         << QStringList{"p:", "p:cd"} << "0:0";
    // A collapsed selection in text has nothing to delete, so the answer is false and both text
    // and caret stay.
    QTest::newRow("a caret in text") << QList<NodeMaker>{p("abcd")} << Sel{0, 2} << false << QStringList{"p:abcd"}
                                     << "0:2";
}

void TestEditorOperations::deleteSelection()
{
    QFETCH(QList<NodeMaker>, nodes);
    QFETCH(Sel, selection);
    auto e = makeEditor(nodes);
    place(*e, selection);
    QCOMPARE(e->ops->deleteSelection(), fetch<bool>("result"));
    QCOMPARE(e->describe(), fetch<QStringList>("expected"));
    QCOMPARE(e->describeSelection(), fetch<QString>("caret"));
}

void TestEditorOperations::enter_data()
{
    QTest::addColumn<QList<NodeMaker>>("nodes");
    QTest::addColumn<Sel>("selection");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("expected");

    // In the middle of a heading both halves stay headings. At the end, in the next row, the new
    // node is a plain paragraph, so that writing goes on as body text.
    QTest::newRow("middle of a heading") << QList<NodeMaker>{h(2, "abcd")} << Sel{0, 2} << true
                                         << QStringList{"header2:ab", "header2:cd"};
    QTest::newRow("end of a heading drops the heading type")
        << QList<NodeMaker>{h(2, "abcd")} << Sel{0, 4} << true << QStringList{"header2:abcd", "p:"};
    // Enter does not cut the code at the caret. It adds an empty paragraph below and leaves the
    // code as it was, even with the caret in its middle.
    QTest::newRow("code block is not split") << QList<NodeMaker>{code("a\nb")} << Sel{0, 1} << true
                                             << QStringList{"code:a\nb", "p:"};
    // The new paragraph goes directly after the image, in front of the "x" paragraph.
    QTest::newRow("selected image") << QList<NodeMaker>{img(), p("x")} << Sel{0, -1} << true
                                    << QStringList{"img", "p:", "p:x"};
    QTest::newRow("ordered item") << QList<NodeMaker>{ol(1, 3, "abcd")} << Sel{0, 2} << true
                                  << QStringList{"ol1.3:ab", "ol1.4:cd"};
    // The selected "bc" is deleted first and the rest, "ad", is then split at offset 1.
    QTest::newRow("expanded in one block") << QList<NodeMaker>{p("abcd")} << Sel{0, 1, 0, 3} << true
                                           << QStringList{"p:a", "p:d"};
    // A selection over two nodes is refused before anything is deleted, which is why the text is
    // complete and the answer false.
    QTest::newRow("selection over two blocks") << QList<NodeMaker>{p("ab"), p("cd")} << Sel{0, 1, 1, 1} << false
                                               << QStringList{"p:ab", "p:cd"};
}

void TestEditorOperations::enter()
{
    QFETCH(QList<NodeMaker>, nodes);
    QFETCH(Sel, selection);
    QFETCH(bool, result);
    auto e = makeEditor(nodes);
    place(*e, selection);
    QCOMPARE(e->ops->insertBlockLevelNewline(), result);
    QCOMPARE(e->describe(), fetch<QStringList>("expected"));
    // The refused row keeps its selection over two nodes, so the caret check applies to the
    // successful rows alone.
    if (result) {
        // The caret stands at the start of the new node.
        QCOMPARE(e->describeSelection(), QStringLiteral("1:0"));
    }
}

void TestEditorOperations::moveCaret_data()
{
    // Text blocks wrap every 4 characters in the fake layout.
    QTest::addColumn<QList<NodeMaker>>("nodes");
    // Lines of four make the expected offsets easy to work out: "abcdefgh" has the lines "abcd"
    // and "efgh", and a vertical move inside the block adds or subtracts 4.
    QTest::addColumn<Sel>("selection");
    QTest::addColumn<QString>("move");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("caret");

    const QList<NodeMaker> emoji{p(QStringLiteral("a\U0001F600b"))};
    // The caret must step over both code units of the emoji, from 3 to 1. Offset 2 would be inside
    // the surrogate pair.
    QTest::newRow("left over an emoji") << emoji << Sel{0, 3} << "left" << true << "0:1";
    QTest::newRow("right over an emoji") << emoji << Sel{0, 1} << "right" << true << "0:3";
    // An expanded selection is described as base, dash, extent. The extent moves from 3 to 2 and
    // the base stays at 3.
    QTest::newRow("shift+left keeps the base") << QList<NodeMaker>{p("abcd")} << Sel{0, 3} << "shift+left" << true
                                               << "0:3-0:2";
    QTest::newRow("left at the document start") << QList<NodeMaker>{p("ab")} << Sel{0, 0} << "left" << false << "0:0";
    QTest::newRow("left into an image") << QList<NodeMaker>{img(), p("ab")} << Sel{1, 0} << "left" << true
                                        << "0:block";
    QTest::newRow("left into the text above") << QList<NodeMaker>{p("xyz"), p("ab")} << Sel{1, 0} << "left" << true
                                              << "0:3";
    // The base 1:2 lies after the extent 0:3. Left collapses to whichever end comes first in the
    // document, and it does not move a further character.
    QTest::newRow("left collapses upstream") << QList<NodeMaker>{p("abcd"), p("efgh")} << Sel{1, 2, 0, 3} << "left"
                                             << true << "0:3";
    // The same selection as above collapses to its later end, which is the base in this case.
    QTest::newRow("right collapses downstream") << QList<NodeMaker>{p("abcd"), p("efgh")} << Sel{1, 2, 0, 3}
                                                << "right" << true << "1:2";
    QTest::newRow("right at the document end") << QList<NodeMaker>{p("ab")} << Sel{0, 2} << "right" << false << "0:2";
    QTest::newRow("right into an image") << QList<NodeMaker>{p("ab"), img()} << Sel{0, 2} << "right" << true
                                         << "1:block";
    // The modifier stands for a line movement, so the caret stops at 4, where the first visual
    // line ends, and not at the end of the block at 8.
    QTest::newRow("ctrl+right to the line end") << QList<NodeMaker>{p("abcdefgh")} << Sel{0, 1} << "ctrl+right"
                                                << true << "0:4";
    // Offset 6 is column 2 of the second line, and the same column in the first line is offset 2.
    QTest::newRow("up within a block") << QList<NodeMaker>{p("abcdefgh")} << Sel{0, 6} << "up" << true << "0:2";
    // With no line and no block above, the caret goes to the start of the text and the move still
    // counts as done.
    QTest::newRow("up on the first line of the first block")
        << QList<NodeMaker>{p("abcdefgh")} << Sel{0, 2} << "up" << true << "0:0";
    // The caret enters the block above on its last line. Column 1 there is 4 + 1 = 5, not offset 1
    // of the first line.
    QTest::newRow("up keeps x in the block above") << QList<NodeMaker>{p("abcdefgh"), p("xyz")} << Sel{1, 1} << "up"
                                                   << true << "0:5";
    // Offset 6 is on the last line of its block at column 2, so the move enters the first line of
    // the next block at offset 2.
    QTest::newRow("down keeps x in the block below") << QList<NodeMaker>{p("abcdefgh"), p("xyz")} << Sel{0, 6}
                                                     << "down" << true << "1:2";
    // There is nothing below, so the caret runs to the end of the text at 8.
    QTest::newRow("down on the last line of the last block")
        << QList<NodeMaker>{p("abcdefgh")} << Sel{0, 5} << "down" << true << "0:8";
    // The move starts from the extent at 7, column 3, and not from the base at 0. Without shift
    // the result is a caret at offset 3.
    QTest::newRow("up with a selection moves from the extent")
        << QList<NodeMaker>{p("abcdefgh")} << Sel{0, 0, 0, 7} << "up" << true << "0:3";
    // The extent goes from 1 to 5, one line down in the same column, and the base stays at 1.
    QTest::newRow("shift+down extends") << QList<NodeMaker>{p("abcdefgh")} << Sel{0, 1} << "shift+down" << true
                                        << "0:1-0:5";
    QTest::newRow("up onto an image") << QList<NodeMaker>{img(), p("ab")} << Sel{1, 1} << "up" << true << "0:block";
}

void TestEditorOperations::moveCaret()
{
    QFETCH(QList<NodeMaker>, nodes);
    QFETCH(Sel, selection);
    QFETCH(QString, move);
    auto e = makeEditor(nodes);
    place(*e, selection);
    const bool shift = move.startsWith(QLatin1String("shift+"));
    // The ctrl+ prefix has an effect on the left and right moves alone, because the up and down
    // calls take no modifiers.
    const MovementModifiers modifiers =
        move.startsWith(QLatin1String("ctrl+")) ? MovementModifiers{MovementModifier::line()} : MovementModifiers{};
    // Index -1 picks the last part, so "shift+left" gives "left", and a plain "left" comes back
    // whole.
    const QString key = move.section(QLatin1Char('+'), -1);
    bool result = false;
    if (key == QLatin1String("left"))
        result = e->ops->moveCaretUpstream(shift, modifiers);
    else if (key == QLatin1String("right"))
        result = e->ops->moveCaretDownstream(shift, modifiers);
    else if (key == QLatin1String("up"))
        result = e->ops->moveCaretUp(shift);
    else
        result = e->ops->moveCaretDown(shift);
    // The final else treats every other key name as "down", so a misspelt name in a row would be
    // run as a downward move.
    QCOMPARE(result, fetch<bool>("result"));
    QCOMPARE(e->describeSelection(), fetch<QString>("caret"));
}

void TestEditorOperations::moveDownstreamWithoutNextViewThrows()
{
    auto e = makeEditor({p("ab"), p("cd")});
    // The second node stays in the document but has no view in the layout, so the caret has a next
    // node and no way to get a position in it.
    e->layout->hidden.insert(e->id(1));
    e->caret(0, 2);
    QVERIFY_THROWS_EXCEPTION(DocumentException, e->ops->moveCaretDownstream(false, {}));
    // The exception must leave the selection where it was, not halfway through the move.
    QCOMPARE(e->describeSelection(), QStringLiteral("0:2"));
    // The upstream twin answers false instead.
    e->layout->hidden = {e->id(0)};
    e->caret(1, 0);
    // The situation is mirrored, with the upper node lacking a view. Callers therefore have to be
    // ready for an exception in one direction and for false in the other.
    QVERIFY(!e->ops->moveCaretUpstream(false, {}));
    QCOMPARE(e->describeSelection(), QStringLiteral("1:0"));
}

void TestEditorOperations::selectAllAndStart()
{
    // Without nodes there is nothing to select, so both calls answer false and no selection is
    // created.
    auto empty = makeEditor({});
    QVERIFY(!empty->ops->selectAll());
    QVERIFY(!empty->ops->selectStart());
    QCOMPARE(empty->describeSelection(), QStringLiteral("none"));

    auto e = makeEditor({p("abcde"), p("x"), hr()});
    QVERIFY(e->ops->selectAll());
    // The last node is a rule, so the far end of the selection is a block position and not a text
    // offset.
    QCOMPARE(e->describeSelection(), QStringLiteral("0:0-2:block"));
    QVERIFY(e->ops->selectStart());
    // The caret ends up behind the text of the first node, at offset 5 of "abcde", and not at
    // offset 0.
    QCOMPARE(e->describeSelection(), QStringLiteral("0:5"));
    // One unknown node id is enough for false, even though the base is valid.
    QVERIFY(!e->ops->selectRegion(e->at(0, 1), DocumentPosition(QStringLiteral("gone"), TextNodePosition(0))));
    QVERIFY(e->ops->selectRegion(e->at(0, 1), e->at(1, 1)));
    QCOMPARE(e->describeSelection(), QStringLiteral("0:1-1:1"));
}

void TestEditorOperations::addSelectionNotifiesTwice()
{
    auto e = makeEditor({p("abcd")});
    e->caret(0, 1);
    QList<bool> seen;
    // Added after the caret is set, so that first selection is not recorded. Each notification
    // notes whether a selection exists at that moment.
    e->composer->addListener([&] { seen << e->composer->selection().has_value(); });
    QVERIFY(e->ops->addSelection(e->id(0), 2, 2));
    // The old selection is cleared before the new one is set, so listeners see one moment without
    // a selection and have to cope with it.
    QCOMPARE(seen, (QList<bool>{false, true}));
    QCOMPARE(e->describeSelection(), QStringLiteral("0:2"));
}

void TestEditorOperations::textInSelection()
{
    auto e = makeEditor({p("ab"), p("cd"), p("ef")});
    const DocumentSelection selection(e->at(0, 1), e->at(2, 1));
    // The ends are cut to the selection, "b" from "ab" and "e" from "ef", and the middle node is
    // taken whole. This form puts one line break between nodes and none at the end.
    QCOMPARE(CommonEditorOperations::textInSelection(*e->doc, selection), QStringLiteral("b\ncd\ne"));
    // The newer form follows each block with a blank line, the last one included, because the
    // parts are written as Markdown blocks.
    QCOMPARE(CommonEditorOperations::textInSelectionNew(*e->doc, selection), QStringLiteral("b\n\ncd\n\ne\n\n"));
    // Backwards gives the same text.
    const DocumentSelection backwards(e->at(2, 1), e->at(0, 1));
    QCOMPARE(CommonEditorOperations::textInSelection(*e->doc, backwards), QStringLiteral("b\ncd\ne"));
    // Half of a single block is its plain text alone.
    QCOMPARE(CommonEditorOperations::textInSelectionNew(*e->doc, DocumentSelection(e->at(1, 0), e->at(1, 1))),
             QStringLiteral("c"));

    // A whole heading copies as its Markdown block; half of it as plain text.
    auto heading = makeEditor({h(2, "Title")});
    // The selection runs backwards from 5 to 0 and covers the whole title. Even within one node,
    // full coverage brings the Markdown form with its heading marks.
    QCOMPARE(CommonEditorOperations::textInSelectionNew(*heading->doc,
                                                        DocumentSelection(heading->at(0, 5), heading->at(0, 0))),
             QStringLiteral("## Title\n\n"));
    QCOMPARE(CommonEditorOperations::textInSelectionNew(*heading->doc,
                                                        DocumentSelection(heading->at(0, 0), heading->at(0, 2))),
             QStringLiteral("Ti"));
}

void TestEditorOperations::copyWithBlockEnds()
{
    // Select all, then copy, with an image first and a rule last: no end is read as a text offset.
    auto e = makeEditor({img(QStringLiteral("{FILE}/pic.png")), p("ab"), hr()});
    QVERIFY(e->ops->selectAll());
    const DocumentSelection selection = *e->composer->selection();
    // Blocks contribute a text of their own: the image its address and the rule three dashes.
    QCOMPARE(CommonEditorOperations::textInSelection(*e->doc, selection), QStringLiteral("{FILE}/pic.png\nab\n---"));
    const QString copied = CommonEditorOperations::textInSelectionNew(*e->doc, selection);
    // The exact Markdown is left open here. What counts is that both the text and the image are in
    // the copy, and on failure the message shows what was copied.
    QVERIFY2(copied.contains(QLatin1String("ab")), qPrintable(copied));
    QVERIFY2(copied.contains(QLatin1String("pic.png")), qPrintable(copied));

    // A single selected block copies as the block.
    const DocumentSelection image = DocumentSelection::collapsed(e->onBlock(0));
    QVERIFY(CommonEditorOperations::textInSelectionNew(*e->doc, image).contains(QLatin1String("pic.png")));

    // Cutting it all deletes the blocks and leaves editable paragraphs.
    QVERIFY(e->ops->deleteSelection());
    // Three nodes become two: the image and the rule at the ends are each replaced by an empty
    // paragraph, and "ab" between them is removed.
    QCOMPARE(e->describe(), (QStringList{"p:", "p:"}));
    QCOMPARE(e->describeSelection(), QStringLiteral("0:0"));
}

void TestEditorOperations::styleToggles()
{
    AttributedSpans boldB;
    boldB.addAttribution(Attributions::bold(), 1, 1);
    auto e = makeEditor({p("abc", boldB)});

    e->caret(0, 1);
    // With a caret there is no range to style, so the text keeps its single bold "b".
    QVERIFY(!e->ops->toggleAttributionsOnSelection({Attributions::bold()}));
    QCOMPARE(describeSpans(*e->text(0)->text()), QStringLiteral("bold 1-1"));

    e->select(0, 0, 0, 3);
    // The answer is false here too, although the text does change. A caller cannot use it to tell
    // whether anything was toggled.
    QVERIFY(!e->ops->toggleAttributionsOnSelection({Attributions::bold()}));
    QCOMPARE(describeSpans(*e->text(0)->text()), QStringLiteral("bold 0-2"));
    // The first toggle filled the gaps and made the range wholly bold, so the same call now
    // removes bold from it.
    QVERIFY(!e->ops->toggleAttributionsOnSelection({Attributions::bold()}));
    QCOMPARE(describeSpans(*e->text(0)->text()), QString());

    e->ops->toggleAttributionsOnSelection({Attributions::italics()});
    // The earlier toggles already raised the counter, so the check compares against this value
    // instead of a fixed number.
    const int before = e->changeCallbacks;
    QVERIFY(!e->ops->clearAttributionsFromSelection());
    QCOMPARE(describeSpans(*e->text(0)->text()), QString());
    QVERIFY(e->changeCallbacks > before);

    // These two calls change the styles for text typed next. The text already in the document is
    // not involved, and here the answer is true.
    QVERIFY(e->ops->toggleComposerAttributions({Attributions::bold(), Attributions::italics()}));
    QCOMPARE(e->composer->typingPreferences().typingStyles(),
             (AttributionSet{Attributions::bold(), Attributions::italics()}));
    QVERIFY(e->ops->clearComposerAttributions());
    QVERIFY(e->composer->typingPreferences().typingStyles().isEmpty());
}

void TestEditorOperations::attributionsAtCaret()
{
    AttributedSpans spans;
    spans.addAttribution(Attributions::bold(), 0, 0);
    spans.addAttribution(Attributions::bold(), 2, 3);
    auto e = makeEditor({p("abcd", spans), img()});
    // No selection has been placed yet, and the answer is an empty set rather than an error.
    QVERIFY(e->ops->getAttributions().isEmpty());

    e->caret(0, 0);
    QCOMPARE(e->ops->getAttributions(), AttributionSet{Attributions::bold()});
    // For the same caret the second argument hides the bold that the plain call found.
    QVERIFY(e->ops->getAttributions(false, true).isEmpty());
    QVERIFY(e->ops->getAttributions(true).isEmpty());
    e->caret(0, 1);
    // Character 1 is not bold itself. With the first argument set, the caret at 1 reports bold,
    // while the same call at 0 found nothing.
    QCOMPARE(e->ops->getAttributions(true), AttributionSet{Attributions::bold()});

    // Offsets 1 and 2 both look at offset 1: between the spans.
    e->caret(0, 2);
    const QList<SpanMarker> markers = e->ops->getSpanMarkers(Attributions::bold());
    // From the gap between the spans 0-0 and 2-3 two markers are returned. The second is at 3, the
    // far end of its span, and not at 2 where the span starts.
    QCOMPARE(markers.size(), 2);
    QCOMPARE(markers[0].offset(), 0);
    QCOMPARE(markers[1].offset(), 3);

    // On a block without text there is nothing to read.
    e->caretOnBlock(1);
    QVERIFY(e->ops->getAttributions().isEmpty());
    QVERIFY(e->ops->getSpanMarkers(Attributions::bold()).isEmpty());
}

void TestEditorOperations::typing()
{
    auto e = makeEditor({p("ad"), img()});
    // No selection has been set, so there is no place to type and the character is refused.
    QVERIFY(!e->ops->insertCharacter(QStringLiteral("x")));

    e->caret(0, 1);
    e->ops->toggleComposerAttributions({Attributions::bold()});
    QVERIFY(e->ops->insertCharacter(QStringLiteral("b")));
    // The flag makes this character ignore the bold typing style, so just the "b" at offset 1 is
    // bold and "c" stays plain.
    QVERIFY(e->ops->insertCharacter(QStringLiteral("c"), true));
    QCOMPARE(e->describe(), (QStringList{"p:abcd", "img"}));
    QCOMPARE(describeSpans(*e->text(0)->text()), QStringLiteral("bold 1-1"));
    // The caret started at 1 and moved on by one for each of the two characters.
    QCOMPARE(e->describeSelection(), QStringLiteral("0:3"));

    // An emoji typed over a selection replaces it; the caret lands after both code units.
    e->select(0, 0, 0, 4);
    // The selected "abcd" is deleted before the insertion. The emoji is one character to the user
    // but two code units, so the caret is at 2.
    QVERIFY(e->ops->insertCharacter(QStringLiteral("\U0001F600"), true));
    QCOMPARE(e->describe().first(), QStringLiteral("p:\U0001F600"));
    QCOMPARE(e->describeSelection(), QStringLiteral("0:2"));

    // No typing into an image.
    e->caretOnBlock(1);
    QVERIFY(!e->ops->insertCharacter(QStringLiteral("x")));
    QCOMPARE(e->describe().last(), QStringLiteral("img"));
}

void TestEditorOperations::tabAndShiftTab()
{
    auto e = makeEditor({p("abc")});
    e->caret(0, 1);
    // The spaces go in at offset 0 and not at the caret. The caret moves along with its text, from
    // 1 to 5, and so stays behind the "a".
    QVERIFY(e->ops->insertPlainText(QStringLiteral("    "), 0));
    QCOMPARE(e->describe(), QStringList{"p:    abc"});
    QCOMPARE(e->describeSelection(), QStringLiteral("0:5"));

    e->caret(0, 6);
    // The four spaces at the front are removed wherever the caret stands, and the caret moves back
    // by the same amount, 6 - 4 = 2.
    QVERIFY(e->ops->deletePlainTextAt());
    QCOMPARE(e->describe(), QStringList{"p:abc"});
    QCOMPARE(e->describeSelection(), QStringLiteral("0:2"));
    // The text no longer starts with spaces, so a second call has nothing to remove and answers
    // false.
    QVERIFY(!e->ops->deletePlainTextAt());

    auto shortCaret = makeEditor({p("    abc"), img()});
    shortCaret->caret(0, 2);
    QVERIFY(shortCaret->ops->deletePlainTextAt());
    // The caret stood at 2, inside the removed spaces. Subtracting 4 would give -2, so it is held
    // at 0.
    QCOMPARE(shortCaret->describeSelection(), QStringLiteral("0:0"));
    shortCaret->caretOnBlock(1);
    QVERIFY(!shortCaret->ops->deletePlainTextAt());
}

void TestEditorOperations::deleteNode_data()
{
    QTest::addColumn<QList<NodeMaker>>("nodes");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("caret");
    // The last remaining node is emptied instead of removed, and it keeps its heading type.
    QTest::newRow("the only node is emptied") << QList<NodeMaker>{h(1, "abc")} << 0 << QStringList{"header1:"}
                                              << "0:0";
    QTest::newRow("the first of three") << QList<NodeMaker>{p("a"), p("b"), p("c")} << 0 << QStringList{"p:b", "p:c"}
                                        << "0:0";
    // An image at the end is replaced by an empty paragraph and not dropped, so the node count
    // stays at 2 and the caret has text to stand in.
    QTest::newRow("the last, an image, becomes an empty paragraph")
        << QList<NodeMaker>{p("a"), img()} << 1 << QStringList{"p:a", "p:"} << "1:0";
    // The node that moves up is an image, so the caret has to be a block position instead of
    // offset 0.
    QTest::newRow("before an image") << QList<NodeMaker>{p("a"), img()} << 0 << QStringList{"img"} << "0:block";
}

void TestEditorOperations::deleteNode()
{
    QFETCH(QList<NodeMaker>, nodes);
    QFETCH(int, index);
    auto e = makeEditor(nodes);
    // Read before the deletion, because afterwards the same index may belong to another node.
    const QString id = e->id(index);
    QVERIFY(e->ops->deleteNode(id));
    QCOMPARE(e->describe(), fetch<QStringList>("expected"));
    QCOMPARE(e->describeSelection(), fetch<QString>("caret"));
    QVERIFY(!e->ops->deleteNode(QStringLiteral("gone")));
}

// One document goes through a chain of conversions. The ids have to survive them, since selections
// refer to nodes by id.
void TestEditorOperations::conversionsKeepTheId()
{
    auto e = makeEditor({p("abc"), h(3, "head"), ul(2, "item"), img()});

    e->caret(0, 1);
    QVERIFY(e->ops->convertToListItem(ListItemType::checkbox, AttributedText(QStringLiteral("abc")), 0, true));
    QCOMPARE(e->describe()[0], QStringLiteral("cb0x:abc"));
    QCOMPARE(e->id(0), QStringLiteral("n0"));
    // The caret was at 1 before the conversion and is now at the end of the text that was passed
    // in.
    QCOMPARE(e->describeSelection(), QStringLiteral("0:3"));

    QVERIFY(e->ops->convertToCodeItem(AttributedText(QStringLiteral("abc"))));
    QCOMPARE(e->describe()[0], QStringLiteral("code:abc"));
    // The id has now survived two conversions in a row, from paragraph to checkbox item and on to
    // code.
    QCOMPARE(e->id(0), QStringLiteral("n0"));

    e->caret(1, 0);
    const auto headText = e->text(1)->text();
    QVERIFY(e->ops->convertToParagraph());
    QCOMPARE(e->describe()[1], QStringLiteral("p:head"));
    // Comparing addresses shows that the text object itself is kept, so its spans stay with it.
    QCOMPARE(e->text(1)->text().get(), headText.get());
    QVERIFY(!e->ops->convertToParagraph()); // already plain

    e->caret(2, 1);
    const auto itemText = e->text(2)->text();
    QVERIFY(e->ops->convertToParagraph());
    // The item had indent 2 and becomes a paragraph in a single call, without walking through the
    // levels as backspace does.
    QCOMPARE(e->describe()[2], QStringLiteral("p:item"));
    QCOMPARE(e->id(2), QStringLiteral("n2"));
    QCOMPARE(e->text(2)->text().get(), itemText.get());

    e->caretOnBlock(3);
    QVERIFY(!e->ops->convertToParagraph());
    // An image has no text to convert, so both conversions answer false and the node stays an
    // image.
    QVERIFY(!e->ops->convertToListItem(ListItemType::ordered, AttributedText()));
    QCOMPARE(e->describe()[3], QStringLiteral("img"));
}

// Each result ends in an empty paragraph, so the user has a place to go on writing below the new
// block.
void TestEditorOperations::insertBlocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("keepsId");
    // A paragraph of three or more dashes is taken as the rule itself: the dashes vanish and the
    // node becomes the rule under its old id.
    QTest::newRow("rule from three dashes") << "---" << "rule" << QStringList{"hr", "p:"} << true;
    QTest::newRow("rule from five dashes") << "-----" << "rule" << QStringList{"hr", "p:"} << true;
    QTest::newRow("rule in an empty paragraph") << "" << "rule" << QStringList{"hr", "p:"} << true;
    // Two dashes are too few to count as a rule, so they are kept as text and the rule is added
    // below.
    QTest::newRow("rule after two dashes") << "--" << "rule" << QStringList{"p:--", "hr", "p:"} << true;
    // The dashes must make up the whole text. The "a" in front turns the paragraph into content
    // that has to be kept.
    QTest::newRow("rule after a letter and dashes") << "a---" << "rule" << QStringList{"p:a---", "hr", "p:"} << true;
    // Unlike the rule, an image or a table replaces the paragraph together with whatever text it
    // held.
    QTest::newRow("image discards the text") << "abc" << "image" << QStringList{"img", "p:"} << true;
    QTest::newRow("table discards the text") << "abc" << "table" << QStringList{"table", "p:"} << true;
}

void TestEditorOperations::insertBlocks()
{
    QFETCH(QString, text);
    QFETCH(QString, insert);
    auto e = makeEditor({p(text)});
    e->caret(0, int(text.size()));
    bool result = false;
    if (insert == QLatin1String("rule"))
        result = e->ops->insertHorizontalRule();
    else if (insert == QLatin1String("image"))
        result = e->ops->insertImage(QStringLiteral("{FILE}/x.png"), QStringLiteral("placeholder::::l"));
    else
        result = e->ops->insertTable({{QStringLiteral("a"), QStringLiteral("b")}}, QStringList{"left", "right"});
    QVERIFY(result);
    QCOMPARE(e->describe(), fetch<QStringList>("expected"));
    QCOMPARE(e->id(0), QStringLiteral("n0"));
    // The caret is at the start of the last node, which is index 1 or 2 depending on whether the
    // old text was kept.
    QCOMPARE(e->describeSelection(), QString::number(e->doc->nodeCount() - 1) + QStringLiteral(":0"));
}

void TestEditorOperations::copyNode()
{
    auto e = makeEditor({h(1, "Title"), ul(1, "item"), img()});
    e->caret(0, 2);
    QVERIFY(e->ops->copyNode());
    // The first copy moved the list item from index 1 to index 2, so this is the item and not the
    // image.
    e->caret(2, 0);
    QVERIFY(e->ops->copyNode());
    // The copies are plain paragraphs directly below their originals. Text is copied, while
    // heading level and list type are not.
    QCOMPARE(e->describe(), (QStringList{"header1:Title", "p:Title", "ul1:item", "p:item", "img"}));
    // The caret moves to the end of the new copy, offset 4 in "item".
    QCOMPARE(e->describeSelection(), QStringLiteral("3:4"));
    e->caretOnBlock(4);
    QVERIFY(!e->ops->copyNode());
}

void TestEditorOperations::indentAndUnindent()
{
    auto e = makeEditor({ul(5, "a"), p("b")});
    e->caret(0, 0);
    QVERIFY(e->ops->indentListItem());
    // The item is already at level 6 here. The call still answers true although the level does not
    // rise, so true means that the caret was in a list item.
    QVERIFY(e->ops->indentListItem());
    QCOMPARE(e->describe()[0], QStringLiteral("ul6:a"));
    QVERIFY(e->ops->unindentListItem());
    QCOMPARE(e->describe()[0], QStringLiteral("ul5:a"));
    e->caret(1, 0);
    // Outside a list item the answer is false. The commands underneath throw for a paragraph, so
    // the operation has to check the node type first.
    QVERIFY(!e->ops->indentListItem());
    QVERIFY(!e->ops->unindentListItem());
    QCOMPARE(e->describe()[1], QStringLiteral("p:b"));
}

void TestEditorOperations::insertNewlineAtFirst()
{
    auto e = makeEditor({p("a")});
    // Index 1 equals the node count, which means append. The returned value is the id of the new
    // node, and the caret moves into it.
    const QString appended = e->ops->insertNewlineAtFirst(1);
    QVERIFY(!appended.isEmpty());
    QCOMPARE(e->describe(), (QStringList{"p:a", "p:"}));
    QCOMPARE(e->describeSelection(), QStringLiteral("1:0"));
    // Index 5 lies past the end of a document with two nodes. The empty id reports this, and no
    // node is added.
    QVERIFY(e->ops->insertNewlineAtFirst(5).isEmpty());
    QCOMPARE(e->doc->nodeCount(), 2);
    // The new node goes after the given one, in front of the empty paragraph appended earlier, and
    // carries the given text.
    const QString afterFirst = e->ops->insertNewline(e->node(0), QStringLiteral("text"));
    QCOMPARE(e->describe(), (QStringList{"p:a", "p:text", "p:"}));
    QCOMPARE(e->id(1), afterFirst);
}

void TestEditorOperations::editContextCarriesTheOperations()
{
    auto e = makeEditor({p("ab")});
    // The lambda keeps this plain pointer and not the owner, so the editor has to outlive the
    // context. It does, because locals are destroyed in reverse order.
    Editor* raw = e.get();
    const EditContext context(e->editor, [raw]() -> DocumentLayout* { return raw->layout.get(); }, e->composer,
                              e->ops);
    // The context asks for the layout through a function, and the result must be the same object
    // the editor holds.
    QCOMPARE(context.documentLayout(), e->layout.get());
    QVERIFY(context.operations().selectAll());
    QCOMPARE(e->describeSelection(), QStringLiteral("0:0-0:2"));
}

// This source file has a main function of its own, so it has to be built as a separate test
// program from the command tests.
QTEST_GUILESS_MAIN(TestEditorOperations)
#include "tst_editor_operations.moc"
