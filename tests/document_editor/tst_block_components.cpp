// The text component, the paragraph, list, quote, rule, code and placeholder views and the
// numbering of ordered lists.

#include "layout_fixture.h"
#include "scene_index_probe.h"

#include "document/document_exception.h"
#include "document_editor/blockquote_component.h"
#include "document_editor/box_component.h"
#include "document_editor/checkbox_item_component.h"
#include "document_editor/code_component.h"
#include "document_editor/horizontal_rule_component.h"
#include "document_editor/ordered_list_item_component.h"
#include "document_editor/ordered_list_numbering.h"
#include "document_editor/paragraph_component.h"
#include "document_editor/text_component.h"
#include "document_editor/unknown_component.h"
#include "document_editor/unordered_list_item_component.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTest>

// Lays out small documents, or lone components, and checks what the block views answer: caret
// moves, rectangles, marker columns, list numbers, the view class built for a node and the area a
// view covers in its scene. Most tests build a LayoutFixture from node makers and address its
// blocks by place, so f.id(i), f.node(i) and f.rect(i) speak of the same block. A slot ending in
// _data fills the rows that the slot of the same name fetches. Where a test changes the document
// or the selection, it flushes the layout before reading, and looks the view up again by node id.
// NodeMaker is declared as a metatype because builderChoice_data uses it as a column type.
Q_DECLARE_METATYPE(NodeMaker)

namespace {

// The empty string, like any other unlisted word, gives no modifier, which the data rows use for a
// move by one character.
MovementModifiers mods(const QString& which)
{
    if (which == QLatin1String("word"))
        return {MovementModifier::word()};
    if (which == QLatin1String("line"))
        return {MovementModifier::line()};
    return {};
}

// A missing position and a position that is not in text both give nullopt, so callers cannot tell
// the two apart.
std::optional<int> offsetOf(const std::optional<NodePosition>& position)
{
    if (!position || !position->asText())
        return std::nullopt;
    return position->asText()->offset;
}

} // namespace

class TestBlockComponents : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and skips them when it fails, so no measurement is
    // made with the wrong fonts.
    void initTestCase() { QVERIFY(loadTestFonts()); }

    void horizontalMoves_data();
    void horizontalMoves();
    void lineMoveRightOnWrappedLine();
    void downFromLastLineLeavesTheBlock();
    void wrongPositionKindThrows();
    void emptyHeadingCaretHasHeadingHeight();
    void blockTypeComesLast();
    void rightToLeftParagraph();

    void markerWidths_data();
    void markerWidths();
    void markersLineUpWithText();
    void numbering_data();
    void numbering();
    void numberingIsStableAndQuiet();
    void checkboxTapToggles();
    void listBuildersNeedSelectionStyle();
    void builderChoice_data();
    void builderChoice();
    void ruleSelection();
    void boxComponentGeometry();
    void boxFollowsItsChildIntoTheIndex();
    void codeViewScrollsSideways();
};

