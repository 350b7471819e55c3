/*
 * Exercises the document model: node edits, lookup, ordering of positions, selections, the
 * composer, the editor and logging. Many tests build a fresh Fixture, change its document directly
 * or through an editor, then compare the node ids and two counters. One counter follows the change
 * callback, which runs for changes forwarded from nodes; the other follows a document listener,
 * which is told of those and of structural changes too. The fixture calls addListeners() up front,
 * because a node's own changes reach the document only through an attached forwarder.
 */
#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/document_layout.h"
#include "document/document_node_selection.h"
#include "document/edit_context.h"
#include "document/horizontal_rule_node.h"
#include "document/document_log.h"
#include "document/logger.h"
#include "document/movement_modifier.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"

#include <QRegularExpression>
#include <QtTest>

// Needed for these types to be used as test data columns and read back with QFETCH.
Q_DECLARE_METATYPE(DocumentSelection)
Q_DECLARE_METATYPE(DocumentPosition)

namespace {
// Makes a new node on each call, so a paragraph built inline in a test is never one of the
// fixture's nodes. The default text has ten characters, which leaves room for the offsets used
// below.
std::shared_ptr<ParagraphNode> para(const QString& id, const QString& text = QStringLiteral("abcdefghij"))
{
    return std::make_shared<ParagraphNode>(id, AttributedText(text));
}

DocumentPosition at(const QString& id, int offset) { return {id, TextNodePosition(offset)}; }

// Three paragraphs "a", "b", "c" and a rule "r" at the end.
struct Fixture {
    std::shared_ptr<ParagraphNode> a = para("a");
    std::shared_ptr<ParagraphNode> b = para("b");
    std::shared_ptr<ParagraphNode> c = para("c");
    std::shared_ptr<HorizontalRuleNode> r = std::make_shared<HorizontalRuleNode>("r");
    // Must be declared before document, which is built from it. The document shares this list
    // rather than copying it, and some tests rely on that.
    std::shared_ptr<NodeList> list = std::make_shared<NodeList>(NodeList{a, b, c, r});
    MutableDocument document{list};
    // Goes up once for each structural change and once for each forwarded node change.
    int documentNotifications = 0;
    // Goes up for forwarded node changes only.
    int callbacks = 0;

    Fixture()
    {
        document.addListeners();
        document.setChangeCallback([this] { ++callbacks; });
        document.addListener([this] { ++documentNotifications; });
    }

    QStringList ids() const
    {
        QStringList out;
        for (const DocumentNodePtr& n : document.nodes())
            out << n->id();
        return out;
    }
};
} // namespace

class TestDocumentModel : public QObject {
    Q_OBJECT

private slots:
    void insertNodeAt_data();
    void insertNodeAt();
    void insertBeforeAndAfter();
    void insertManyAfter();
    void deleteNodeAt_data();
    void deleteNodeAt();
    void deleteNode();
    void replaceNode();
    void replaceNodeOfAbsentNodeThrows();
    void neighbours();
    void rangeAndNodesInside();
    void missingPositionThrows();
    void forwardingRunsCallbackThenListeners();
    void addListenersAttachesOnce();
    void detachedNodeNoLongerForwards();
    void documentListSharedWithBuilder();
    void documentOutlivedByNodes();
    void documentEquality();
    void collapse_data();
    void collapse();
    void ordering();
    void doesSelectionContainPosition_data();
    void doesSelectionContainPosition();
    void affinity();
    void composerSelection();
    void composerPreferences();
    void executeCommand();
    void createNodeId();
    void editContextResolvesLayoutOnEveryRead();
    void valueForms();
    void logger();
};

void TestDocumentModel::insertNodeAt_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("notifications");

    QTest::newRow("front") << 0 << QStringList{"n", "a", "b", "c", "r"} << 1;
    // The valid range is 0 to the node count, both included. With four nodes, 4 appends while 5
    // and -1 leave the document as it was.
    QTest::newRow("count appends") << 4 << QStringList{"a", "b", "c", "r", "n"} << 1;
    QTest::newRow("count + 1 does nothing") << 5 << QStringList{"a", "b", "c", "r"} << 0;
    QTest::newRow("negative does nothing") << -1 << QStringList{"a", "b", "c", "r"} << 0;
}

