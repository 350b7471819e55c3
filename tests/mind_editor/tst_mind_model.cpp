// The mind map without the note editor: the topic record and its JSON, the tree layout, the tree
// operations, selection and links of the policy set, and the topic shapes.

#include "mind_fixture.h"

#include "diagram_editor/canvas_context/diagram_json.h"
#include "mind_editor/mind_layout.h"
#include "mind_editor/mind_styles.h"
#include "mind_editor/topic_link_dialog.h"
#include "mind_editor/topic_shapes.h"
#include "mind_editor/topic_style_bar.h"
#include "mind_editor/topic_text_editor.h"
#include "store/color_converter.h"

#include <QGraphicsScene>
#include <QImage>
#include <QKeyEvent>
#include <QTextCursor>
#include <QPainter>
#include <QSet>
#include <QtTest>

namespace {

// A valid record that the rows of recordJson change one key at a time. Colours are decimal ARGB
// numbers held as text: 4278190632 is 0xFF000228 and 4294967295 is opaque white. childColor and
// lineColor are left out on purpose, so the same record also tests how absent colours are read.
OrderedJson baseRecord()
{
    return OrderedJson::parse(R"({"color":"4278190632","textColor":"4294967295","borderColor":"4278190632",)"
                              R"("text":"T","link":"","textBold":false,"isChildrenOpen":true,"textSize":16.0,)"
                              R"("theme":"color","borderWidth":2.0,"textAlignment":"Alignment.center"})");
}

// Counts the direct children of the root only. Deeper topics carry a direction too, but the split
// between the two sides is decided among the main topics.
int countOnSide(MindFixture &f, const QString &side)
{
    int n = 0;
    for (const QString &id : f.c(kRoot)->childrenIds)
        n += f.c(id)->direction == side ? 1 : 0;
    return n;
}

// Views that show only `area` of the canvas.
class ShownPart : public CanvasViews
{
public:
    // In the coordinates of the topics' positions, since the tests build it from a topic's
    // position and size. It has to be set before a layout asks for it.
    QRectF area;
    // Goes up by one at each notice that placing was put off, so a test can tell one notice from
    // none or from several.
    int deferred = 0;
    [[nodiscard]] std::optional<QRectF> shownRecordArea() const override { return area; }
    void placingDeferred() override { ++deferred; }
};

} // namespace

// Qt Test runs the private slots in the order they are declared here, initTestCase first, and
// calls the slot named with _data before its test to fill the rows. The tests build their own
// maps; what they share is the loaded language, so a test that changes it has to put English back.
class TestMindModel : public QObject
{
    Q_OBJECT

private slots:
    // The expected texts, such as "Main Topic" and "Subtopic", and the font size of 13 in bodyText
    // hold for English. Without this line they would depend on the machine's locale.
    void initTestCase() { S::load(QLocale(QLocale::English)); }

    void recordJson_data();
    void recordJson();
    void absentColoursRoundTrip();
    void defaultMapIsALayoutFixedPoint();
    void rootSplits_data();
    void rootSplits();
    void bandsOfLeavesAndFoldedTopics();
    void shiftBackIntoView();
    void paletteByChildCount();
    void rootRefusesDeleteAndBrother();
    void delayedActionOnDeletedTopicDoesNothing();
    void deleteOfABranchAsksFirst();
    void addAndBrotherGrowTheTree();
    void foldAndUnfold();
    void duplicateAndLevelRestyle();
    void selectionAndHighlight();
    void ctrlTapOpensTheLinkTarget_data();
    void ctrlTapOpensTheLinkTarget();
    void linkEndpointAlignment_data();
    void linkEndpointAlignment();
    void shapeTypes();
    void shapeHits_data();
    void shapeHits();
    void bodyText();

    void dragSwapsSiblings_data();
    void dragSwapsSiblings();
    void dragNeverLandsOnADescendant();
    void dragReparentsToTheRoot();
    void dragSnapsBackWithoutTarget();
    void sameLevelWritesAllNineValues();
    void branchSchemeRecoloursTheSubtree();
    void linkTextIsAppendedOnce_data();
    void linkTextIsAppendedOnce();
    void linkDialogStart_data();
    void linkDialogStart();
    void themeResetsLevelTwoAndKeepsDeeperText();
    void layoutDirectionFromTheMenu();
    void widthChangePlacesAsTheWholeTree_data();
    void widthChangePlacesAsTheWholeTree();
    void letterAfterAChangeOfTheTree_data();
    void letterAfterAChangeOfTheTree();
    void farSubtreesWaitForTheirReader_data();
    void farSubtreesWaitForTheirReader();
    void textEditorGrowsAndTurnsKeysIntoActions();
};

void TestMindModel::recordJson_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // JSON text; "-" removes the key
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QString>("written"); // the key's value when written again

    // The number type matters, not just the value: the comparison is made on the dumped text,
    // where 16 and 16.0 differ. An integer has to be read and then written back as a real.
    QTest::newRow("integer text size reads as a real") << "textSize" << "16" << true << "16.0";
    QTest::newRow("integer border width reads as a real") << "borderWidth" << "3" << true << "3.0";
    // From here to the missing alignment, a key that is absent or holds an unknown name gets a
    // default, and the default is written out. The reader therefore completes such a record
    // instead of refusing it.
    QTest::newRow("missing text size") << "textSize" << "-" << true << "12.0";
    QTest::newRow("missing border width") << "borderWidth" << "-" << true << "2.0";
    QTest::newRow("missing theme") << "theme" << "-" << true << "\"dark\"";
    QTest::newRow("missing fold flag") << "isChildrenOpen" << "-" << true << "true";
    QTest::newRow("missing link") << "link" << "-" << true << "\"\"";
    QTest::newRow("unknown alignment") << "textAlignment" << "\"Alignment.middle\"" << true << "\"Alignment.center\"";
    QTest::newRow("missing alignment") << "textAlignment" << "-" << true << "\"Alignment.center\"";
    // Text that is no number still reads and gives 4280361249, which is 0xFF212121. The next row
    // shows the contrast: with the key absent, the record is refused.
    QTest::newRow("unreadable colour text") << "color" << "\"blue-ish\"" << true << "\"4280361249\"";
    QTest::newRow("missing colour") << "color" << "-" << false << "";
    QTest::newRow("missing text colour") << "textColor" << "-" << false << "";
    // Values of the wrong JSON type are refused, not converted: a colour must be text even when
    // the number itself would be right, a size must be a number, and a flag must be a boolean.
    QTest::newRow("colour as a number") << "borderColor" << "4278190632" << false << "";
    QTest::newRow("text size as text") << "textSize" << "\"16\"" << false << "";
    QTest::newRow("bold as a number") << "textBold" << "1" << false << "";
}

void TestMindModel::recordJson()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, reads);
    QFETCH(QString, written);
    // Every row starts from a new copy, so a key removed or replaced in one row can't affect the
    // next.
    OrderedJson map = baseRecord();
    if (value == QLatin1String("-"))
        map.erase(toStd(key));
    else
        map[toStd(key)] = OrderedJson::parse(toStd(value));
    // A refused record gives a null pointer and a message. The test returns at that point, as
    // there is no record to write again.
    QString error;
    const std::unique_ptr<MindComponentData> data = MindComponentData::fromJson(map, &error);
    QCOMPARE(bool(data), reads);
    if (!reads) {
        QVERIFY(!error.isEmpty());
        return;
    }
    const OrderedJson out = data->toJson();
    // dump gives the JSON text, with the quotes of a string included, which is why the expected
    // values in the rows carry escaped quotes.
    QCOMPARE(fromStd(out.at(toStd(key)).dump()), written);
    // Keys in their stored order.
    QStringList keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys << fromStd(it.key());
    // The order is set by the writer, not by what was read: childColor and lineColor are missing
    // from the input yet stand between borderColor and text, and a key that the row removed is
    // back in its place.
    QCOMPARE(keys, QStringList({"color", "textColor", "borderColor", "childColor", "lineColor", "text", "link",
                                "textBold", "isChildrenOpen", "textSize", "theme", "borderWidth", "textAlignment"}));
    // The highlight is state of the running editor. It has no key in the list above, so a record
    // that has just been read starts without it.
    QVERIFY(!data->isHighlightVisible);
}

// A record without child and line colours falls back to other colours of the topic: the child
// colour to the border's, the line colour to the fill. Writing stores those fallbacks as values,
// so the keys are present from the first save on.
void TestMindModel::absentColoursRoundTrip()
{
    const OrderedJson map = baseRecord(); // no child or line colour
    auto data = MindComponentData::fromJson(map);
    QVERIFY(data);
    const OrderedJson out = data->toJson();
    // Here border and fill hold the same number, so both keys are expected to show 4278190632.
    QCOMPARE(out.at("childColor").get<std::string>(), std::string("4278190632"));
    QCOMPARE(out.at("lineColor").get<std::string>(), std::string("4278190632"));
    auto again = MindComponentData::fromJson(out);
    QCOMPARE(again->effectiveChildColor(), again->borderColor);
    QCOMPARE(again->effectiveLineColor(), again->color);
    // copy keeps the link and the fold flag, and clears the highlight.
    data->link = QStringLiteral("[a](b)");
    // The opposite of the default, as is the highlight set next. A copy that left its own starting
    // values alone would then be told apart from one that took them over.
    data->childrenOpen = false;
    data->showHighlight();
    MindComponentData copy;
    copy.copy(*data);
    QCOMPARE(copy.link, data->link);
    QVERIFY(!copy.childrenOpen);
    QVERIFY(!copy.isHighlightVisible);
    QCOMPARE(copy.toJson(), data->toJson());
}

// Loading, laying out and saving an untouched map must not change a byte of it. If the layout
// moved the default map even by half a unit, opening a map would already alter its stored text.
void TestMindModel::defaultMapIsALayoutFixedPoint()
{
    MindFixture f;
    QVERIFY(f.loaded);
    QCOMPARE(f.json(), englishDefaultMap()); // read and written back byte for byte
    f.layout();
    QCOMPARE(f.c(kFirst)->position, QPointF(793.5, 375.5));
    QCOMPARE(f.c(kRoot)->position, QPointF(521.5, 363.0));
    QCOMPARE(f.json(), englishDefaultMap());
}

// Up to three main topics stay on the right. From four on they are shared out, with the odd one
// going right: 5 gives 3 and 2, 7 gives 4 and 3.
void TestMindModel::rootSplits_data()
{
    QTest::addColumn<int>("children");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("left");
    QTest::newRow("3 stay right") << 3 << 3 << 0;
    QTest::newRow("4: 2/2") << 4 << 2 << 2;
    QTest::newRow("5: 3/2") << 5 << 3 << 2;
    QTest::newRow("7: 4/3") << 7 << 4 << 3;
}

