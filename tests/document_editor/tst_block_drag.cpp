// Block drag, drop and row grouping: the drop rules on plain documents, the width slider, and one
// drag of a handle through the editor.

#include "editor_fixture.h"
#include "scene_index_probe.h"

#include "document_editor/block_drop_rules.h"
#include "document/document_composer.h"
#include "document_editor/block_tools.h"

#include <QTest>

namespace {

// A document of paragraphs "0", "1", ... with the given row numbers.
std::shared_ptr<MutableDocument> rows(const QList<int>& inds)
{
    NodeList nodes;
    for (int i = 0; i < inds.size(); ++i) {
        auto node = std::make_shared<ParagraphNode>(QString::number(i), AttributedText(QString::number(i)));
        node->setInd(inds.at(i));
        nodes.append(node);
    }
    auto document = std::make_shared<MutableDocument>(nodes);
    document->addListeners();
    return document;
}

// "id:ind" of every node in order.
QStringList describe(const MutableDocument& document)
{
    QStringList out;
    for (const DocumentNodePtr& node : document.nodes())
        out << node->id() + QLatin1Char(':') + QString::number(node->ind());
    return out;
}

} // namespace

class TestBlockDrag : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadTestFonts()); }
    void bodyDrops();
    void sideDrops();
    void topDrop();
    void rowNumberAvoidsNeighbours();
    void slider();
    void dragThroughTheHandle();
    void toolsLeaveTheIndexClean_data();
    void toolsLeaveTheIndexClean();
};

void TestBlockDrag::bodyDrops()
{
    // Onto the body of a cell of a three-cell row: below the row, on its own.
    auto document = rows({0, 5, 5, 5, 0});
    int saves = 0;
    document->setChangeCallback([&] { ++saves; });
    QVERIFY(dropOnBody(*document, "0", 2));
    QCOMPARE(describe(*document), QStringList({"1:5", "2:5", "3:5", "0:0", "4:0"}));
    QCOMPARE(saves, 1);
    // The third cell of a four-cell row onto the first cell: stays, leaves the row.
    document = rows({7, 7, 7, 7});
    QVERIFY(dropOnBody(*document, "2", 0));
    QCOMPARE(describe(*document), QStringList({"0:7", "1:7", "2:0", "3:7"}));
    // Onto the first cell of a twelve-cell row: after the tenth cell.
    QList<int> twelve(12, 9);
    twelve.append(0);
    document = rows(twelve);
    QVERIFY(dropOnBody(*document, "12", 0));
    QCOMPARE(document->getNodeIndex(document->getNodeById("12")), 10);
    // Onto itself, or with a missing node: nothing moves.
    QVERIFY(!dropOnBody(*document, "3", 3));
    QVERIFY(!dropOnBody(*document, "missing", 1));
}

void TestBlockDrag::sideDrops()
{
    auto document = rows({0, 0, 0, 0, 0, 0, 0, 0});
    document->nodeAt(7)->setWid(0);
    QVERIFY(dropBeside(*document, "7", 4, true, [] { return 45; }));
    QCOMPARE(document->getNodeById("4")->ind(), 445);
    QCOMPARE(document->getNodeById("7")->ind(), 445);
    QCOMPARE(document->getNodeIndex(document->getNodeById("7")), 5);
    QCOMPARE(document->getNodeById("7")->wid(), 1);
    // Left of a grouped block: its number is kept for both, D stands before it.
    document = rows({0, 12, 12, 0});
    QVERIFY(dropBeside(*document, "3", 2, false, [] { return 1; }));
    QCOMPARE(describe(*document), QStringList({"0:0", "1:12", "3:12", "2:12"}));
}

void TestBlockDrag::topDrop()
{
    auto document = rows({0, 4, 4});
    document->nodeAt(2)->setWid(3);
    QVERIFY(dropOnTop(*document, "2"));
    QCOMPARE(describe(*document), QStringList({"2:4", "0:0", "1:4"}));
    QCOMPARE(document->nodeAt(0)->wid(), 3);
}

void TestBlockDrag::rowNumberAvoidsNeighbours()
{
    // Target 4 stands between rows numbered 45 and 47: random 5 and 7 would join them.
    auto document = rows({0, 0, 0, 45, 0, 47});
    QList<int> picks{5, 7, 0, 9};
    const int number = newRowNumber(*document, 4, "1", [&] { return picks.takeFirst(); });
    QCOMPARE(number, 40);
    // The first block with random 0 would give 0, which is no row.
    document = rows({0, 0});
    QList<int> zero{0, 3};
    QCOMPARE(newRowNumber(*document, 0, "1", [&] { return zero.takeFirst(); }), 3);
}