void TestDocumentModel::insertNodeAt()
{
    QFETCH(int, index);
    QFETCH(QStringList, expected);
    QFETCH(int, notifications);

    Fixture f;
    auto node = para("n");
    // The document is a member of the fixture on the stack, so the shared pointer gets a deleter
    // that does nothing. With the default one the editor would delete an object it does not own.
    DocumentEditor editor(std::shared_ptr<MutableDocument>(&f.document, [](MutableDocument*) {}));
    editor.executeCommand(EditorCommandFunction(
        [&](MutableDocument&, DocumentEditorTransaction& transaction) { transaction.insertNodeAt(index, node); }));
    QCOMPARE(f.ids(), expected);
    QCOMPARE(f.documentNotifications, notifications);
    QCOMPARE(f.callbacks, 0); // structural changes do not run the change callback
    // A refused node must not get a forwarder, so the expected count also tells whether the node
    // is attached.
    QCOMPARE(f.document.isForwarding(*node), notifications > 0);
}

void TestDocumentModel::insertBeforeAndAfter()
{
    Fixture f;
    auto n1 = para("n1");
    auto n2 = para("n2");
    // The anchor b moves from index 1 to 2 with this insert, and the next call must find it there
    // to put n2 right behind it.
    f.document.insertNodeBefore(n1, f.b);
    f.document.insertNodeAfter(n2, f.b);
    QCOMPARE(f.ids(), (QStringList{"a", "n1", "b", "n2", "c", "r"}));
    QCOMPARE(f.documentNotifications, 2);

    // An absent anchor changes nothing and notifies nobody.
    f.document.insertNodeBefore(para("x"), para("absent"));
    f.document.insertNodeAfter(para("y"), para("absent"));
    QCOMPARE(f.document.nodeCount(), 6);
    QCOMPARE(f.documentNotifications, 2);

    // Inserting a node twice never attaches the forwarder twice.
    f.document.insertNodeAt(0, n1);
    n1->notifyListeners();
    QCOMPARE(f.callbacks, 1);
}

void TestDocumentModel::insertManyAfter()
{
    Fixture f;
    auto m1 = para("m1");
    auto m2 = para("m2");
    auto m3 = para("m3");
    QCOMPARE(f.document.getNodeById("c"), f.c); // an index hint taken before the insert
    // The null entry is skipped and the others keep their order: m1, m2 and m3 take indexes 2, 3
    // and 4, and c moves from 2 to 5.
    f.document.insertNodesAfter(NodeList{m1, nullptr, m2, m3}, f.b);
    QCOMPARE(f.ids(), (QStringList{"a", "b", "m1", "m2", "m3", "c", "r"}));
    QCOMPARE(f.documentNotifications, 1); // one change for the whole run
    // Index 2, where c was found before, now holds m1, so a remembered index has to be checked or
    // dropped after an insert.
    QCOMPARE(f.document.getNodeById("c"), f.c);
    QCOMPARE(f.document.getNodeIndex(*m3), 4);
    m2->notifyListeners(); // each inserted node forwards its own changes
    QCOMPARE(f.callbacks, 1);

    // After the last node, an absent anchor, or nothing to insert.
    f.document.insertNodesAfter(NodeList{para("z")}, f.r);
    QCOMPARE(f.ids().constLast(), QStringLiteral("z"));
    f.document.insertNodesAfter(NodeList{para("y")}, para("absent"));
    f.document.insertNodesAfter(NodeList{}, f.a);
    // Four original nodes, three from the first run and z make eight. The absent anchor and the
    // empty list added nothing.
    QCOMPARE(f.document.nodeCount(), 8);
    QCOMPARE(f.documentNotifications, 3); // the forwarded change and the insert after "r"
}