void TestMindModel::rootSplits()
{
    QFETCH(int, children);
    QFETCH(int, right);
    QFETCH(int, left);
    MindFixture f;
    // Starts at 1 because the default map already brings one main topic, so five children need
    // four adds.
    for (int i = 1; i < children; ++i)
        f.addChild(kRoot);
    f.layout();
    QCOMPARE(countOnSide(f, QStringLiteral("right")), right);
    QCOMPARE(countOnSide(f, QStringLiteral("left")), left);
    // The first ones go right; left topics end 107 left of the root.
    const QStringList ids = f.c(kRoot)->childrenIds;
    QCOMPARE(f.c(ids.first())->direction, QStringLiteral("right"));
    if (left > 0) {
        // The list is split in order, so the last id is on the left whenever that side has topics.
        // The check uses its right edge, x plus width: left topics line up at the end facing the
        // root and grow away from it.
        const ComponentData *l = f.c(ids.last());
        QCOMPARE(l->position.x() + l->size.width(), f.c(kRoot)->position.x() - 107);
    }
    // The map never lies left of or above the origin after a layout.
    for (const auto &c : std::as_const(f.model().components()))
        QVERIFY(c->position.x() >= 0 && c->position.y() >= 0);
}

// The band is the vertical room a topic takes among its siblings: its own height plus a margin
// when no children show, or the sum of its children's bands when they do. The numbers below follow
// a level-3 leaf, a level-2 leaf, an open parent and a folded one.
void TestMindModel::bandsOfLeavesAndFoldedTopics()
{
    MindFixture f;
    const QString a = f.addChild(kFirst);
    const QString b = f.addChild(kFirst);
    f.layout();
    // Made after the layout, and made anew after each further change of the map below, so the
    // measured bands belong to the tree as it stands at that point.
    MindLayout layout(f.model());
    // A height of 30 with 14 added makes 44. For the level-2 leaf further down the addition is 20:
    // 44 + 20 = 64.
    QCOMPARE(layout.getAllChildHeight(*f.c(a)), 44.0);  // level-3 leaf of height 30
    QCOMPARE(f.c(a)->position.x(), f.c(kFirst)->position.x() + f.c(kFirst)->size.width() + 65.5);
    QCOMPARE(layout.getAllChildWidth(*f.c(a)), 76);
    const QString lone = f.addChild(kRoot);
    f.layout();
    MindLayout again(f.model());
    QCOMPARE(again.getAllChildHeight(*f.c(lone)), 64.0); // level-2 leaf of height 44
    QCOMPARE(again.getAllChildWidth(*f.c(lone)), 130);
    // Two visible children with bands of 44 each: 2 × 44 = 88. That is more than the 64 the topic
    // takes when folded, so the children decide.
    QCOMPARE(again.getAllChildHeight(*f.c(kFirst)), 88.0);
    // Folded: the band shrinks to the folded size and the siblings close up.
    const double spreadOpen = f.c(lone)->position.y() - f.c(kFirst)->position.y();
    f.policy->closeComponentChildren(kFirst);
    f.layout();
    MindLayout folded(f.model());
    // The children no longer count, and the topic takes the same 64 as a level-2 leaf.
    QCOMPARE(folded.getAllChildHeight(*f.c(kFirst)), 64.0);
    const double spreadFolded = f.c(lone)->position.y() - f.c(kFirst)->position.y();
    QVERIFY(spreadFolded < spreadOpen);
    f.policy->openComponentChildren(kFirst);
    f.layout();
    // Compared for exact equality: folding and unfolding must lead back to the same places, with
    // no drift building up over repeated use.
    QCOMPARE(f.c(lone)->position.y() - f.c(kFirst)->position.y(), spreadOpen);
    QCOMPARE(f.c(b)->isShow, 1);
    // One child of a level-2 topic sits 66 to its right.
    f.model().getComponent(kFirst)->removeChild(b);
    // The topic b is taken out of its parent's list but not out of the model. The layout goes by
    // the list, so kFirst now counts as having one child, and the gap is 66 instead of the 65.5
    // used for two.
    f.layout();
    QCOMPARE(f.c(a)->position.x(), f.c(kFirst)->position.x() + f.c(kFirst)->size.width() + 66);
}

// When a topic lies left of 0, the whole map is moved, not just that topic, so the distances
// between topics stay as they were. The move puts the leftmost edge at 100.
void TestMindModel::shiftBackIntoView()
{
    MindFixture f;
    ComponentData *root = f.c(kRoot);
    ComponentData *first = f.c(kFirst);
    // The shift is 100 − (−50) = 150, which the root must get as well: 521.5 becomes 671.5. No
    // topic lies above 0, so the y values stay.
    first->position = QPointF(-50, 375.5);
    MindLayout layout(f.model());
    layout.autoMoveCompsPosition();
    layout.finish();
    QCOMPARE(first->position, QPointF(100, 375.5));
    QCOMPARE(root->position, QPointF(521.5 + 150, 363.0));
    // The links follow.
    const LinkData *link = f.model().links().begin().value().get();
    // The default map has a single link, and its last point is where it meets the main topic: on
    // the left edge, 22.5 below the top. It must be at the moved place, or the line would end
    // where the topic used to be.
    QCOMPARE(link->linkPoints.last(), QPointF(100, 375.5 + 22.5));

    // A root near the left edge with a left side: the layout puts topics left of 0 and the
    // whole map moves so that the leftmost edge lands at 100.
    MindFixture g;
    // With x at 20 there is no room for a left side. Three adds make four main topics, so two of
    // them go left and land below 0.
    g.c(kRoot)->position = QPointF(20, 300);
    for (int i = 0; i < 3; ++i)
        g.addChild(kRoot);
    g.layout();
    double minX = 1e9;
    for (const auto &c : std::as_const(g.model().components()))
        minX = std::min(minX, c->position.x());
    QCOMPARE(minX, 100.0);
    // Read from the left: the leftmost topic starts at 100, is 110 wide and ends 107 before the
    // root, so the root stands at 317.
    QCOMPARE(g.c(kRoot)->position.x(), 100 + 107 + 110.0);
}

// The colour of a new main topic comes from the number of children the root has at that moment,
// taken modulo ten. The number isn't a stored index, so deleting a topic can make a later one
// repeat a colour that is still in use.
void TestMindModel::paletteByChildCount()
{
    MindFixture f;
    QStringList added;
    for (int i = 1; i < 12; ++i)
        added << f.addChild(kRoot);
    // The root had i children before the add: palette entry i (the default child holds 0).
    QCOMPARE(f.d(added[0])->color, QColor::fromRgba(0xFFFF5722));
    QCOMPARE(f.d(added[1])->color, QColor::fromRgba(0xFFF0D23D));
    QCOMPARE(f.d(added[2])->color, QColor::fromRgba(0xFF019F68));
    // A palette entry is a pair: the strong colour fills the main topic, the light one is handed
    // to the topics below it.
    QCOMPARE(f.d(added[2])->effectiveChildColor(), QColor::fromRgba(0xFFC4ECDE));
    // Added when the root had ten children, and 10 modulo 10 is entry 0, the colour of the default
    // main topic. The next one, added at eleven, matches added[0], which took entry 1.
    QCOMPARE(f.d(added[9])->color, QColor::fromRgba(0xFFFC312A)); // the eleventh child wraps to 0
    QCOMPARE(f.d(added[10])->color, QColor::fromRgba(0xFFFF5722));
    QCOMPARE(f.d(added[9])->textColor, QColor::fromRgba(0xFFFFFFFF));
    QCOMPARE(f.d(added[9])->text, QStringLiteral("Main Topic"));
    QCOMPARE(f.c(added[9])->size, QSizeF(110, 44));
    QCOMPARE(f.c(added[9])->minSize, QSizeF(60, 44));
    // A topic below level 2 takes its parent's light colour and a dark text.
    const QString deep = f.addChild(added[2]);
    QCOMPARE(f.d(deep)->color, QColor::fromRgba(0xFFC4ECDE));
    // The line keeps the strong colour of the branch while the fill is the light one, so the links
    // of a branch stay in one colour below its main topic.
    QCOMPARE(f.d(deep)->effectiveLineColor(), QColor::fromRgba(0xFF019F68));
    QCOMPARE(f.d(deep)->textColor, QColor::fromRgba(0xFF303030));
    QCOMPARE(f.d(deep)->text, QStringLiteral("Subtopic"));
    QCOMPARE(f.c(deep)->type, f.c(added[2])->type);
    // Tree links: width by the parent's level, in the new topic's line colour.
    const auto linkTo = [&f](const QString &target) -> const LinkData * {
        // Looks a link up by its target. A topic in the tree has one incoming link from its
        // parent, so the first match is the right one; for the root the result is null.
        for (const auto &link : std::as_const(f.model().links()))
            if (link->targetComponentId == target)
                return link.get();
        return nullptr;
    };
    // The width goes by the level of the parent: 3 from the root, 2 from a main topic and 1.5 from
    // level 3, which the last of these checks reaches by adding under deep.
    QCOMPARE(linkTo(added[2])->linkStyle.lineWidth, 3.0);
    QCOMPARE(linkTo(added[2])->linkStyle.color, QColor::fromRgba(0xFF019F68));
    QCOMPARE(linkTo(deep)->linkStyle.lineWidth, 2.0);
    QCOMPARE(linkTo(f.addChild(deep))->linkStyle.lineWidth, 1.5);
    // Deleting the second of three and adding: the new one takes index 2, like the third.
    MindFixture g;
    const QString b = g.addChild(kRoot);
    const QString c = g.addChild(kRoot);
    g.policy->modifyComp(b, QStringLiteral("Delete"));
    // modifyComp acts after a delay, so the topic is still in the model until settle has let the
    // timer fire. The add that follows must see two children, not three.
    g.settle();
    QVERIFY(!g.c(b));
    // b had index 1 and c index 2. With b gone the root has two children, so the new topic takes
    // entry 2 and shares its colour with c.
    QCOMPARE(g.d(g.addChild(kRoot))->color, g.d(c)->color);
}

// The root can be neither deleted nor given a sibling, and an action name the policy doesn't know
// is ignored. The root is put at an odd place first, so the comparison of the stored text would
// also reveal a layout that ran for nothing.
void TestMindModel::rootRefusesDeleteAndBrother()
{
    MindFixture f;
    f.c(kRoot)->position = QPointF(5, 5); // a layout would move things
    const QString before = f.json();
    f.policy->modifyComp(kRoot, QStringLiteral("Delete"));
    f.policy->modifyComp(kRoot, QStringLiteral("Brother"));
    f.policy->modifyComp(kRoot, QStringLiteral("Unknown"));
    // Waits before comparing, because an action that was wrongly accepted would show its effect
    // only after its delay.
    f.settle();
    QCOMPARE(f.json(), before);
    QCOMPARE(f.model().components().size(), 2);
}

