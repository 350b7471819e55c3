// The document layout: rows, geometry, hit tests, regions, hidden nodes, progressive layout and
// the cost of a change.

#include "layout_fixture.h"

#include "document_editor/block_view.h"
#include "document_editor/row_grouping.h"
#include "document_editor/text_component.h"

#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(RowGroup)

namespace {

constexpr double left = DefaultDocumentLayout::contentLeft;

NodeMaker inRow(NodeMaker maker, int ind, int wid = 1)
{
    return [=](const QString& id) {
        DocumentNodePtr node = maker(id);
        node->setInd(ind);
        node->setWid(wid);
        return node;
    };
}

int textOffset(const std::optional<DocumentPosition>& position)
{
    return position && position->nodePosition.asText() ? position->nodePosition.asText()->offset : -99;
}

// 600 paragraphs "n0".."n599" of one to seven short lines each: longer than a first layout takes.
std::shared_ptr<MutableDocument> longDocument()
{
    QList<NodeMaker> makers;
    for (int i = 0; i < 600; ++i)
        makers << p(QStringLiteral("line %1 ").arg(i).repeated(i % 7 + 1));
    NodeList nodes;
    for (int i = 0; i < makers.size(); ++i)
        nodes.append(makers.at(i)(QStringLiteral("n") + QString::number(i)));
    return std::make_shared<MutableDocument>(nodes);
}

// A layout of `document` in `scene`, 600 wide, that has laid out what a 500-high view at the top
// shows and nothing more yet.
DefaultDocumentLayout* layOutTheTop(QGraphicsScene& scene, const std::shared_ptr<MutableDocument>& document)
{
    auto* layout = new DefaultDocumentLayout(document);
    scene.addItem(layout);
    layout->setExtensions(testExtensions());
    layout->setWidth(600);
    layout->setViewportRect(QRectF(0, 0, 600, 500));
    layout->flush();
    return layout;
}

} // namespace

class TestDocumentLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadTestFonts()); }

    void rowGrouping_data();
    void rowGrouping();
    void emptyDocument();
    void columnGeometry();
    void rowsShareWidthByWeight();
    void hitTests();
    void nearestPosition();
    void rectsAndPositionsRoundTrip();
    void selectionInRegion();
    void hiddenNode();
    void nodeSelectionShares();
    void caretOnlyWhenShown();
    void keysSurviveChanges();
    void structuralChanges();
    void oneChangeRelayoutsOneBlock();
    void progressiveLayoutIsExact();
    void textsInViewKeepTheirShapedGlyphs();
    void onlyVisibleViewsAreInTheScene();
    void releasedBlocksGoFromTheEnd();
    void blocksLaidOutBeforeTheirStylesFollowThem();
};

void TestDocumentLayout::rowGrouping_data()
{
    QTest::addColumn<QList<int>>("inds");
    QTest::addColumn<QList<RowGroup>>("groups");
    QTest::newRow("5,5,0,5") << QList<int>{5, 5, 0, 5}
                             << QList<RowGroup>{{0, 2, true}, {2, 1, false}, {3, 1, true}};
    QTest::newRow("7,9") << QList<int>{7, 9} << QList<RowGroup>{{0, 1, true}, {1, 1, true}};
    QTest::newRow("all zero") << QList<int>{0, 0} << QList<RowGroup>{{0, 1, false}, {1, 1, false}};
    QTest::newRow("split by other") << QList<int>{3, 4, 3} << QList<RowGroup>{{0, 1, true}, {1, 1, true}, {2, 1, true}};
    QTest::newRow("empty") << QList<int>{} << QList<RowGroup>{};
}

void TestDocumentLayout::rowGrouping()
{
    QFETCH(QList<int>, inds);
    QFETCH(QList<RowGroup>, groups);
    QCOMPARE(groupIntoRows(inds), groups);
}

void TestDocumentLayout::emptyDocument()
{
    LayoutFixture f(QList<NodeMaker>{});
    QCOMPARE(f.layout->bands().size(), size_t(0));
    QCOMPARE(f.layout->size(), QSizeF(800, DefaultDocumentLayout::topSpacer + DefaultDocumentLayout::tailSpace));
    QVERIFY(!f.layout->getDocumentPositionAtOffset(QPointF(100, 10)));
}

