/*
 * Checks the node classes of a document model: when they notify listeners, what makes two of them
 * equal, what they copy out, and how positions, selections and metadata behave. Small factory
 * functions build a fresh node on each call with known starting values, and many rows below rely
 * on those values. Three tests are table driven: a function ending in _data fills rows, and Qt
 * Test then runs the matching slot once per row. The remaining tests build their nodes inline and
 * walk through a sequence of calls, so the order of statements inside them matters.
 */
#include "document/code_node.h"
#include "document/file_node.h"
#include "document/horizontal_rule_node.h"
#include "document/image_node.h"
#include "document/latex_node.h"
#include "document/list_item_node.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"

#include <QtTest>
#include <cmath>
#include <functional>

using NodeAction = std::function<void(DocumentNode&)>;
// Rows travel through QVariant, so types used in addColumn and QFETCH need metatype declarations.
// These must stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(NodeAction)
Q_DECLARE_METATYPE(DocumentNodePtr)

namespace {
AttributedText plain(const QString& text) { return AttributedText(text); }

DocumentNodePtr paragraph() { return std::make_shared<ParagraphNode>(QStringLiteral("p"), plain("abc")); }
// Indent 1 and index 3 are what the "same" rows set again and the "changed" rows move away from,
// so changing them here shifts the expected notification counts.
DocumentNodePtr listItem() { return ListItemNode::ordered(QStringLiteral("l"), 1, 3, plain("abc")); }
// The language "cpp" is the value that the "code language same" row sets again to get zero
// notifications.
DocumentNodePtr code() { return std::make_shared<CodeNode>(QStringLiteral("c"), plain("x=1"), QStringLiteral("cpp")); }
DocumentNodePtr nodesTable()
{
    return std::make_shared<TableNode>(QStringLiteral("t"), QList<QStringList>{{"a", "b"}, {"c", "d"}});
}
// The third argument is the formula: it is what setText compares against and what copyContent
// returns.
DocumentNodePtr latex() { return std::make_shared<LatexNode>(QStringLiteral("$$"), QStringLiteral("x"), "e=mc^2"); }
DocumentNodePtr image() { return std::make_shared<ImageNode>(QStringLiteral("cap::1x2::l"), "i", "{FILE}/a.png"); }
// The flag must be given at construction for a recording node, because setIsRecord(true) does not
// turn it on later.
DocumentNodePtr file(bool isRecord = false)
{
    return std::make_shared<FileNode>(QStringLiteral("a.txt"), "f", "{FILE}/a.txt||3", isRecord);
}

// Adapts an action on a concrete node type to the common NodeAction signature. T has to be spelled
// out by the caller, since it cannot be deduced from a lambda. The static_cast is unchecked, so
// the node in the same row must really be a T.
template <typename T>
NodeAction on(std::function<void(T&)> f)
{
    return [f](DocumentNode& node) { f(static_cast<T&>(node)); };
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot named X_data is not run as a test but supplies the rows for X.
class TestDocumentNodes : public QObject {
    Q_OBJECT

private slots:
    void notifications_data();
    void notifications();
    void textNodeForwardsItsText();
    void setTextToEqualValueKeepsObject();
    void equality_data();
    void equality();
    void copyContent_data();
    void copyContent();
    void binaryCopyContentNeedsBinarySelection();
    void textPositions();
    void positionTypeErrors();
    void binaryValues();
    void tableColumnsCopyTheGivenList();
    void emptyTableGetsARow();
    void paragraphBlockType();
    void disposeStopsForwarding();
};

// Each row holds a node, an action to run on it and the number of notifications that action should
// cause. The values streamed into a row must match the column types and order exactly.
void TestDocumentNodes::notifications_data()
{
    QTest::addColumn<DocumentNodePtr>("node");
    QTest::addColumn<NodeAction>("action");
    QTest::addColumn<int>("expected");

    // For setters that exist on the DocumentNode base, where no downcast is needed. The explicit
    // NodeAction gives the stream operator the exact column type.
    auto common = [](std::function<void(DocumentNode&)> f) { return NodeAction(std::move(f)); };
    // This row and the next three cover setters that change state without telling listeners, even
    // when the value is new.
    QTest::newRow("ind") << paragraph() << common([](DocumentNode& n) { n.setInd(3); }) << 0;
    QTest::newRow("wid") << nodesTable() << common([](DocumentNode& n) { n.setWid(2); }) << 0;
    QTest::newRow("height/width/position") << image() << common([](DocumentNode& n) {
        n.setHeight(10);
        n.setWidth(20);
        n.setPosition(30);
    }) << 0;
    QTest::newRow("isShow") << code() << common([](DocumentNode& n) { n.setIsShow(false); }) << 0;

    QTest::newRow("indent same") << listItem() << on<ListItemNode>([](auto& n) { n.setIndent(1); }) << 0;
    QTest::newRow("indent changed") << listItem() << on<ListItemNode>([](auto& n) { n.setIndent(2); }) << 1;
    QTest::newRow("index same") << listItem() << on<ListItemNode>([](auto& n) { n.setIndex(3); }) << 0;
    QTest::newRow("index changed") << listItem() << on<ListItemNode>([](auto& n) { n.setIndex(4); }) << 1;
    // Toggling has no "same value" case: each call flips the state, so two calls give two
    // notifications although the item ends where it began.
    QTest::newRow("triggerCheck twice") << listItem() << on<ListItemNode>([](auto& n) {
        n.triggerCheck();
        n.triggerCheck();
    }) << 2;
    QTest::newRow("code language same") << code() << on<CodeNode>([](auto& n) { n.setAltText("cpp"); }) << 0;
    QTest::newRow("code language changed") << code() << on<CodeNode>([](auto& n) { n.setAltText("js"); }) << 1;
    QTest::newRow("nodesTable header same") << nodesTable() << on<TableNode>([](auto& n) { n.setHasHeader(false); }) << 0;
    QTest::newRow("nodesTable header changed") << nodesTable() << on<TableNode>([](auto& n) { n.setHasHeader(true); }) << 1;
    // The column setters do not compare with the old value. Setting "left" twice still counts 2,
    // and the width makes 3.
    QTest::newRow("nodesTable columns always") << nodesTable() << on<TableNode>([](auto& n) {
        n.setColAlign({"left"});
        n.setColAlign({"left"});
        n.setColWidth({4});
    }) << 3;
    QTest::newRow("nodesTable isRight same") << nodesTable() << on<TableNode>([](auto& n) { n.setIsRight(true); }) << 0;
    QTest::newRow("latex text same") << latex() << on<LatexNode>([](auto& n) { n.setText("e=mc^2"); }) << 0;
    // Three different properties change once each, so the count is 3.
    QTest::newRow("latex text and altText") << latex() << on<LatexNode>([](auto& n) {
        n.setText("a");
        n.setAltText("l");
        n.setIsRight(false);
    }) << 3;
    QTest::newRow("image url same") << image() << on<ImageNode>([](auto& n) { n.setImageUrl("{FILE}/a.png"); }) << 0;
    // The second 0.5 equals the stored value and is silent, so only the first call counts.
    QTest::newRow("image progress") << image() << on<ImageNode>([](auto& n) {
        n.setProgress(0.5);
        n.setProgress(0.5);
    }) << 1;
    // NaN compares unequal to itself, so the check for an unchanged value never holds and both
    // calls notify.
    QTest::newRow("image NaN progress always") << image() << on<ImageNode>([](auto& n) {
        n.setProgress(std::nan(""));
        n.setProgress(std::nan(""));
    }) << 2;
    // Completion is recorded silently. The QVERIFY shows that the flag was set, which a count of 0
    // alone would not prove. A failing QVERIFY here returns only from the lambda, and the count is
    // still compared afterwards.
    QTest::newRow("image completed never") << image() << on<ImageNode>([](auto& n) {
        n.setIsCompleted();
        n.setIsCompleted();
        QVERIFY(n.isCompleted());
    }) << 0;
    // Loading counts once because the second true changes nothing. The new source and the new
    // alternative text add one each: 1 + 1 + 1 = 3.
    QTest::newRow("file loading") << file() << on<FileNode>([](auto& n) {
        n.setIsLoading(true);
        n.setIsLoading(true);
        n.setSrc("{FILE}/b");
        n.setAltText("b");
    }) << 3;
    QTest::newRow("file isRecord already off") << file() << on<FileNode>([](auto& n) { n.setIsRecord(false); }) << 0;
    // The record flag only goes one way. Asking for true on a node built without it leaves it
    // false and notifies nobody.
    QTest::newRow("file isRecord cannot switch on") << file() << on<FileNode>([](auto& n) {
        n.setIsRecord(true);
        QVERIFY(!n.isRecord());
    }) << 0;
    // Starting from true, the first call switches the flag off and notifies; the second finds it
    // already off.
    QTest::newRow("file isRecord switched off") << file(true) << on<FileNode>([](auto& n) {
        n.setIsRecord(false);
        n.setIsRecord(false);
        QVERIFY(!n.isRecord());
    }) << 1;
}

// The listener is attached just before the action, so nothing from construction is counted. It
// captures the local count by reference and is not removed, so each row needs a node of its own.
void TestDocumentNodes::notifications()
{
    QFETCH(DocumentNodePtr, node);
    QFETCH(NodeAction, action);
    QFETCH(int, expected);

    int count = 0;
    node->addListener([&] { ++count; });
    action(*node);
    QCOMPARE(count, expected);
}

// A text node listens to its AttributedText and passes that object's notifications on to its own
// listeners.
void TestDocumentNodes::textNodeForwardsItsText()
{
    auto node = std::make_shared<ParagraphNode>(QStringLiteral("p"), plain("abcdef"));
    int count = 0;
    node->addListener([&] { ++count; });
    // Changes the text object directly, without calling the node, so the single notification must
    // have been forwarded.
    node->text()->addAttribution(Attributions::bold(), {0, 2});
    QCOMPARE(count, 1);

    // After a new text is set, the old one no longer reaches the node.
    const std::shared_ptr<AttributedText> old = node->text();
    node->setText(plain("xyz"));
    QCOMPARE(count, 2);
    // The local pointer keeps the replaced text alive so it can still notify. The count staying at
    // 2 shows that setText detached the node from it.
    old->notifyListeners();
    QCOMPARE(count, 2);
    node->text()->notifyListeners();
    QCOMPARE(count, 3);
}

// setText compares by content, in both the value and the shared pointer overload. Equal text is
// dropped and the existing object stays, so code holding node->text() keeps a pointer to the live
// text.
void TestDocumentNodes::setTextToEqualValueKeepsObject()
{
    auto node = std::make_shared<ParagraphNode>(QStringLiteral("p"), plain("abc"));
    const std::shared_ptr<AttributedText> original = node->text();
    int count = 0;
    node->addListener([&] { ++count; });
    node->setText(plain("abc"));
    node->setText(std::make_shared<AttributedText>(QStringLiteral("abc")));
    QCOMPARE(count, 0);
    // Comparing shared pointers checks identity, not content, which is the point of this line.
    QCOMPARE(node->text(), original);
}

// Rows pair two nodes with the expected result of equals. Several expect true for nodes that
// visibly differ, which records the fields that equality leaves out.
void TestDocumentNodes::equality_data()
{
    QTest::addColumn<DocumentNodePtr>("a");
    QTest::addColumn<DocumentNodePtr>("b");
    QTest::addColumn<bool>("equal");

    const AttributedText t = plain("abc");
    // The two maps hold the same entries written in a different order. QVariantMap sorts by key,
    // so they compare equal.
    QVariantMap m1{{"blockType", blockTypeValue("header1")}, {"x", 1}};
    QVariantMap m2{{"x", 1}, {"blockType", blockTypeValue("header1")}};
    QTest::newRow("paragraphs, same metadata") << DocumentNodePtr(std::make_shared<ParagraphNode>("p", t, m1))
                                               << DocumentNodePtr(std::make_shared<ParagraphNode>("p", t, m2)) << true;
    QTest::newRow("paragraphs, other block type")
        << DocumentNodePtr(std::make_shared<ParagraphNode>("p", t, m1))
        << DocumentNodePtr(std::make_shared<ParagraphNode>("p", t)) << false;
    // Identical id and text are not enough: the concrete type takes part in equality.
    QTest::newRow("paragraph vs text node, same data")
        << DocumentNodePtr(std::make_shared<ParagraphNode>("p", t)) << DocumentNodePtr(std::make_shared<TextNode>("p", t))
        << false;
    // Same characters, but the second has bold from offset 0 to 1, so spans count as part of the
    // text's value.
    QTest::newRow("paragraphs, other spans")
        << DocumentNodePtr(std::make_shared<ParagraphNode>("p", t))
        << DocumentNodePtr(std::make_shared<ParagraphNode>(
               "p", AttributedText("abc", AttributedSpans({SpanMarker(Attributions::bold(), 0, SpanMarkerType::start),
                                                          SpanMarker(Attributions::bold(), 1, SpanMarkerType::end)}))))
        << false;

    // One item is checked and the other has index 7. Neither property takes part in equality, so
    // the pair is equal and must also share a hash.
    auto checked = std::make_shared<ListItemNode>("l", ListItemType::checkbox, 0, t);
    checked->triggerCheck();
    QTest::newRow("list items differing only in isCheck and index")
        << DocumentNodePtr(checked)
        << DocumentNodePtr(std::make_shared<ListItemNode>("l", ListItemType::checkbox, 0, t, 7)) << true;
    QTest::newRow("list items, other indent")
        << DocumentNodePtr(std::make_shared<ListItemNode>("l", ListItemType::checkbox, 0, t))
        << DocumentNodePtr(std::make_shared<ListItemNode>("l", ListItemType::checkbox, 1, t)) << false;
    QTest::newRow("list items, other type")
        << DocumentNodePtr(std::make_shared<ListItemNode>("l", ListItemType::ordered, 0, t))
        << DocumentNodePtr(std::make_shared<ListItemNode>("l", ListItemType::unordered, 0, t)) << false;
    // Code nodes compare id and language but not their text, so "a" and "b" are equal here. Do not
    // use equals to detect an edit of the code.
    QTest::newRow("code, other text") << DocumentNodePtr(std::make_shared<CodeNode>("c", plain("a"), "cpp"))
                                      << DocumentNodePtr(std::make_shared<CodeNode>("c", plain("b"), "cpp")) << true;
    QTest::newRow("code, other language") << DocumentNodePtr(std::make_shared<CodeNode>("c", t, "cpp"))
                                          << DocumentNodePtr(std::make_shared<CodeNode>("c", t, "js")) << false;
    // Cell contents are ignored in the same way: tables with "a" and "b" under one id are equal.
    QTest::newRow("tables, other cells")
        << DocumentNodePtr(std::make_shared<TableNode>("t", QList<QStringList>{{"a"}}))
        << DocumentNodePtr(std::make_shared<TableNode>("t", QList<QStringList>{{"b"}})) << true;
    QTest::newRow("rules, other id") << DocumentNodePtr(std::make_shared<HorizontalRuleNode>("r1"))
                                     << DocumentNodePtr(std::make_shared<HorizontalRuleNode>("r2")) << false;
    QTest::newRow("latex, same") << latex() << latex() << true;
    QTest::newRow("latex, other formula") << latex()
                                          << DocumentNodePtr(std::make_shared<LatexNode>("$$", "x", "e=mc^3")) << false;
    QTest::newRow("image, same") << image() << image() << true;
    QTest::newRow("image, other alt") << image() << DocumentNodePtr(std::make_shared<ImageNode>("cap", "i", "{FILE}/a.png"))
                                      << false;
    // The record flag is left out of file equality.
    QTest::newRow("file, same but recording") << file() << file(true) << true;
    QTest::newRow("file, other src") << file() << DocumentNodePtr(std::make_shared<FileNode>("a.txt", "f", "{FILE}/b"))
                                     << false;
    QTest::newRow("rule vs nodesTable, same id") << DocumentNodePtr(std::make_shared<HorizontalRuleNode>("t")) << nodesTable()
                                            << false;
}

// Checks both directions, since equality must be symmetric across different types too. Hashes are
// compared only for equal nodes, because unequal ones may legally collide.
void TestDocumentNodes::equality()
{
    QFETCH(DocumentNodePtr, a);
    QFETCH(DocumentNodePtr, b);
    QFETCH(bool, equal);

    QCOMPARE(a->equals(*b), equal);
    QCOMPARE(b->equals(*a), equal);
    if (equal)
        QCOMPARE(a->hashCode(), b->hashCode());
}

void TestDocumentNodes::copyContent_data()
{
    QTest::addColumn<DocumentNodePtr>("node");
    QTest::addColumn<NodeSelection>("selection");
    QTest::addColumn<QString>("expected");

    // Base 2 lies after extent 1. The range is normalised to 1..2 with an exclusive end, which
    // picks "b" out of "abc".
    QTest::newRow("paragraph") << paragraph() << NodeSelection(TextNodeSelection(2, 1)) << "b";
    QTest::newRow("code") << code() << NodeSelection(TextNodeSelection(0, 3)) << "x=1";
    QTest::newRow("rule") << DocumentNodePtr(std::make_shared<HorizontalRuleNode>("r")) << NodeSelection(BinarySelection())
                          << "---";
    // A table yields an empty string rather than its cells or an error.
    QTest::newRow("nodesTable gives no cells") << nodesTable() << NodeSelection(BinarySelection()) << "";
    QTest::newRow("latex") << latex() << NodeSelection(BinarySelection()) << "e=mc^2";
    QTest::newRow("image") << image() << NodeSelection(BinarySelection()) << "{FILE}/a.png";
    QTest::newRow("file") << file() << NodeSelection(BinarySelection()) << "{FILE}/a.txt||3";
}

void TestDocumentNodes::copyContent()
{
    QFETCH(DocumentNodePtr, node);
    QFETCH(NodeSelection, selection);
    QFETCH(QString, expected);
    QCOMPARE(node->copyContent(selection), expected);
}

// Nodes without text accept only a BinarySelection for copying and throw otherwise. The message
// carries the concrete class name, so it is compared in full. QFAIL returns from the test, so a
// missing exception in the first block skips the second.
void TestDocumentNodes::binaryCopyContentNeedsBinarySelection()
{
    try {
        (void)nodesTable()->copyContent(TextNodeSelection(0, 1));
        QFAIL("expected an error");
    } catch (const DocumentException& e) {
        QCOMPARE(e.message(), QStringLiteral("TableNode can only copy content from a BinarySelection."));
    }
    try {
        (void)HorizontalRuleNode("r").copyContent(TextNodeSelection(0, 1));
        QFAIL("expected an error");
    } catch (const DocumentException& e) {
        QCOMPARE(e.message(), QStringLiteral("HorizontalRuleNode can only copy content from a BinarySelection."));
    }
}

void TestDocumentNodes::textPositions()
{
    const ParagraphNode node("p", plain("hello"));
    QCOMPARE(node.beginningPosition(), NodePosition(TextNodePosition(0)));
    // The end position is the offset after the last character, so "hello" gives 5 and an empty
    // text gives 0, equal to its beginning.
    QCOMPARE(node.endPosition(), NodePosition(TextNodePosition(5)));
    const ParagraphNode empty("e", plain(""));
    QCOMPARE(empty.endPosition(), empty.beginningPosition());

    // Both positions have offset 3 and differ only in affinity. Selection goes by offset alone,
    // and on a tie both functions return their second argument.
    const NodePosition up(TextNodePosition(3, TextAffinity::upstream));
    const NodePosition down(TextNodePosition(3, TextAffinity::downstream));
    QCOMPARE(node.selectUpstreamPosition(up, down), down);
    QCOMPARE(node.selectDownstreamPosition(up, down), down);
    QCOMPARE(node.selectUpstreamPosition(TextNodePosition(4), TextNodePosition(1)), NodePosition(TextNodePosition(1)));
    QCOMPARE(node.selectDownstreamPosition(TextNodePosition(4), TextNodePosition(1)), NodePosition(TextNodePosition(4)));

    // The selection keeps the given order in base and extent, 4 and 1, while start and end return
    // them sorted as 1 and 4.
    const NodeSelection selection = node.computeSelection(TextNodePosition(4), TextNodePosition(1));
    QCOMPARE(selection.asText()->baseOffset, 4);
    QCOMPARE(selection.asText()->extentOffset, 1);
    QCOMPARE(selection.asText()->start(), 1);
    QCOMPARE(selection.asText()->end(), 4);
    QVERIFY(!selection.asText()->isDirectional);
}

// Selecting between positions checks their type and names the offending argument, position1 or
// position2, in the message.
void TestDocumentNodes::positionTypeErrors()
{
    const ParagraphNode text("p", plain("abc"));
    try {
        (void)text.selectUpstreamPosition(TextNodePosition(0), BinaryNodePosition());
        QFAIL("expected an error");
    } catch (const DocumentException& e) {
        QCOMPARE(e.message(), QStringLiteral("Expected a TextNodePosition for position2 but received a BinaryNodePosition"));
    }
    const auto t = nodesTable();
    try {
        // The first argument is checked first even when both are wrong.
        (void)t->selectUpstreamPosition(TextNodePosition(0), TextNodePosition(1));
        QFAIL("expected an error");
    } catch (const DocumentException& e) {
        QCOMPARE(e.message(), QStringLiteral("Expected a BinaryNodePosition for position1 but received a TextNodePosition"));
    }
    QCOMPARE(t->selectDownstreamPosition(BinaryNodePosition(), BinaryNodePosition()), NodePosition(BinaryNodePosition()));
    // Unlike the select functions, computeSelection on a table does not check position types. Text
    // positions 0 and 9 are accepted and give the whole-node BinarySelection.
    QCOMPARE(t->computeSelection(TextNodePosition(0), TextNodePosition(9)), NodeSelection(BinarySelection()));
}

void TestDocumentNodes::binaryValues()
{
    // Pins the exact hash value, so a change of the hash function shows up here.
    QCOMPARE(qHash(BinarySelection()), size_t(1231));
    QCOMPARE(NodeSelection(BinarySelection()), NodeSelection(BinarySelection::all()));
    // A collapsed text selection at 0 must not be mistaken for a binary one: the kind is compared
    // as well as the content.
    QVERIFY(NodeSelection(BinarySelection()) != NodeSelection(TextNodeSelection(0, 0)));
    QCOMPARE(NodePosition(BinaryNodePosition()), NodePosition(BinaryNodePosition::included()));
    QCOMPARE(qHash(NodePosition(TextNodePosition(3))), qHash(NodePosition(TextNodePosition(3))));
    QCOMPARE(toString(ListItemType::checkbox), QStringLiteral("ListItemType.checkbox"));
}

void TestDocumentNodes::tableColumnsCopyTheGivenList()
{
    TableNode node("t", {{"a", "b", "c"}});
    // Without a call to setColWidth there is no width list at all, which is distinct from an empty
    // list.
    QVERIFY(!node.colWidth());
    QList<int> widths{4, 6, 8};
    node.setColWidth(widths);
    // Changes only the caller's list. The node must still report 4, 6, 8, because it stored its
    // own values.
    widths[0] = 99;
    QCOMPARE(*node.colWidth(), (QList<int>{4, 6, 8}));
    // A new list replaces the old one whole. One entry is accepted for a table of three columns,
    // so readers cannot assume one width per column.
    node.setColWidth({2});
    QCOMPARE(*node.colWidth(), QList<int>{2});
    node.setColAlign({"left", "center"});
    QCOMPARE(*node.colAlign(), (QStringList{"left", "center"}));
}

// A table built from no rows still ends up with one, so code using rows() can count on a first
// row.
void TestDocumentNodes::emptyTableGetsARow()
{
    const TableNode node("t", {});
    QCOMPARE(node.rows().size(), 1);
}

// The block type lives in the metadata map, and the typed accessors are a view on that entry.
void TestDocumentNodes::paragraphBlockType()
{
    ParagraphNode node("p", plain("Title"), {{ParagraphNode::blockTypeKey, blockTypeValue("header2")}});
    QCOMPARE(node.blockType(), QStringLiteral("header2"));
    QCOMPARE(*node.blockTypeAttribution(), Attribution(Attributions::header(2)));
    int count = 0;
    node.addListener([&] { ++count; });
    // Equal to the stored type, so it is silent.
    node.setBlockType("header2");
    QCOMPARE(count, 0);
    // An empty block type removes the key instead of storing an empty value, and that counts as
    // one change.
    node.setBlockType(QString());
    QCOMPARE(count, 1);
    QVERIFY(!node.metadata().contains("blockType"));
    QCOMPARE(node.blockType(), QString());
    // Each node owns its metadata.
    ParagraphNode other("q", plain(""));
    // Changes the map in place through the returned reference. The first node must not see the new
    // key, which rules out a shared default map.
    other.metadata().insert("x", 1);
    QVERIFY(!node.metadata().contains("x"));
}

void TestDocumentNodes::disposeStopsForwarding()
{
    auto node = std::make_shared<ParagraphNode>("p", plain("abc"));
    int count = 0;
    node->addListener([&] { ++count; });
    // Taken before dispose so the text can be used afterwards to test the cut connection from its
    // side.
    const std::shared_ptr<AttributedText> text = node->text();
    node->dispose();
    text->notifyListeners();
    // After dispose the node's own listeners are gone too, so even a direct notification reaches
    // nobody.
    node->notifyListeners();
    QCOMPARE(count, 0);
    // The node has also removed itself from the text, so a text that outlives the node holds no
    // callback into it.
    QVERIFY(!text->hasListeners());
}

// Supplies main with a core application and no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestDocumentNodes)
#include "tst_document_nodes.moc"