void TestBlockComponents::horizontalMoves_data()
{
    // Offsets count UTF-16 units, not visible characters. The emoji in "a😀b" takes two units, so a
    // move right from 1 lands on 3; a flag is two surrogate pairs, so the first one ends at 4.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("modifier");
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("expected"); // -1: none
    const QString hw = QStringLiteral("hello world");
    QTest::newRow("word right 0") << hw << 0 << "word" << true << 5;
    // Starting on the space, the move takes the space and the following word together: 5 to 11,
    // not 5 to 6.
    QTest::newRow("word right 5") << hw << 5 << "word" << true << 11;
    QTest::newRow("word left 11") << hw << 11 << "word" << false << 6;
    QTest::newRow("word left 6") << hw << 6 << "word" << false << 0;
    // With two spaces the move stops between them, at 6, instead of running on to the end of
    // "world" as it does after a single space.
    QTest::newRow("two spaces") << QStringLiteral("hello  world") << 5 << "word" << true << 6;
    QTest::newRow("left at 0") << hw << 0 << "" << false << -1;
    QTest::newRow("right at end") << hw << 11 << "" << true << -1;
    // Offset 3 lies past the end of "ab", as when a caret outlives a deletion. Both directions
    // must give no position rather than a clamped one.
    QTest::newRow("stale left") << QStringLiteral("ab") << 3 << "" << false << -1;
    QTest::newRow("stale right") << QStringLiteral("ab") << 3 << "" << true << -1;
    QTest::newRow("emoji right") << QString::fromUtf8("a😀b") << 1 << "" << true << 3;
    QTest::newRow("emoji left") << QString::fromUtf8("a😀b") << 3 << "" << false << 1;
    QTest::newRow("flag right") << QString::fromUtf8("🇫🇷🇯🇵") << 0 << "" << true << 4;
    QTest::newRow("flag left") << QString::fromUtf8("🇫🇷🇯🇵") << 8 << "" << false << 4;
    QTest::newRow("skin tone") << QString::fromUtf8("👍🏽!") << 0 << "" << true << 4;
    // The letter and its combining accent are one caret stop, so going left from 2 skips offset 1
    // and lands on 0.
    QTest::newRow("combining left") << QStringLiteral("e\u0301x") << 2 << "" << false << 0;
    QTest::newRow("line end no break") << hw << 3 << "line" << true << 11;
    QTest::newRow("line start") << hw << 7 << "line" << false << 0;
    // The line end is the offset of the break itself, 2, so the caret stays in front of it;
    // without a break, as in "line end no break", it is the text length.
    QTest::newRow("line before break") << QStringLiteral("ab\ncd") << 0 << "line" << true << 2;
}

void TestBlockComponents::horizontalMoves()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(QString, modifier);
    QFETCH(bool, right);
    QFETCH(int, expected);
    LayoutFixture f({p(text)});
    DocumentComponent* component = f.layout->getComponentByNodeId(f.id(0));
    QVERIFY(component);
    const NodePosition position = TextNodePosition(from);
    const auto moved = right ? component->movePositionRight(position, mods(modifier))
                             : component->movePositionLeft(position, mods(modifier));
    // No move becomes -1, which no valid offset can equal, so one int column covers both outcomes.
    QCOMPARE(offsetOf(moved).value_or(-1), expected);
}

void TestBlockComponents::lineMoveRightOnWrappedLine()
{
    // At 150 px "hello world again" wraps after "hello " or "hello world ": the line end stays on
    // the caret's own line (one before the next line's first character).
    LayoutFixture f({p(QStringLiteral("hello world again and more"))}, 150 + 50);
    auto* text = dynamic_cast<TextComponent*>(f.layout->getComponentByNodeId(f.id(0)));
    QVERIFY(text);
    // Without a second line there would be no position one line down, and the dereference below
    // would be undefined.
    QVERIFY(text->selectableText().lineCount() > 1);
    const auto end = text->movePositionRight(TextNodePosition(0), mods("line"));
    // The start of the second line is found by going down and then to the line start, so the test
    // need not know where the font wraps. If that line began at 12, the expected end would be 11.
    const int secondLineStart = text->getPositionAtStartOfLine(*text->getPositionOneLineDown(TextNodePosition(0)))
                                    ->asText()->offset;
    QCOMPARE(offsetOf(end).value(), secondLineStart - 1);
    // The offset alone does not show where the caret is drawn; y = 0 puts it on the first line.
    QCOMPARE(text->getOffsetForPosition(*end)->y(), 0.0);
}

void TestBlockComponents::downFromLastLineLeavesTheBlock()
{
    LayoutFixture f({p(QStringLiteral("one line")), p(QStringLiteral("next"))});
    DocumentComponent* component = f.layout->getComponentByNodeId(f.id(0));
    // A single line is both the first and the last, so Down and Up both answer none. That answer
    // tells the caller to look in a neighbouring block.
    QVERIFY(!component->movePositionDown(TextNodePosition(3)));
    QVERIFY(!component->movePositionUp(TextNodePosition(3)));
    // Through the operations, Down goes to the next block.
    auto composer = std::make_shared<DocumentComposer>();
    auto editor = std::make_shared<DocumentEditor>(f.document);
    DefaultDocumentLayout* layout = f.layout;
    // The operations ask for the layout through a callback. The pointer belongs to the fixture,
    // which is declared earlier and so outlives them.
    CommonEditorOperations ops(editor, composer, [layout] { return layout; });
    composer->setSelection(DocumentSelection::collapsed({f.id(0), TextNodePosition(3)}));
    QVERIFY(ops.moveCaretDown());
    // The offset inside the next block is left open; the test fixes just the block the caret
    // enters.
    QCOMPARE(composer->selection()->extent.nodeId, f.id(1));
}

