// Records, the diagram JSON, the canvas model and state, the readers and writers, the policy set
// and the editor context.

#include "diagram_fixture.h"

#include "diagram_editor/abstraction_layer/policy/deferred_diagram_actions.h"
#include "store/color_converter.h"
#include "store/stored_json.h"
#include "store/stored_numbers.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTest>

#include <limits>

namespace {

// The exact bytes the writer has to give for the diagram that buildGolden makes. Reals carry a
// fraction even when whole (10.0), Chinese text stands unescaped, an unset type, parent or end
// point is written as null, and a colour is its ARGB value in decimal: 16777215 is 0x00FFFFFF and
// 4278190080 is 0xFF000000. Other tests cut and replace pieces of this text by exact match, so a
// change in spacing or member order here has to be carried over to them.
const QString kGolden = QString::fromUtf8(
    R"({"components":[)"
    R"({"id":"a","position":[10.0,20.5],"size":[100.0,50.0],"min_size":[100.0,50.0],"leve":0,"isShow":1,)"
    R"("direction":"right","theme":"color","type":"rect","z_order":0,"parent_id":null,"children_ids":[],)"
    R"("connections":[{"type":0,"connection_id":"l1","other_component_id":"b"}],"dynamic_data":{"text":"流程 \"图\""}},)"
    R"({"id":"b","position":[300.0,0.0],"size":[100.0,50.0],"min_size":[100.0,50.0],"leve":0,"isShow":1,)"
    R"("direction":"right","theme":"color","type":null,"z_order":3,"parent_id":null,"children_ids":[],)"
    R"("connections":[{"type":1,"connection_id":"l1","other_component_id":"a"}],"dynamic_data":{}}],)"
    R"("links":[)"
    R"({"id":"f1","source_component_id":"","target_component_id":"","type":"free","start_point":null,"end_point":null,)"
    R"("link_style":{"line_type":1,"arrow_type":0,"back_arrow_type":3,"arrow_size":5.0,"back_arrow_size":5.0,)"
    R"("line_width":2.0,"labelText":"","color":"16777215"},"link_points":[[0.0,0.0],[713.25,-4.5]]},)"
    R"({"id":"l1","source_component_id":"a","target_component_id":"b","type":"normal","start_point":"right",)"
    R"("end_point":null,"link_style":{"line_type":0,"arrow_type":2,"back_arrow_type":0,"arrow_size":5.0,)"
    R"("back_arrow_size":5.0,"line_width":1.5,"labelText":"是","color":"4278190080"},)"
    R"("link_points":[[110.0,45.0],[205.0,45.0],[205.0,25.0],[300.0,25.0]]}]})");

// The golden diagram built through the records, with components and links added in `order`.
void buildGolden(CanvasModel &model, bool reversed)
{
    auto a = makeBox(QStringLiteral("a"), QPointF(10, 20.5), QSizeF(100, 50));
    OrderedJson text = OrderedJson::object();
    text["text"] = "流程 \"图\"";
    a->data = std::make_unique<TestPayload>(text);
    a->connections.push_back(ConnectionOut(QStringLiteral("l1"), QStringLiteral("b")));
    auto b = makeBox(QStringLiteral("b"), QPointF(300, 0), QSizeF(100, 50));
    // Clearing the type puts "type":null into the golden text, next to the "rect" of the other
    // box, so both forms of the optional are covered.
    b->type.reset();
    b->zOrder = 3;
    b->connections.push_back(ConnectionIn(QStringLiteral("l1"), QStringLiteral("a")));

    LinkStyle dashed = solidStyle(2, ArrowType::none, ArrowType::circle);
    dashed.lineType = LineType::dashed;
    // The alpha is zero on purpose: fromRgba keeps it, so the stored number is 16777215. A colour
    // made opaque on the way would come out as 4294967295 instead.
    dashed.color = QColor::fromRgba(0x00FFFFFF);
    LinkData::Options freeOptions;
    freeOptions.type = kFreeLinkType;
    auto f1 = std::make_shared<LinkData>(QStringLiteral("f1"), QList<QPointF>{{0, 0}, {713.25, -4.5}}, dashed,
                                         freeOptions);
    LinkStyle normal = solidStyle();
    normal.labelText = QStringLiteral("是");
    // One end point is set and the other is left unset, which gives "start_point":"right" beside
    // "end_point":null in the golden text.
    LinkData::Options normalOptions;
    normalOptions.sourceComponentId = QStringLiteral("a");
    normalOptions.targetComponentId = QStringLiteral("b");
    normalOptions.startPoint = QStringLiteral("right");
    auto l1 = std::make_shared<LinkData>(QStringLiteral("l1"),
                                         QList<QPointF>{{110, 45}, {205, 45}, {205, 25}, {300, 25}}, normal,
                                         normalOptions);
    // The links go straight into the model's map, not through connectTwoComponents. Nothing is
    // routed and no connection is recorded by the model, which is why the points are spelled out
    // and the boxes were given their connection records by hand above. The two branches differ in
    // insertion order alone.
    if (reversed) {
        model.addComponent(b);
        model.addComponent(a);
        model.links().insert(l1->id, l1);
        model.links().insert(f1->id, f1);
    } else {
        model.addComponent(a);
        model.addComponent(b);
        model.links().insert(f1->id, f1);
        model.links().insert(l1->id, l1);
    }
}

// A diagram with one component around a JSON fragment; `component` and `link` replace the
// defaults when given.
QString diagramWith(const QString &component, const QString &link = QString())
{
    // The pieces are pasted in as they are, without any check. Callers rely on that: they pass
    // several records joined with commas, and also broken records. An empty link argument leaves
    // an empty list.
    QString text = QStringLiteral(R"({"components":[)") + component + QStringLiteral(R"(],"links":[)") + link
                   + QStringLiteral("]}");
    return text;
}

// The members leve, isShow, direction and theme are left out, and readDefaults depends on their
// absence. Many rows change one member by replacing its exact text, such as "z_order":0 or
// ,"dynamic_data":{} with its comma, so the spelling here must stay in step with those rows.
const QString kComponent = QStringLiteral(
    R"({"id":"c","position":[1.0,2.0],"size":[3.0,4.0],"min_size":[3.0,4.0],"type":"rect","z_order":0,)"
    R"("parent_id":null,"children_ids":[],"connections":[],"dynamic_data":{}})");
// A complete style that reads without error, so a row that spoils one member fails for that member
// and nothing else. Its members too are replaced by exact text.
const QString kStyle = QStringLiteral(
    R"({"line_type":0,"arrow_type":0,"back_arrow_type":0,"arrow_size":5.0,"back_arrow_size":5.0,)"
    R"("line_width":1.0,"labelText":"","color":"4278190080"})");

// The link is a free one with empty end ids, so it can be read whether or not some component is
// readable. Its id is "l"; tests needing many links replace that id with numbered ones.
QString linkWith(const QString &style, const QString &points = QStringLiteral("[[0.0,0.0],[1.0,1.0]]"))
{
    return QStringLiteral(R"({"id":"l","source_component_id":"","target_component_id":"","type":"free",)"
                          R"("start_point":null,"end_point":null,"link_style":)")
           + style + QStringLiteral(R"(,"link_points":)") + points + QStringLiteral("}");
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data, once for each row. The class has no fields, so nothing is handed from one test to the
// next; each builds the contexts, records or policies it needs.
class DiagramModelTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTo2Decimals_data();
    void roundTo2Decimals();
    void decimalColourReadsBack();

    void goldenJson();
    void emptyCanvas();
    void readDefaults();
    void readAcceptsOrRejects_data();
    void readAcceptsOrRejects();
    void nonFiniteNeverReachesJson();
    void storedTextIsKeptUntilChanged_data();
    void storedTextIsKeptUntilChanged();
    void recordByRecordReadMatchesTheDocument_data();
    void recordByRecordReadMatchesTheDocument();
    void revisionFollowsNotifications();
    void textFollowsEveryKindOfChange();
    void preparedTextFollowsTheCanvas();
    void savingWritesWhatChangedOnly();
    void firstSaveComparesInSlices_data();
    void firstSaveComparesInSlices();

    void resizeRules_data();
    void resizeRules();
    void recordHelpers();
    void removeComponentDetachesFamily();
    void removeBranchAndAll();
    void zOrder();
    void freeLinkOperations();
    void snapping_data();
    void snapping();

    void contextAndPolicy();
    void policyPrecedence();
    void animationController();
    void deferredActions();
};

void DiagramModelTest::roundTo2Decimals_data()
{
    // Several inputs have no exact double: 2.675 and 1.005 are stored slightly below the tie, so
    // plain rounding of the binary value could give 2.67 and 1.0. The expected column follows the
    // decimal number as it is written. 0.125 and 0.375 are exact in binary and show that a tie
    // goes away from zero, not to the even digit.
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.125 up") << 0.125 << 0.13;
    QTest::newRow("-0.125 away from zero") << -0.125 << -0.13;
    QTest::newRow("0.375 up (not to even)") << 0.375 << 0.38;
    QTest::newRow("2.675 as written") << 2.675 << 2.68;
    QTest::newRow("1.005") << 1.005 << 1.01;
    QTest::newRow("below the tie") << 2.674 << 2.67;
    QTest::newRow("carry into the integer") << 99.995 << 100.0;
    QTest::newRow("whole") << 80.0 << 80.0;
    QTest::newRow("tiny negative is zero") << -0.001 << 0.0;
    QTest::newRow("two decimals kept") << 713.25 << 713.25;
}

void DiagramModelTest::roundTo2Decimals()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    // The leading :: is needed. Inside this slot the plain name finds the member function of the
    // same name, which takes no argument, and not the function under test.
    const double rounded = ::roundTo2Decimals(value);
    QCOMPARE(rounded, expected);
    // 0.0 and -0.0 compare equal, so the comparison above cannot tell them apart. The sign bit may
    // be set only where a negative result is expected; the row -0.001 therefore has to give a
    // plain 0.0, which would otherwise be written as "-0.0".
    QVERIFY(!std::signbit(rounded) || expected < 0);
}