void TestDocumentLayout::columnGeometry()
{
    LayoutFixture f({p("first"), p("second"), hr()});
    f.layout->setPadding(QMarginsF(10, 20, 10, 30));
    f.layout->flush();
    const double line = 16 * 1.8;
    // The view sits 44 px into its slot, 6 px short of its right edge; slots are 6 px taller.
    QCOMPARE(f.rect(0), QRectF(10 + left, 20 + 4, 800 - 20 - 50, line));
    QCOMPARE(*f.layout->slotRect(f.id(0)), QRectF(10, 24, 780, line + 6));
    QCOMPARE(f.rect(1).top(), 24 + line + 6);
    QCOMPARE(f.layout->size().height(), 24 + 2 * (line + 6) + 24 + 300 + 30);
}

void TestDocumentLayout::rowsShareWidthByWeight()
{
    LayoutFixture f({inRow(p("a"), 3, 1), inRow(p("b"), 3, 2), inRow(p("c"), 5, 1), p("d"), inRow(p("e"), 5)});
    const auto bands = f.layout->bands();
    QCOMPARE(bands.size(), size_t(4));
    QCOMPARE(*f.layout->slotRect(f.id(0)), QRectF(0, 4, 800.0 / 3, 16 * 1.8 + 6));
    QCOMPARE(f.layout->slotRect(f.id(1))->left(), 800.0 / 3);
    QCOMPARE(f.layout->slotRect(f.id(1))->width(), 1600.0 / 3);
    QCOMPARE(f.rect(1).top(), f.rect(0).top()); // side by side
    QCOMPARE(f.layout->slotRect(f.id(2))->width(), 800.0); // a one-cell row
    QCOMPARE(f.layout->slotRect(f.id(4))->width(), 800.0); // the same number after a lone block
}

void TestDocumentLayout::hitTests()
{
    LayoutFixture f({p("hello"), p("world"), inRow(p("left"), 2), inRow(p("right"), 2)});
    const QRectF first = f.rect(0);
    const QRectF second = f.rect(1);
    // Inside the first text, and in the 38-px margin left of it.
    QCOMPARE(f.layout->getDocumentPositionAtOffset(first.center())->nodeId, f.id(0));
    QCOMPARE(textOffset(f.layout->getDocumentPositionAtOffset(QPointF(10, first.center().y()))), 0);
    // Between two blocks (the 6-px border below the first view) nothing is hit.
    QVERIFY(!f.layout->getDocumentPositionAtOffset(QPointF(first.center().x(), first.bottom() + 3)));
    QCOMPARE(second.top(), first.bottom() + 6);
    // In the tail space and above the first block.
    QVERIFY(!f.layout->getDocumentPositionAtOffset(QPointF(100, f.layout->size().height() - 10)));
    QVERIFY(!f.layout->getDocumentPositionAtOffset(QPointF(100, 2)));
    QVERIFY(!f.layout->getDocumentPositionAtOffset(QPointF(-5, first.center().y())));
    // A row: a point in the right cell passes the left cell's box.
    const QRectF rightCell = f.rect(3);
    QCOMPARE(f.layout->getDocumentPositionAtOffset(rightCell.center())->nodeId, f.id(3));
    QCOMPARE(f.layout->getDocumentPositionAtOffset(QPointF(5, rightCell.center().y()))->nodeId, f.id(2));
    // The cursor over text.
    QCOMPARE(f.layout->getDesiredCursorAtOffset(first.topLeft() + QPointF(3, 10)).value_or(Qt::ArrowCursor),
             Qt::IBeamCursor);
    QVERIFY(!f.layout->getDesiredCursorAtOffset(QPointF(first.right() - 2, first.center().y())));
}

void TestDocumentLayout::nearestPosition()
{
    LayoutFixture f({p("hello")});
    const double y = f.rect(0).center().y();
    QCOMPARE(f.layout->getDocumentPositionNearestToOffset(QPointF(-50, y)),
             f.layout->getDocumentPositionAtOffset(QPointF(1, y)));
    QVERIFY(f.layout->getDocumentPositionNearestToOffset(QPointF(-50, y)));
    QVERIFY(!f.layout->getDocumentPositionNearestToOffset(QPointF(100, -20)));
}