void TestBlockComponents::wrongPositionKindThrows()
{
    LayoutFixture f({p(QStringLiteral("abc")), hr()});
    DocumentComponent* text = f.layout->getComponentByNodeId(f.id(0));
    DocumentComponent* rule = f.layout->getComponentByNodeId(f.id(1));
    // The exception is caught by hand because its text is checked too. QFAIL returns from the
    // test, so a call that does not throw ends it there.
    try {
        (void)text->getRectForPosition(BinaryNodePosition::included());
        QFAIL("no exception");
    } catch (const DocumentException& e) {
        // The message says TextPosition, not the C++ class name TextNodePosition. The part after
        // the prefix is not compared.
        QVERIFY(e.message().startsWith(QStringLiteral("Expected nodePosition of type TextPosition but received: ")));
    }
    try {
        (void)rule->getOffsetForPosition(TextNodePosition(0));
        QFAIL("no exception");
    } catch (const DocumentException& e) {
        QVERIFY(e.message().startsWith(QStringLiteral("Expected nodePosition of type BinaryPosition but received: ")));
    }
}

void TestBlockComponents::emptyHeadingCaretHasHeadingHeight()
{
    // Both blocks are empty, so the caret height cannot come from any glyph and has to come from
    // the block's own style.
    LayoutFixture f({h(1, QString()), p(QString())});
    const QRectF heading = *f.layout->getComponentByNodeId(f.id(0))->getRectForPosition(TextNodePosition(0));
    const QRectF body = *f.layout->getComponentByNodeId(f.id(1))->getRectForPosition(TextNodePosition(0));
    // Font size times line height: 22 * 1.8 = 39.6 for the heading against 16 * 1.8 = 28.8 for the
    // body.
    QCOMPARE(heading.height(), 22 * 1.8);
    QCOMPARE(body.height(), 16 * 1.8);
    // Rectangles are in the component's own coordinates, so the first caret starts at the origin
    // wherever the block stands on the page.
    QCOMPARE(heading.topLeft(), QPointF(0, 0));
}

void TestBlockComponents::blockTypeComesLast()
{
    QList<QStringList> seen;
    // Records the attribution ids in the order the style builder receives them, one list for each
    // call; the returned style does not matter here.
    const TextStyleBuilder builder = [&](const AttributionSet& set) {
        QStringList ids;
        for (const Attribution& a : set)
            ids << a.id();
        seen << ids;
        return TextRunStyle();
    };
    QVariantMap metadata;
    metadata.insert(QStringLiteral("blockType"), blockTypeValue(QStringLiteral("header2")));
    (void)TextComponent::blockTypeStyle(builder, metadata, AttributionSet{Attributions::bold()});
    (void)TextComponent::blockTypeStyle(builder, QVariantMap(), AttributionSet{Attributions::bold()});
    // The block type is appended after the span's own attributions. With empty metadata, as in the
    // second call, nothing is added.
    QCOMPARE(seen.at(0), QStringList({QStringLiteral("bold"), QStringLiteral("header2")}));
    QCOMPARE(seen.at(1), QStringList({QStringLiteral("bold")}));
}

void TestBlockComponents::rightToLeftParagraph()
{
    LayoutFixture f({p(QStringLiteral("\u05E9\u05DC\u05D5\u05DD")), p(QStringLiteral("latin"))});
    auto* rtl = dynamic_cast<TextComponent*>(f.layout->getComponentByNodeId(f.id(0)));
    // Nothing in the test sets a direction; it follows from the Hebrew letters of the text.
    QCOMPARE(rtl->selectableText().textDirection(), Qt::RightToLeft);
    // Right-aligned: the caret at the logical start stands at the right edge.
    QVERIFY(rtl->getOffsetForPosition(TextNodePosition(0))->x() > rtl->size().width() - 2);
    auto* ltr = dynamic_cast<TextComponent*>(f.layout->getComponentByNodeId(f.id(1)));
    QCOMPARE(ltr->getOffsetForPosition(TextNodePosition(0))->x(), 0.0);
}