void TestDocumentModel::deleteNodeAt_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("first") << 0 << QStringList{"b", "c", "r"};
    QTest::newRow("last") << 3 << QStringList{"a", "b", "c"};
    QTest::newRow("-1") << -1 << QStringList{"a", "b", "c", "r"};
    QTest::newRow("count") << 4 << QStringList{"a", "b", "c", "r"};
}

void TestDocumentModel::deleteNodeAt()
{
    QFETCH(int, index);
    QFETCH(QStringList, expected);

    Fixture f;
    // Null for the rows -1 and 4, which marks them as out of range. Otherwise the pointer keeps
    // the node alive so that it can be queried after the deletion.
    const DocumentNodePtr removed = f.document.nodeAt(index);
    // An ignored message that never arrives fails the test, so it is only announced when debug
    // output is on.
    if (!removed && QLoggingCategory::defaultCategory()->isDebugEnabled())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Could not delete node. Index out of range: ")
                                                    + QString::number(index)));
    f.document.deleteNodeAt(index);
    QCOMPARE(f.ids(), expected);
    QCOMPARE(f.documentNotifications, removed ? 1 : 0);
    if (removed)
        QVERIFY(!f.document.isForwarding(*removed));
}

void TestDocumentModel::deleteNode()
{
    Fixture f;
    // The result tells whether the node was found. The second call with the same node returns
    // false, yet listeners are told both times.
    QVERIFY(f.document.deleteNode(f.b));
    QCOMPARE(f.ids(), (QStringList{"a", "c", "r"}));
    QVERIFY(!f.document.deleteNode(f.b));
    QCOMPARE(f.documentNotifications, 2); // also when nothing was removed
}

void TestDocumentModel::replaceNode()
{
    Fixture f;
    // The table takes over the id b, so the list of ids looks the same after the replacement. Only
    // the pointer comparison below shows that the node was exchanged.
    auto table = std::make_shared<TableNode>("b", QList<QStringList>{{"x"}});
    f.document.replaceNode(f.b, table);
    QCOMPARE(f.ids(), (QStringList{"a", "b", "c", "r"}));
    QCOMPARE(f.document.nodeAt(1), DocumentNodePtr(table));
    QCOMPARE(f.documentNotifications, 1);
    QVERIFY(!f.document.isForwarding(*f.b));
    // A change to the new node reaches the callback, while the replaced paragraph, notified below,
    // must leave the count at 1.
    table->setHasHeader(true);
    QCOMPARE(f.callbacks, 1);
    f.b->notifyListeners();
    QCOMPARE(f.callbacks, 1);
}

void TestDocumentModel::replaceNodeOfAbsentNodeThrows()
{
    Fixture f;
    try {
        f.document.replaceNode(para("ghost"), para("new"));
        QFAIL("expected an error");
    } catch (const DocumentException& e) {
        QCOMPARE(e.message(), QStringLiteral("Could not find oldNode: ghost"));
    }
    // The error comes before any change: the order is intact and no listener was told.
    QCOMPARE(f.ids(), (QStringList{"a", "b", "c", "r"}));
    QCOMPARE(f.documentNotifications, 0);
}

void TestDocumentModel::neighbours()
{
    Fixture f;
    // The first node has nothing before it and the last nothing after it. Both lookups return null
    // instead of wrapping round or throwing, as does the one for a node outside the document.
    QVERIFY(!f.document.getNodeBefore(f.a));
    QVERIFY(!f.document.getNodeAfter(f.r));
    QCOMPARE(f.document.getNodeAfter(f.a), DocumentNodePtr(f.b));
    QCOMPARE(f.document.getNodeBefore(f.c), DocumentNodePtr(f.b));
    QVERIFY(!f.document.getNodeAfter(para("absent")));
    QCOMPARE(f.document.getNodeById("c"), DocumentNodePtr(f.c));
    // The position is resolved through its node id.
    QCOMPARE(f.document.getNode(at("b", 3)), DocumentNodePtr(f.b));
    QVERIFY(!f.document.getNodeById("zz"));
    QCOMPARE(f.document.getNodeIndex(f.c), 2);
    QVERIFY(!f.document.nodeAt(9));
}