// All four actions are requested while the topic still exists, and they run later, when the first
// delete has removed it. So an action must look the topic up again when its timer fires and not
// rely on what was true when it was asked for.
void TestMindModel::delayedActionOnDeletedTopicDoesNothing()
{
    MindFixture f;
    const QString a = f.addChild(kRoot);
    // Two quick deletes, and an add on a topic that is gone when its timer fires.
    f.policy->modifyComp(a, QStringLiteral("Delete"));
    f.policy->modifyComp(a, QStringLiteral("Delete"));
    f.policy->modifyComp(a, QStringLiteral("Add"));
    f.policy->modifyComp(a, QStringLiteral("Brother"));
    f.settle();
    QVERIFY(!f.c(a));
    QCOMPARE(f.model().components().size(), 2);
    // Neither "Add" nor "Brother" may leave a trace: the root has its first topic alone, and the
    // one link left is the one to it.
    QCOMPARE(f.c(kRoot)->childrenIds, QStringList{kFirst});
    QCOMPARE(f.model().links().size(), 1);
}

// Deleting a topic that has children removes the whole branch, so it goes through the confirm
// callback. The callback gets the message and a continuation, and the deletion happens only when
// the continuation is called; dropping it means "no".
void TestMindModel::deleteOfABranchAsksFirst()
{
    MindFixture f;
    const QString a = f.addChild(kFirst);
    f.addChild(a);
    QStringList asked;
    std::function<void()> proceed;
    // Keeps the continuation instead of calling it, which stands for a question that is still open
    // on the screen.
    f.policy->confirm = [&](const QString &message, std::function<void()> go) {
        asked << message;
        proceed = std::move(go);
    };
    // A leaf goes without a question.
    const QString leaf = f.addChild(kRoot);
    f.policy->modifyComp(leaf, QStringLiteral("Delete"));
    f.settle();
    QVERIFY(!f.c(leaf));
    QVERIFY(asked.isEmpty());
    // A branch: nothing happens until the user agrees.
    f.policy->modifyComp(kFirst, QStringLiteral("Delete"));
    f.settle();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first(), S::current().deleteConfirmMessage());
    // The root, kFirst, a and the topic below a: the branch is whole while the question is open.
    // The leaf was removed before.
    QCOMPARE(f.model().components().size(), 4);
    proceed();
    f.settle();
    QCOMPARE(f.model().components().size(), 1);
    QVERIFY(f.model().links().isEmpty());
    QVERIFY(f.c(kRoot)->childrenIds.isEmpty());
    // The root's own record of the link has to go together with the link, or it would name an id
    // that no longer exists.
    QVERIFY(f.c(kRoot)->connections.empty());
}

// "Brother" adds at the end of the parent's list, wherever the chosen sibling stands, and "Add"
// appends below the chosen topic. The new sibling ends up selected and highlighted, so the next
// key acts on it.
void TestMindModel::addAndBrotherGrowTheTree()
{
    MindFixture f;
    int changes = 0;
    f.policy->onOptionChanged = [&changes] { ++changes; };
    const QString a = f.addChild(kFirst);
    const QString b = f.addChild(kFirst);
    f.addChild(kFirst);
    f.policy->modifyComp(a, QStringLiteral("Brother"));
    f.settle();
    const QStringList siblings = f.c(kFirst)->childrenIds;
    QCOMPARE(siblings.size(), 4); // added after the third, not next to the first
    QCOMPARE(siblings.first(), a);
    const QString added = siblings.last();
    QCOMPARE(f.policy->selectedComponentId(), added);
    QVERIFY(f.d(added)->isHighlightVisible);
    // How many notices an action sends is left open; what counts is that the option display hears
    // of the new selection.
    QVERIFY(changes >= 1);
    // "Add" unfolds a folded topic (sub-branches too), then adds at the end.
    f.addChild(b);
    // b has a child by now, so closing kFirst hides two levels. That lets the next "Add" show that
    // it opens the sub-branch as well, not just the topic it is used on.
    f.policy->closeComponentChildren(kFirst);
    QCOMPARE(f.c(b)->isShow, 0);
    f.policy->modifyComp(kFirst, QStringLiteral("Add"));
    f.settle();
    // The four siblings from before and the one just added.
    QCOMPARE(f.c(kFirst)->childrenIds.size(), 5);
    QVERIFY(f.d(kFirst)->childrenOpen && f.d(b)->childrenOpen);
    QCOMPARE(f.c(f.c(b)->childrenIds.first())->isShow, 1);
    // After the layout the new topic stands below its siblings, on the right.
    const ComponentData *last = f.c(f.c(kFirst)->childrenIds.last());
    QCOMPARE(last->direction, QStringLiteral("right"));
    QVERIFY(last->position.y() > f.c(a)->position.y());
}

// Two flags work together: childrenOpen in the topic's record says whether its children are shown,
// and is stored as isChildrenOpen; isShow on the component says whether that topic itself is
// visible. Folding clears the first on the topic and the second on the topics below it.
void TestMindModel::foldAndUnfold()
{
    MindFixture f;
    const QString a = f.addChild(kFirst);
    const QString aa = f.addChild(a);
    f.policy->closeComponentChildren(a); // a sub-branch folded first
    f.policy->closeComponentChildren(kFirst);
    QCOMPARE(f.c(a)->isShow, 0);
    QCOMPARE(f.c(aa)->isShow, 0);
    QVERIFY(!f.d(kFirst)->childrenOpen);
    QVERIFY(f.json().contains(QStringLiteral("\"isChildrenOpen\":false")));
    // A fold made deeper down isn't remembered: a was folded on its own before, yet opening kFirst
    // opens it too and shows the topic below it.
    f.policy->openComponentChildren(kFirst); // shows the whole subtree
    QCOMPARE(f.c(a)->isShow, 1);
    QCOMPARE(f.c(aa)->isShow, 1);
    QVERIFY(f.d(a)->childrenOpen);
}

// First the copy of a topic, then what updateLevel does to a topic that has been given a new
// parent, once up to level 2 and once back to level 3.
void TestMindModel::duplicateAndLevelRestyle()
{
    MindFixture f;
    const QString a = f.addChild(kFirst);
    f.addChild(kFirst);
    f.addChild(a);
    f.d(a)->text = QStringLiteral("Copied");
    f.d(a)->link = QStringLiteral("[Docs](https://example.org)");
    // The result is empty when nothing was copied, as for the root further down, which has no
    // parent to take a second topic.
    const QString copy = f.policy->duplicate(a).value_or(QString());
    QVERIFY(!copy.isEmpty());
    QCOMPARE(f.d(copy)->text, QStringLiteral("Copied"));
    QCOMPARE(f.d(copy)->link, f.d(a)->link);
    QCOMPARE(f.d(copy)->color, f.d(a)->color);
    // The topic copied has a child, the copy has none: only the topic's own content is taken over,
    // not its branch.
    QVERIFY(f.c(copy)->childrenIds.isEmpty());
    QCOMPARE(f.c(kFirst)->childrenIds.last(), copy);
    f.layout();
    QVERIFY(f.c(copy)->position.y() > f.c(f.c(kFirst)->childrenIds.at(1))->position.y());
    QVERIFY(!f.policy->duplicate(kRoot));

    // A level-3 topic of width 95 moved under the root takes the level-2 style.
    ComponentData *moved = f.c(a);
    // Narrower than the 110 a level-2 topic starts with, so the restyle has to widen it. A topic
    // that was already wide enough wouldn't show this.
    moved->size = QSizeF(95, 30);
    // These steps move the topic by hand. Both child lists and parentId have to agree before
    // updateLevel runs, since the palette entry depends on the root's child count with the topic
    // already in it.
    f.c(kFirst)->removeChild(a);
    f.c(kRoot)->insertChild(int(f.c(kRoot)->childrenIds.size()), a);
    moved->parentId = kRoot;
    f.policy->updateLevel(a, kRoot);
    QCOMPARE(moved->leve, 2);
    QCOMPARE(moved->size, QSizeF(110, 44));
    // The root now has two children, kFirst and this one, so the entry is 2. The topics below
    // follow: the grandchild goes up one level and takes the light colour of the same entry.
    QCOMPARE(f.d(a)->color, paletteStrong(2));
    QCOMPARE(f.d(a)->link, QStringLiteral("[Docs](https://example.org)"));
    const QString grandChild = moved->childrenIds.first();
    QCOMPARE(f.c(grandChild)->leve, 3);
    QCOMPARE(f.d(grandChild)->color, paletteLight(2));
    // A level-2 topic under a level-2 topic takes the deep style of its new parent.
    f.policy->updateLevel(a, kFirst);
    QCOMPARE(moved->leve, 3);
    // Going back to level 3 sets the height to 30 but keeps the width of 110: a restyle widens a
    // topic that is too narrow and doesn't shrink one that is wider.
    QCOMPARE(moved->size, QSizeF(110, 30));
    QCOMPARE(f.d(a)->textColor, QColor::fromRgba(0xFF303030));
    QCOMPARE(f.d(a)->textSize, 14.0);
    QCOMPARE(f.d(a)->color, f.d(kFirst)->effectiveChildColor());
    // The levels below are counted on from the moved topic, so the child of a level-3 topic gets
    // 4.
    QCOMPARE(f.c(grandChild)->leve, 4);
}

void TestMindModel::selectionAndHighlight()
{
    MindFixture f;
    const QString b = f.addChild(kRoot);
    QStringList seen;
    // Stores the selected id at each notice, so both the number and the order of the notices can
    // be compared. An empty entry means that nothing was selected at that moment.
    f.policy->onOptionChanged = [&] { seen << f.policy->selectedComponentId(); };
    // With nothing selected before, the notice comes at once. The delay applies when the selection
    // changes from one topic to another.
    f.policy->onComponentTap(kFirst);
    QCOMPARE(seen, QStringList{kFirst});
    QVERIFY(f.d(kFirst)->isHighlightVisible);
    f.policy->onComponentTap(b);
    // Closed at once, opened again for the new topic after the delay.
    QCOMPARE(seen, QStringList({kFirst, QString()}));
    QVERIFY(!f.d(kFirst)->isHighlightVisible);
    // The highlight doesn't wait for the delay: the new topic shows it right after the tap, while
    // the selection is still empty.
    QVERIFY(f.d(b)->isHighlightVisible);
    f.settle();
    QCOMPARE(seen, QStringList({kFirst, QString(), b}));
    f.policy->onCanvasTap();
    QCOMPARE(f.policy->selectedComponentId(), QString());
    QVERIFY(!f.d(b)->isHighlightVisible);
    // Keys act on the selected topic.
    f.policy->onComponentTap(b);
    f.settle();
    // The result says that the key was used. The new child itself appears after the delay, which
    // is why settle comes before the count.
    QVERIFY(f.policy->handleKey(Qt::Key_Tab, {}));
    f.settle();
    QCOMPARE(f.c(b)->childrenIds.size(), 1);
    // A tap while another selection waits for its delay: the topic tapped last ends selected, and
    // it is the one highlighted.
    f.policy->onComponentTap(b);
    f.policy->onComponentTap(kFirst);
    f.settle();
    QCOMPARE(f.policy->selectedComponentId(), kFirst);
    QVERIFY(f.d(kFirst)->isHighlightVisible && !f.d(b)->isHighlightVisible);
}