void TestBlockComponents::markerWidths_data()
{
    // The enum travels as an int and is cast back in markerWidths, so it needs no metatype of its
    // own.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("indent");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("width");
    // Each indent level adds 25 to an unordered marker column: 23 at level 0, 23 + 2 * 25 = 73 at
    // level 2.
    QTest::newRow("unordered 0") << int(ListItemType::unordered) << 0 << 0 << 23.0;
    QTest::newRow("unordered 2") << int(ListItemType::unordered) << 2 << 0 << 73.0;
    QTest::newRow("checkbox 0") << int(ListItemType::checkbox) << 0 << 0 << 23.0;
    QTest::newRow("ordered 9") << int(ListItemType::ordered) << 0 << 9 << 29.0;
    // The column grows with the number's digits: going from 9 to 10 takes it from 29 to 35.
    QTest::newRow("ordered 10") << int(ListItemType::ordered) << 0 << 10 << 35.0;
    QTest::newRow("ordered 10 indent 1") << int(ListItemType::ordered) << 1 << 10 << 68.0;
    QTest::newRow("quote 1") << int(ListItemType::blockquote) << 1 << 0 << 40.0;
}

void TestBlockComponents::markerWidths()
{
    QFETCH(int, type);
    QFETCH(int, indent);
    QFETCH(int, index);
    QFETCH(double, width);
    // The item under test is block 1. An ordered item that starts a run keeps its stored index, so
    // the rows for 9 and 10 really measure those numbers.
    LayoutFixture f({p(QStringLiteral("before")), li(ListItemType(type), indent, QStringLiteral("item"), index)});
    auto* row = dynamic_cast<ListItemRowView*>(f.layout->viewForNode(f.id(1)));
    QVERIFY(row);
    QCOMPARE(row->leadingBoxWidth(), width);
    // The text starts after the column (and its gap); the component's box is the text's.
    QCOMPARE(f.rect(1).left(), DefaultDocumentLayout::contentLeft + row->textLeft());
}

void TestBlockComponents::markersLineUpWithText()
{
    LayoutFixture f({ul(0, QStringLiteral("bullet")), ol(0, 1, QStringLiteral("numbered"))});
    for (int i = 0; i < 2; ++i) {
        auto* row = dynamic_cast<ListItemRowView*>(f.layout->viewForNode(f.id(i)));
        const double baseline = row->textComponent().selectableText().baselineOffset();
        const QRectF box = row->leadingBox();
        // y grows downwards, so the marker's centre has to lie above the text baseline, yet by
        // less than 16, the body font size. This holds for bullets and numbers alike.
        QVERIFY(box.center().y() < baseline);
        QVERIFY(box.center().y() > baseline - 16);
    }
}

void TestBlockComponents::numbering_data()
{
    // Nodes as "o<indent>.<stored index>", "u" (unordered item) or "p" (paragraph).
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QList<int>>("expected"); // index of every node (0 for non-ordered)
    // A stored 0 means no number yet: the run starts at 1 and each following item adds one.
    QTest::newRow("three fresh") << QStringList{"o0.0", "o0.0", "o0.0"} << QList<int>{1, 2, 3};
    // The outer item keeps its 4 as the start of the list, but the first nested item restarts at 1
    // and its stored 7 is dropped.
    QTest::newRow("nested restarts") << QStringList{"o0.4", "o1.7"} << QList<int>{4, 1};
    // A nested run does not end the outer one: after 1, 2 and the inner 1, 2 the outer list goes
    // on with 3.
    QTest::newRow("after nested") << QStringList{"o0.0", "o0.0", "o1.0", "o1.0", "o0.0"}
                                  << QList<int>{1, 2, 1, 2, 3};
    // The stored number counts for the item that starts a run; the next one follows it, 5 then 6,
    // whatever it stored itself.
    QTest::newRow("after paragraph keeps") << QStringList{"p", "o0.5", "o0.0"} << QList<int>{0, 5, 6};
    QTest::newRow("after paragraph zero") << QStringList{"p", "o0.0"} << QList<int>{0, 1};
    // An unordered item at the same level ends the run, so the 7 after it is a new start and is
    // kept.
    QTest::newRow("unordered breaks run") << QStringList{"o0.0", "u", "o0.7"} << QList<int>{1, 0, 7};
    QTest::newRow("second run counts from 1") << QStringList{"o0.0", "o0.0", "p", "o0.0", "o0.0"}
                                              << QList<int>{1, 2, 0, 1, 2};
    // Items that all store 1 still count up, and the paragraph between them makes the second list
    // begin at 1 again.
    QTest::newRow("two lists typed as 1.") << QStringList{"o0.1", "o0.1", "o0.1", "p", "o0.1", "o0.1"}
                                           << QList<int>{1, 2, 3, 0, 1, 2};
}