void TestDocumentLayout::rectsAndPositionsRoundTrip()
{
    LayoutFixture f({p("alpha beta"), ul(0, "gamma"), ol(0, 1, "delta"), hr(), p("epsilon")});
    for (int i = 0; i < 5; ++i) {
        const DocumentNodePtr node = f.node(i);
        const NodePosition position =
            node->beginningPosition().isText() ? NodePosition(TextNodePosition(2)) : NodePosition(BinaryNodePosition());
        const std::optional<QRectF> rect = f.layout->getRectForPosition({f.id(i), position});
        QVERIFY(rect);
        const auto back = f.layout->getDocumentPositionAtOffset(rect->topLeft() + QPointF(0.3, rect->height() / 2));
        QVERIFY(back);
        QCOMPARE(back->nodeId, f.id(i));
        QCOMPARE(back->nodePosition, position);
    }
    QVERIFY(!f.layout->getRectForPosition({QStringLiteral("missing"), TextNodePosition(0)}));
}

void TestDocumentLayout::selectionInRegion()
{
    LayoutFixture f({p("one two"), p("three four"), inRow(p("left"), 4), inRow(p("right"), 4)});
    const QRectF a = f.rect(0);
    const QRectF b = f.rect(1);
    // Dragging down from the first block into the second.
    auto selection = f.layout->getDocumentSelectionInRegion(a.topLeft() + QPointF(1, 5), b.topLeft() + QPointF(40, 5));
    QVERIFY(selection);
    QCOMPARE(selection->base.nodeId, f.id(0));
    QCOMPARE(textOffset(selection->base), 0);
    QCOMPARE(selection->extent.nodeId, f.id(1));
    // Dragging up keeps the base at the start point.
    selection = f.layout->getDocumentSelectionInRegion(b.topLeft() + QPointF(40, 5), a.topLeft() + QPointF(1, 5));
    QCOMPARE(selection->base.nodeId, f.id(1));
    QCOMPARE(selection->extent.nodeId, f.id(0));
    // A zero-height region inside one block.
    selection = f.layout->getDocumentSelectionInRegion(a.topLeft() + QPointF(1, 5), a.topLeft() + QPointF(30, 5));
    QCOMPARE(selection->base.nodeId, f.id(0));
    QCOMPARE(selection->extent.nodeId, f.id(0));
    QVERIFY(textOffset(selection->extent) > 0);
    // A horizontal drag from the left cell into the right cell counts as not dragging down.
    const QRectF l = f.rect(2);
    const QRectF r = f.rect(3);
    selection = f.layout->getDocumentSelectionInRegion(l.topLeft() + QPointF(1, 5), r.topLeft() + QPointF(10, 5));
    QCOMPARE(selection->base.nodeId, f.id(3));
    QCOMPARE(selection->extent.nodeId, f.id(2));
    // Only in the 44 px left of the blocks: nothing.
    QVERIFY(!f.layout->getDocumentSelectionInRegion(QPointF(2, a.top() + 2), QPointF(30, b.bottom() - 2)));
}

void TestDocumentLayout::hiddenNode()
{
    LayoutFixture f({p("shown"), p("hidden"), p("after")});
    f.node(1)->setIsShow(false);
    f.node(1)->setHeight(48);
    f.layout->rebuild();
    const QRectF box = *f.layout->getRectForPosition({f.id(1), TextNodePosition(0)});
    QCOMPARE(box, QRectF(0, f.layout->slotRect(f.id(0))->bottom(), 800, 48));
    QVERIFY(!f.layout->getComponentByNodeId(f.id(1)));
    QVERIFY(!f.layout->getDocumentPositionAtOffset(box.center()));
    QCOMPARE(f.rect(2).top(), box.bottom());
}