// What a stored link opens. A target that is refused still reaches the callback, as an empty
// string, while a topic without a link doesn't call it; the column "called" keeps the two cases
// apart.
void TestMindModel::ctrlTapOpensTheLinkTarget_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("called");
    QTest::addColumn<QString>("target"); // empty: refused, which the note editor reports
    QTest::newRow("stored form") << "[Docs](https://docs.example.org)" << true << "https://docs.example.org";
    // With several links in the text the last one is opened, so "x" from the first one must not
    // turn up.
    QTest::newRow("two links and a word") << "[a](x) word [b](http://y.example.org)" << true
                                          << "http://y.example.org";
    QTest::newRow("plain address") << "https://example.org" << true << "https://example.org";
    QTest::newRow("note link") << "[Plan](kavenda://abc)" << true << "kavenda://abc";
    QTest::newRow("local file refused") << "[f](file:///etc/passwd)" << true << "";
    QTest::newRow("mail refused") << "mailto:someone@example.org" << true << "";
    QTest::newRow("other scheme refused") << "[x](javascript:alert(1))" << true << "";
    // The scheme alone isn't enough: a web address without a host is refused like a scheme that
    // isn't accepted.
    QTest::newRow("no host refused") << "https://" << true << "";
    QTest::newRow("no link") << "" << false << "";
}

void TestMindModel::ctrlTapOpensTheLinkTarget()
{
    QFETCH(QString, link);
    QFETCH(bool, called);
    QFETCH(QString, target);
    MindFixture f;
    QStringList opened;
    f.policy->setOnLinkTapCb([&opened](const QString &url) { opened << url; });
    // Setting a callback a second time must not replace the first. If it did, the tap below would
    // run into this QFAIL.
    f.policy->setOnLinkTapCb([](const QString &) { QFAIL("the first callback stays"); });
    f.d(kFirst)->link = link;
    // Selects the root, so the end of the test can show that a tap with Ctrl on another topic
    // leaves the selection where it was.
    f.policy->onComponentTap(kRoot);
    f.policy->onTapLink(kFirst); // without Ctrl: nothing
    QVERIFY(opened.isEmpty());
    f.context.canvasState().isCtrlPress = true;
    f.policy->onComponentTap(kFirst);
    // For a refused link the list holds one empty string, which differs from the empty list
    // expected when there is no link.
    QCOMPARE(opened, called ? QStringList{target} : QStringList());
    // Highlights cleared, selection unchanged.
    QVERIFY(!f.d(kRoot)->isHighlightVisible && !f.d(kFirst)->isHighlightVisible);
    QCOMPARE(f.policy->selectedComponentId(), kRoot);
}

// An alignment gives a place in the box relative to its centre: 0 is the middle and ±1 the edges,
// on each axis. The expected values are where the line from the centre to the point leaves the
// shape.
void TestMindModel::linkEndpointAlignment_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("rect, straight right") << "rect" << QSizeF(100, 40) << QPointF(500, 20) << QPointF(1, 0);
    // The centre is (50, 20), so the point lies (10, 180) away. In half sizes that is 10/50 = 0.2
    // and 180/20 = 9, and dividing by the larger one gives 0.2/9, the same as 0.1/4.5, and 1: the
    // line leaves through the bottom edge.
    QTest::newRow("rect, steep") << "round_rect" << QSizeF(100, 40) << QPointF(60, 200) << QPointF(0.1 / 4.5, 1);
    QTest::newRow("oval at 45°") << "oval" << QSizeF(100, 100) << QPointF(150, 150)
                                 << QPointF(std::sqrt(0.5), std::sqrt(0.5));
    // On a diamond the two parts add up to 1, so the diagonal gives 0.5 and 0.5. On the oval above
    // their squares add up to 1, which gives the root of 0.5 twice.
    QTest::newRow("diamond at 45°") << "crystal" << QSizeF(100, 100) << QPointF(150, 150) << QPointF(0.5, 0.5);
    // There is no direction from the centre to itself. The result must be zero and not the outcome
    // of a division by zero.
    QTest::newRow("the centre") << "oval" << QSizeF(100, 100) << QPointF(50, 50) << QPointF(0, 0);
}

void TestMindModel::linkEndpointAlignment()
{
    QFETCH(QString, type);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, point);
    QFETCH(QPointF, expected);
    ComponentData::Options options;
    ComponentData topic(std::make_unique<MindComponentData>(), size, size, type, options);
    MindPolicySet policy;
    const QPointF a = policy.getLinkEndpointAlignment(topic, point);
    // Compared with a small tolerance, as the roots and quotients needn't come out equal to the
    // last bit.
    QVERIFY2(std::abs(a.x() - expected.x()) < 1e-9 && std::abs(a.y() - expected.y()) < 1e-9,
             qPrintable(QStringLiteral("(%1, %2)").arg(a.x()).arg(a.y())));
}

// Type names are matched exactly, capitals included, so "Rect" isn't "rect". Two names are aliases
// of shapes in the list below: "body" of the rectangle and "junction" of the oval.
void TestMindModel::shapeTypes()
{
    QVERIFY(!topicShapeOf(QStringLiteral("Rect")));
    QVERIFY(!topicShapeOf(std::nullopt));
    QCOMPARE(topicShapeOf(QStringLiteral("body")), topicShapeOf(QStringLiteral("rect")));
    QCOMPARE(topicShapeOf(QStringLiteral("junction")), topicShapeOf(QStringLiteral("oval")));
    const QStringList fifteen = {"text", "rect", "round_rect", "oval", "crystal", "rhomboid", "bean", "bean_left",
                                 "bean_right", "document", "hexagon_horizontal", "hexagon_vertical", "bend_left",
                                 "bend_right", "no_corner_rect"};
    QSet<int> distinct;
    for (const QString &type : fifteen) {
        const std::optional<TopicShape> shape = topicShapeOf(type);
        QVERIFY2(shape, qPrintable(type));
        distinct.insert(int(*shape));
        QVERIFY(!topicOutline(*shape, QSizeF(100, 40)).isEmpty());
    }
    // If two of the names led to the same shape, the set would hold fewer than fifteen entries.
    QCOMPARE(distinct.size(), 15);
    // A type outside the table draws nothing.
    MindFixture f;
    f.c(kFirst)->type = QStringLiteral("Rect");
    // An unknown type gives no body at all, so whoever asks for one has to be ready for null.
    QVERIFY(!f.policy->showComponentBody(*f.c(kFirst)));
    // A text topic without text shows and stores its placeholder.
    f.c(kFirst)->type = QStringLiteral("text");
    f.d(kFirst)->text.clear();
    QVERIFY(f.policy->showComponentBody(*f.c(kFirst)));
    // Asking for the body also writes to the record: the placeholder becomes the topic's text, not
    // just something drawn in its place.
    QCOMPARE(f.d(kFirst)->text, QStringLiteral("文本"));
}

// Points close to the border of each shape, in coordinates of the topic's own box. They are chosen
// so that a test against the plain box would give a different answer in the rows that expect a
// miss.
void TestMindModel::shapeHits_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("hit");
    const QSizeF box(100, 40);
    // Measured from the centre in half sizes: 45/50 + 15/20 = 1.65, more than the 1 a diamond
    // reaches. The point (50, 1) further down gives 0 + 19/20 = 0.95 and is inside.
    QTest::newRow("crystal misses a corner") << "crystal" << box << QPointF(5, 5) << false;
    QTest::newRow("crystal hits its middle") << "crystal" << box << QPointF(50, 20) << true;
    QTest::newRow("crystal corner points") << "crystal" << box << QPointF(50, 1) << true;
    QTest::newRow("oval misses the box corner") << "oval" << box << QPointF(2, 2) << false;
    // Inside the ellipse, as (40/50)² + 0 = 0.64. The corner point above gives 0.96² + 0.9², about
    // 1.73, and is outside.
    QTest::newRow("oval hits inside") << "oval" << box << QPointF(10, 20) << true;
    QTest::newRow("text is hit anywhere in its box") << "text" << box << QPointF(1, 1) << true;
    QTest::newRow("rect corner") << "rect" << box << QPointF(1, 39) << true;
    QTest::newRow("round rect cuts its corner") << "round_rect" << QSizeF(300, 40) << QPointF(0.5, 0.5) << false;
    // With a radius of 8 the straight part of the top edge begins at x = 8, so a point just below
    // it is inside. A larger radius would cut it off.
    QTest::newRow("round rect radius 8 on a small box") << "round_rect" << QSizeF(60, 20) << QPointF(8, 1) << true;
    // Together with the next row this fixes the direction of the slant: on the same left side the
    // top is cut away and the bottom is filled.
    QTest::newRow("rhomboid leans right") << "rhomboid" << box << QPointF(2, 2) << false;
    QTest::newRow("rhomboid bottom left") << "rhomboid" << box << QPointF(2, 38) << true;
    QTest::newRow("hexagon points left") << "hexagon_horizontal" << box << QPointF(3, 3) << false;
    QTest::newRow("octagon cuts corners") << "no_corner_rect" << box << QPointF(2, 2) << false;
    // Two points fix the shape of the wave: at a quarter of the width the outline reaches below
    // 38.5, at three quarters it has already ended above 34.
    QTest::newRow("document's wave dips at a quarter") << "document" << box << QPointF(25, 38.5) << true;
    QTest::newRow("document's wave rises at three quarters") << "document" << box << QPointF(75, 34) << false;
    QTest::newRow("bean ends bulge") << "bean" << box << QPointF(1, 2) << false;
}