void TestBlockComponents::numbering()
{
    QFETCH(QStringList, nodes);
    QFETCH(QList<int>, expected);
    QList<NodeMaker> makers;
    // Reads one digit of indent at place 1 and the index from place 3 on: "o1.7" gives indent 1
    // and index 7. Indents above 9 do not fit this notation.
    for (const QString& spec : nodes) {
        if (spec == QLatin1String("p"))
            makers << p(QStringLiteral("x"));
        else if (spec == QLatin1String("u"))
            makers << ul(0, QStringLiteral("u"));
        else
            makers << ol(spec.mid(1, 1).toInt(), spec.mid(3).toInt(), QStringLiteral("item"));
    }
    // Building the fixture's layout already numbers the items; the test never calls the numbering
    // itself.
    LayoutFixture f(makers);
    for (int i = 0; i < expected.size(); ++i) {
        const auto item = nodeAs<ListItemNode>(f.node(i));
        const int index = item && item->type() == ListItemType::ordered ? item->index() : 0;
        QCOMPARE(index, expected.at(i));
        // The number is checked twice, in the model above and in the view that draws it, since a
        // view could show a stale one.
        if (index > 0)
            QCOMPARE(dynamic_cast<OrderedListItemComponent*>(f.layout->viewForNode(f.id(i)))->listIndex(), index);
    }
}

void TestBlockComponents::numberingIsStableAndQuiet()
{
    LayoutFixture f({ol(0, 0, "a"), ol(0, 0, "b"), ol(0, 0, "c")});
    int changes = 0;
    f.document->setChangeCallback([&] { ++changes; });
    // The fixture's layout has numbered the items already, so another pass finds nothing to change
    // and returns 0. A pass that reported changes each time would keep marking the document as
    // edited.
    QCOMPARE(numberOrderedListItems(f.document->nodes()), 0);
    f.layout->rebuild();
    QCOMPARE(changes, 0);
    // Painting the page does not touch the model.
    QImage image(800, 400, QImage::Format_ARGB32);
    QPainter painter(&image);
    f.scene.render(&painter);
    QCOMPARE(changes, 0);
    // Inserting an item renumbers the ones after it once, in the layout's pass.
    f.document->insertNodeAt(0, std::make_shared<ListItemNode>(QStringLiteral("new"), ListItemType::ordered, 0,
                                                               AttributedText(QStringLiteral("z"))));
    f.layout->flush();
    // The former third item now stands at place 3, and its number went from 3 to 4.
    QCOMPARE(nodeAs<ListItemNode>(f.node(3))->index(), 4);
    QCOMPARE(changes, 4);
}