void TestDocumentModel::rangeAndNodesInside()
{
    Fixture f;
    // In one node, start is the second argument whatever the offsets.
    const DocumentRange same = f.document.getRangeBetween(at("b", 1), at("b", 7));
    QCOMPARE(same.start, at("b", 7));
    QCOMPARE(same.end, at("b", 1));
    // Across nodes the document order decides, not the order of the arguments or the offsets: a
    // comes before c, so a becomes the start.
    const DocumentRange across = f.document.getRangeBetween(at("c", 0), at("a", 5));
    QCOMPARE(across.start, at("a", 5));
    QCOMPARE(across.end, at("c", 0));

    // Both end nodes are included and the result follows the document, although the later position
    // is passed first.
    NodeList inside = f.document.getNodesInside(at("c", 0), at("a", 5));
    QCOMPARE(inside.size(), 3);
    QCOMPARE(inside.first(), DocumentNodePtr(f.a));
    QCOMPARE(inside.last(), DocumentNodePtr(f.c));
    // Two positions in one node give that node once.
    QCOMPARE(f.document.getNodesInside(at("b", 0), at("b", 2)).size(), 1);
}

void TestDocumentModel::missingPositionThrows()
{
    Fixture f;
    try {
        (void)f.document.getNodesInside(at("ghost", 1), at("a", 0));
        // Reached only if nothing was thrown, so a call that quietly accepts the unknown node
        // fails the test.
        QFAIL("expected an error");
    } catch (const DocumentException& e) {
        QCOMPARE(e.message(), QStringLiteral("No such position in document: [DocumentPosition] - node: \"ghost\", "
                                             "position: ([TextNodePosition] - 1, TextAffinity.downstream)"));
    }
    QVERIFY_THROWS_EXCEPTION(DocumentException, (void)f.document.getRangeBetween(at("a", 0), at("ghost", 0)));
    // The missing node is the extent here and the base in the next check, so both ends have to be
    // resolved whichever way the selection collapses.
    QVERIFY_THROWS_EXCEPTION(DocumentException,
                             (void)DocumentSelection(at("a", 0), at("ghost", 0)).collapseDownstream(f.document));
    QVERIFY_THROWS_EXCEPTION(DocumentException,
                             (void)DocumentSelection(at("ghost", 0), at("a", 1)).collapseUpstream(f.document));
}

void TestDocumentModel::forwardingRunsCallbackThenListeners()
{
    Fixture f;
    QStringList order;
    f.document.setChangeCallback([&] { order << "callback"; });
    f.document.addListener([&] { order << "listener"; });
    // The edit is made on the text, not on the node, so it has to travel from the text to the
    // node, then to the document, which runs its callback before its listeners.
    f.a->text()->addAttribution(Attributions::bold(), {0, 1});
    QCOMPARE(order, (QStringList{"callback", "listener"}));
    // Layout fields never reach the document.
    f.a->setInd(2);
    f.a->setWid(3);
    f.a->setIsShow(false);
    QCOMPARE(order.size(), 2);
}

void TestDocumentModel::addListenersAttachesOnce()
{
    Fixture f;
    // The fixture has already attached the nodes once. If each call added a forwarder, the one
    // change to b would be counted three times.
    f.document.addListeners();
    f.document.addListeners();
    f.b->notifyListeners();
    QCOMPARE(f.callbacks, 1);
    QCOMPARE(f.documentNotifications, 1);
    // A node that already has another listener still gets the forwarder.
    auto late = para("late");
    late->addListener([] {});
    // Appending to the shared list goes past the document, so late gets no forwarder until the
    // next addListeners().
    f.list->append(late);
    f.document.addListeners();
    late->notifyListeners();
    // One callback came from b and one from late.
    QCOMPARE(f.callbacks, 2);
}

void TestDocumentModel::detachedNodeNoLongerForwards()
{
    Fixture f;
    // Removing the node must also detach its forwarder, since f.c keeps the node alive and able to
    // notify.
    f.document.deleteNode(f.c);
    f.c->notifyListeners();
    QCOMPARE(f.callbacks, 0);
}