void DiagramModelTest::decimalColourReadsBack()
{
    // 0x00FFFFFF is stored as "16777215": eight decimal digits, which must not be read as hex.
    const QColor transparentWhite = QColor::fromRgba(0x00FFFFFF);
    QCOMPARE(colorToString(transparentWhite), QStringLiteral("16777215"));
    QCOMPARE(stringToColor(QStringLiteral("16777215")).rgba(), transparentWhite.rgba());
    // Ten decimal digits, 0xFF000000: opaque black. Together with the eight-digit value above this
    // shows that the length of the text does not decide how it is read.
    QCOMPARE(stringToColor(QStringLiteral("4278190080")).rgba(), QColor(Qt::black).rgba());
    // An empty text is no error. It gives the same dark grey, 0xFF212121, that
    // readAcceptsOrRejects expects for a colour that cannot be read.
    QCOMPARE(stringToColor(QString()).rgba(), QColor::fromRgba(0xFF212121).rgba());
}

void DiagramModelTest::goldenJson()
{
    // Both insertion orders must give the same bytes. If the order of adding showed in the text,
    // two equal canvases would be stored differently and a comparison of texts would report a
    // change that nobody made.
    for (const bool reversed : {false, true}) {
        ContextFixture f;
        buildGolden(f.model(), reversed);
        const std::optional<QString> written = f.reader().serializeDiagram();
        QVERIFY(written);
        QCOMPARE(*written, kGolden);
    }
    // Read into an empty canvas and written again: the same bytes.
    ContextFixture f;
    QString error;
    QVERIFY2(f.writer().deserializeDiagram(kGolden, testDecoder(), &error), qPrintable(error));
    // Comparing the text written after the read covers the stored fields at one stroke. The checks
    // that follow look at the values in memory, where a wrong reading and a matching wrong writing
    // could cancel each other out.
    QCOMPARE(f.reader().serializeDiagram().value_or(QString()), kGolden);
    const LinkData *free = f.reader().getLink(QStringLiteral("f1"));
    QVERIFY(free);
    QCOMPARE(free->linkStyle.color.rgba(), QColor::fromRgba(0x00FFFFFF).rgba());
    QCOMPARE(free->linkStyle.backArrowType, ArrowType::circle);
    // The golden text has type 0 for the connection of "a" and type 1 for that of "b". They are
    // the two ends of link l1, so one must read as outgoing and the other as incoming.
    QCOMPARE(f.reader().getComponent(QStringLiteral("a"))->connections.front().isOut(), true);
    QCOMPARE(f.reader().getComponent(QStringLiteral("b"))->connections.front().isIn(), true);
}

void DiagramModelTest::emptyCanvas()
{
    ContextFixture f;
    // Both lists are written even when empty, and they have to be: the row "no links" of
    // readAcceptsOrRejects shows that a document without one of them is refused. A failed
    // serialization becomes an empty text here and so fails the comparison.
    QCOMPARE(f.reader().serializeDiagram().value_or(QString()), QStringLiteral(R"({"components":[],"links":[]})"));
}

void DiagramModelTest::readDefaults()
{
    ContextFixture f;
    // This link has no "type" member, unlike the one from linkWith, and its points are integers.
    // Together with the members kComponent leaves out, the text exercises the defaults a reader
    // has to fill in.
    const QString text =
        diagramWith(kComponent, QStringLiteral(R"({"id":"l","source_component_id":"c","target_component_id":"c",)"
                                               R"("start_point":null,"end_point":null,"link_style":)")
                                    + kStyle + QStringLiteral(R"(,"link_points":[[0,0],[1,1]]})"));
    QString error;
    QVERIFY2(f.writer().deserializeDiagram(text, testDecoder(), &error), qPrintable(error));
    const ComponentData *c = f.reader().getComponent(QStringLiteral("c"));
    QVERIFY(c);
    QCOMPARE(c->leve, 0);
    QCOMPARE(c->isShow, 1);
    QCOMPARE(c->direction, QStringLiteral("right"));
    QCOMPARE(c->theme, QStringLiteral("dark")); // a new component has "color"
    const LinkData *l = f.reader().getLink(QStringLiteral("l"));
    QVERIFY(l);
    QCOMPARE(l->type, kNormalLinkType);
    QCOMPARE(l->isHighlightVisible, false);
    // Integers where reals are expected are read, and written back with a fraction.
    QVERIFY(f.reader().serializeDiagram()->contains(QStringLiteral(R"("link_points":[[0.0,0.0],[1.0,1.0]])")));

    // Connection kinds: 0 is out; 1, 2 or none is in.
    for (const auto &[json, out] : {std::pair{R"({"type":0,"connection_id":"x","other_component_id":"y"})", true},
                                    std::pair{R"({"type":1,"connection_id":"x","other_component_id":"y"})", false},
                                    std::pair{R"({"type":2,"connection_id":"x","other_component_id":"y"})", false},
                                    std::pair{R"({"connection_id":"x","other_component_id":"y"})", false}}) {
        const std::optional<Connection> c = Connection::fromJson(OrderedJson::parse(json));
        QVERIFY(c);
        QCOMPARE(c->isOut(), out);
    }

    // A new link made without options.
    const LinkData plain(QStringLiteral("p"), {{0, 0}, {1, 1}}, solidStyle());
    QCOMPARE(plain.type, kNormalLinkType);
    QVERIFY(plain.sourceComponentId.isEmpty() && plain.targetComponentId.isEmpty());
    QVERIFY(!plain.startPoint && !plain.endPoint);
}

void DiagramModelTest::readAcceptsOrRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Replaces one exact piece of the well-formed component. If `from` no longer occurs, the text
    // stays well formed: a row expecting a refusal then fails visibly, but a row expecting
    // acceptance passes without testing its case.
    const auto withComponent = [](QString from, QString to) {
        return diagramWith(QString(kComponent).replace(from, to));
    };
    QTest::newRow("well formed") << diagramWith(kComponent) << true;
    QTest::newRow("integer position") << withComponent(QStringLiteral("[1.0,2.0]"), QStringLiteral("[100, 50]"))
                                      << true;
    // A z-order must be an integer; 1.5 is refused, not cut to 1. Compare the row above, where the
    // opposite direction, integers in place of reals, is accepted.
    QTest::newRow("fraction z-order") << withComponent(QStringLiteral(R"("z_order":0)"), QStringLiteral(R"("z_order":1.5)"))
                                      << false;
    QTest::newRow("null id") << withComponent(QStringLiteral(R"("id":"c")"), QStringLiteral(R"("id":null)")) << false;
    QTest::newRow("position of one number")
        << withComponent(QStringLiteral("[1.0,2.0]"), QStringLiteral("[1.0]")) << false;
    // Too few numbers are refused but extra ones are passed over, so this position reads as (1,
    // 2). Writing the diagram again drops the third number.
    QTest::newRow("position of three numbers")
        << withComponent(QStringLiteral("[1.0,2.0]"), QStringLiteral("[1.0,2.0,3.0]")) << true;
    QTest::newRow("text position") << withComponent(QStringLiteral("[1.0,2.0]"), QStringLiteral(R"(["1",2.0])"))
                                   << false;
    QTest::newRow("number among children")
        << withComponent(QStringLiteral(R"("children_ids":[])"), QStringLiteral(R"("children_ids":["a",3])")) << false;
    // The comma in front is removed along with the member. The text stays valid JSON, so the
    // refusal has to come from the missing payload and not from the parser.
    QTest::newRow("no payload")
        << withComponent(QStringLiteral(R"(,"dynamic_data":{})"), QString()) << false;
    QTest::newRow("payload refused")
        << withComponent(QStringLiteral(R"("dynamic_data":{})"), QStringLiteral(R"("dynamic_data":{"refuse":1})"))
        << false;
    QTest::newRow("line type 3") << diagramWith(kComponent, linkWith(QString(kStyle).replace(
                                                     QStringLiteral(R"("line_type":0)"), QStringLiteral(R"("line_type":3)"))))
                                 << false;
    QTest::newRow("back arrow 6") << diagramWith(kComponent, linkWith(QString(kStyle).replace(
                                                      QStringLiteral(R"("back_arrow_type":0)"),
                                                      QStringLiteral(R"("back_arrow_type":6)"))))
                                  << false;
    // The label is required even though an empty one is allowed. The replaced piece includes the
    // comma after it, which keeps the rest of the style valid JSON.
    QTest::newRow("style without label")
        << diagramWith(kComponent, linkWith(QString(kStyle).replace(QStringLiteral(R"("labelText":"",)"), QString())))
        << false;
    // Colour is the forgiving member of the style: a value that cannot be read is replaced and the
    // document is still accepted, whereas an unknown line type or arrow type refuses it.
    QTest::newRow("unreadable colour is dark grey")
        << diagramWith(kComponent, linkWith(QString(kStyle).replace(QStringLiteral("4278190080"), QStringLiteral("zz"))))
        << true;
    QTest::newRow("point of one number")
        << diagramWith(kComponent, linkWith(kStyle, QStringLiteral("[[0.0,0.0],[1.0]]"))) << false;
    QTest::newRow("not JSON") << QStringLiteral("{\"components\":[") << false;
    QTest::newRow("an array") << QStringLiteral("[]") << false;
    QTest::newRow("no links") << QStringLiteral(R"({"components":[]})") << false;
}

void DiagramModelTest::readAcceptsOrRejects()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    ContextFixture f;
    // The canvas starts with the golden diagram, not empty, so that a refused document can be seen
    // to leave it alone. On an empty canvas a reader that clears first and fails later would go
    // unnoticed.
    buildGolden(f.model(), false);
    const QString before = f.reader().serializeDiagram().value_or(QString());
    QString error;
    // This way of reading takes the document whole or not at all: one bad record refuses it.
    // loadDiagram, tested further down, instead keeps the records that can be read and counts the
    // others.
    QCOMPARE(f.writer().deserializeDiagram(text, testDecoder(), &error), accepted);
    if (accepted) {
        QVERIFY(f.reader().getComponent(QStringLiteral("c")));
        // The colour is checked just for the row whose style holds "zz"; in the other accepted
        // rows there is either no link "l" or no spoiled colour.
        if (LinkData *l = f.reader().getLink(QStringLiteral("l")); l && text.contains(QStringLiteral("\"zz\"")))
            QCOMPARE(l->linkStyle.color.rgba(), QColor::fromRgba(0xFF212121).rgba());
    } else {
        QVERIFY(!error.isEmpty());
        // Nothing of the document entered the canvas.
        QCOMPARE(f.reader().serializeDiagram().value_or(QString()), before);
    }
}