void TestDocumentLayout::nodeSelectionShares()
{
    LayoutFixture f({p("abcd"), hr(), p("efgh"), p("outside")});
    // From offset 2 of the first node to offset 1 of the third.
    f.layout->setSelection(DocumentSelection({f.id(0), TextNodePosition(2)}, {f.id(2), TextNodePosition(1)}));
    const auto first = f.layout->nodeSelectionFor(f.id(0));
    QCOMPARE(first->nodeSelection, NodeSelection(TextNodeSelection(2, 4)));
    QVERIFY(!first->isExtent);
    QVERIFY(f.layout->nodeSelectionFor(f.id(1))->nodeSelection.isBinary());
    const auto last = f.layout->nodeSelectionFor(f.id(2));
    QCOMPARE(last->nodeSelection, NodeSelection(TextNodeSelection(0, 1)));
    QVERIFY(last->isExtent);
    QVERIFY(!f.layout->nodeSelectionFor(f.id(3)));
    // The views show it: the first text highlights "cd", the last one has the caret.
    auto* text = dynamic_cast<TextComponent*>(f.layout->getComponentByNodeId(f.id(0)));
    QCOMPARE(text->selectableText().textSelection(), TextNodeSelection(2, 4));
    // Upward selection: the extent is the first node.
    f.layout->setSelection(DocumentSelection({f.id(2), TextNodePosition(1)}, {f.id(0), TextNodePosition(2)}));
    QCOMPARE(f.layout->nodeSelectionFor(f.id(0))->nodeSelection, NodeSelection(TextNodeSelection(4, 2)));
    QVERIFY(f.layout->nodeSelectionFor(f.id(0))->isExtent);
    // While a block is dragged nobody gets a share.
    f.layout->setDragging(true);
    QVERIFY(!f.layout->nodeSelectionFor(f.id(0)));
}

void TestDocumentLayout::caretOnlyWhenShown()
{
    LayoutFixture f({p("abc")});
    f.setCaret(0, 1);
    auto* text = dynamic_cast<TextComponent*>(f.layout->getComponentByNodeId(f.id(0)));
    QVERIFY(!text->selectableText().showCaret());
    f.layout->setShowCaret(true);
    f.layout->flush();
    QVERIFY(text->selectableText().showCaret());
}

void TestDocumentLayout::keysSurviveChanges()
{
    LayoutFixture f({p("abc"), p("def")});
    BlockView* view = f.layout->viewForNode(f.id(0));
    auto node = nodeAs<TextNode>(f.node(0));
    node->setText(node->text()->insertString(QStringLiteral("x"), 3));
    f.layout->flush();
    QCOMPARE(f.layout->viewForNode(f.id(0)), view); // the same view took the change
    QCOMPARE(dynamic_cast<TextComponent*>(view)->plainText(), QStringLiteral("abcx"));
    // A node replaced under the same id (a conversion) keeps the key, with a new view.
    const ComponentKeyPtr key = view->componentKey();
    f.document->replaceNode(f.node(0), std::make_shared<ListItemNode>(f.id(0), ListItemType::unordered, 0,
                                                                      AttributedText(QStringLiteral("abcx"))));
    f.layout->flush();
    BlockView* converted = f.layout->viewForNode(f.id(0));
    QVERIFY(converted != view || converted->componentKey() == key);
    QCOMPARE(converted->componentKey(), key);
    QCOMPARE(f.layout->getComponentByNodeId(f.id(0))->getEndPosition(), NodePosition(TextNodePosition(4)));
}

void TestDocumentLayout::structuralChanges()
{
    LayoutFixture f({p("a"), p("b"), p("c")});
    const double second = f.rect(1).top();
    f.document->insertNodeAt(0, std::make_shared<ParagraphNode>(QStringLiteral("z"), AttributedText(QStringLiteral("z"))));
    QCOMPARE(f.layout->componentRect(QStringLiteral("n0"))->top(), second);
    f.document->deleteNodeAt(2); // "b"
    QVERIFY(!f.layout->getComponentByNodeId(QStringLiteral("n1")));
    QCOMPARE(f.layout->componentRect(QStringLiteral("n2"))->top(), second + (second - 4));
    // Moving a block keeps its view.
    BlockView* moved = f.layout->viewForNode(QStringLiteral("z"));
    DocumentNodePtr z = f.document->getNodeById(QStringLiteral("z"));
    f.document->deleteNode(z);
    f.document->insertNodeAt(2, z);
    QCOMPARE(f.layout->viewForNode(QStringLiteral("z")), moved);
    QCOMPARE(f.layout->componentRect(QStringLiteral("z"))->top(), second + (second - 4));
}