void TestDocumentModel::documentListSharedWithBuilder()
{
    Fixture f;
    f.document.insertNodeAt(0, para("n"));
    // The document works on the very list it was given, so the holder of that list sees the insert
    // without asking the document.
    QCOMPARE(f.list->size(), 5);
    QCOMPARE(f.list->first()->id(), QStringLiteral("n"));
}

void TestDocumentModel::documentOutlivedByNodes()
{
    auto node = para("keep");
    {
        // The inner scope destroys the document while the node lives on. Its destructor has to
        // take the forwarder off the node, or the later notification would call into a dead
        // object.
        MutableDocument document(NodeList{node});
        document.addListeners();
        QVERIFY(document.isForwarding(*node));
    }
    QVERIFY(!node->hasListeners());
    node->notifyListeners(); // no dangling forwarder

    // A second document over the same node forwards on its own.
    MutableDocument first(NodeList{node});
    MutableDocument second(NodeList{node});
    // Each document needs a forwarder of its own. If attaching only asked whether the node already
    // had a listener, second would stay silent and b would be 0.
    first.addListeners();
    second.addListeners();
    int a = 0, b = 0;
    first.setChangeCallback([&] { ++a; });
    second.setChangeCallback([&] { ++b; });
    node->notifyListeners();
    QCOMPARE(a, 1);
    QCOMPARE(b, 1);
}

void TestDocumentModel::documentEquality()
{
    // The nodes of d1 and d2 are separate objects with the same ids and texts, so equality goes by
    // content. d3 shows that the order of the nodes counts as well.
    const MutableDocument d1(NodeList{para("a", "x"), para("b", "y")});
    const MutableDocument d2(NodeList{para("a", "x"), para("b", "y")});
    const MutableDocument d3(NodeList{para("b", "y"), para("a", "x")});
    QVERIFY(d1 == d2);
    QCOMPARE(qHash(d1), qHash(d2));
    QVERIFY(!(d1 == d3));
}

void TestDocumentModel::collapse_data()
{
    QTest::addColumn<DocumentSelection>("selection");
    QTest::addColumn<DocumentPosition>("downstream");
    QTest::addColumn<DocumentPosition>("upstream");

    // Downstream means the end that comes later in the document, whichever of base and extent
    // holds it. Here the base at 5 is later than the extent at 2.
    QTest::newRow("one node, backwards") << DocumentSelection(at("b", 5), at("b", 2)) << at("b", 5) << at("b", 2);
    QTest::newRow("one node, forwards") << DocumentSelection(at("b", 2), at("b", 7)) << at("b", 7) << at("b", 2);
    QTest::newRow("base in a later node") << DocumentSelection(at("c", 0), at("a", 9)) << at("c", 0) << at("a", 9);
    // The node order wins over the offsets: position 1 in c is downstream of position 7 in a.
    QTest::newRow("base first, extent offset smaller") << DocumentSelection(at("a", 7), at("c", 1)) << at("c", 1)
                                                       << at("a", 7);
    QTest::newRow("collapsed stays") << DocumentSelection::collapsed(at("b", 3)) << at("b", 3) << at("b", 3);
    // The rule has no text offset, so its place after c in the document is all that decides.
    QTest::newRow("rule") << DocumentSelection(at("c", 4), DocumentPosition("r", BinaryNodePosition()))
                          << DocumentPosition("r", BinaryNodePosition()) << at("c", 4);
}

void TestDocumentModel::collapse()
{
    QFETCH(DocumentSelection, selection);
    QFETCH(DocumentPosition, downstream);
    QFETCH(DocumentPosition, upstream);

    Fixture f;
    QCOMPARE(selection.collapseDownstream(f.document), DocumentSelection::collapsed(downstream));
    QCOMPARE(selection.collapseUpstream(f.document), DocumentSelection::collapsed(upstream));
    // Swapped ends give a different selection that collapses upstream to the same place.
    const DocumentSelection swapped(selection.extent, selection.base);
    // A collapsed selection has two equal ends, so swapping them gives the same selection and the
    // inequality would not hold.
    if (!selection.isCollapsed())
        QVERIFY(swapped != selection);
    QCOMPARE(swapped.collapseUpstream(f.document), DocumentSelection::collapsed(upstream));
}