void TestMindModel::shapeHits()
{
    QFETCH(QString, type);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, point);
    QFETCH(bool, hit);
    TopicShapePainter painter(*topicShapeOf(type), Qt::red, Qt::black, 2);
    // The outline depends on the size, which the painter learns in paint. Until then there is
    // nothing to hit, and the answer is no for any point.
    QVERIFY(!painter.hitTest(point)); // nothing before the first paint
    // Here only to give the painter something to draw on; its pixels aren't looked at.
    QImage image(int(size.width()) + 4, int(size.height()) + 4, QImage::Format_ARGB32);
    QPainter p(&image);
    painter.paint(p, size);
    QCOMPARE(painter.componentSize().value(), size);
    QCOMPARE(painter.hitTest(point), hit);
}

// A body is built from the record as it is at that moment, so the test asks for a new one after
// changing the text, alignment, link or language.
void TestMindModel::bodyText()
{
    MindFixture f;
    ComponentData *topic = f.c(kFirst);
    auto body = f.policy->showComponentBody(*topic);
    auto *topicBody = dynamic_cast<TopicBody *>(body.get());
    QVERIFY(topicBody);
    QCOMPARE(topicBody->fontPixelSize(), 13.0); // 16 − 3 in English
    QVERIFY(!topicBody->isUnderlined());
    QCOMPARE(topicBody->painter().fillColor(), QColor::fromRgba(0xFFFC312A));
    QCOMPARE(topicBody->painter().borderWidth(), 2.0);
    // Centred block; the text's box counts as a hit even outside a narrow outline.
    const QRectF text = topicBody->textRect();
    QVERIFY(std::abs(text.center().x() - topic->size.width() / 2) < 1);
    QVERIFY(topicBody->shape().contains(text.center()));
    // Top-left alignment: the block starts 4 from the left edge at the top.
    f.d(kFirst)->textAlignment = TopicAlignment::topLeft;
    f.d(kFirst)->text = QStringLiteral("a\nlonger line");
    f.d(kFirst)->link = QStringLiteral("[x](y)");
    // Replacing body releases the one topicBody pointed to, so the pointer has to be fetched again
    // before it is used.
    body = f.policy->showComponentBody(*topic);
    topicBody = dynamic_cast<TopicBody *>(body.get());
    QCOMPARE(topicBody->textRect().topLeft(), QPointF(4, 0));
    // The underline marks a topic with a link. The same topic wasn't underlined above, while its
    // link was still empty.
    QVERIFY(topicBody->isUnderlined());
    QCOMPARE(topicBody->textLayout().lineCount(), 2);
    // The lines differ in length but begin at the same x, so they are aligned to the left and not
    // centred one by one.
    QCOMPARE(topicBody->textLayout().lineAt(0).x(), topicBody->textLayout().lineAt(1).x());
    // Chinese: drawn at the stored size.
    S::load(QLocale(QLocale::Chinese, QLocale::China));
    body = f.policy->showComponentBody(*topic);
    QCOMPARE(dynamic_cast<TopicBody *>(body.get())->fontPixelSize(), 16.0);
    // The language is shared by the whole program, and later tests expect English texts such as
    // "Main Topic".
    S::load(QLocale(QLocale::English));
}

namespace {

// A root with the main topics A, B, C, D (A is the default map's first topic).
QStringList fourMainTopics(MindFixture &f)
{
    // The ids are in the order of the root's child list, so ids[n] is also the topic at index n
    // until something is moved.
    QStringList ids{kFirst};
    for (int i = 0; i < 3; ++i)
        ids << f.addChild(kRoot);
    f.d(kFirst)->text = QStringLiteral("A");
    f.d(ids[1])->text = QStringLiteral("B");
    f.d(ids[2])->text = QStringLiteral("C");
    f.d(ids[3])->text = QStringLiteral("D");
    // The drags aim at topic positions, so the new topics have to be placed before a test reads
    // where they are.
    f.layout();
    return ids;
}

// Drags `id` by the pointer until its top-left corner lies on `onto`'s, then drops it.
void dragOnto(MindFixture &f, const QString &id, QPointF onto)
{
    const QPointF from = f.c(id)->position;
    ScaleStartDetails start;
    start.localFocalPoint = QPointF(0, 0);
    f.policy->onComponentScaleStart(id, start);
    ScaleUpdateDetails update;
    update.localFocalPoint = onto - from;
    // localFocalPoint is the pointer's place counted from the start of the drag, focalPointDelta
    // the step since the last update. They are equal here because the whole way is made in one
    // step.
    update.focalPointDelta = onto - from;
    f.policy->onComponentScaleUpdate(id, update); // moves it there
    // A step of zero keeps the topic where it is, so this update looks for a target at the final
    // place.
    update.focalPointDelta = QPointF();
    f.policy->onComponentScaleUpdate(id, update); // finds what it lies on
    f.policy->onComponentScaleEnd(id);
}

QStringList texts(MindFixture &f, const QStringList &ids)
{
    QStringList out;
    for (const QString &id : ids)
        out << f.d(id)->text;
    return out;
}

LinkData *linkInto(MindFixture &f, const QString &id)
{
    // Returns the first incoming link, which in the tree is the one from the parent. The root has
    // none and gives null, so the helper is meant for topics below it.
    for (const Connection &connection : f.c(id)->connections) {
        if (connection.isIn())
            return f.model().getLink(connection.connectionId);
    }
    return nullptr;
}

} // namespace

// The two topics change places and the ones between them stay: ABCD with A dropped on D gives
// DBCA. Moving A behind D would give BCDA instead. Dropping D on A leads to the same order.
void TestMindModel::dragSwapsSiblings_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("order");
    QTest::newRow("0 onto 3") << 0 << 3 << "DBCA";
    QTest::newRow("3 onto 0") << 3 << 0 << "DBCA";
    QTest::newRow("1 onto 2") << 1 << 2 << "ACBD";
}

void TestMindModel::dragSwapsSiblings()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, order);
    MindFixture f;
    const QStringList ids = fourMainTopics(f);
    dragOnto(f, ids[from], f.c(ids[to])->position);
    QCOMPARE(texts(f, f.c(kRoot)->childrenIds).join(QString()), order);
    QCOMPARE(f.c(kRoot)->childrenIds.size(), 4);
    QVERIFY(!f.policy->dropTarget()); // the drag state is cleared
    QVERIFY(f.d(ids[to])->isHighlightVisible); // the landing place stays highlighted
}

// A topic dropped on its own descendant would become its own ancestor, and the branch would be cut
// off from the root. The parents and the level must therefore be the same after the drop as
// before.
void TestMindModel::dragNeverLandsOnADescendant()
{
    MindFixture f;
    const QString child = f.addChild(kFirst);
    const QString grandChild = f.addChild(child);
    f.layout();
    // Asks whether the topic lies anywhere below one of the ids in the list. It goes down the tree
    // only: a parent isn't contained in its child.
    QVERIFY(f.policy->isChildContains({kFirst}, grandChild));
    QVERIFY(!f.policy->isChildContains({child}, kFirst));
    // Right onto its own grandchild: only the root and itself are candidates, so it goes back.
    dragOnto(f, kFirst, f.c(grandChild)->position);
    QCOMPARE(f.c(kFirst)->parentId.value_or(QString()), kRoot);
    QCOMPARE(f.c(child)->parentId.value_or(QString()), kFirst);
    QCOMPARE(f.c(grandChild)->parentId.value_or(QString()), child);
    QCOMPARE(f.c(kFirst)->leve, 2);
}

// A topic dropped on one that isn't its sibling becomes the last child there. Size, colours, level
// and the incoming link all change to what a topic of the new level has.
void TestMindModel::dragReparentsToTheRoot()
{
    MindFixture f;
    const QString second = f.addChild(kRoot);
    const QString deep = f.addChild(second); // level 3, 70 wide
    f.layout();
    // Makes sure the topic starts narrower than 110, or the check of the width after the drop
    // would prove nothing.
    QCOMPARE(f.c(deep)->size.width(), 70.0);
    dragOnto(f, deep, f.c(kRoot)->position);
    QCOMPARE(f.c(kRoot)->childrenIds.last(), deep);
    QVERIFY(f.c(second)->childrenIds.isEmpty());
    QCOMPARE(f.c(deep)->leve, 2);
    QVERIFY(f.c(deep)->size.width() >= 110);
    QCOMPARE(f.c(deep)->size.height(), 44.0);
    // The level-2 colours of the palette entry of the root's new child count (3).
    QCOMPARE(f.d(deep)->color.rgba(), paletteStrong(3).rgba());
    LinkData *link = linkInto(f, deep);
    QVERIFY(link);
    QCOMPARE(link->sourceComponentId, kRoot);
    QCOMPARE(link->linkStyle.lineWidth, 3.0);
    QCOMPARE(link->linkStyle.color.rgba(), f.d(deep)->color.rgba());
    // The old link from its former parent is gone.
    int incoming = 0;
    for (const Connection &connection : f.c(deep)->connections)
        incoming += connection.isIn() ? 1 : 0;
    // A second incoming link would mean that the topic hangs on two parents at once. The new link
    // must replace the old one, not join it.
    QCOMPARE(incoming, 1);
}

// A drag that ends without an update in between has no target. The end of the drag must cope with
// that and leave both the place and the order alone.
void TestMindModel::dragSnapsBackWithoutTarget()
{
    MindFixture f;
    const QPointF before = f.c(kFirst)->position;
    ScaleStartDetails start;
    f.policy->onComponentScaleStart(kFirst, start);
    f.policy->onComponentScaleEnd(kFirst);
    QCOMPARE(f.c(kFirst)->position, before);
    QCOMPARE(f.c(kRoot)->childrenIds, QStringList{kFirst});
}