void TestBlockDrag::slider()
{
    WidthSliderState state;
    // An ungrouped block does nothing while no slider is open.
    QCOMPARE(toggleWidthSlider(state, 0, 0, 1), state);
    state = toggleWidthSlider(state, 2, 5, 2);
    QVERIFY(state.open);
    QCOMPARE(state.nodeIndex, 2);
    QCOMPARE(state.value, 2.0);
    const WidthSliderState moved = toggleWidthSlider(state, 3, 5, 4);
    QVERIFY(moved.open);
    QCOMPARE(moved.nodeIndex, 3);
    QVERIFY(!toggleWidthSlider(state, 2, 5, 2).open);
    QVERIFY(!toggleWidthSlider(state, 0, 0, 1).open);
    // Moving it within a whole number changes nothing; to 5 sets wid once.
    auto document = rows({0, 0, 5, 5});
    document->nodeAt(2)->setWid(2);
    int saves = 0;
    document->setChangeCallback([&] { ++saves; });
    QVERIFY(!setWidthFromSlider(*document, state, 2.7));
    QVERIFY(!setWidthFromSlider(*document, state, 2.2));
    QVERIFY(setWidthFromSlider(*document, state, 5.0));
    QCOMPARE(document->nodeAt(2)->wid(), 5);
    QCOMPARE(saves, 1);
}

void TestBlockDrag::dragThroughTheHandle()
{
    EditorFixture f(QStringLiteral("first\n\nsecond\n\nthird"));
    f.caret(2, 1);
    BlockTools* tools = f.blockEditor->blockTools();
    DefaultDocumentLayout* layout = f.blockEditor->layout();
    // The handle sits at the left of the selected block's slot.
    const QRectF slot = *layout->slotRect(f.id(2));
    const QPoint handle = f.view.mapFromScene(layout->mapToScene(slot.topLeft() + QPointF(11, 13)));
    QTest::mousePress(f.target(), Qt::LeftButton, {}, handle);
    QTRY_VERIFY(tools->isDragging());
    QVERIFY(!layout->nodeSelectionFor(f.id(2))); // no selection shown while dragging
    // Over the right strip of the first block, then drop: "third" joins "first" in a row.
    const QRectF first = *layout->slotRect(f.id(0));
    const QPoint right = f.view.mapFromScene(layout->mapToScene(QPointF(first.right() - 10, first.center().y())));
    QCOMPARE(tools->dropTargetAt(layout->mapFromScene(f.view.mapToScene(right))).kind, BlockTools::DropKind::right);
    QTest::mouseMove(f.target(), right);
    QTest::mouseRelease(f.target(), Qt::LeftButton, {}, right);
    QVERIFY(!tools->isDragging());
    QCOMPARE(f.text(1), QStringLiteral("third"));
    QVERIFY(f.document->nodeAt(0)->ind() != 0);
    QCOMPARE(f.document->nodeAt(1)->ind(), f.document->nodeAt(0)->ind());
    QCOMPARE(layout->componentRect(f.id(1))->top(), layout->componentRect(f.id(0))->top());
    QVERIFY(f.markdown().startsWith(QStringLiteral("[")));
}

// While a block is dragged the tools cover the whole text (for the drop lines), and nothing
// otherwise: neither the end of a drag nor text that shrinks during one leaves them filed in the
// scene's index under the area they covered.
void TestBlockDrag::toolsLeaveTheIndexClean_data()
{
    QTest::addColumn<bool>("shrinkText");
    QTest::newRow("drag ends") << false;
    QTest::newRow("text shrinks during the drag") << true;
}

void TestBlockDrag::toolsLeaveTheIndexClean()
{
    QFETCH(bool, shrinkText);
    QStringList paragraphs;
    for (int i = 0; i < 20; ++i)
        paragraphs << QStringLiteral("paragraph %1").arg(i);
    LayoutFixture f(documentFromMarkdown(paragraphs.join(QStringLiteral("\n\n"))));
    DocumentComposer composer;
    QGraphicsScene scene;
    SceneIndexProbe probe(scene);
    auto* tools = new BlockTools(f.layout, &composer);
    scene.addItem(tools);
    tools->startDrag(f.id(19), QPointF(10, 10));
    tools->dragMove(QPointF(20, 20));
    probe.note(tools);
    QCOMPARE(probe.area(), QRectF(QPointF(), f.layout->size()));
    if (shrinkText) {
        while (f.document->nodes().size() > 1)
            f.document->deleteNodeAt(1);
        f.layout->flush();
        QVERIFY(f.layout->size().height() < probe.area().height() - 200);
        QCOMPARE(tools->boundingRect(), QRectF(QPointF(), f.layout->size()));
    } else {
        tools->cancelDrag();
        QCOMPARE(tools->boundingRect(), QRectF());
    }
    QVERIFY(probe.removeAndDelete(tools));
}

QTEST_MAIN(TestBlockDrag)
#include "tst_block_drag.moc"