void TestDocumentModel::ordering()
{
    Fixture f;
    // Across nodes the offsets play no part: a at 9 is upstream of c at 0. Within one node, as in
    // the pair for b below, the smaller offset is upstream.
    QCOMPARE(f.document.selectUpstreamPosition(at("c", 0), at("a", 9)), at("a", 9));
    QCOMPARE(f.document.selectDownstreamPosition(at("c", 0), at("a", 9)), at("c", 0));
    QCOMPARE(f.document.selectUpstreamPosition(at("b", 6), at("b", 2)), at("b", 2));
    QCOMPARE(f.document.selectDownstreamPosition(at("b", 6), at("b", 2)), at("b", 6));
    // The selection runs backwards from c to b, yet the nodes come in document order.
    const NodeList nodes = f.document.getNodesInContentOrder(DocumentSelection(at("c", 0), at("b", 2)));
    QCOMPARE(nodes.size(), 2);
    QCOMPARE(nodes.first(), DocumentNodePtr(f.b));
}

void TestDocumentModel::doesSelectionContainPosition_data()
{
    QTest::addColumn<DocumentSelection>("selection");
    QTest::addColumn<DocumentPosition>("position");
    QTest::addColumn<bool>("contains");

    // The base lies after the extent, so these rows also check that the direction does not matter.
    // Both ends count as contained: 2, 4 and 7 are inside, 8 is not.
    const DocumentSelection inOne(at("b", 7), at("b", 2));
    QTest::newRow("one node, base end") << inOne << at("b", 7) << true;
    QTest::newRow("one node, extent end") << inOne << at("b", 2) << true;
    QTest::newRow("one node, inside") << inOne << at("b", 4) << true;
    QTest::newRow("one node, outside") << inOne << at("b", 8) << false;
    QTest::newRow("one node, other node") << inOne << at("a", 4) << false;
    // Covers a from offset 5 on, the whole of b, and c up to and including offset 3. Offsets are
    // compared only in the two end nodes, which is why b at 0 is inside.
    const DocumentSelection across(at("c", 3), at("a", 5));
    QTest::newRow("across, middle node") << across << at("b", 0) << true;
    QTest::newRow("across, first node after start") << across << at("a", 9) << true;
    QTest::newRow("across, first node before start") << across << at("a", 4) << false;
    QTest::newRow("across, last node before end") << across << at("c", 3) << true;
    QTest::newRow("across, last node after end") << across << at("c", 4) << false;
    // Not even the position it is collapsed on, although both ends of an expanded selection are
    // included.
    QTest::newRow("collapsed contains nothing") << DocumentSelection::collapsed(at("b", 3)) << at("b", 3) << false;
    QTest::newRow("rule at the end") << DocumentSelection(at("c", 3), DocumentPosition("r", BinaryNodePosition()))
                                     << DocumentPosition("r", BinaryNodePosition()) << true;
}

void TestDocumentModel::doesSelectionContainPosition()
{
    QFETCH(DocumentSelection, selection);
    QFETCH(DocumentPosition, position);
    QFETCH(bool, contains);

    Fixture f;
    QCOMPARE(f.document.doesSelectionContainPosition(selection, position), contains);
}

void TestDocumentModel::affinity()
{
    Fixture f;
    // Affinity is downstream when the base comes before the extent or equals it, and upstream
    // otherwise.
    QVERIFY(f.document.getAffinityForSelection(DocumentSelection::collapsed(at("b", 3))) == TextAffinity::downstream);
    QVERIFY(f.document.getAffinityForSelection(DocumentSelection(at("b", 6), at("b", 2))) == TextAffinity::upstream);
    // The base offset 6 is larger than the extent offset 2, but a precedes b, so the result is
    // downstream.
    QVERIFY(f.document.getAffinityForSelection(DocumentSelection(at("a", 6), at("b", 2))) == TextAffinity::downstream);
    QVERIFY(f.document.getAffinityForSelection(DocumentSelection(at("c", 0), at("b", 2))) == TextAffinity::upstream);
}