// TopicStyleEdit takes its starting values from the topic it is made for. With sameLevel set,
// apply writes the full set to the topics of that level, including the values the user didn't
// touch.
void TestMindModel::sameLevelWritesAllNineValues()
{
    MindFixture f;
    const QString second = f.addChild(kRoot);
    const QString a = f.addChild(kFirst);
    // a is below kFirst while b and c are below the other main topic, so "same level" is shown to
    // reach across branches. c is bold beforehand, which makes the overwriting of an untouched
    // value visible.
    const QString b = f.addChild(second);
    const QString c = f.addChild(second);
    f.d(c)->textBold = true;
    f.layout();
    TopicStyleEdit edit(*f.policy, a);
    // The width for links leaving a level-3 topic, although this topic has no children yet.
    QCOMPARE(edit.lineWidth, 1.5);
    edit.sameLevel = true;
    edit.textSize = 20;
    edit.apply();
    for (const QString &id : {a, b, c}) {
        const MindComponentData *d = f.d(id);
        QCOMPARE(d->textSize, 20.0);
        QCOMPARE(d->color, edit.color);
        QCOMPARE(d->borderColor, edit.borderColor);
        QCOMPARE(d->textColor, edit.textColor);
        QCOMPARE(d->lineColor.value(), edit.lineColor);
        QCOMPARE(d->childColor.value(), edit.childColor);
        QCOMPARE(d->textBold, false);
        QCOMPARE(d->textAlignment, edit.textAlignment);
        QCOMPARE(d->borderWidth, edit.borderWidth);
    }
    QCOMPARE(f.d(kFirst)->textSize, 16.0); // other levels keep theirs
    // With "No" only the topic itself changes.
    TopicStyleEdit alone(*f.policy, b);
    alone.textSize = 30;
    alone.apply();
    QCOMPARE(f.d(b)->textSize, 30.0);
    // The 20 from the first edit is still there, so the second edit stayed with its own topic.
    QCOMPARE(f.d(a)->textSize, 20.0);
    // Links: the topic's outgoing links take the bar's line style.
    const QString leaf = f.addChild(b);
    TopicStyleEdit links(*f.policy, b);
    links.lineColor = QColor(Qt::green);
    links.lineType = LineType::dashed;
    // With true the line style goes to the links that leave the topic, so it is checked on the
    // link into its child.
    links.apply(true);
    QCOMPARE(linkInto(f, leaf)->linkStyle.color, QColor(Qt::green));
    QCOMPARE(linkInto(f, leaf)->linkStyle.lineType, LineType::dashed);
    QVERIFY(f.d(b)->lineColor.value() != QColor(Qt::green)); // the record waits for the next style change
}

// A scheme is picked by its pale colour and gives a pair. The topic takes the strong colour, the
// topics below take the light one, and the links of the branch take the strong one with widths of
// 3, 2 and 1.5 by depth.
void TestMindModel::branchSchemeRecoloursTheSubtree()
{
    MindFixture f;
    const QString child = f.addChild(kFirst);
    const QString grandChild = f.addChild(child);
    // A text colour of the user's own, which the scheme has to leave alone further down in the
    // branch.
    f.d(grandChild)->textColor = QColor(Qt::blue);
    TopicStyleEdit edit(*f.policy, kFirst);
    edit.applyBranchScheme(QColor::fromRgba(0xFFFFCDD2)); // red
    QCOMPARE(f.d(kFirst)->color.rgba(), 0xFFFC312Au);
    QCOMPARE(f.d(kFirst)->childColor->rgba(), 0xFFFDD6D7u);
    QCOMPARE(linkInto(f, kFirst)->linkStyle.lineWidth, 3.0);
    QCOMPARE(linkInto(f, child)->linkStyle.color.rgba(), 0xFFFC312Au);
    QCOMPARE(linkInto(f, child)->linkStyle.lineWidth, 2.0);
    QCOMPARE(f.d(grandChild)->color.rgba(), 0xFFFDD6D7u);
    QCOMPARE(f.d(grandChild)->textColor, QColor(Qt::blue));
    QCOMPARE(linkInto(f, grandChild)->linkStyle.lineWidth, 1.5);
    QCOMPARE(TopicStyleEdit::schemeColors(QColor::fromRgba(0xFFFFCCBC))->second.rgba(), 0xFFFDEDDDu);
    // A colour that isn't one of the schemes gives an empty result, so the caller has to check it
    // before using the pair.
    QVERIFY(!TopicStyleEdit::schemeColors(QColor(Qt::black)));
}

// What ends up in the topic for a link text and an address: the text is put behind the topic's
// text without a space, and the pair is stored in the form [text](address).
void TestMindModel::linkTextIsAppendedOnce_data()
{
    QTest::addColumn<QString>("linkText");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("link");
    QTest::newRow("web link") << "Docs" << "https://example.com/d" << "Main TopicDocs" << "[Docs](https://example.com/d)";
    // Without a link text the address serves as the text too. In the next row a pasted link in the
    // stored form brings its own text, and the one typed beside it is dropped.
    QTest::newRow("no link text") << "" << "https://e.org" << "Main Topichttps://e.org" << "[https://e.org](https://e.org)";
    QTest::newRow("pasted note link") << "ignored" << "[Plan](kavenda://abc)" << "Main TopicPlan" << "[Plan](kavenda://abc)";
    QTest::newRow("both empty") << "" << "" << "Main Topic" << "[]()";
}

void TestMindModel::linkTextIsAppendedOnce()
{
    QFETCH(QString, linkText);
    QFETCH(QString, url);
    QFETCH(QString, text);
    QFETCH(QString, link);
    MindFixture f;
    f.policy->submitTopicLink(kFirst, linkText, url);
    QCOMPARE(f.d(kFirst)->text, text);
    QCOMPARE(f.d(kFirst)->link, link);
    // Submitting the same link a second time must not add the text again, or "Main TopicDocs"
    // would become "Main TopicDocsDocs".
    f.policy->submitTopicLink(kFirst, linkText, url); // again: the same
    QCOMPARE(f.d(kFirst)->text, text);
    QCOMPARE(f.d(kFirst)->link, link);
}

// What the dialog starts with for a stored link. Kind 0 is a web address and kind 1 a note;
// without a link it starts with the note. Text that isn't in the link form is taken as the
// address, with an empty link text.
void TestMindModel::linkDialogStart_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("kind");
    QTest::newRow("none") << "" << "" << "" << 1;
    QTest::newRow("web") << "[Docs](https://e.org)" << "Docs" << "https://e.org" << 0;
    QTest::newRow("note") << "[Plan](kavenda://abc)" << "Plan" << "kavenda://abc" << 1;
    QTest::newRow("not the link form") << "https://e.org" << "" << "https://e.org" << 0;
}

void TestMindModel::linkDialogStart()
{
    QFETCH(QString, stored);
    const TopicLinkStart start = topicLinkStart(stored);
    QTEST(start.text, "text");
    QTEST(start.url, "url");
    QTEST(start.kind, "kind");
}

// A theme gives level 2 its full style, with bold and text size reset, but below that it changes
// the colours and keeps bold and size. Text and link stay in place. The same two changes are made
// on both levels first, so the difference shows.
void TestMindModel::themeResetsLevelTwoAndKeepsDeeperText()
{
    MindFixture f;
    const QString deep = f.addChild(kFirst);
    const QString deeper = f.addChild(deep);
    f.d(kFirst)->textBold = true;
    f.d(kFirst)->textSize = 24;
    f.d(deep)->textBold = true;
    f.d(deep)->textSize = 24;
    f.d(kFirst)->link = QStringLiteral("[x](https://e.org)");
    f.policy->updateTheme(QStringLiteral("blue"));
    QCOMPARE(f.c(kRoot)->theme, QStringLiteral("blue"));
    QCOMPARE(f.d(kRoot)->color.rgba(), 0xFF092180u);
    QCOMPARE(f.d(kRoot)->textSize, 18.0);
    QCOMPARE(f.d(kFirst)->color.rgba(), 0xFF4769FDu);
    QCOMPARE(f.d(kFirst)->textColor.rgba(), 0xFFFFFFFFu);
    QCOMPARE(f.d(kFirst)->textBold, false);
    QCOMPARE(f.d(kFirst)->textSize, 16.0);
    QCOMPARE(f.d(kFirst)->text, QStringLiteral("Main Topic"));
    QCOMPARE(f.d(kFirst)->link, QStringLiteral("[x](https://e.org)"));
    QCOMPARE(f.d(deep)->color.rgba(), 0xFFE3E7FDu);
    QCOMPARE(f.d(deep)->textBold, true);
    QCOMPARE(f.d(deep)->textSize, 24.0);
    QCOMPARE(f.d(deeper)->color.rgba(), 0xFFE3E7FDu);
    QCOMPARE(linkInto(f, kFirst)->linkStyle.lineWidth, 3.0);
    QCOMPARE(linkInto(f, kFirst)->linkStyle.color.rgba(), 0xFF4769FDu);
    QCOMPARE(linkInto(f, deep)->linkStyle.lineWidth, 2.0);
    QCOMPARE(linkInto(f, deeper)->linkStyle.lineWidth, 1.5);
    QCOMPARE(f.c(deeper)->theme, QStringLiteral("blue"));

    f.policy->updateTheme(QStringLiteral("dark"));
    QCOMPARE(f.d(kRoot)->color.rgba(), 0xFF303030u);
    // In this theme the main topics are light with dark text, and their links have a grey of their
    // own. In the blue theme above the link had the colour of the topic.
    QCOMPARE(f.d(kFirst)->color.rgba(), 0xFFD6D6D6u);
    QCOMPARE(f.d(kFirst)->textColor.rgba(), 0xFF303030u);
    QCOMPARE(linkInto(f, kFirst)->linkStyle.color.rgba(), 0xFF9E9E9Eu);
    QCOMPARE(f.d(deep)->color.rgba(), 0xFFF3F3F3u);

    // The colour theme cycles the palette: the eleventh main topic takes entry 0 again.
    for (int i = 0; i < 11; ++i)
        f.addChild(kRoot);
    // The theme gives out the entries by place in the root's list: twelve main topics take 0 to 9
    // and then 0 and 1 again.
    f.policy->updateTheme(QStringLiteral("color"));
    QCOMPARE(f.d(f.c(kRoot)->childrenIds.at(10))->color.rgba(), paletteStrong(0).rgba());
    QCOMPARE(f.d(f.c(kRoot)->childrenIds.at(11))->color.rgba(), paletteStrong(1).rgba());
}

// updateModel places the map itself, so the positions are read right after it. The direction
// belongs to the root and holds for all its main topics.
void TestMindModel::layoutDirectionFromTheMenu()
{
    MindFixture f;
    for (int i = 0; i < 4; ++i)
        f.addChild(kRoot);
    f.policy->updateModel(QStringLiteral("down"));
    QCOMPARE(f.c(kRoot)->direction, QStringLiteral("down"));
    const double rootBottom = f.c(kRoot)->position.y() + f.c(kRoot)->size.height();
    for (const QString &id : f.c(kRoot)->childrenIds)
        QVERIFY(f.c(id)->position.y() > rootBottom);
    // With five main topics a plain layout would put two on the left. A direction chosen from the
    // menu turns that split off.
    f.policy->updateModel(QStringLiteral("right"));
    for (const QString &id : f.c(kRoot)->childrenIds)
        QVERIFY(f.c(id)->position.x() > f.c(kRoot)->position.x() + f.c(kRoot)->size.width());
}