void TestBlockComponents::checkboxTapToggles()
{
    LayoutFixture f({li(ListItemType::checkbox, 0, QStringLiteral("task"))});
    int changes = 0;
    f.document->setChangeCallback([&] { ++changes; });
    auto* item = dynamic_cast<CheckboxItemComponent*>(f.layout->viewForNode(f.id(0)));
    QVERIFY(item);
    // A click on the marker column, through the scene.
    const QPointF marker = item->mapToScene(item->leadingBox().center());
    // Sends press and release straight to the scene, so no QGraphicsView is needed. The release
    // sets no held buttons, as none is down by then, and the flush brings the views up to date
    // before the checks.
    auto click = [&](const QPointF& at) {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setScenePos(at);
        press.setButton(Qt::LeftButton);
        press.setButtons(Qt::LeftButton);
        QApplication::sendEvent(&f.scene, &press);
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setScenePos(at);
        release.setButton(Qt::LeftButton);
        QApplication::sendEvent(&f.scene, &release);
        f.layout->flush();
    };
    click(marker);
    QVERIFY(nodeAs<ListItemNode>(f.node(0))->isCheck());
    QCOMPARE(changes, 1);
    // The view is looked up again because the layout may have built a new one; the earlier item
    // pointer must not be used after a flush.
    QVERIFY(dynamic_cast<CheckboxItemComponent*>(f.layout->viewForNode(f.id(0)))->isChecked());
    click(marker);
    QVERIFY(!nodeAs<ListItemNode>(f.node(0))->isCheck());
    QCOMPARE(changes, 2);
    // Two toggles leave the item's text as it was.
    QCOMPARE(nodeAs<ListItemNode>(f.node(0))->plainText(), QStringLiteral("task"));
}

void TestBlockComponents::listBuildersNeedSelectionStyle()
{
    loadTestFonts();
    // A node maker is called with the id its node shall have, so the item becomes "a" and the rule
    // "b".
    MutableDocument document(NodeList{li(ListItemType::unordered, 0, QStringLiteral("x"))(QStringLiteral("a")),
                                      hr()(QStringLiteral("b"))});
    ComponentExtensions extensions; // no selection style
    const EditorPalette palette;
    // Makes a fresh context for node i, bypassing the layout, so the builders see exactly the
    // extensions above.
    auto context = [&](int i) {
        return ComponentContext{palette, document, document.nodeAt(i), std::make_shared<ComponentKey>(QString()),
                                false, std::nullopt, extensions};
    };
    // The list item builder treats the missing selection style as an error instead of choosing a
    // default.
    QVERIFY_THROWS_EXCEPTION(DocumentException, unorderedListItemBuilder(context(0)));
    QVERIFY(horizontalRuleBuilder(context(1))); // the rule falls back to transparent
}

void TestBlockComponents::builderChoice_data()
{
    QTest::addColumn<NodeMaker>("node");
    QTest::addColumn<QString>("view");
    QTest::newRow("paragraph") << p("x") << "ParagraphComponent";
    QTest::newRow("heading") << h(2, "x") << "ParagraphComponent";
    QTest::newRow("unordered") << ul(0, "x") << "UnorderedListItemComponent";
    QTest::newRow("ordered") << ol(0, 1, "x") << "OrderedListItemComponent";
    QTest::newRow("checkbox") << li(ListItemType::checkbox, 0, "x") << "CheckboxItemComponent";
    QTest::newRow("quote item") << li(ListItemType::blockquote, 0, "x") << "BlockquoteComponent";
    QTest::newRow("code") << code("x") << "CodeComponent";
    QTest::newRow("rule") << hr() << "HorizontalRuleComponent";
    // Images and tables end up as the placeholder view with this fixture's builders.
    QTest::newRow("image") << img() << "UnknownComponent";
    QTest::newRow("table") << table() << "UnknownComponent";
}

void TestBlockComponents::builderChoice()
{
    QFETCH(NodeMaker, node);
    QFETCH(QString, view);
    LayoutFixture f({node});
    BlockView* built = f.layout->viewForNode(f.id(0));
    QVERIFY(built);
    // typeid on the dereferenced pointer gives the class actually built. Its name is decorated
    // differently by each compiler, hence the search for the class name inside it. The null check
    // must come first.
    const QString name = QString::fromLatin1(typeid(*built).name());
    QVERIFY2(name.contains(view), qPrintable(name));
    if (view == QLatin1String("UnknownComponent"))
        QCOMPARE(f.rect(0).height(), UnknownComponent::placeholderHeight);
}

void TestBlockComponents::ruleSelection()
{
    LayoutFixture f({p("a"), hr()});
    auto* rule = dynamic_cast<HorizontalRuleComponent*>(f.layout->viewForNode(f.id(1)));
    QVERIFY(!rule->isSelected());
    // A rule has no offsets inside it, so a collapsed selection on its one position selects the
    // whole block.
    f.layout->setSelection(DocumentSelection::collapsed({f.id(1), BinaryNodePosition::included()}));
    f.layout->flush();
    QVERIFY(dynamic_cast<HorizontalRuleComponent*>(f.layout->viewForNode(f.id(1)))->isSelected());
    QCOMPARE(f.rect(1).height(), HorizontalRuleComponent::bandHeight + 2);
}