void TestDocumentModel::composerSelection()
{
    DocumentComposer composer;
    QVERIFY(!composer.selection());
    int count = 0;
    int selectionCount = 0;
    composer.addListener([&] { ++count; });
    composer.selectionNotifier().addListener([&] { ++selectionCount; });
    // There is no selection to clear yet, so nobody is told.
    composer.clearSelection();
    QCOMPARE(count, 0);
    composer.setSelection(DocumentSelection::collapsed(at("a", 1)));
    // An equal selection is not a change, so the two calls together notify once.
    composer.setSelection(DocumentSelection::collapsed(at("a", 1)));
    QCOMPARE(count, 1);
    composer.clearSelection();
    QCOMPARE(count, 2);
    // The selection notifier is told at the same changes as the composer: the first set and the
    // clear.
    QCOMPARE(selectionCount, 2);
    QVERIFY(!composer.selection());
}

void TestDocumentModel::composerPreferences()
{
    DocumentComposer composer;
    int composerCount = 0;
    composer.addListener([&] { ++composerCount; });
    // A reference into the composer, so changes made through it are expected to reach the
    // composer's listeners.
    ComposerPreferences& preferences = composer.typingPreferences();
    preferences.addStyles({Attributions::bold()});
    // Each style is toggled on its own: bold was on and goes off, italics was off and comes on.
    // The whole set still counts as one change.
    preferences.toggleStyles({Attributions::bold(), Attributions::italics()});
    QCOMPARE(preferences.typingStyles(), AttributionSet({Attributions::italics()}));
    QCOMPARE(composerCount, 2); // told once per change of the preferences
    preferences.clearStyles();
    QVERIFY(preferences.typingStyles().isEmpty());
    QCOMPARE(composerCount, 3);

    composer.dispose();
    // After dispose() the preferences can still be changed, but the composer's listener no longer
    // hears of it, so the count stays at 3.
    preferences.addStyles({Attributions::bold()});
    QCOMPARE(composerCount, 3);
}

void TestDocumentModel::executeCommand()
{
    // Shared with the editor here, so the test can go on reading the document after the commands.
    auto document = std::make_shared<MutableDocument>(NodeList{para("a")});
    DocumentEditor editor(document);
    int notifications = 0;
    document->addListener([&] { ++notifications; });
    MutableDocument* seen = nullptr;
    editor.executeCommand(EditorCommandFunction([&](MutableDocument& d, DocumentEditorTransaction& t) {
        seen = &d;
        QCOMPARE(&t.document(), &d);
        t.insertNodeAt(1, para("b"));
        // Finds b only because the insert before it has already taken effect. Operations are
        // applied at once, not gathered until the command ends, which is also why two
        // notifications are expected.
        t.insertNodeAfter(para("c"), d.getNodeById("b"));
    }));
    QCOMPARE(seen, document.get());
    QCOMPARE(document->nodeCount(), 3);
    QCOMPARE(notifications, 2); // one per node operation

    // Errors raised by a command pass through.
    QVERIFY_THROWS_EXCEPTION(DocumentException,
                             editor.executeCommand(EditorCommandFunction([](MutableDocument& d, DocumentEditorTransaction& t) {
                                 t.replaceNode(para("ghost"), para("x"));
                                 Q_UNUSED(d);
                             })));
}

void TestDocumentModel::createNodeId()
{
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant. Hex digits are lower case and there are no braces, which gives 32 digits and 4
    // hyphens.
    static const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString first = DocumentEditor::createNodeId();
    QCOMPARE(first.size(), 36);
    QVERIFY2(uuid4.match(first).hasMatch(), qPrintable(first));
    QVERIFY(first != DocumentEditor::createNodeId());
}