// The path picks the topic: "4.1.0" is the fifth main topic, its second child and that one's first
// child. With five main topics the first three are on the right, so index 4 is on the left.
void TestMindModel::widthChangePlacesAsTheWholeTree_data()
{
    QTest::addColumn<int>("mains");
    QTest::addColumn<QString>("direction"); // of the root; empty: as the map has it
    QTest::addColumn<QString>("path");      // indexes of children from the root down to the topic
    QTest::addColumn<double>("grow");
    QTest::newRow("root, two sides") << 5 << QString() << QString() << 23.5;
    QTest::newRow("root, right only") << 3 << QString() << QString() << 17.0;
    QTest::newRow("root narrower") << 5 << QString() << QString() << -9.25;
    QTest::newRow("main topic, right") << 5 << QString() << QStringLiteral("0") << 31.0;
    QTest::newRow("main topic, left") << 5 << QString() << QStringLiteral("4") << 31.0;
    QTest::newRow("deep topic, left") << 5 << QString() << QStringLiteral("4.1.0") << 12.75;
    QTest::newRow("deep topic, right") << 5 << QString() << QStringLiteral("0.1") << -6.5;
    // Left topics grow away from the root, towards 0. Growing by 900 pushes the topic past the
    // edge, so the whole map has to move, and the short way of placing must handle that too.
    QTest::newRow("left past the edge") << 5 << QString() << QStringLiteral("4.0.0") << 900.0;
    QTest::newRow("branch past the edge") << 5 << QString() << QStringLiteral("4") << 900.0;
    QTest::newRow("down") << 4 << QStringLiteral("down") << QStringLiteral("1") << 40.0;
    QTest::newRow("right") << 5 << QStringLiteral("right") << QStringLiteral("2.0") << 40.0;
}

// A letter typed into a topic places only what its new width moves: the map, its links and its
// stored text come out as a layout of the whole tree makes them.
void TestMindModel::widthChangePlacesAsTheWholeTree()
{
    QFETCH(int, mains);
    QFETCH(QString, direction);
    QFETCH(QString, path);
    QFETCH(double, grow);
    MindFixture made;
    // The default map holds one main topic already. Each main topic then gets two children with
    // one child each, which gives the depth that paths of three indexes need.
    for (int i = 1; i < mains; ++i)
        made.addChild(kRoot);
    for (const QString &main : made.c(kRoot)->childrenIds) {
        for (int i = 0; i < 2; ++i)
            made.addChild(made.addChild(main));
    }
    if (!direction.isEmpty())
        made.policy->updateModel(direction);
    made.layout();
    // Both maps are loaded from this text and so start out equal, with the same ids. That is what
    // allows them to be compared topic by topic.
    const QString before = made.json();

    MindFixture whole(before);
    MindFixture part(before);
    MindLayoutCache cache;
    // Fills the cache that the placing after a width change works from. The comparison that
    // follows shows that this layout moved nothing, so any later change comes from the new width.
    layoutMindMap(part.model(), &cache);
    QCOMPARE(part.json(), before);
    QString id = kRoot;
    // The empty path has no parts, and the loop leaves id at the root.
    for (const QString &index : path.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        id = part.c(id)->childrenIds.at(index.toInt());
    for (MindFixture *f : {&whole, &part}) {
        ComponentData *topic = f->c(id);
        topic->updateSize(topic->size + QSizeF(grow, 0), topic->minSize);
        // updateSize comes first, so whoever listens to the topic finds the new size when the
        // notice arrives.
        topic->notifyListeners();
    }
    whole.layout();
    QHash<QString, QList<QPointF>> routes;
    // Takes the points before the change. They are compared afterwards to find out which links
    // really moved.
    for (const auto &l : std::as_const(part.model().links()))
        routes.insert(l->id, l->linkPoints);
    QList<LinkData *> told;
    const ChangeNotifier::ListenerKey key = part.model().addListener([&] {
        // The model sends notices for other reasons too; for those routedLinks is null, and the
        // listener leaves them out.
        if (const QList<LinkData *> *routed = part.model().routedLinks())
            told << *routed;
    });
    layoutMindMapAfterWidthChange(part.model(), *part.c(id), &cache);
    // The listener refers to local variables of this test, so it is removed as soon as the notice
    // has been recorded.
    part.model().removeListener(key);
    // One notice names each re-routed link once, and only those.
    QStringList rerouted;
    for (const auto &l : std::as_const(part.model().links())) {
        if (routes.value(l->id) != l->linkPoints)
            rerouted << l->id;
    }
    QStringList toldIds;
    for (const LinkData *l : std::as_const(told))
        toldIds << l->id;
    rerouted.sort();
    toldIds.sort();
    // Sorted because the order of the links isn't part of the rule. They are compared as lists and
    // not as sets, so a link named twice would count as a difference.
    QCOMPARE(toldIds, rerouted);

    for (const auto &c : std::as_const(whole.model().components())) {
        QCOMPARE(part.c(c->id)->position, c->position);
        QCOMPARE(part.c(c->id)->direction, c->direction);
    }
    for (const auto &l : std::as_const(whole.model().links()))
        QCOMPARE(part.model().getLink(l->id)->linkPoints, l->linkPoints);
    const QString text = part.json();
    // Guards against an empty success: if the new width had changed nothing, the two maps would
    // agree anyway.
    QVERIFY(text != before);
    QCOMPARE(text, whole.json());
    // The fixture's text must also be the one obtained by encoding the whole diagram from the
    // model, so no stale part of it may be left over after the partial placing.
    QCOMPARE(text, encodeDiagram(part.model().getDiagram()).value_or(QString()));
}

void TestMindModel::letterAfterAChangeOfTheTree_data()
{
    QTest::addColumn<QString>("edit");
    // The name of the row is also what the test switches on. A new name needs a branch of its own
    // there; without one the row would just type into the second main topic.
    for (const char *edit : {"add child", "add sibling", "delete", "swap siblings", "re-parent", "fold", "unfold",
                             "theme", "down", "down and back", "reload", "taller", "lists swapped"})
        QTest::newRow(edit) << QString::fromLatin1(edit);
}

// The layout after a letter keeps what earlier layouts looked up: after a change of the tree (and
// the layout of the whole tree every change ends with), letters typed into the changed part and
// into the root place the map as a fresh layout of the whole tree does.
void TestMindModel::letterAfterAChangeOfTheTree()
{
    QFETCH(QString, edit);
    MindFixture f;
    QStringList mains{kFirst};
    for (int i = 0; i < 4; ++i)
        mains << f.addChild(kRoot);
    for (const QString &main : std::as_const(mains)) {
        for (int i = 0; i < 3; ++i)
            f.addChild(f.addChild(main));
    }
    f.layout();
    CanvasModel &model = f.model();
    MindLayoutCache cache;
    // Takes an id and not a pointer, because the "reload" row replaces the records while the ids
    // stay the same.
    const auto letter = [&](const QString &id, double grow) {
        ComponentData *topic = f.c(id);
        topic->updateSize(topic->size + QSizeF(grow, 0), topic->minSize);
        topic->notifyListeners();
        layoutMindMapAfterWidthChange(model, *topic, &cache);
    };
    layoutMindMap(model, &cache);
    const QString deep = f.c(mains[1])->childrenIds.at(1);
    // These two letters make the cache hold both a deep topic and the root. A later change of the
    // tree then meets entries that are no longer true.
    letter(deep, 9); // what the cache holds when the tree changes
    letter(kRoot, 7);

    // The topic that gets the next letter. Branches that make, move or change a deeper topic put
    // that one here, so the letter lands in the part that has changed.
    QString typed = mains[1];
    if (edit == QLatin1String("add child")) {
        typed = f.addChild(deep);
    } else if (edit == QLatin1String("add sibling")) {
        f.policy->modifyComp(deep, QStringLiteral("Brother"));
        f.settle();
        // "Brother" adds at the end of the list, so the new topic is the last one.
        typed = f.c(mains[1])->childrenIds.last();
    } else if (edit == QLatin1String("delete")) {
        // This child has no children of its own, so it goes without a question and no confirm
        // callback is needed.
        f.policy->modifyComp(f.c(deep)->childrenIds.first(), QStringLiteral("Delete"));
        f.settle();
        typed = deep;
    } else if (edit == QLatin1String("swap siblings")) {
        dragOnto(f, mains[0], f.c(mains[1])->position);
        // Makes sure that the drop really exchanged the two; otherwise the row would test an
        // unchanged tree.
        QCOMPARE(f.c(kRoot)->childrenIds.at(1), mains[0]);
    } else if (edit == QLatin1String("re-parent")) {
        dragOnto(f, deep, f.c(mains[3])->position);
        QCOMPARE(f.c(deep)->parentId.value_or(QString()), mains[3]);
        typed = deep;
    } else if (edit == QLatin1String("fold")) {
        f.policy->closeComponentChildren(mains[1]);
    } else if (edit == QLatin1String("unfold")) {
        f.policy->closeComponentChildren(mains[1]);
        // A layout and a letter while the branch is folded, so that the cache knows the folded
        // size before the branch is opened again.
        layoutMindMap(model, &cache);
        letter(kRoot, 5);
        f.policy->openComponentChildren(mains[1]);
        typed = deep;
    } else if (edit == QLatin1String("theme")) {
        f.policy->updateTheme(QStringLiteral("blue"));
    } else if (edit == QLatin1String("down")) {
        f.policy->updateModel(QStringLiteral("down"));
    } else if (edit == QLatin1String("down and back")) {
        f.policy->updateModel(QStringLiteral("down"));
        layoutMindMap(model, &cache);
        // Typed while the map runs downwards, so that values looked up for that direction are in
        // the cache when it changes once more.
        letter(deep, 11);
        f.policy->updateModel(QStringLiteral("right"));
    } else if (edit == QLatin1String("reload")) {
        QVERIFY(f.context.loadDiagram(kMindMapEditorType, f.json(), MindComponentData::decoder()));
    } else if (edit == QLatin1String("taller")) {
        // The resize handle: the model is not told, the layout that follows sees the new height.
        QVERIFY(f.policy->canvasWriter().model.resizeYComponent(deep, QPointF(0, 45)));
    } else if (edit == QLatin1String("lists swapped")) {
        // A drop onto a sibling exchanges the two in their parent's list without telling the model.
        f.c(kRoot)->childrenIds.swapItemsAt(0, 1);
        f.c(mains[1])->childrenIds.swapItemsAt(0, 2);
    }
    layoutMindMap(model, &cache); // as every change of the tree ends
    letter(typed, 13);
    // The root touches both sides and all main topics, and this time it gets narrower. A stale
    // entry anywhere in the tree has another chance to show.
    letter(kRoot, -4);

    compareWithAFreshLayout(model);
}

// The ways in which somebody comes to need the places that were put off. Whatever the way, the
// result must be the same finished map.
void TestMindModel::farSubtreesWaitForTheirReader_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<bool>("hiddenFirst"); // a right main topic's first child folded away alone
    for (const char *reader : {"after the frame", "lookup", "saving", "revision", "next letter", "whole layout",
                               "change of the tree"})
        QTest::newRow(reader) << QString::fromLatin1(reader) << false;
    QTest::newRow("shown after hidden") << QStringLiteral("after the frame") << true;
}