void TestDocumentLayout::oneChangeRelayoutsOneBlock()
{
    QList<NodeMaker> makers;
    for (int i = 0; i < 50; ++i)
        makers << p(QStringLiteral("paragraph %1").arg(i));
    LayoutFixture f(makers);
    QList<const QTextLayout*> before;
    auto* target = dynamic_cast<TextComponent*>(f.layout->getComponentByNodeId(f.id(20)));
    const QSizeF size = f.layout->size();
    // Typing a character changes one block's text; its height stays, nothing else moves.
    auto node = nodeAs<TextNode>(f.node(20));
    const QRectF below = f.rect(21);
    node->setText(node->text()->insertString(QStringLiteral("!"), 0));
    f.layout->flush();
    QCOMPARE(target->plainText(), QStringLiteral("!paragraph 20"));
    QCOMPARE(f.rect(21), below);
    QCOMPARE(f.layout->size(), size);
    // A change that wraps the block moves the ones after it by exactly the new line.
    node->setText(AttributedText(QString(200, QLatin1Char('w'))));
    f.layout->flush();
    const int lines = target->selectableText().lineCount();
    QVERIFY(lines > 1);
    QCOMPARE(f.rect(21).top(), below.top() + (lines - 1) * 16 * 1.8);
}

void TestDocumentLayout::progressiveLayoutIsExact()
{
    auto document = longDocument();
    QGraphicsScene scene;
    auto* layout = layOutTheTop(scene, document);
    QVERIFY(!layout->isFullyLaidOut());
    QVERIFY(layout->laidOutBandCount() < 100);
    // A query far below lays out what it needs and answers what a full layout answers.
    const QRectF deep = *layout->getRectForPosition({QStringLiteral("n500"), TextNodePosition(3)});
    LayoutFixture full(document, 600);
    QCOMPARE(*full.layout->getRectForPosition({QStringLiteral("n500"), TextNodePosition(3)}), deep);
    // The rest finishes on its own.
    QSignalSpy sizes(layout, &DefaultDocumentLayout::sizeChanged);
    QTRY_VERIFY(layout->isFullyLaidOut());
    QCOMPARE(layout->size(), full.layout->size());
}

// The texts laid out for the part in view keep the glyphs their layout shaped, so that their first
// drawing does not shape them again; texts laid out only to be measured (the rest of the page in
// the background, a layout without a viewport) keep none.
void TestDocumentLayout::textsInViewKeepTheirShapedGlyphs()
{
    auto document = longDocument();
    const qsizetype keptBefore = CaretSelectableText::keptGlyphCharacters();
    QGraphicsScene scene;
    auto* layout = layOutTheTop(scene, document);
    qsizetype inView = 0;
    for (int i = 0; i < layout->laidOutBandCount(); ++i) {
        auto* text = dynamic_cast<TextComponent*>(layout->viewForNode(document->nodeAt(i)->id()));
        QVERIFY(text);
        inView += text->selectableText().plainText().size();
    }
    QVERIFY(inView > 0);
    QCOMPARE(CaretSelectableText::keptGlyphCharacters() - keptBefore, inView);
    QTRY_VERIFY(layout->isFullyLaidOut());
    LayoutFixture measured(document, 600);
    QVERIFY(measured.layout->isFullyLaidOut());
    QCOMPARE(CaretSelectableText::keptGlyphCharacters() - keptBefore, inView);
}