void DiagramModelTest::nonFiniteNeverReachesJson()
{
    ContextFixture f;
    auto box = makeBox(QStringLiteral("n"), QPointF(0, 0), QSizeF(10, 10));
    f.add(box);
    // A zero or broken scale never turns a move into infinity.
    f.context.canvasState().scale = 0;
    QVERIFY(f.writer().moveComponent(QStringLiteral("n"), QPointF(5, 5)));
    QCOMPARE(box->position, QPointF(5, 5));
    // With a scale of zero the point comes back unchanged. Dividing by the scale would give
    // infinity, and that would reach a position with the next move.
    QCOMPARE(f.policy->canvasReader().state.fromCanvasCoordinates(QPointF(3, 4)), QPointF(3, 4));
    // A delta with one NaN is dropped as a whole: the y part is a valid 1, yet the position stays
    // at (5, 5) and not (5, 6).
    f.writer().moveComponent(QStringLiteral("n"), QPointF(std::numeric_limits<double>::quiet_NaN(), 1));
    QCOMPARE(box->position, QPointF(5, 5));
    QVERIFY(f.reader().serializeDiagram());

    // Writing the field directly goes round the guard in moveComponent. JSON has no form for
    // infinity, so the writer is the last place that can stop it: it must give no text and an
    // error, not a text that cannot be read back.
    box->position.setX(std::numeric_limits<double>::infinity());
    QString error;
    QVERIFY(!f.reader().serializeDiagram(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!f.context.diagramForSaving());
}

void DiagramModelTest::storedTextIsKeptUntilChanged_data()
{
    // The reading column holds the enum as an int, which saves registering the enum as a meta
    // type. The last three columns count what was dropped and what must be on the canvas
    // afterwards.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("reading");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("links");
    using Reading = DiagramEditorContext::Reading;
    // The golden diagram as another writer left it: records in another order, integer forms.
    const int bStart = int(kGolden.indexOf(QStringLiteral(R"({"id":"b")")));
    const int bEnd = int(kGolden.indexOf(QStringLiteral("],\"links\"")));
    QString reordered = kGolden;
    const QString b = reordered.mid(bStart, bEnd - bStart);
    reordered.remove(bStart - 1, bEnd - bStart + 1); // with the comma before it
    reordered.insert(int(reordered.indexOf(QStringLiteral(R"({"id":"a")"))), b + QLatin1Char(','));
    reordered.replace(QStringLiteral("[300.0,0.0]"), QStringLiteral("[300,0]"));
    QTest::newRow("another order") << reordered << int(Reading::read) << 0 << 2 << 2;
    QTest::newRow("a position of three numbers")
        << QString(kGolden).replace(QStringLiteral("[10.0,20.5]"), QStringLiteral("[10.0,20.5,7.0]"))
        << int(Reading::read) << 0 << 2 << 2;
    // Box "a" cannot be read: it goes, and so does the link that hangs on it; the rest shows.
    QTest::newRow("one box unreadable")
        << QString(kGolden).replace(QStringLiteral("[10.0,20.5]"), QStringLiteral(R"(["x",20.5])"))
        << int(Reading::partly) << 2 << 1 << 1;
    // The width 1.5 belongs to l1 alone, as f1 has 2.0. Just that link is lost: one unread record,
    // both boxes still there, and f1 as the remaining link.
    QTest::newRow("one link unreadable")
        << QString(kGolden).replace(QStringLiteral(R"("line_width":1.5)"), QStringLiteral(R"("line_width":"wide")"))
        << int(Reading::partly) << 1 << 2 << 1;
    // The first 200 characters end in the middle of a record, so there is no valid document to
    // take single records from. No records are counted as unread, as the text as a whole is
    // unreadable.
    QTest::newRow("not JSON") << QString(kGolden).left(200) << int(Reading::unreadable) << 0 << 0 << 0;
    QTest::newRow("a number") << QStringLiteral("777") << int(Reading::unreadable) << 0 << 0 << 0;
}

void DiagramModelTest::storedTextIsKeptUntilChanged()
{
    QFETCH(QString, stored);
    QFETCH(int, reading);
    QFETCH(int, unread);
    QFETCH(int, components);
    QFETCH(int, links);
    ContextFixture f;
    QVERIFY(f.context.isSavingHeld()); // nothing was read yet
    const bool readable = reading != int(DiagramEditorContext::Reading::unreadable);
    QString error;
    // Loading succeeds for a partly readable text as well; the return value alone does not tell
    // the caller that records were lost. For that there are reading(), unreadRecords() and the
    // error, which is filled for a partial reading too.
    QCOMPARE(f.context.loadDiagram(kFlowChartEditorType, stored, testDecoder(), &error), readable);
    QCOMPARE(int(f.context.reading()), reading);
    QCOMPARE(f.context.unreadRecords(), unread);
    QCOMPARE(error.isEmpty(), reading == int(DiagramEditorContext::Reading::read));
    QCOMPARE(int(f.model().components().size()), components);
    QCOMPARE(int(f.model().links().size()), links);
    if (!readable) {
        // Saving stays held after an unreadable text. Otherwise the empty canvas would be offered
        // as the new content in place of a text that may still be of use.
        QVERIFY(!f.context.diagramForSaving());
        return;
    }
    // Unchanged: the stored text, byte for byte.
    QCOMPARE(f.context.diagramForSaving().value_or(QString()), stored);
    // Records that notify without a change that is stored (a highlight) change nothing either.
    for (const auto &component : std::as_const(f.model().components()))
        component->notifyListeners();
    // A notice from the model may stand for a change in any record, so the canvas has to be
    // compared with what was stored. The comparison finds nothing different, and the stored text
    // must come back and not an equivalent rewriting of it.
    f.model().notifyListeners();
    QCOMPARE(f.context.diagramForSaving().value_or(QString()), stored);

    // A change: the canvas is written out, without what could not be read.
    ComponentData *box = f.model().components().begin()->get();
    // This is the first real change. Up to here even a partly read text is handed back complete,
    // including the records that could not be shown; from here on they are gone from the text that
    // is saved.
    box->move(QPointF(5, 0));
    const QString changed = f.context.diagramForSaving().value_or(QString());
    QVERIFY(!changed.isEmpty() && changed != stored);
    QVERIFY(!changed.contains(QStringLiteral("\"x\"")) && !changed.contains(QStringLiteral("wide")));
    QVERIFY(!changed.contains(QStringLiteral("7.0]")));
    // A fresh context reads the changed text without any loss. What was dropped stays dropped, and
    // what was written is complete by the reader's own rules.
    ContextFixture reread;
    QVERIFY(reread.context.loadDiagram(kFlowChartEditorType, changed, testDecoder()));
    QCOMPARE(reread.context.reading(), DiagramEditorContext::Reading::read);
    QCOMPARE(int(reread.model().components().size()), components);
    // Moved back: what the stored text holds again, so the stored text again.
    box->move(QPointF(-5, 0));
    QCOMPARE(f.context.diagramForSaving().value_or(QString()), stored);

    // A later load that cannot be read leaves the canvas as it was and holds saving.
    QVERIFY(!f.context.loadDiagram(kFlowChartEditorType, QStringLiteral("[]"), testDecoder()));
    QCOMPARE(int(f.model().components().size()), components);
    QVERIFY(!f.context.diagramForSaving());
}

// A diagram text is read record by record, never as one document: what it reads is what reading
// the text's document would give, for texts of every shape.
void DiagramModelTest::recordByRecordReadMatchesTheDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("unread");
    // The two lists are kept as separate pieces so that the rows can swap them, repeat one or put
    // other members between them.
    const QString components = QStringLiteral(R"("components":[)") + kComponent + QStringLiteral("]");
    const QString links = QStringLiteral(R"("links":[)") + linkWith(kStyle) + QStringLiteral("]");
    QTest::newRow("golden") << kGolden << 2 << 0;
    QTest::newRow("links first") << QStringLiteral("{") + links + QLatin1Char(',') + components + QLatin1Char('}') << 1
                                 << 0;
    // Lists named "components" and "links" also occur deeper down here, and "links" is a plain
    // text value of "y". Only the members of the outermost object count; a search for the names in
    // the text would pick up the wrong ones.
    QTest::newRow("other members with lists inside")
        << QStringLiteral(R"({"meta":{"components":[1],"links":[[2]]},)") + components
               + QStringLiteral(R"(,"x":[[{"components":[]}]],"links":[],"y":"links"})")
        << 1 << 0;
    // A repeated member counts with its last value.
    QTest::newRow("components repeated")
        << QStringLiteral("{") + components + QStringLiteral(R"(,"links":[],"components":[)")
               + QString(kComponent).replace(QStringLiteral(R"("id":"c")"), QStringLiteral(R"("id":"d")"))
               + QLatin1Char(',') + kComponent + QStringLiteral("]}")
        << 2 << 0;
    // The last value wins even when it is of no use. The number replaces the good list, so its
    // component must not show, although a reader going from front to back has already met it.
    QTest::newRow("components repeated as a number")
        << QStringLiteral("{") + components + QStringLiteral(R"(,"links":[],"components":5})") << 0 << 0;
    // Four elements of the first list are no component: 1, "x", null and an array, even though
    // that array holds a good record. In the second list, true is no object and {} lacks its
    // members. That makes 4 + 2 = 6 unread, and one component is left.
    QTest::newRow("elements that are no objects")
        << QStringLiteral(R"({"components":[1,"x",null,[)") + kComponent + QStringLiteral(R"(],)") + kComponent
               + QStringLiteral(R"(],"links":[true,{}]})")
        << 1 << 6;
    // The id ends in an escaped backslash right before its closing quote and has an escaped quote
    // inside. Whoever looks for the end of the text must count escapes properly, or the record
    // would be cut at the wrong place. The payload adds a surrogate pair.
    QTest::newRow("escaped texts")
        << diagramWith(QString(kComponent)
                           .replace(QStringLiteral(R"("id":"c")"), QStringLiteral(R"("id":"\u00e9\"c\\")"))
                           .replace(QStringLiteral(R"("dynamic_data":{})"),
                                    QStringLiteral(R"("dynamic_data":{"text":"a\nb \ud83d\ude00"})")))
        << 1 << 0;
    // An integer beyond 64 bits is left to the general parser, which reads the text again.
    QTest::newRow("integer beyond 64 bits")
        << diagramWith(kComponent + QLatin1Char(',')
                       + QString(kComponent)
                             .replace(QStringLiteral(R"("id":"c")"), QStringLiteral(R"("id":"d")"))
                             .replace(QStringLiteral(R"("z_order":0)"),
                                      QStringLiteral(R"("z_order":123456789012345678901234567890)")))
        << 1 << 1;
    QTest::newRow("components once, a number")
        << QStringLiteral(R"({"components":5,"links":[]})") << 0 << 0;
    QTest::newRow("escaped member name")
        << QStringLiteral(R"({"comp\u006fnents":[)") + kComponent + QStringLiteral(R"(],"links":[]})") << 1 << 0;
    // Brackets, braces and commas inside a text must not count as structure. A split that only
    // counted brackets would end the list after the id has begun.
    QTest::newRow("texts holding brackets and quotes")
        << diagramWith(QString(kComponent).replace(QStringLiteral(R"("id":"c")"), QStringLiteral(R"("id":"c],[{\"x\\")")))
        << 1 << 0;
    QStringList many;
    for (int i = 0; i < 600; ++i)
        many << QString(kComponent).replace(QStringLiteral(R"("id":"c")"), QStringLiteral(R"("id":"c%1")").arg(i));
    QTest::newRow("many records") << diagramWith(many.join(QLatin1Char(','))) << 600 << 0;
    // Read in as many parts as the processors allow, of about equal length of text: records of
    // very different lengths (components with a long text, short links) end up in one part or
    // spread over several.
    QStringList wordy;
    // The texts are 400 to 999 letters long, against short records in `many`. The ids use d and c
    // as their first letters, so the 600 + 600 components do not replace each other and 1200
    // remain.
    for (int i = 0; i < 600; ++i)
        wordy << QString(kComponent)
                     .replace(QStringLiteral(R"("id":"c")"), QStringLiteral(R"("id":"d%1")").arg(i))
                     .replace(QStringLiteral(R"("dynamic_data":{})"),
                              QStringLiteral(R"("dynamic_data":{"text":"%1"})").arg(QString(400 + i, QLatin1Char('w'))));
    QStringList lines;
    for (int i = 0; i < 1100; ++i)
        lines << linkWith(kStyle).replace(QStringLiteral(R"("id":"l")"), QStringLiteral(R"("id":"l%1")").arg(i));
    QTest::newRow("many records and links")
        << diagramWith(wordy.join(QLatin1Char(',')) + QLatin1Char(',') + many.join(QLatin1Char(',')),
                       lines.join(QLatin1Char(',')))
        << 1200 << 0;
    QTest::newRow("an array") << QStringLiteral(R"([{"components":[],"links":[]}])") << 0 << 0;
    // The general parser ends the text at a NUL byte.
    QTest::newRow("a NUL byte after a record") << diagramWith(kComponent + QChar(u'\0')) << 0 << 0;
    // A comma without an element after it is not valid JSON. Reading record by record must refuse
    // the text like the general parser does, even though its single record was read without
    // trouble.
    QTest::newRow("a comma after the last record")
        << QStringLiteral(R"({"components":[)") + kComponent + QStringLiteral(R"(,],"links":[]})") << 0 << 0;
    QTest::newRow("not JSON") << kGolden.left(300) << 0 << 0;
    // 600 nested arrays are well formed but go deeper than the parser accepts. The whole text is
    // refused, with no record counted as unread.
    QTest::newRow("nested too deep")
        << diagramWith(QString(600, QLatin1Char('[')) + QString(600, QLatin1Char(']'))) << 0 << 0;
}

void DiagramModelTest::recordByRecordReadMatchesTheDocument()
{
    QFETCH(QString, text);
    QFETCH(int, components);
    QFETCH(int, unread);
    // As it is, and grown past the size from which the records are read on several threads.
    const QString padded = QString(text).replace(
        int(text.indexOf(QLatin1Char('{'))), 1, QStringLiteral(R"({"pad":"%1",)").arg(QString(600 * 1024, QLatin1Char('p'))));
    // The added "pad" member is about 600 KB long and carries no record, so both forms must give
    // the same result, the same count and the same error.
    for (const QString *form : {static_cast<const QString *>(&text), &padded}) {
        QString parseError;
        // This is the reference: the text is parsed as one document and the readable records are
        // then taken from it. readDiagram has to agree with it in every point compared below.
        const std::optional<OrderedJson> document = parseStoredJson(*form, &parseError);
        int documentUnread = 0;
        QString documentError;
        const std::optional<DiagramData> fromDocument =
            document ? DiagramData::readableParts(*document, testDecoder(), &documentUnread, &documentError)
                     : std::nullopt;
        // readDiagram words its parser error this way, so the prefix has to be added to the bare
        // parser message before the two can be compared.
        if (!document)
            documentError = QStringLiteral("the diagram is not JSON: %1").arg(parseError);

        const ReadDiagram read = readDiagram(*form, testDecoder());
        QCOMPARE(read.diagram.has_value(), fromDocument.has_value());
        QCOMPARE(read.error, documentError);
        QCOMPARE(read.unread, documentUnread);
        // The count is checked against the row as well, not just against the reference; a mistake
        // shared by both ways of reading would otherwise pass.
        QCOMPARE(read.unread, unread);
        // Without a diagram there is nothing more to compare. The components column of such rows
        // is therefore not looked at.
        if (!read.diagram)
            continue;
        QCOMPARE(int(read.diagram->components.size()), components);
        // Comparing the encoded texts covers the stored fields of the records and their order.
        // That matters for the large rows, whose parts are read on several threads and have to be
        // joined in the right order.
        QCOMPARE(encodeDiagram(*read.diagram), encodeDiagram(*fromDocument));
    }
}

void DiagramModelTest::revisionFollowsNotifications()
{
    ContextFixture f;
    int calls = 0;
    // The callback is set before the load, so the load's own notices would be counted if they were
    // passed on. They could only arrive with the event loop, hence processEvents before the check.
    f.context.setChangeCallback([&calls] { ++calls; });
    QVERIFY(f.context.loadDiagram(kFlowChartEditorType, kGolden, testDecoder()));
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0); // the load itself is no change
    const quint64 loaded = f.context.revision();
    QCoreApplication::processEvents();
    QCOMPARE(f.context.revision(), loaded);

    // Every kind of record notifies, and a record added later too; the callback comes once for
    // the whole burst, on the next turn of the event loop.
    f.model().getComponent(QStringLiteral("a"))->move(QPointF(1, 1));
    f.model().getLink(QStringLiteral("l1"))->notifyListeners();
    const QString added = f.add(makeBox(QStringLiteral("n"), QPointF(0, 0), QSizeF(10, 10)));
    const quint64 afterAdd = f.context.revision();
    // The move and the link's notice each raise the revision, and adding a component raises it at
    // least once more, so it must be more than two above the loaded value. The exact number for an
    // addition is left open.
    QVERIFY(afterAdd > loaded + 2);
    f.model().getComponent(added)->move(QPointF(1, 0));
    // Exactly one step for one move. More would mean that the context listens to the new component
    // twice; none would mean that it listens just to records present at the load.
    QCOMPARE(f.context.revision(), afterAdd + 1);
    // The revision rises at once, but the callback has not run yet: it waits for the event loop. A
    // caller may thus compare revisions immediately without counting on the callback.
    QCOMPARE(calls, 0);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
}

void DiagramModelTest::textFollowsEveryKindOfChange()
{
    // The text for storing is kept record by record; after every kind of change, whether the record
    // itself notified or only the model did, it is the canvas written out whole.
    ContextFixture f;
    QVERIFY(f.context.loadDiagram(kFlowChartEditorType, kGolden, testDecoder()));
    CanvasModel &model = f.model();
    // The reference text is encoded from the model directly, without the texts kept for each
    // record. Its fallback is "none" while that of diagramForSaving is an empty text, so two
    // failures do not pass as equal.
    const auto whole = [&] { return encodeDiagram(model.getDiagram()).value_or(QStringLiteral("none")); };
    // Each call also brings the kept texts up to date, so the next step starts from a saved state
    // and tests its own kind of change. A failed check returns from the lambda alone; the later
    // steps still run.
    const auto check = [&](const char *step) {
        QVERIFY2(f.context.diagramForSaving().value_or(QString()) == whole(), step);
    };
    check("loaded");
    model.getComponent(QStringLiteral("a"))->move(QPointF(1, 1));
    check("moved");
    ComponentData *b = model.getComponent(QStringLiteral("b"));
    // Replacing the payload through the field tells nobody. The notice that follows is what marks
    // the record's kept text as out of date.
    b->data = std::make_unique<TestPayload>(OrderedJson::object({{"text", "renamed"}}));
    b->notifyListeners();
    check("payload");
    f.writer().removeLink(QStringLiteral("l1")); // the ends' connections change without notifying
    check("link removed");
    CanvasModel::ConnectOptions options;
    options.sourceComponentId = QStringLiteral("b");
    options.targetComponentId = QStringLiteral("a");
    QVERIFY(model.connectTwoComponents(options));
    check("connected");
    // This changes the z-order of "b", a stored field, so the record's text must change even
    // though neither place nor payload did.
    model.moveComponentToTheFront(QStringLiteral("b"));
    check("restacked");
    const QString added = f.add(makeBox(QStringLiteral("c"), QPointF(7, 7), QSizeF(10, 10)));
    check("added");
    LinkData *free = model.getLink(QStringLiteral("f1"));
    free->updateLinkPoints({{1, 2}, {3, 4}, {5, 6}}); // not notified...
    f.writer().updateLinkSimple();                     // ...until the model is
    check("points");
    // The list is changed behind the record's back and just the model gives notice. Such a notice
    // names no record, so any kept text may be out of date and has to be compared.
    model.getComponent(added)->childrenIds.append(QStringLiteral("a"));
    f.writer().updateLinkSimple();
    check("children");
    QVERIFY(model.removeComponent(added));
    check("removed");
    // For a moment the record's id is "z" while the map still holds it under "a", and a notice of
    // another record arrives in that state. Once the entry is moved to its new key and the model
    // has told so, the text must show the new id and no trace of a record kept under the old one.
    model.getComponent(QStringLiteral("a"))->id = QStringLiteral("z"); // a new id, told as a change
    model.getComponent(QStringLiteral("b"))->notifyListeners();
    model.components().insert(QStringLiteral("z"), model.components().take(QStringLiteral("a")));
    model.notifyListeners();
    check("renamed id");
}

void DiagramModelTest::preparedTextFollowsTheCanvas()
{
    // The text written out on a worker thread is the canvas as it was when it was asked for; a
    // later change leaves it an earlier state (with its revision), never a newer text replaced by
    // an older one.
    ContextFixture f;
    QVERIFY(f.context.loadDiagram(kFlowChartEditorType, kGolden, testDecoder()));
    CanvasModel &model = f.model();
    const auto whole = [&] { return encodeDiagram(model.getDiagram()).value_or(QStringLiteral("none")); };
    // Loading by itself prepares nothing. The text appears with the first request, and for an
    // unchanged canvas it is there right away, as the stored text can be used as it is.
    QVERIFY(!f.context.preparedForSaving());
    QVERIFY(f.context.prepareSaving());
    QCOMPARE(f.context.preparedForSaving()->json, kGolden); // unchanged: as stored, byte for byte
    QCOMPARE(f.context.preparedForSaving()->revision, f.context.revision());

    ComponentData *a = model.getComponent(QStringLiteral("a"));
    a->move(QPointF(3, 4));
    const quint64 moved = f.context.revision();
    // After a change the text is written on a worker, so it is not there directly after the
    // request. The macro keeps the event loop running and asks again until the result for this
    // revision arrives; asking repeatedly is allowed.
    QTRY_VERIFY(f.context.prepareSaving() && f.context.preparedForSaving()->revision == moved);
    QCOMPARE(f.context.preparedForSaving()->json, whole());

    a->move(QPointF(1, 0));
    // A change does not throw the prepared text away. It stays available with the revision it
    // belongs to, and comparing that revision with the current one tells whether it is out of
    // date.
    QCOMPARE(f.context.preparedForSaving()->revision, moved);
    // Here a preparation is asked for, the canvas changes again, and the newest state is saved
    // directly while the worker may still be busy. Its result is older than the text just saved
    // and must not take its place when it arrives.
    QVERIFY(f.context.prepareSaving());
    a->move(QPointF(0, 1));
    const QString now = whole();
    QCOMPARE(f.context.diagramForSaving().value_or(QString()), now);
    // Waits for the worker, so that its late result exists before the two checks. They demand the
    // revision and text of the direct save.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(f.context.preparedForSaving()->revision, f.context.revision());
    QCOMPARE(f.context.preparedForSaving()->json, now);

    // A new load forgets what was written out for the old canvas.
    QVERIFY(f.context.loadDiagram(kFlowChartEditorType, kGolden, testDecoder()));
    QVERIFY(!f.context.preparedForSaving());
}

namespace {

// A payload that counts how often the UI thread writes it out.
class CountingPayload : public TestPayload
{
public:
    // Takes the counter by reference, so the counter must live longer than the payload. In
    // savingWritesWhatChangedOnly it is declared before the fixture and is therefore destroyed
    // after it.
    CountingPayload(OrderedJson map, int &writes)
        : TestPayload(std::move(map))
        , m_writes(writes)
    {
    }
    [[nodiscard]] OrderedJson toJson() const override
    {
        // Writing on a worker is allowed and not counted; what has to stay small is the work on
        // the UI thread. As a worker never touches the counter, it needs no lock or atomic.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++m_writes;
        return TestPayload::toJson();
    }

private:
    int &m_writes;
};

} // namespace

void DiagramModelTest::savingWritesWhatChangedOnly()
{
    // A change writes out the records it touched and no other: a record that only moved keeps its
    // payload's text, so a layout moving most of a map writes no payload at all. Whatever the
    // change, the saved text is the canvas written out whole, whether it was written here or
    // prepared on a worker thread.
    int writes = 0;
    const PayloadDecoder counting = [&writes](const OrderedJson &map) -> std::unique_ptr<ComponentPayload> {
        return std::make_unique<CountingPayload>(map, writes);
    };
    // Ids and payloads holding what the payload is found after in a record's text.
    QStringList boxes;
    // For i = 3 the id is c3,"dynamic_data": and the payload holds the text t3 ,"dynamic_data":{}}
    // with the list [3.5]. A search for the first or the last occurrence of the member name would
    // hit the id or the text and not the member itself.
    for (int i = 0; i < 40; ++i) {
        boxes << QString(kComponent)
                     .replace(QStringLiteral(R"("id":"c")"), QStringLiteral(R"("id":"c%1,\"dynamic_data\":")").arg(i))
                     .replace(QStringLiteral(R"("dynamic_data":{})"),
                              QStringLiteral(R"("dynamic_data":{"text":"t%1 ,\"dynamic_data\":{}}","n":[%1.5]})").arg(i));
    }
    ContextFixture f;
    QVERIFY(f.context.loadDiagram(kFlowChartEditorType, diagramWith(boxes.join(QLatin1Char(',')), linkWith(kStyle)),
                                  counting));
    CanvasModel &model = f.model();
    // Encoding the whole canvas writes all payloads on this thread and would spoil the count. The
    // counter is put back afterwards, so it holds what diagramForSaving wrote, whichever side of
    // the comparison in `saved` runs first.
    const auto whole = [&] {
        const int before = writes;
        const QString text = encodeDiagram(model.getDiagram()).value_or(QStringLiteral("none"));
        writes = before;
        return text;
    };
    // Sets the counter to zero, saves, compares with the canvas written out whole and then checks
    // how many payloads the save wrote. The save also takes up the changes so far, so each step
    // starts clean.
    const auto saved = [&](const char *step, int payloads) {
        writes = 0;
        QVERIFY2(f.context.diagramForSaving().value_or(QString()) == whole(), step);
        QVERIFY2(writes == payloads, qPrintable(QStringLiteral("%1: %2 payloads written").arg(QLatin1String(step)).arg(writes)));
    };
    // Plain pointers to the records. They stay valid because this test adds and removes no
    // component after this point.
    std::vector<ComponentData *> all;
    for (const auto &c : std::as_const(model.components()))
        all.push_back(c.get());

    // Twenty of the forty boxes move. Their records need new text for the position, but the
    // payload's text is taken over from the old one, hence 0 payloads.
    for (std::size_t i = 0; i < all.size(); i += 2)
        all[i]->move(QPointF(0.25, -3));
    saved("half moved", 0);
    model.getLink(QStringLiteral("l"))->updateLinkPoints({{2, 2}, {9, 9}});
    model.getLink(QStringLiteral("l"))->notifyListeners();
    saved("link re-routed", 0);
    all[1]->data = std::make_unique<CountingPayload>(OrderedJson::object({{"text", "typed"}}), writes);
    all[1]->notifyListeners();
    saved("one payload", 1);
    // The box whose payload was replaced a moment ago moves as well. Its payload text must now
    // come from the previous save, not from the loaded text, where the old payload still stands.
    all[1]->move(QPointF(1, 0));
    all[3]->move(QPointF(1, 0));
    saved("moved after its payload changed", 0);
    // A layout's moves and routes told in one notice of the model.
    std::vector<ComponentData *> batch;
    // Boxes 1, 5, 9 and so on up to 37, ten in all, are shifted through the field, which gives no
    // notice. notifyMoved then names these boxes and the link together, and says that just their
    // geometry changed.
    for (std::size_t i = 1; i < all.size(); i += 4) {
        all[i]->position += QPointF(7.5, 0);
        batch.push_back(all[i]);
    }
    model.getLink(QStringLiteral("l"))->updateLinkPoints({{3, 2}, {9, 8}});
    const quint64 revision = f.context.revision();
    model.notifyMoved(batch, {model.getLink(QStringLiteral("l"))});
    QVERIFY(f.context.revision() > revision);
    saved("moved in one notice", 0);
    all[5]->size = QSizeF(30, 4); // not notified...
    model.notifyListeners();     // ...until the model is: that record is written again
    // The model's notice does not say which record changed. All forty have to be looked at, yet
    // only the box with the new size has its payload written.
    saved("model notified", 1);

    // On a worker: the same text.
    for (std::size_t i = 0; i < all.size(); i += 3)
        all[i]->move(QPointF(-2, 0));
    // The counter starts from zero again, so the check after the worker is done shows that
    // preparing the text wrote no payload on the UI thread.
    writes = 0;
    QVERIFY(f.context.prepareSaving());
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(writes, 0);
    QCOMPARE(f.context.preparedForSaving()->revision, f.context.revision());
    QCOMPARE(f.context.preparedForSaving()->json, whole());

    // A moved record JSON cannot hold fails the preparation; saving then tells why.
    all[2]->position.setX(std::numeric_limits<double>::infinity());
    all[2]->notifyMoved();
    // The request is accepted, since the infinite position is discovered only when the worker
    // writes the record. The failure shows with the next request, which is refused;
    // diagramForSaving then supplies the error text.
    QVERIFY(f.context.prepareSaving());
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!f.context.prepareSaving());
    QString error;
    QVERIFY(!f.context.diagramForSaving(&error));
    QVERIFY(!error.isEmpty());
    // With a finite position and a new notice saving works again. The failure has left nothing
    // behind, and the payload's text is still the kept one.
    all[2]->position.setX(4);
    all[2]->notifyMoved();
    saved("finite again", 0);
}

void DiagramModelTest::firstSaveComparesInSlices_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("the save waits for the slices") << false;
    QTest::newRow("saved at once midway") << true; // a quit, a note switch
}

void DiagramModelTest::firstSaveComparesInSlices()
{
    // After a load, once the stored text is read, the records are compared with it a slice at a
    // time on the event loop: the first save waits for the slices rather than comparing every
    // record at once, and finds nothing left. What changes between two slices (a record compared
    // and then changed, one changed before its turn, records removed) is saved as the canvas is; a
    // save that cannot wait compares what is left at once.
    QFETCH(bool, atOnce);
    QStringList boxes;
    // 3000 boxes and 600 links are needed so that the comparison takes several slices; with few
    // records it would be over in one turn and nothing could be changed midway.
    for (int i = 0; i < 3000; ++i)
        boxes << QString(kComponent).replace(QStringLiteral(R"("id":"c")"), QStringLiteral(R"("id":"c%1")").arg(i));
    QStringList links;
    for (int i = 0; i < 600; ++i)
        links << linkWith(kStyle).replace(QStringLiteral(R"("id":"l")"), QStringLiteral(R"("id":"l%1")").arg(i));
    ContextFixture f;
    QVERIFY(f.context.loadDiagram(kFlowChartEditorType, diagramWith(boxes.join(QLatin1Char(',')), links.join(QLatin1Char(','))),
                                  testDecoder()));
    CanvasModel &model = f.model();
    const auto whole = [&] { return encodeDiagram(model.getDiagram()).value_or(QStringLiteral("none")); };
    const auto typed = [&](const QString &id, const char *text) {
        ComponentData *c = model.getComponent(id);
        c->data = std::make_unique<TestPayload>(OrderedJson::object({{"text", text}}));
        c->notifyListeners();
    };
    // Taken from the map itself, so the test need not assume that the order follows the numbers in
    // the ids. The steps below pick records near the front, which have had their turn, and near
    // the end, which have not.
    QStringList order; // the order the records are compared in
    for (auto it = model.components().cbegin(); it != model.components().cend(); ++it)
        order << it.key();
    const qsizetype records = model.components().size() + model.links().size();

    // A change made before the stored text has been read. It must not be lost when the comparison
    // begins later.
    typed(QStringLiteral("c7"), "a letter");
    QVERIFY(!f.context.isSavingReady());
    QVERIFY(!f.context.prepareSaving()); // the stored text is being read
    // One turn of the event loop compares one slice at most.
    int slices = 0;
    // Lets the event loop run once and measures how far the comparison got. A turn that compares
    // nothing is normal while the stored text is still being read, so it is not counted as a
    // slice.
    const auto turn = [&] {
        const quint64 before = f.context.comparedRecords();
        QCoreApplication::processEvents();
        const quint64 compared = f.context.comparedRecords() - before;
        QVERIFY2(compared <= DiagramEditorContext::kRecordsPerSlice, qPrintable(QString::number(compared)));
        if (compared > 0)
            ++slices;
    };
    QElapsedTimer waited;
    waited.start();
    // Reading the stored text happens elsewhere and takes an unknown time; the short sleep leaves
    // the processor to it. The loop ends with the first slice, so the test stands in the middle of
    // the comparison, and ten seconds limit the wait.
    while (slices == 0 && waited.elapsed() < 10000) {
        turn();
        QThread::msleep(1);
    }
    QCOMPARE(slices, 1);
    QVERIFY(!f.context.isSavingReady());
    QVERIFY(!f.context.prepareSaving());

    // The first record was in the slice that is done, so its result is now out of date and it has
    // to be compared again. The last one is still waiting and can simply be compared with its new
    // content when its turn comes.
    typed(order.constFirst(), "compared, then changed");
    typed(order.constLast(), "changed before its turn");
    ComponentData *moved = model.getComponent(order.at(1));
    moved->move(QPointF(5, 5));
    turn();
    // Removed midway (the comparison starts over: the model's notice may stand for anything).
    QVERIFY(model.removeComponent(order.at(2)));
    // One of the removed boxes had been compared and this one, next to the end, had not. Neither
    // may be looked up afterwards, and both must be missing from the saved text.
    QVERIFY(model.removeComponent(order.at(order.size() - 2)));
    QVERIFY(model.removeLink(QStringLiteral("l5")));
    turn();
    typed(order.at(3), "changed between slices");

    if (atOnce) {
        // Still midway, so diagramForSaving cannot wait for further slices and compares the rest
        // itself. Afterwards the first comparison is complete, and saving counts as ready.
        QVERIFY(!f.context.isSavingReady());
        QCOMPARE(f.context.diagramForSaving().value_or(QString()), whole());
        QVERIFY(f.context.isSavingReady());
    } else {
        while (!f.context.isSavingReady() && waited.elapsed() < 10000)
            turn();
        QVERIFY(f.context.isSavingReady());
        // One pass takes about records / kRecordsPerSlice slices. The removal made the comparison
        // start over, so the slices done before it come on top and the total has to be larger.
        QVERIFY(slices > records / qsizetype(DiagramEditorContext::kRecordsPerSlice));
        // The save compares only the record changed after its slice.
        const quint64 before = f.context.comparedRecords();
        QVERIFY(f.context.prepareSaving());
        QCOMPARE(f.context.comparedRecords(), before + 1);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(f.context.preparedForSaving()->json, whole());
    }
    // Later saves compare what notified, and nothing else.
    typed(order.constFirst(), "later");
    const quint64 before = f.context.comparedRecords();
    QVERIFY(f.context.prepareSaving());
    QCOMPARE(f.context.comparedRecords(), before + 1);
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(f.context.preparedForSaving()->json, whole());
    QCOMPARE(f.context.diagramForSaving().value_or(QString()), whole());
}

void DiagramModelTest::resizeRules_data()
{
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<bool>("yOnly");
    QTest::addColumn<QSizeF>("expected");
    QTest::addColumn<int>("notifications");
    // Size 100×80, minimum 60×50.
    QTest::newRow("resizeDelta clamps width") << QPointF(-60, 10) << false << QSizeF(60, 90) << 1;
    // 100 - 60 = 40 and 80 - 60 = 20 are both under the minimum, so each side stops at it: 60 by
    // 50.
    QTest::newRow("resizeDelta clamps both") << QPointF(-60, -60) << false << QSizeF(60, 50) << 1;
    // resizeYDelta treats a side that would fall under the minimum differently: it keeps its
    // present size instead of shrinking to the minimum. 100 - 60 = 40 is under 60, so the width
    // stays 100, while the height grows to 90.
    QTest::newRow("resizeYDelta keeps width") << QPointF(-60, 10) << true << QSizeF(100, 90) << 1;
    QTest::newRow("resizeYDelta keeps height") << QPointF(10, -40) << true << QSizeF(110, 80) << 1;
    // Neither side may change, so the size is the same as before and listeners must not be told.
    // In the other rows one notice covers both sides.
    QTest::newRow("resizeYDelta both below") << QPointF(-60, -40) << true << QSizeF(100, 80) << 0;
    QTest::newRow("resizeYDelta both fine") << QPointF(5, 5) << true << QSizeF(105, 85) << 1;
}

void DiagramModelTest::resizeRules()
{
    QFETCH(QPointF, delta);
    QFETCH(bool, yOnly);
    QFETCH(QSizeF, expected);
    QFETCH(int, notifications);
    // The minimum size comes before the actual size in this constructor. Both have the same type,
    // so swapping them would compile.
    ComponentData c(std::make_unique<TestPayload>(), QSizeF(60, 50), QSizeF(100, 80), QStringLiteral("rect"));
    int count = 0;
    c.addListener([&count] { ++count; });
    if (yOnly)
        c.resizeYDelta(delta);
    else
        c.resizeDelta(delta);
    QCOMPARE(c.size, expected);
    QCOMPARE(count, notifications);
}

void DiagramModelTest::recordHelpers()
{
    ComponentData c(std::make_unique<TestPayload>(), QSizeF(10, 10), QSizeF(100, 50), std::nullopt);
    // 36 characters is the length of a UUID written with hyphens and without braces. A record made
    // without an id gets its own.
    QCOMPARE(c.id.size(), 36);
    QCOMPARE(c.theme, QStringLiteral("color"));
    QCOMPARE(c.direction, QStringLiteral("right"));
    // The argument is an alignment from -1 to 1 on each axis, not a distance. On the 100 by 50 box
    // -1 gives 0, 0 gives the middle (50, 25) and 1 gives the far edge.
    QCOMPARE(c.getPointOnComponent(QPointF(-1, -1)), QPointF(0, 0));
    QCOMPARE(c.getPointOnComponent(QPointF(0, 0)), QPointF(50, 25));
    QCOMPARE(c.getPointOnComponent(QPointF(1, 1)), QPointF(100, 50));
    c.connections = {ConnectionOut(QStringLiteral("L"), QStringLiteral("x")),
                     ConnectionIn(QStringLiteral("M"), QStringLiteral("y")),
                     ConnectionIn(QStringLiteral("L"), QStringLiteral("x"))};
    // Both records with the id "L" go, the outgoing and the incoming one. Stopping at the first
    // match would leave a connection to a link that no longer exists.
    c.removeConnection(QStringLiteral("L"));
    QCOMPARE(c.connections.size(), std::size_t(1));
    QCOMPARE(c.connections.front().connectionId, QStringLiteral("M"));
    QVERIFY(c.toString().startsWith(QStringLiteral("Component data (") + c.id + QStringLiteral("), position: ")));
    QCOMPARE(lineTypeName(LineType::dashed), QStringLiteral("LineType.dashed"));
    QCOMPARE(arrowTypeName(ArrowType::none), QStringLiteral("ArrowType.none"));

    // An L-shaped link: the far corner is not on the straight line between its ends.
    LinkData l(QStringLiteral("l"), {{0, 0}, {100, 0}, {100, 100}}, solidStyle(1.5));
    // (50, 50) lies halfway on the diagonal from (0, 0) to (100, 100), the link's first and last
    // points, and is found there with index 1. It is 50 away from either drawn segment.
    QCOMPARE(l.determineLinkSegmentIndex(QPointF(50, 50), QPointF()), std::optional<int>(1));
    // The corner (100, 0) is one of the link's own points, yet it is not found. Callers must not
    // expect a hit along the bent route here.
    QCOMPARE(l.determineLinkSegmentIndex(QPointF(100, 0), QPointF()), std::nullopt);

    // updateLinkStyle keeps sizes and label; updateLinkPoints keeps the list object.
    LinkStyle other = solidStyle(4, ArrowType::arrow, ArrowType::semiCircle);
    other.arrowSize = 9;
    other.labelText = QStringLiteral("x");
    l.linkStyle.labelText = QStringLiteral("keep");
    l.updateLinkStyle(other);
    QCOMPARE(l.linkStyle.lineWidth, 4.0);
    QCOMPARE(l.linkStyle.backArrowType, ArrowType::semiCircle);
    QCOMPARE(l.linkStyle.arrowSize, 5.0);
    QCOMPARE(l.linkStyle.labelText, QStringLiteral("keep"));
}

void DiagramModelTest::removeComponentDetachesFamily()
{
    ContextFixture f;
    for (const char *id : {"p", "c", "k1", "k2"})
        f.add(makeBox(QString::fromLatin1(id), QPointF(), QSizeF(10, 10)));
    auto &w = f.writer();
    // Parent and child ids are set by hand because they are separate from the links: a link
    // between two boxes does not make one the parent of the other here.
    f.reader().getComponent(QStringLiteral("p"))->childrenIds = {QStringLiteral("c")};
    ComponentData *c = f.reader().getComponent(QStringLiteral("c"));
    c->parentId = QStringLiteral("p");
    c->childrenIds = {QStringLiteral("k1"), QStringLiteral("k2")};
    for (const char *k : {"k1", "k2"})
        f.reader().getComponent(QString::fromLatin1(k))->parentId = QStringLiteral("c");
    const QString up = *w.connectMindComponents(solidStyle(), QStringLiteral("p"), QStringLiteral("c"));
    const QString down = *w.connectMindComponents(solidStyle(), QStringLiteral("c"), QStringLiteral("k1"));
    // This link joins "p" and "k2" directly. It does not touch "c", though both its ends are
    // relatives of "c", so it has to survive the removal.
    const QString aside = *w.connectMindComponents(solidStyle(), QStringLiteral("p"), QStringLiteral("k2"));

    QVERIFY(w.removeComponent(QStringLiteral("c")));
    QVERIFY(!f.reader().getComponent(QStringLiteral("c")));
    QVERIFY(f.reader().getComponent(QStringLiteral("p"))->childrenIds.isEmpty());
    // The children are not removed with their parent and not handed on to the grandparent; they
    // are left without a parent. Keeping the old id would point to a component that is gone.
    QVERIFY(!f.reader().getComponent(QStringLiteral("k1"))->parentId);
    QVERIFY(!f.reader().getComponent(QStringLiteral("k2"))->parentId);
    QVERIFY(!f.reader().getLink(up) && !f.reader().getLink(down));
    QVERIFY(f.reader().getLink(aside));
    QVERIFY(f.reader().getComponent(QStringLiteral("k1"))->connections.empty());
    // "p" had two connections, one to "c" and one to "k2". The record of the removed link must go
    // from the surviving end too, which leaves one.
    QCOMPARE(f.reader().getComponent(QStringLiteral("p"))->connections.size(), std::size_t(1));
    QVERIFY(!w.removeComponent(QStringLiteral("c"))); // gone: fails, changes nothing
}

void DiagramModelTest::removeBranchAndAll()
{
    ContextFixture f;
    QStringList chain{QStringLiteral("root"), QStringLiteral("t"), QStringLiteral("d1"), QStringLiteral("d2"),
                      QStringLiteral("d3")};
    // Builds root, t, d1, d2, d3 as one line of descent, each box the only child of the one before
    // it.
    for (int i = 0; i < chain.size(); ++i) {
        auto box = makeBox(chain[i], QPointF(i * 100, 0), QSizeF(50, 20), QStringLiteral("rect"), i + 1);
        if (i > 0)
            box->parentId = chain[i - 1];
        if (i + 1 < chain.size())
            box->childrenIds = {chain[i + 1]};
        f.add(box);
    }
    for (int i = 0; i + 1 < chain.size(); ++i)
        f.writer().connectMindComponents(solidStyle(), chain[i], chain[i + 1]);
    // A stored cycle must not hang the walk.
    f.reader().getComponent(QStringLiteral("d3"))->childrenIds = {QStringLiteral("t")};

    QVERIFY(f.writer().removeComponentAndChildren(QStringLiteral("t")));
    // Everything from "t" downwards is gone, and the root stays. The child id and the connection
    // that tied it to "t" are cleared as well, as the next checks show.
    QCOMPARE(f.model().components().keys(), QStringList{QStringLiteral("root")});
    QVERIFY(f.model().links().isEmpty());
    QVERIFY(f.reader().getComponent(QStringLiteral("root"))->childrenIds.isEmpty());
    QVERIFY(f.reader().getComponent(QStringLiteral("root"))->connections.empty());

    buildGolden(f.model(), false);
    int notified = 0;
    f.model().addListener([&notified] { ++notified; });
    f.writer().removeAllComponents();
    // Several components and links disappear with one notice. Listeners would otherwise be called
    // while the canvas is half emptied.
    QCOMPARE(notified, 1);
    QVERIFY(f.model().components().isEmpty() && f.model().links().isEmpty());
}

void DiagramModelTest::zOrder()
{
    ContextFixture f;
    f.add(makeBox(QStringLiteral("only"), QPointF(), QSizeF(10, 10)));
    // The new value is the highest z-order plus one, even if the component is the topmost already,
    // so 0 becomes 1. The back works the same way with the lowest minus one: 1 to 0, then to -1.
    // Values below zero are allowed.
    QCOMPARE(f.writer().moveComponentToTheFront(QStringLiteral("only")), std::optional<int>(1));
    QCOMPARE(f.writer().moveComponentToTheBack(QStringLiteral("only")), std::optional<int>(0));
    QCOMPARE(f.writer().moveComponentToTheBack(QStringLiteral("only")), std::optional<int>(-1));
    QCOMPARE(f.writer().moveComponentToTheFront(QStringLiteral("missing")), std::nullopt);

    // z-order with children: extremes 0..5, the root goes to 6, children 7, grandchildren 8.
    ContextFixture g;
    const auto add = [&g](const char *id, int z, std::optional<QString> parent, QStringList children) {
        auto box = makeBox(QString::fromLatin1(id), QPointF(), QSizeF(10, 10));
        box->zOrder = z;
        box->parentId = parent;
        box->childrenIds = children;
        g.add(box);
    };
    add("r", 0, std::nullopt, {QStringLiteral("c1"), QStringLiteral("c2")});
    add("c1", 5, QStringLiteral("r"), {QStringLiteral("g1")});
    add("c2", 2, QStringLiteral("r"), {});
    add("g1", 3, QStringLiteral("c1"), {});
    add("other", 4, std::nullopt, {});
    // The highest value on the canvas is 5, so the root gets 6, and each generation lies one above
    // its parents. c1 and c2 had 5 and 2 and now share 7: their former order among each other is
    // not kept. "other" is not in the family and keeps its 4.
    QCOMPARE(g.writer().moveComponentToTheFrontWithChildren(QStringLiteral("r")), std::optional<int>(6));
    QCOMPARE(g.reader().getComponent(QStringLiteral("r"))->zOrder, 6);
    QCOMPARE(g.reader().getComponent(QStringLiteral("c1"))->zOrder, 7);
    QCOMPARE(g.reader().getComponent(QStringLiteral("c2"))->zOrder, 7);
    QCOMPARE(g.reader().getComponent(QStringLiteral("g1"))->zOrder, 8);
    QCOMPARE(g.reader().getComponent(QStringLiteral("other"))->zOrder, 4);
}

void DiagramModelTest::freeLinkOperations()
{
    ContextFixture f;
    f.add(makeBox(QStringLiteral("a"), QPointF(0, 0), QSizeF(100, 50)));
    f.add(makeBox(QStringLiteral("b"), QPointF(300, 0), QSizeF(100, 50)));
    CanvasModel::ConnectOptions options;
    options.sourceComponentId = QStringLiteral("a");
    options.targetComponentId = QStringLiteral("b");
    options.linkStyle = solidStyle();
    const QString normal = *f.writer().connectTwoComponents(options);
    const QList<QPointF> routed = f.reader().getLink(normal)->linkPoints;
    // A normal link gets its route from the two components it joins, so moving or resizing it by
    // hand is refused and its points stay as routed.
    QVERIFY(!f.writer().moveLink(normal, QPointF(5, 5)));
    QVERIFY(!f.writer().resizeLink(normal, QPointF(5, 5), false, false));
    QCOMPARE(f.reader().getLink(normal)->linkPoints, routed);
    QVERIFY(!f.writer().moveLink(QStringLiteral("missing"), QPointF(5, 5)));

    const QString free = f.writer().addFreeLink({{0, 100}, {50, 100}}, solidStyle());
    QCOMPARE(f.reader().getLink(free)->type, kFreeLinkType);
    // With both flags off the end point of this two-point link follows the x part alone: 50 + 10 =
    // 60, and the 7 is ignored.
    QVERIFY(f.writer().resizeLink(free, QPointF(10, 7), false, false));
    QCOMPARE(f.reader().getLink(free)->linkPoints, (QList<QPointF>{{0, 100}, {60, 100}}));
    // With the last flag on it is the y part alone: 100 + 7 = 107, while x stays at 60.
    QVERIFY(f.writer().resizeLink(free, QPointF(10, 7), false, true));
    QCOMPARE(f.reader().getLink(free)->linkPoints, (QList<QPointF>{{0, 100}, {60, 107}}));
    QVERIFY(f.writer().moveLink(free, QPointF(1, 2)));
    QCOMPARE(f.reader().getLink(free)->linkPoints, (QList<QPointF>{{1, 102}, {61, 109}}));
    const QString four = f.writer().addFreeLink({{0, 0}, {20, 0}, {20, 30}, {0, 30}}, solidStyle());
    // The four points form a rectangle and the last one is the corner being dragged: (0, 30)
    // becomes (4, 36). The first point follows in x and the third in y, so the shape stays a
    // rectangle; the opposite corner (20, 0) does not move.
    QVERIFY(f.writer().resizeLink(four, QPointF(4, 6), true, false));
    QCOMPARE(f.reader().getLink(four)->linkPoints, (QList<QPointF>{{4, 0}, {20, 0}, {20, 36}, {4, 36}}));

    // A free link touches no component when removed, nor when a component moves.
    const auto aRecords = f.reader().getComponent(QStringLiteral("a"))->connections;
    QVERIFY(f.writer().moveComponent(QStringLiteral("a"), QPointF(0, 90)));
    QCOMPARE(f.reader().getLink(free)->linkPoints, (QList<QPointF>{{1, 102}, {61, 109}}));
    QVERIFY(f.writer().removeLink(free));
    QCOMPARE(f.reader().getComponent(QStringLiteral("a"))->connections, aRecords);
    QVERIFY(f.writer().removeLink(normal));
    QVERIFY(f.reader().getComponent(QStringLiteral("a"))->connections.empty());
    QVERIFY(f.reader().getComponent(QStringLiteral("b"))->connections.empty());
}

void DiagramModelTest::snapping_data()
{
    QTest::addColumn<QPointF>("neighbourOffset"); // neighbour's centre minus the dragged one's
    QTest::addColumn<QPointF>("expectedMove");
    // The two boxes are equally large, so the distance of their centres equals that of their
    // positions. 5 is near enough to snap on x; 20 is too far on y, which stays.
    QTest::newRow("5 right, 20 below: x snaps") << QPointF(5, 20) << QPointF(5, 0);
    QTest::newRow("level on x: no move") << QPointF(0, 20) << QPointF(0, 0);
    // The limit is strict: a distance of 8 does not snap, while 7.5 in the next row does.
    QTest::newRow("exactly 8: no snap") << QPointF(8, 20) << QPointF(0, 0);
    QTest::newRow("7.5 left: snaps") << QPointF(-7.5, 30) << QPointF(-7.5, 0);
    // Each axis is decided by itself, so both can snap in one move, and a negative distance counts
    // by its size.
    QTest::newRow("both axes near") << QPointF(3, -4) << QPointF(3, -4);
}

void DiagramModelTest::snapping()
{
    QFETCH(QPointF, neighbourOffset);
    QFETCH(QPointF, expectedMove);
    ContextFixture f;
    f.add(makeBox(QStringLiteral("a"), QPointF(100, 100), QSizeF(40, 20)));
    f.add(makeBox(QStringLiteral("b"), QPointF(100, 100) + neighbourOffset, QSizeF(40, 20)));
    CanvasModel::ConnectOptions options;
    options.sourceComponentId = QStringLiteral("a");
    options.targetComponentId = QStringLiteral("b");
    options.linkStyle = solidStyle();
    const QString link = *f.writer().connectTwoComponents(options);
    ComponentWriter::MoveOptions snap;
    snap.isNeedAuto = true;
    QVERIFY(f.writer().moveComponent(QStringLiteral("a"), QPointF(500, 500), snap)); // the delta is ignored
    // The box has moved by the distance to its neighbour's centre line on each axis that is near
    // enough, and not by the (500, 500) that was passed in.
    QCOMPARE(f.reader().getComponent(QStringLiteral("a"))->position, QPointF(100, 100) + expectedMove);
    // The links follow (re-routed from the new position).
    QCOMPARE(f.reader().getLink(link)->linkPoints,
             CanvasModel::_updateLink(*f.reader().getComponent(QStringLiteral("a")),
                                      *f.reader().getComponent(QStringLiteral("b")), std::nullopt, std::nullopt));

    // With isMindMap the component moves and no link point changes.
    const QList<QPointF> before = f.reader().getLink(link)->linkPoints;
    ComponentWriter::MoveOptions mind;
    // In this mode the writer leaves routes to others: the box goes 200 down, and the link still
    // ends where the box was before.
    mind.isMindMap = true;
    f.writer().moveComponent(QStringLiteral("a"), QPointF(0, 200), mind);
    QCOMPARE(f.reader().getLink(link)->linkPoints, before);
}

void DiagramModelTest::contextAndPolicy()
{
    ContextFixture flow;
    QVERIFY(flow.model().components().isEmpty() && flow.model().links().isEmpty());
    const CanvasState &state = flow.context.canvasState();
    QCOMPARE(state.scale, 1.0);
    QCOMPARE(state.position, QPointF(0, 0));
    QCOMPARE(state.color, QColor(Qt::white));
    QVERIFY(state.editorType.isEmpty());
    QVERIFY(!state.isInitialized);
    QVERIFY(flow.policy->isInitialized());
    QVERIFY(!flow.policy->isConnecting);
    QCOMPARE(flow.policy->transformScale(), 1.0);

    // The facades the policy holds work on this context's model.
    flow.add(makeBox(QStringLiteral("x"), QPointF(), QSizeF(1, 1)));
    // The addresses are compared, not the contents. The reader must give the model's own
    // container, since a copy would miss later changes.
    QVERIFY(&flow.reader().getAllComponents() == &flow.model().components());

    ContextFixture mind;
    QVERIFY(mind.model().components().isEmpty());
    QVERIFY(!mind.reader().getComponent(QStringLiteral("x")));

    // The flag is set through the writer and read through the reader, so both must work on one
    // state. The second context must not see it, which rules out state shared between editors.
    flow.policy->canvasWriter().state.setIsCtrlPress(true);
    QVERIFY(flow.policy->canvasReader().state.isCtrlPress());
    QVERIFY(!mind.policy->canvasReader().state.isCtrlPress());
    QCOMPARE(flow.policy->canvasReader().state.toCanvasCoordinates(QPointF(7, -3)), QPointF(7, -3));
}

void DiagramModelTest::policyPrecedence()
{
    // A set further down overrides one slot and keeps the rest of the recording set; the canvas
    // only ever sees the PolicySet interface.
    class DerivedSet : public RecordingPolicySet
    {
    public:
        void onComponentTap(const QString &id) override { calls << QStringLiteral("derived ") + id; }
    };
    // The test keeps its own share of the policy set, so it can read the recorded calls after the
    // context has taken the set.
    auto derived = std::make_shared<DerivedSet>();
    DiagramEditorContext context(derived);
    // The calls go through a reference to the base class. If a handler were not virtual, the
    // override would be passed over here.
    PolicySet &asCanvasSeesIt = context.policySet();
    asCanvasSeesIt.onComponentTap(QStringLiteral("a"));
    asCanvasSeesIt.onComponentScaleEnd(QStringLiteral("a"));
    asCanvasSeesIt.onLinkScaleEnd();
    QCOMPARE(derived->calls, (QStringList{QStringLiteral("derived a"), QStringLiteral("componentScaleEnd a"),
                                          QStringLiteral("linkScaleEnd")}));

    // The framework defaults do nothing and show nothing.
    PolicySet plain;
    plain.onCanvasTap();
    QVERIFY(!plain.showComponentBody(*makeBox(QStringLiteral("b"), QPointF(), QSizeF(1, 1))));
    QVERIFY(plain.showSelectWidgetsOnCanvasForeground().empty());
    QVERIFY(!plain.showCustomWidgetWithComponentDataUnder());
    QCOMPARE(plain.getLinkEndpointAlignment(*makeBox(QStringLiteral("b"), QPointF(), QSizeF(1, 1)), QPointF(9, 9)),
             QPointF(0, 0));
    QVERIFY(!plain.isInitialized());
}

void DiagramModelTest::animationController()
{
    PolicySet policy;
    policy.disposeAnimationController(); // nothing stored: nothing happens
    auto *first = new QVariantAnimation;
    auto *second = new QVariantAnimation;
    QPointer<QVariantAnimation> firstAlive(first);
    QPointer<QVariantAnimation> secondAlive(second);
    policy.setAnimationController(first);
    // Storing a second controller does not delete the first. The policy gives up its hold on it,
    // and whoever made it has to delete it, as this test does at its end.
    policy.setAnimationController(second);
    QCOMPARE(policy.getAnimationController(), second);
    policy.disposeAnimationController();
    // No event loop has run since the call, so the controller was deleted at once and not
    // scheduled for deletion.
    QVERIFY(!secondAlive);
    QVERIFY(firstAlive); // only the stored one is disposed
    policy.disposeAnimationController(); // already disposed: no error
    delete first;

    // A controller deleted elsewhere is simply gone.
    auto *third = new QVariantAnimation;
    policy.setAnimationController(third);
    delete third;
    // The policy must notice that the object has been deleted by someone else. A plain pointer
    // would still hold the old address, and disposing of it would delete the object twice.
    QVERIFY(!policy.getAnimationController());
    policy.disposeAnimationController();
}

void DiagramModelTest::deferredActions()
{
    ContextFixture f;
    f.add(makeBox(QStringLiteral("kept"), QPointF(), QSizeF(1, 1)));
    f.add(makeBox(QStringLiteral("gone"), QPointF(), QSizeF(1, 1)));
    DeferredDiagramActions actions(*f.policy);
    QStringList ran;
    // The list names the components the action depends on, and the number is the delay in
    // milliseconds. Nothing can run before the event loop does, so both actions are still pending
    // at the check below.
    actions.schedule({QStringLiteral("kept")}, [&ran] { ran << QStringLiteral("kept"); }, 5);
    actions.schedule({QStringLiteral("gone")}, [&ran] { ran << QStringLiteral("gone"); }, 5);
    QCOMPARE(actions.pendingCount(), 2);
    f.writer().removeComponent(QStringLiteral("gone"));
    // The action for the removed component is no longer pending either, though it never ran. It is
    // dropped, not kept waiting for a component that will not return.
    QTRY_COMPARE(actions.pendingCount(), 0);
    QCOMPARE(ran, QStringList{QStringLiteral("kept")});

    // An empty list means that the action depends on no component, so here nothing but cancelAll
    // can keep it from running.
    actions.schedule({}, [&ran] { ran << QStringLiteral("cancelled"); }, 5);
    actions.cancelAll();
    // 30 ms is well beyond the delay of 5 ms, so an action that was not cancelled would have run
    // by now.
    QTest::qWait(30);
    QCOMPARE(ran, QStringList{QStringLiteral("kept")});

    {
        DeferredDiagramActions shortLived(*f.policy);
        // The owner is destroyed while its action is pending. The timer must end with it, or the
        // action would run after the objects it works on may have gone.
        shortLived.schedule({}, [&ran] { ran << QStringLiteral("owner gone"); }, 5);
    }
    QTest::qWait(30);
    QCOMPARE(ran, QStringList{QStringLiteral("kept")});
}

// The test class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to
// be included after the class.
QTEST_MAIN(DiagramModelTest)
#include "tst_diagram_model.moc"