// A letter that widens the root of a map of which the views show only the root places only the
// root, the topics beside it and their links at once; the subtrees away from the view wait until
// the frame is out or until anybody reads the records, and then come out as a layout of the whole
// tree makes them.
void TestMindModel::farSubtreesWaitForTheirReader()
{
    QFETCH(QString, reader);
    QFETCH(bool, hiddenFirst);
    MindFixture made;
    for (int i = 1; i < 5; ++i)
        made.addChild(kRoot);
    for (const QString &main : made.c(kRoot)->childrenIds) {
        for (int i = 0; i < 3; ++i)
            made.addChild(made.addChild(main));
    }
    // Clears isShow on this one topic without closing its parent, so the topic below it stays
    // visible although its own parent isn't.
    if (hiddenFirst)
        made.c(made.c(made.c(kRoot)->childrenIds.at(0))->childrenIds.at(0))->isShow = 0;
    made.layout();
    const QString before = made.json();

    MindFixture whole(before);
    MindFixture part(before);
    MindLayoutCache cache;
    layoutMindMap(part.model(), &cache);
    QCOMPARE(part.json(), before);
    ShownPart shown;
    const ComponentData *root = part.c(kRoot);
    // Just the root's own box, so the topics further out lie outside the shown part.
    shown.area = QRectF(root->position, root->size);
    part.model().setViews(&shown);
    // Held from before: a lookup would place what waits.
    QHash<QString, const ComponentData *> topics;
    QHash<QString, const LinkData *> links;
    for (const auto &c : std::as_const(part.model().components()))
        topics.insert(c->id, c.get());
    for (const auto &l : std::as_const(part.model().links()))
        links.insert(l->id, l.get());
    const auto letter = [&](double grow) {
        // The same width goes into both maps: one gets the layout of the whole tree and serves as
        // the expected result, the other the short way.
        for (MindFixture *f : {&whole, &part}) {
            ComponentData *topic = f->c(kRoot);
            topic->updateSize(topic->size + QSizeF(grow, 0), topic->minSize);
            topic->notifyListeners();
        }
        whole.layout();
        layoutMindMapAfterWidthChange(part.model(), *part.c(kRoot), &cache);
    };
    letter(23.5);

    int waiting = 0;
    for (const auto &c : std::as_const(whole.model().components())) {
        const ComponentData &now = *topics.value(c->id);
        if (now.position != c->position) {
            ++waiting;
            // A topic may wait only if nobody can see it at its old place. Level 2 isn't allowed
            // to wait at all, so every late topic has to be deeper than that.
            QVERIFY(!QRectF(now.position, now.size).intersects(shown.area));
            QVERIFY(now.leve > 2);
        }
    }
    if (hiddenFirst) {
        // A shown topic may lie past its parent's band: nothing waits.
        QCOMPARE(shown.deferred, 0);
        QCOMPARE(waiting, 0);
    } else {
        // One notice for the whole letter, not one for each subtree, since the view needs to plan
        // the remaining work once.
        QCOMPARE(shown.deferred, 1);
        QVERIFY(part.model().hasDeferred());
        QVERIFY(waiting > 0);
        // The links of the root run into the view: they are routed to their ends' new places.
        for (const QString &child : whole.c(kRoot)->childrenIds) {
            for (const Connection &connection : whole.c(child)->connections) {
                if (connection.isIn())
                    QCOMPARE(links.value(connection.connectionId)->linkPoints,
                             whole.model().getLink(connection.connectionId)->linkPoints);
            }
        }
    }

    if (reader == QLatin1String("after the frame")) {
        part.model().settle();
    } else if (reader == QLatin1String("lookup")) {
        // Looking up one topic is enough to have everything placed, even when the topic asked for
        // wasn't waiting itself.
        QVERIFY(part.model().getComponent(kFirst));
    } else if (reader == QLatin1String("saving")) {
        // Saving must not write the old places, so reading the stored text finishes the placing
        // first.
        QCOMPARE(part.json(), whole.json());
    } else if (reader == QLatin1String("revision")) {
        QVERIFY(part.context.revision() > 0);
    } else if (reader == QLatin1String("next letter")) {
        // A further letter while subtrees still wait: it puts work off again, and the placing at
        // the end must account for both widths, 23.5 and −7.25.
        letter(-7.25);
        QVERIFY(part.model().hasDeferred());
        part.model().settle();
    } else if (reader == QLatin1String("whole layout")) {
        layoutMindMap(part.model(), &cache);
    } else if (reader == QLatin1String("change of the tree")) {
        // A main topic folded on the left: its records change before the layout that follows.
        const QString main = whole.c(kRoot)->childrenIds.last();
        // The same change goes into both maps. Folding writes to records that may still wait for
        // their place, and it must not lose that.
        for (MindFixture *f : {&whole, &part}) {
            f->policy->closeComponentChildren(main);
            f->layout();
        }
    }
    QVERIFY(!part.model().hasDeferred());
    for (const auto &c : std::as_const(whole.model().components())) {
        // Read through the pointers held from before, so this check can't be what causes the
        // placing.
        QCOMPARE(topics.value(c->id)->position, c->position);
    }
    for (const auto &l : std::as_const(whole.model().links())) {
        // The pointers were taken before the change. The guard keeps the test from using a null
        // pointer for a link that wasn't there then.
        if (links.contains(l->id))
            QCOMPARE(links.value(l->id)->linkPoints, l->linkPoints);
    }
    QCOMPARE(part.json(), whole.json());
    // shown is destroyed before part, being declared later. Without this line the model would be
    // left with a pointer to an object that is gone.
    part.model().setViews(nullptr);
}

void TestMindModel::textEditorGrowsAndTurnsKeysIntoActions()
{
    MindFixture f;
    QGraphicsScene scene;
    QStringList actions;
    int relayouts = 0;
    TopicTextEditor::Callbacks callbacks;
    callbacks.modify = [&actions](const QString &, const QString &action) { actions << action; };
    callbacks.relayout = [&relayouts](ComponentData &) { ++relayouts; };
    // The scene takes the editor over with addItem and deletes it. It is declared after the
    // fixture, so the editor goes before the topic it refers to.
    auto *editor = new TopicTextEditor(*f.c(kFirst), callbacks);
    scene.addItem(editor);
    QCOMPARE(editor->toPlainText(), QStringLiteral("Main Topic"));
    // A default text is selected whole: the first letter replaces it.
    editor->settle();
    QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("Main Topic"));

    // Typing writes the text into the topic; the width follows the text + 26, never below the minimum.
    const double minimum = f.c(kFirst)->minSize.width();
    // Narrower than the minimum, so the width stops there. That gives the next letter a case in
    // which the size doesn't change.
    editor->setPlainText(QStringLiteral("W"));
    QCOMPARE(f.d(kFirst)->text, QStringLiteral("W"));
    const double narrow = f.c(kFirst)->size.width();
    QCOMPARE(narrow, minimum);
    // A letter that leaves the width at its minimum moves nothing: the map is not laid out.
    const int laidOut = relayouts;
    editor->setPlainText(QStringLiteral("Wi"));
    QCOMPARE(f.c(kFirst)->size.width(), minimum);
    QCOMPARE(relayouts, laidOut);
    const QString longText = QStringLiteral("A much longer topic text than before");
    editor->setPlainText(longText);
    const double wide = TopicTextEditor::boundingTextSize(longText, f.d(kFirst)->textSize, false).width() + 26;
    QCOMPARE(f.c(kFirst)->size.width(), wide);
    QVERIFY(relayouts > laidOut);
    const int grown = relayouts;
    // An empty text would ask for a much smaller width. The topic keeps the last one, so it
    // doesn't collapse while the user clears it to type something else.
    editor->setPlainText(QString()); // empty: keeps its last width
    QCOMPARE(f.c(kFirst)->size.width(), wide);
    QCOMPARE(relayouts, grown);
    // Only the first 29 lines count.
    QStringList lines(40, QStringLiteral("x"));
    lines[35] = QStringLiteral("a line far too long to count for the width");
    QCOMPARE(TopicTextEditor::boundingTextSize(lines.join(QLatin1Char('\n')), 16, false).width(),
             TopicTextEditor::boundingTextSize(QStringLiteral("x"), 16, false).width());

    // Tab (with or without Shift), Enter and Delete on an empty topic are tree actions; a held key
    // acts once. While the topic has text, Delete deletes forward and the topic stays.
    const auto press = [editor](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        return editor->handleKey(&event);
    };
    editor->setPlainText(QStringLiteral("ab"));
    // A new cursor stands at the start of the document, so the Delete sent below has the "a" in
    // front of it to remove.
    QTextCursor start(editor->document());
    editor->setTextCursor(start);
    QEvent activate(QEvent::WindowActivate); // as under a shown view: the editor takes the keys
    QCoreApplication::sendEvent(&scene, &activate);
    editor->setFocus();
    QKeyEvent forward(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Sent through the scene and not through press, so the key takes the usual way to the item
    // with the focus and really edits the text.
    QCoreApplication::sendEvent(&scene, &forward);
    QCOMPARE(f.d(kFirst)->text, QStringLiteral("b"));
    QVERIFY(actions.isEmpty());
    QVERIFY(!press(Qt::Key_Delete));
    editor->setPlainText(QString());
    QVERIFY(press(Qt::Key_Tab));
    // The repeats of a held key are used up, so they don't reach the text as tabs, but they add
    // nothing.
    QVERIFY(press(Qt::Key_Tab, Qt::NoModifier, true));
    QVERIFY(press(Qt::Key_Tab, Qt::NoModifier, true));
    QVERIFY(press(Qt::Key_Backtab, Qt::ShiftModifier));
    QVERIFY(press(Qt::Key_Delete, Qt::ShiftModifier));
    QVERIFY(press(Qt::Key_Return));
    QVERIFY(!press(Qt::Key_Return, Qt::ShiftModifier)); // a line break
    QVERIFY(!press(Qt::Key_Backspace));
    QVERIFY(!press(Qt::Key_Enter, Qt::KeypadModifier));
    // Six keys were used but four actions came out: the two repeats of Tab made none. Tab and
    // Backtab both add a child, Shift changes nothing for Delete, and Return adds a sibling.
    QCOMPARE(actions, (QStringList{QStringLiteral("Add"), QStringLiteral("Add"), QStringLiteral("Delete"),
                                   QStringLiteral("Brother")}));
}

// Provides main and runs the slots. The class with Q_OBJECT stands in a source file and not in a
// header, so its moc output has to be included below, after the class.
QTEST_MAIN(TestMindModel)
#include "tst_mind_model.moc"