void TestDocumentLayout::onlyVisibleViewsAreInTheScene()
{
    QList<NodeMaker> makers;
    for (int i = 0; i < 300; ++i)
        makers << p(QStringLiteral("paragraph %1").arg(i));
    LayoutFixture f(makers);
    QCOMPARE(f.layout->liveViewCount(), 300);
    f.layout->setViewportRect(QRectF(0, 0, 800, 400));
    f.layout->flush();
    const int live = f.layout->liveViewCount();
    QVERIFY(live > 10 && live < 60);
    f.layout->setViewportRect(QRectF(0, 5000, 800, 400));
    f.layout->flush();
    QVERIFY(f.layout->liveViewCount() < 60);
    // Views out of the scene still answer.
    QVERIFY(f.layout->getComponentByNodeId(f.id(0)));
    QCOMPARE(f.layout->viewForNode(f.id(0))->scene(), nullptr);
    QCOMPARE(f.layout->viewForNode(f.id(145))->scene(), &f.scene);
}

// A layout on its way out frees its blocks a few at a time, the last first, their views out of
// the scene; it lays nothing out any more, even when its document changes meanwhile.
void TestDocumentLayout::releasedBlocksGoFromTheEnd()
{
    QList<NodeMaker> makers;
    for (int i = 0; i < 50; ++i)
        makers << p(QStringLiteral("paragraph %1").arg(i));
    LayoutFixture f(makers);
    const qsizetype inScene = f.scene.items().size();
    QGraphicsItem *first = f.layout->viewForNode(f.id(0));
    QVERIFY(first && first->scene() == &f.scene);
    QVERIFY(f.layout->releaseBlocks(20));
    QCOMPARE(f.layout->blockCount(), 30);
    const qsizetype left = f.scene.items().size();
    QVERIFY(left < inScene);
    QVERIFY(f.scene.items().contains(first));
    // Changes to the document meanwhile lay nothing out and bring nothing back.
    f.document->insertNodeAt(0, p("typed meanwhile")(QStringLiteral("new")));
    auto node = nodeAs<TextNode>(f.node(1));
    QVERIFY(node);
    node->setText(node->text()->insertString(QStringLiteral("x"), 3));
    QCoreApplication::processEvents();
    f.layout->flush();
    QCOMPARE(f.layout->blockCount(), 30);
    QCOMPARE(f.scene.items().size(), left);
    QVERIFY(!f.layout->releaseBlocks(100));
    QCOMPARE(f.layout->blockCount(), 0);
    QCOMPARE(f.scene.items(), QList<QGraphicsItem *>{f.layout});
}

// A layout asked for geometry before the editor handed it the selection styles (a caret query
// while the editor is still being put together) cannot build the list and code blocks yet; once
// the styles arrive those blocks are built and take their room.
void TestDocumentLayout::blocksLaidOutBeforeTheirStylesFollowThem()
{
    NodeList nodes;
    const QList<NodeMaker> makers{p("before"), li(ListItemType::checkbox, 0, "todo", 0, true), code("x = 1"),
                                  ul(0, "item"), p("after")};
    for (int i = 0; i < makers.size(); ++i)
        nodes.append(makers.at(i)(QStringLiteral("n") + QString::number(i)));
    auto document = std::make_shared<MutableDocument>(nodes);
    QGraphicsScene scene;
    auto* layout = new DefaultDocumentLayout(document);
    scene.addItem(layout);
    layout->setWidth(600);
    // Nothing but paragraphs can be built yet.
    for (const char *builder : {"checkboxItemBuilder", "codeBuilder", "unorderedListItemBuilder"})
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("component builder failed: \"%1 requires the "
                                                                     "editor.selection_styles extension\"")
                                                          .arg(QLatin1String(builder))));
    layout->ensureLaidOut();
    layout->setExtensions(testExtensions());
    layout->ensureLaidOut();
    LayoutFixture full(document, 600);
    for (int i = 1; i <= 3; ++i) {
        const QString id = QStringLiteral("n") + QString::number(i);
        QVERIFY2(layout->getComponentByNodeId(id), qPrintable(id));
        QVERIFY(layout->slotRect(id)->height() > 10);
    }
    QCOMPARE(layout->size(), full.layout->size());
    QCOMPARE(*layout->slotRect(QStringLiteral("n4")), *full.layout->slotRect(QStringLiteral("n4")));
}

QTEST_MAIN(TestDocumentLayout)
#include "tst_document_layout.moc"