void TestBlockComponents::boxComponentGeometry()
{
    // A child of fixed size that ignores the layout width, so every value below follows from 200 x
    // 100 alone.
    class Fixed : public BlockView {
    public:
        Fixed() : BlockView(nullptr) {}
        void layoutToWidth(double) override {}
        QSizeF size() const override { return QSizeF(200, 100); }
    };
    BoxComponent box(std::make_shared<ComponentKey>(QStringLiteral("x")), std::make_unique<Fixed>());
    // A box has a single position: its offset is the centre, (200 / 2, 100 / 2), its rectangle the
    // whole box, and a move right finds no further place.
    QCOMPARE(*box.getOffsetForPosition(BinaryNodePosition::included()), QPointF(100, 50));
    QCOMPARE(*box.getRectForPosition(BinaryNodePosition::included()), QRectF(0, 0, 200, 100));
    QCOMPARE(box.getEndPosition(), NodePosition(BinaryNodePosition::included()));
    QVERIFY(!box.movePositionRight(BinaryNodePosition::included(), {}));
    // The key leads back to the component as soon as it is constructed, without a layout.
    QCOMPARE(box.componentKey()->component(), &box);
}

void TestBlockComponents::boxFollowsItsChildIntoTheIndex()
{
    // A child that changes its size on its own (a picture that arrives, a fetch that fails) and
    // then has its block laid out again, as the media views do.
    class Resizing : public BlockView {
    public:
        Resizing() : BlockView(nullptr) {}
        void layoutToWidth(double) override {}
        QSizeF size() const override { return m_size; }
        void resize(const QSizeF& size)
        {
            // Has to come before the size changes, because the scene needs the old bounds to
            // update its index. It speaks for the child alone; the box around it must announce its
            // own change.
            prepareGeometryChange();
            m_size = size;
        }

    private:
        QSizeF m_size{600, 400};
    };
    QGraphicsScene scene;
    SceneIndexProbe probe(scene);
    auto child = std::make_unique<Resizing>();
    // Keeps a plain pointer for the resize below, since the box takes ownership of the child.
    Resizing* view = child.get();
    auto* box = new BoxComponent(std::make_shared<ComponentKey>(QStringLiteral("x")), std::move(child));
    box->layoutToWidth(600);
    scene.addItem(box);
    // Notes the area the box covers now, 600 x 400, to compare with after it has shrunk.
    probe.note(box);
    QCOMPARE(probe.area(), QRectF(0, 0, 600, 400));
    view->resize(QSizeF(600, 40));
    // The width is the same as before, so the box must not skip the layout on that ground: its
    // height still has to go from 400 to 40.
    box->layoutToWidth(600);
    QCOMPARE(box->boundingRect(), QRectF(0, 0, 600, 40));
    QVERIFY(probe.removeAndDelete(box));
}

void TestBlockComponents::codeViewScrollsSideways()
{
    LayoutFixture f({code(QStringLiteral("int x = 1; // a long line of code that does not wrap at all here"))}, 300);
    auto* view = dynamic_cast<CodeComponent*>(f.layout->viewForNode(f.id(0)));
    QVERIFY(view);
    // The code stays on one line although the layout is just 300 wide; what does not fit is
    // reached by scrolling.
    QCOMPARE(view->textComponent().selectableText().lineCount(), 1);
    QVERIFY(view->maxScrollOffset() > 0);
    const QRectF before = f.rect(0);
    // The component's rectangle moves left by the scroll offset at once, with no flush between.
    view->setScrollOffset(50);
    QCOMPARE(f.rect(0).left(), before.left() - 50);
    // The rectangle is that of the code text, so in the first block it starts below both the
    // page's top spacer and the code header.
    QCOMPARE(before.top(), DefaultDocumentLayout::topSpacer + CodeComponent::headerHeight);
}

// Supplies main with an application object, which fonts and graphics items need. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestBlockComponents)
#include "tst_block_components.moc"