void TestDocumentModel::editContextResolvesLayoutOnEveryRead()
{
    // A minimal layout that finds no component. Only the addresses of the two instances matter
    // here.
    struct Layout : DocumentLayout {
        DocumentComponent* getComponentByNodeId(const QString&) const override { return nullptr; }
    };
    Layout one;
    Layout two;
    DocumentLayout* current = &one;
    auto document = std::make_shared<MutableDocument>();
    // The layout is passed as a function that reads current by reference, so pointing current at
    // another layout shows in the next read. A context that kept the first result would still
    // return one.
    EditContext context(std::make_shared<DocumentEditor>(document), [&] { return current; },
                        std::make_shared<DocumentComposer>(), nullptr);
    QCOMPARE(context.documentLayout(), &one);
    current = &two;
    QCOMPARE(context.documentLayout(), &two);
    QCOMPARE(&context.editor().document(), document.get());
}

void TestDocumentModel::valueForms()
{
    const DocumentPosition p("n1", TextNodePosition(3));
    const DocumentPosition q("n1", TextNodePosition(3));
    QCOMPARE(qHash(p), qHash(q));
    // Two separately made rule positions of the same node are equal, as they carry no offset to
    // differ in.
    QCOMPARE(DocumentPosition("x", BinaryNodePosition()), DocumentPosition("x", BinaryNodePosition()));
    QCOMPARE(p.copyWith(TextNodePosition(5)), DocumentPosition("n1", TextNodePosition(5)));

    const DocumentSelection s(p, at("n2", 0));
    // An empty optional keeps the old end. The base stays p and the extent becomes p, so the
    // result is collapsed.
    QCOMPARE(s.copyWith(std::nullopt, p), DocumentSelection::collapsed(p));
    QCOMPARE(qHash(s), qHash(DocumentSelection(q, at("n2", 0))));
    QCOMPARE(s.toString(), QStringLiteral("[DocumentSelection] - \n  base: (") + p.toString()
                               + QStringLiteral("),\n  extent: (") + at("n2", 0).toString() + QStringLiteral(")"));
    const DocumentRange r{p, at("n2", 0)};
    QCOMPARE(r.toString(), QStringLiteral("[DocumentRange] - from: (") + p.toString() + QStringLiteral("), to: (")
                               + at("n2", 0).toString() + QStringLiteral(")"));

    const DocumentNodeSelection ns1{"n", TextNodeSelection(1, 2), true};
    const DocumentNodeSelection ns2{"n", TextNodeSelection(1, 2), false};
    QCOMPARE(ns1, ns2); // isExtent is not compared
    QCOMPARE(qHash(ns1), qHash(ns2));
    // The node id and isExtent match ns1, so the kind of selection alone makes the difference.
    QVERIFY(ns1 != (DocumentNodeSelection{"n", BinarySelection(), true}));

    QCOMPARE(MovementModifier::word(), MovementModifier{QStringLiteral("word")});
    QVERIFY(MovementModifiers({MovementModifier::line()}).contains(MovementModifier::line()));
}

void TestDocumentModel::logger()
{
    const Logger log(QStringLiteral("DocumentEditor"));
    QCOMPARE(log.format("insert", "done"), QStringLiteral("[DocumentEditor] - insert: done"));
    // Silent unless the user turns the category on.
    QVERIFY(!lcDocument().isDebugEnabled());
    // Static, because a message handler is a plain function pointer and its lambda cannot capture
    // a local.
    static int printed = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) { ++printed; });
    log.log("insert", "done");
    // The old handler goes back before the comparison, so that a failure is reported through it
    // and later messages are not swallowed.
    qInstallMessageHandler(previous);
    QCOMPARE(printed, 0);
    // Turned on (as QT_LOGGING_RULES="editor.document.debug=true" does), the record is written.
    auto &category = const_cast<QLoggingCategory &>(lcDocument());
    category.setEnabled(QtDebugMsg, true);
    // Works as the check itself: the test fails if exactly this text is not written.
    QTest::ignoreMessage(QtDebugMsg, "[DocumentEditor] - insert: done");
    log.log("insert", "done");
    // The category is global and outlives the test, so it is switched off again to leave it as it
    // was found.
    category.setEnabled(QtDebugMsg, false);
}

QTEST_GUILESS_MAIN(TestDocumentModel)
#include "tst_document_model.moc"
