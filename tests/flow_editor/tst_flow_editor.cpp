// The flowchart without a window: its payload, shapes, palettes, selection, connecting and
// copying, on a canvas context.

#include "flow_fixture.h"

#include "diagram_editor/canvas_context/diagram_json.h"
#include "flow_editor/component/base_component_body.h"
#include "flow_editor/component/component_catalogue.h"
#include "flow_editor/component/lane_select_painter.h"
#include "flow_editor/component/shape_painter.h"
#include "diagram_editor/diagram_editor.h"
#include "flow_editor/flow_chat.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "flow_editor/option_icon.h"
#include "l10n/s.h"
#include "store/color_converter.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolButton>

namespace {

OrderedJson colours()
{
    return OrderedJson::parse(R"({"color":"4294967295","textColor":"4278190080","borderColor":"4278190080"})");
}

// Which of the components at the given ids are selected, in id order.
QStringList sorted(QStringList ids)
{
    ids.sort();
    return ids;
}

} // namespace

class TestFlowEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        S::load(QLocale(QLocale::English, QLocale::UnitedStates));
        MyPolicySet::deferMs = 1;
    }

    // ---- Payload ----

    void payloadWritesNineKeysInOrder()
    {
        MyComponentData data(QColor::fromRgba(0xFFF44336), Qt::black, Qt::white, 2.0, QStringLiteral("A"),
                             QString(), TextAlignment::center, 12.0, true);
        const OrderedJson map = data.toJson();
        QStringList keys;
        for (auto it = map.begin(); it != map.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, QStringList({"color", "textColor", "borderColor", "text", "link", "textBold", "textSize",
                                    "borderWidth", "textAlignment"}));
        QCOMPARE(map["color"].get<std::string>(), std::string("4294198070"));
        QCOMPARE(map["textAlignment"].get<std::string>(), std::string("Alignment.center"));
        // Doubles keep their fraction in the stored text.
        DiagramData diagram;
        auto component = std::make_shared<ComponentData>(data.copy(), QSizeF(1, 1), QSizeF(1, 1), QStringLiteral("rect"));
        diagram.components.push_back(component);
        const std::optional<QString> json = encodeDiagram(diagram);
        QVERIFY(json);
        QVERIFY(json->contains(QStringLiteral("\"textSize\":12.0")));
        QVERIFY(json->contains(QStringLiteral("\"borderWidth\":2.0")));
    }

    void payloadReadsDefaultsAndRoundTrips()
    {
        std::unique_ptr<MyComponentData> read = MyComponentData::fromJson(colours());
        QVERIFY(read);
        QCOMPARE(read->text, QString());
        QCOMPARE(read->link, QString());
        QCOMPARE(read->textBold, false);
        QCOMPARE(read->textSize, 12.0);
        QCOMPARE(read->borderWidth, 2.0);
        QCOMPARE(read->textAlignment, TextAlignment::center);

        OrderedJson map = colours();
        map["textAlignment"] = "";
        QCOMPARE(MyComponentData::fromJson(map)->textAlignment, TextAlignment::center);
        map["textAlignment"] = "Alignment.bottomRight";
        map["textSize"] = 14; // an integer where a real is expected
        map["text"] = "x";
        read = MyComponentData::fromJson(map);
        QCOMPARE(read->textAlignment, TextAlignment::bottomRight);
        QCOMPARE(read->textSize, 14.0);
        read->showHighlight();
        std::unique_ptr<MyComponentData> again = MyComponentData::fromJson(read->toJson());
        QVERIFY(*again == *read);
        QVERIFY(!again->isHighlightVisible);
        QVERIFY(!read->copy()->isHighlightVisible);
    }

    void payloadRefusesWrongTypes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("colour missing") << "color" << "";
        QTest::newRow("colour a number") << "textColor" << "5";
        QTest::newRow("size a string") << "textSize" << "\"12\"";
        QTest::newRow("width a string") << "borderWidth" << "\"2\"";
        QTest::newRow("bold a number") << "textBold" << "1";
    }
    void payloadRefusesWrongTypes()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        OrderedJson map = colours();
        if (value.isEmpty())
            map.erase(key.toStdString());
        else
            map[key.toStdString()] = OrderedJson::parse(value.toStdString());
        QString error;
        QVERIFY(!MyComponentData::fromJson(map, &error));
        QVERIFY(error.contains(key));
    }

    // ---- Shapes ----

    void outlinesContain_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        const QSizeF box(100, 60);
        QTest::newRow("rect middle") << "rect" << box << QPointF(50, 30) << true;
        QTest::newRow("body like rect") << "body" << box << QPointF(99, 59) << true;
        QTest::newRow("text whole box") << "text" << box << QPointF(1, 1) << true;
        QTest::newRow("crystal corner misses") << "crystal" << box << QPointF(5, 5) << false;
        QTest::newRow("crystal centre") << "crystal" << box << QPointF(50, 30) << true;
        QTest::newRow("oval corner misses") << "oval" << box << QPointF(3, 3) << false;
        QTest::newRow("junction like oval") << "junction" << box << QPointF(50, 30) << true;
        QTest::newRow("round corner misses") << "round_rect" << box << QPointF(0.5, 0.5) << false;
        QTest::newRow("round edge") << "round_rect" << box << QPointF(8, 0.5) << true;
        QTest::newRow("rhomboid top left misses") << "rhomboid" << box << QPointF(5, 2) << false;
        QTest::newRow("hexagon corner misses") << "hexagon_horizontal" << box << QPointF(2, 2) << false;
        QTest::newRow("upright hexagon corner misses") << "hexagon_vertical" << box << QPointF(2, 2) << false;
        QTest::newRow("cut corner misses") << "no_corner_rect" << box << QPointF(1, 1) << false;
        QTest::newRow("bean corner misses") << "bean" << box << QPointF(1, 1) << false;
        QTest::newRow("bean left square right") << "bean_left" << box << QPointF(99, 1) << true;
        QTest::newRow("bean right square left") << "bean_right" << box << QPointF(1, 1) << true;
        QTest::newRow("bend left hollow right") << "bend_left" << box << QPointF(99, 30) << false;
        QTest::newRow("bend right hollow left") << "bend_right" << box << QPointF(1, 30) << false;
        QTest::newRow("document wave sinks left") << "document" << box << QPointF(25, 58) << true;
        QTest::newRow("document wave rises right") << "document" << box << QPointF(75, 51) << false;
        QTest::newRow("comment bracket band") << "comment" << box << QPointF(5, 30) << true;
        QTest::newRow("comment text area misses") << "comment" << box << QPointF(50, 30) << false;
        QTest::newRow("comment left band") << "comment_left" << box << QPointF(95, 30) << true;
        QTest::newRow("remark behind brace") << "remark" << box << QPointF(5, 30) << true;
        QTest::newRow("remark text misses") << "remark" << box << QPointF(60, 30) << false;
        QTest::newRow("vertical never") << "vertical" << QSizeF(60, 100) << QPointF(59, 50) << false;
        QTest::newRow("horizontal never") << "horizontal" << QSizeF(200, 60) << QPointF(100, 64) << false;
        QTest::newRow("arrow round middle") << "arrow_round" << box << QPointF(50, 30) << true;
        QTest::newRow("arrow middle misses") << "horizontal_arrow" << box << QPointF(50, 30) << false;
        QTest::newRow("arrow head") << "horizontal_arrow" << box << QPointF(101, 60) << true;
        QTest::newRow("left arrow head") << "horizontal_arrow_left" << box << QPointF(0.5, 60) << true;
        QTest::newRow("lane anywhere") << "lane" << QSizeF(160, 400) << QPointF(80, 300) << true;
        QTest::newRow("life line below header misses") << "lane_life" << QSizeF(80, 400) << QPointF(40, 200)
                                                       << false;
        QTest::newRow("life header") << "lane_life" << QSizeF(80, 400) << QPointF(40, 10) << true;
        QTest::newRow("actor head") << "lane_user" << QSizeF(90, 90) << QPointF(45, 15) << true;
        QTest::newRow("actor beside head misses") << "lane_user" << QSizeF(90, 90) << QPointF(5, 5) << false;
    }
    void outlinesContain()
    {
        QFETCH(QString, type);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        std::unique_ptr<ShapePainter> painter = makeShapePainter(type, Qt::red, Qt::black, 2);
        QVERIFY(painter);
        QVERIFY(!painter->hitTest(point)); // nothing is inside before a size is known
        QImage image(size.toSize() + QSize(20, 20), QImage::Format_ARGB32);
        QPainter canvas(&image);
        painter->paint(canvas, size);
        QCOMPARE(painter->hitTest(point), inside);
    }

    void transparentShapesShowNoFill()
    {
        // A comment with no border shows nothing of its colour; a rect shows its fill.
        for (const auto &[type, expectFill] : {std::pair{QStringLiteral("comment"), false},
                                               std::pair{QStringLiteral("text"), false},
                                               std::pair{QStringLiteral("rect"), true}}) {
            std::unique_ptr<ShapePainter> painter = makeShapePainter(type, Qt::red, Qt::black, 0);
            QImage image(100, 60, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter canvas(&image);
            painter->paint(canvas, QSizeF(100, 60));
            canvas.end();
            QCOMPARE(image.pixelColor(5, 30) == QColor(Qt::red), expectFill);
        }
        QVERIFY(!makeShapePainter(QStringLiteral("image"), Qt::red, Qt::black, 2));
        QVERIFY(!makeShapePainter(QStringLiteral("star"), Qt::red, Qt::black, 2));
    }

    void lineShapesDrawTheirOutline()
    {
        // "horizontal" 200 × 60 is one line 4 below the box; "arrow_round" ends in a head at −1.8.
        std::unique_ptr<ShapePainter> horizontal = makeShapePainter(QStringLiteral("horizontal"), Qt::red, Qt::black, 2);
        horizontal->setComponentSize(QSizeF(200, 60));
        QCOMPARE(horizontal->componentPath().boundingRect(), QRectF(0, 64, 200, 0));
        std::unique_ptr<ShapePainter> round = makeShapePainter(QStringLiteral("arrow_round"), Qt::red, Qt::black, 2);
        round->setComponentSize(QSizeF(100, 60));
        QCOMPARE(round->componentPath().boundingRect().left(), -1.8);
        QImage image(240, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter canvas(&image);
        canvas.translate(10, 10);
        makeShapePainter(QStringLiteral("vertical"), Qt::red, Qt::black, 0)->paint(canvas, QSizeF(60, 80));
        canvas.end();
        QCOMPARE(image.pixelColor(70, 50), QColor(Qt::white)); // border width 0 paints nothing
    }

    void bodiesLayOutText()
    {
        FlowFixture f;
        const QString id = f.add(QPointF(), QSizeF(100, 60), QStringLiteral("lane_active"));
        ComponentData *c = f.component(id);
        flowDataOf(*c)->text = QStringLiteral("AB");
        flowDataOf(*c)->link = QStringLiteral(" ");
        auto body = makeFlowComponentBody(*c);
        auto *base = dynamic_cast<BaseComponentBody *>(body.get());
        QVERIFY(base);
        QCOMPARE(base->shownText(), QStringLiteral("A") + QChar::LineSeparator + "B" + QChar::LineSeparator);
        QCOMPARE(base->textFont().pixelSize(), 11); // 12 less one in English
        QVERIFY(base->textFont().underline());
        QCOMPARE(base->textFont().weight(), QFont::Normal);
        QCOMPARE(BaseComponentBody::textInsets(QStringLiteral("remark")), QMarginsF(36, 0, 4, 0));

        // A comment's text block is hit, though the painter only covers the bracket.
        const QString note = f.add(QPointF(), QSizeF(100, 60), QStringLiteral("comment"));
        auto commentBody = makeFlowComponentBody(*f.component(note));
        auto *comment = static_cast<BaseComponentBody *>(commentBody.get());
        QVERIFY(comment->contains(comment->textRect().center()));
        QVERIFY(!comment->contains(QPointF(50, 5)));

        QVERIFY(!makeFlowComponentBody(*f.component(f.add(QPointF(), QSizeF(10, 10), QStringLiteral("star")))));
    }

    void lineShapesDropTheirLabelOnlyOnTheCanvas()
    {
        FlowFixture f;
        ComponentData *c = f.component(f.add(QPointF(), QSizeF(200, 60), QStringLiteral("horizontal")));
        QCOMPARE(flowDataOf(*c)->text, QStringLiteral("HL"));
        (void)makeFlowComponentBody(*c, true);
        QCOMPARE(flowDataOf(*c)->text, QStringLiteral("HL"));
        (void)makeFlowComponentBody(*c, false);
        QCOMPARE(flowDataOf(*c)->text, QString());
        flowDataOf(*c)->text = QStringLiteral("水平线"); // a label written in another language stays
        (void)makeFlowComponentBody(*c, false);
        QCOMPARE(flowDataOf(*c)->text, QStringLiteral("水平线"));
    }

    void bandRectangleDashes()
    {
        LaneSelectPainter painter(Qt::blue, Qt::blue, 2);
        painter.setComponentSize(QSizeF(12, 12));
        const QPainterPath path = painter.componentPath();
        QList<double> topStarts;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            // A dash of the top edge runs along y = 0 (the right edge's first one goes down).
            if (e.isMoveTo() && e.y == 0 && i + 1 < path.elementCount() && path.elementAt(i + 1).y == 0)
                topStarts << e.x;
        }
        QCOMPARE(topStarts, QList<double>({0, 5, 10}));
    }

    // ---- Palettes and dropping ----

    void paletteDefaults_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSizeF>("minSize");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::newRow("text") << "text" << QSizeF(100, 60) << QSizeF(100, 60) << "Text" << int(TextAlignment::center);
        QTest::newRow("image") << "image" << QSizeF(160, 120) << QSizeF(100, 60) << "" << int(TextAlignment::center);
        QTest::newRow("lane") << "lane" << QSizeF(160, 400) << QSizeF(60, 120) << "Lane"
                              << int(TextAlignment::topCenter);
        QTest::newRow("block") << "lane_block" << QSizeF(300, 120) << QSizeF(100, 40) << "Frag"
                               << int(TextAlignment::topLeft);
        QTest::newRow("horizontal lane") << "lane_horizontal" << QSizeF(400, 160) << QSizeF(60, 30) << "Lane"
                                         << int(TextAlignment::centerLeft);
        QTest::newRow("actor") << "lane_user" << QSizeF(80, 80) << QSizeF(50, 50) << ""
                               << int(TextAlignment::bottomCenter);
        QTest::newRow("vertical") << "vertical" << QSizeF(60, 100) << QSizeF(30, 60) << "VL"
                                  << int(TextAlignment::center);
        QTest::newRow("rect") << "rect" << QSizeF(100, 60) << QSizeF(100, 60) << "" << int(TextAlignment::center);
    }
    void paletteDefaults()
    {
        QFETCH(QString, type);
        QFETCH(QSizeF, size);
        QFETCH(QSizeF, minSize);
        QFETCH(QString, text);
        QFETCH(int, alignment);
        const std::shared_ptr<ComponentData> c = getComponentData(type);
        QCOMPARE(c->size, size);
        QCOMPARE(c->minSize, minSize);
        const MyComponentData *data = flowDataOf(*c);
        QCOMPARE(data->text, text);
        QCOMPARE(int(data->textAlignment), alignment);
        QCOMPARE(data->textSize, 12.0);
        QCOMPARE(data->borderWidth, 2.0);
        QCOMPARE(data->color.alpha() == 0, type == QLatin1String("lane_user"));
        QVERIFY(getComponentData(type)->id != c->id);
    }

    void dropMakesComponentsOfTheDropSize_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSizeF>("minSize");
        QTest::addColumn<bool>("toBack");
        QTest::newRow("image") << "image" << QSizeF(100, 60) << QSizeF(60, 30) << false;
        QTest::newRow("life line") << "lane_life" << QSizeF(80, 400) << QSizeF(30, 120) << true;
        QTest::newRow("actor to back") << "lane_user" << QSizeF(80, 80) << QSizeF(50, 50) << true;
        QTest::newRow("activation to front") << "lane_active" << QSizeF(26, 100) << QSizeF(16, 60) << false;
    }
    void dropMakesComponentsOfTheDropSize()
    {
        QFETCH(QString, type);
        QFETCH(QSizeF, size);
        QFETCH(QSizeF, minSize);
        QFETCH(bool, toBack);
        FlowFixture f;
        f.add(QPointF(500, 500));
        const std::shared_ptr<ComponentData> entry = getComponentData(type);
        const QString id = f.policy->_onAcceptWithDetails(type, *flowDataOf(*entry), QPointF(200, 100));
        ComponentData *c = f.component(id);
        QVERIFY(c);
        QCOMPARE(c->position, QPointF(200, 100));
        QCOMPARE(c->size, size);
        QCOMPARE(c->minSize, minSize);
        QCOMPARE(c->zOrder < 0, toBack);
        QVERIFY(c->id != entry->id);
        QCOMPARE(flowDataOf(*c)->text, flowDataOf(*entry)->text);
    }

    void lineShapesDropAsFreeLinks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<int>("lineType");
        QTest::addColumn<int>("arrow");
        const QPointF p(200, 100);
        QTest::newRow("round") << "arrow_round"
                               << QList<QPointF>{p, p + QPointF(60, 0), p + QPointF(60, 60), p + QPointF(0, 60)}
                               << int(LineType::solid) << int(ArrowType::pointedArrow);
        QTest::newRow("left") << "horizontal_arrow_left" << QList<QPointF>{p + QPointF(120, 60), p + QPointF(0, 60)}
                              << int(LineType::dashed) << int(ArrowType::pointedArrow);
        QTest::newRow("horizontal") << "horizontal" << QList<QPointF>{p + QPointF(0, 64), p + QPointF(200, 64)}
                                    << int(LineType::solid) << int(ArrowType::none);
        QTest::newRow("vertical") << "vertical" << QList<QPointF>{p + QPointF(60, 0), p + QPointF(60, 120)}
                                  << int(LineType::solid) << int(ArrowType::none);
    }
    void lineShapesDropAsFreeLinks()
    {
        QFETCH(QString, type);
        QFETCH(QList<QPointF>, points);
        QFETCH(int, lineType);
        QFETCH(int, arrow);
        FlowFixture f;
        const std::shared_ptr<ComponentData> entry = getComponentData(type);
        const QString id = f.policy->_onAcceptWithDetails(type, *flowDataOf(*entry), QPointF(200, 100));
        QVERIFY(f.reader().getAllComponents().isEmpty());
        LinkData *link = f.reader().getLink(id);
        QVERIFY(link && link->isFree());
        QCOMPARE(link->linkPoints, points);
        QCOMPARE(int(link->linkStyle.lineType), lineType);
        QCOMPARE(int(link->linkStyle.arrowType), arrow);
        QCOMPARE(link->linkStyle.lineWidth, 1.5);
        QCOMPARE(link->linkStyle.labelText, QString());
    }

    void dragPayloadRoundTrips()
    {
        const std::shared_ptr<ComponentData> entry = getComponentData(QStringLiteral("lane"));
        std::optional<PaletteDrag> drag =
            decodePaletteDrag(encodePaletteDrag(QStringLiteral("lane"), *flowDataOf(*entry), QPointF(3, 4)));
        QVERIFY(drag);
        QCOMPARE(drag->type, QStringLiteral("lane"));
        QCOMPARE(drag->grab, QPointF(3, 4));
        QVERIFY(*drag->data == *flowDataOf(*entry));
        QVERIFY(!decodePaletteDrag("not json"));
        QVERIFY(!decodePaletteDrag(R"({"type":"rect","data":{}})"));
    }

    // ---- Multi-selection ----

    void rubberBandSelectsByCornersStrictlyInside_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("freeLink");
        QTest::newRow("top-left inside") << QPointF(10, 10) << QPointF(200, 150) << QStringList{"a", "b"} << true;
        QTest::newRow("dragged backwards") << QPointF(200, 150) << QPointF(10, 10) << QStringList{"a", "b"} << true;
        QTest::newRow("corners on the edges") << QPointF(20, 20) << QPointF(120, 80) << QStringList{} << false;
        QTest::newRow("nothing") << QPointF(400, 400) << QPointF(500, 500) << QStringList{} << false;
    }
    void rubberBandSelectsByCornersStrictlyInside()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QStringList, selected);
        QFETCH(bool, freeLink);
        FlowFixture f;
        QHash<QString, QString> names;
        names.insert(f.add(QPointF(20, 20)), QStringLiteral("a"));
        names.insert(f.add(QPointF(150, 120)), QStringLiteral("b"));
        names.insert(f.add(QPointF(0, 0), QSizeF(300, 300)), QStringLiteral("big"));
        const QString c = f.add(QPointF(600, 600));
        const QString d = f.add(QPointF(800, 600));
        QVERIFY(f.policy->connectComponents(c, d, Qt::black, QStringLiteral("left"), QStringLiteral("right")));
        const QString free = f.addFree({QPointF(100, 100), QPointF(900, 900)});
        f.band(from, to);
        QStringList got;
        for (const QString &id : std::as_const(f.policy->multipleComponentIds))
            got << names.value(id);
        QCOMPARE(sorted(got), selected);
        QCOMPARE(f.policy->multipleLinkIds, freeLink ? QStringList{free} : QStringList{});
        QCOMPARE(f.policy->isMultipleSelection, !selected.isEmpty());
        QCOMPARE(f.policy->canvasReader().state.startPosition(), QPointF());
        for (const QString &id : std::as_const(f.policy->multipleComponentIds))
            QVERIFY(flowDataOf(*f.component(id))->isHighlightVisible);
    }

    void selectAllTakesComponentsAndFreeLinks()
    {
        FlowFixture f;
        const QString a = f.add(QPointF(0, 0));
        const QString b = f.add(QPointF(200, 0));
        f.policy->connectComponents(a, b, Qt::black, QStringLiteral("left"), QStringLiteral("right"));
        const QString free = f.addFree({QPointF(0, 300), QPointF(100, 300)});
        f.policy->turnOnMultipleSelection();
        f.policy->selectAll();
        QCOMPARE(sorted(f.policy->multipleComponentIds), sorted({a, b}));
        QCOMPARE(f.policy->multipleLinkIds, QStringList{free});
        f.policy->removeSelected();
        QVERIFY(f.reader().getAllComponents().isEmpty());
        QVERIFY(f.reader().getAllLinks().isEmpty());
    }

    void duplicateSelectedCopiesInnerLinksWithTheirPorts()
    {
        FlowFixture f;
        const QString a = f.add(QPointF(0, 0));
        const QString b = f.add(QPointF(0, 200));
        const QString outside = f.add(QPointF(300, 0));
        QVERIFY(f.policy->connectComponents(a, b, Qt::red, QStringLiteral("top"), QStringLiteral("bottom")));
        QVERIFY(f.policy->connectComponents(a, outside, Qt::red, QStringLiteral("left"), QStringLiteral("right")));
        const QString free = f.addFree({QPointF(0, 400), QPointF(100, 400)});
        f.reader().getLink(free)->linkStyle.lineType = LineType::dashed;
        f.setCtrl(true);
        f.tap(a);
        f.tap(b);
        f.setCtrl(false);
        f.policy->addLinkToMultipleSelection(free);
        QCOMPARE(f.policy->multipleComponentIds, QStringList({a, b}));
        f.policy->duplicateSelected();

        QCOMPARE(f.reader().getAllComponents().size(), 5);
        const QStringList copies = f.policy->multipleComponentIds;
        QCOMPARE(copies.size(), 2);
        const ComponentData *a2 = f.component(copies[0]);
        const ComponentData *b2 = f.component(copies[1]);
        QCOMPARE(a2->position, QPointF(30, 30));
        QCOMPARE(b2->position, QPointF(30, 230));
        QVERIFY(flowDataOf(*a2)->isHighlightVisible);
        QVERIFY(!flowDataOf(*f.component(a))->isHighlightVisible);
        QCOMPARE(a2->connections.size(), std::size_t(1)); // the link to `outside` is not copied
        const LinkData *link = f.reader().getLink(a2->connections.front().connectionId);
        QCOMPARE(link->targetComponentId, b2->id);
        QCOMPARE(link->startPoint, std::optional<QString>(QStringLiteral("bottom")));
        QCOMPARE(link->endPoint, std::optional<QString>(QStringLiteral("top")));
        QCOMPARE(link->linkStyle.color, QColor(Qt::red));
        // The free link's copy is dashed and moved by (30, 30).
        QCOMPARE(f.policy->multipleLinkIds.size(), 1);
        const LinkData *freeCopy = f.reader().getLink(f.policy->multipleLinkIds.front());
        QCOMPARE(freeCopy->linkStyle.lineType, LineType::dashed);
        QCOMPARE(freeCopy->linkPoints.first(), QPointF(30, 430));
    }

    void duplicateOfTheSingleSelection()
    {
        FlowFixture f;
        const QString a = f.add(QPointF(10, 10));
        f.tap(a);
        QCOMPARE(f.policy->optionComponentId, std::optional<QString>(a));
        f.policy->duplicateSelected();
        QCOMPARE(f.reader().getAllComponents().size(), 2);
        for (const auto &c : f.reader().getAllComponents()) {
            if (c->id != a) {
                QCOMPARE(c->position, QPointF(40, 40));
                QVERIFY(c->zOrder > f.component(a)->zOrder);
            }
            QVERIFY(!flowDataOf(*c)->isHighlightVisible);
        }
        QVERIFY(!f.policy->optionComponentId);
        QVERIFY(f.policy->multipleComponentIds.isEmpty());

        // A normal link selected: nothing happens.
        const QString b = f.add(QPointF(300, 10));
        const std::optional<QString> link = f.writer().connectTwoComponents({a, b, {}, {}, {}});
        f.policy->showLinkOption(*link);
        f.policy->duplicateSelected();
        QCOMPARE(f.reader().getAllLinks().size(), 1);
    }

    void ctrlTapsBuildAndLeaveTheMultiSelection()
    {
        FlowFixture f;
        const QString a = f.add(QPointF(0, 0));
        const QString b = f.add(QPointF(200, 0));
        f.tap(a);
        f.setCtrl(true);
        f.tap(b);
        QVERIFY(f.policy->isMultipleSelection);
        QCOMPARE(f.policy->multipleComponentIds, QStringList({a, b}));
        f.tap(b);
        QCOMPARE(f.policy->multipleComponentIds, QStringList({a}));
        QVERIFY(!flowDataOf(*f.component(b))->isHighlightVisible);
        f.setCtrl(false);
        f.tap(b);
        QVERIFY(!f.policy->isMultipleSelection);
        QVERIFY(f.policy->multipleComponentIds.isEmpty());
        QVERIFY(!f.policy->optionComponentId);
    }

    // ---- Gestures and connecting ----

    void connectModeLinksAtTheNearestEdge_data()
    {
        QTest::addColumn<QString>("targetType");
        QTest::addColumn<bool>("sameComponent");
        QTest::addColumn<bool>("linkedBefore");
        QTest::addColumn<bool>("reverseBefore");
        QTest::addColumn<bool>("made");
        QTest::newRow("plain") << "rect" << false << false << false << true;
        QTest::newRow("self") << "rect" << true << false << false << false;
        QTest::newRow("duplicate") << "rect" << false << true << false << false;
        QTest::newRow("lane target") << "lane" << false << false << false << false;
        QTest::newRow("reverse allowed") << "rect" << false << false << true << true;
    }
    void connectModeLinksAtTheNearestEdge()
    {
        QFETCH(QString, targetType);
        QFETCH(bool, sameComponent);
        QFETCH(bool, linkedBefore);
        QFETCH(bool, reverseBefore);
        QFETCH(bool, made);
        FlowFixture f;
        const QString source = f.add(QPointF(0, 0));
        const QString target = sameComponent ? source : f.add(QPointF(300, 0), QSizeF(100, 100), targetType);
        if (linkedBefore)
            QVERIFY(f.policy->connectComponents(source, target, Qt::black, QStringLiteral("left"), QStringLiteral("right")));
        if (reverseBefore)
            QVERIFY(f.policy->connectComponents(target, source, Qt::black, QStringLiteral("left"), QStringLiteral("right")));
        const int before = int(f.reader().getAllLinks().size());
        f.tap(source);
        f.policy->isConnecting = true;
        f.policy->connectStartPoint = QStringLiteral("bottom");
        f.tap(target, QPointF(50, 50)); // the centre of a square: right wins the tie
        QVERIFY(!f.policy->isConnecting);
        QCOMPARE(int(f.reader().getAllLinks().size()), before + (made ? 1 : 0));
        if (made) {
            QVERIFY(!f.policy->optionComponentId);
            const Connection &out = f.component(source)->connections.back();
            const LinkData *link = f.reader().getLink(out.connectionId);
            QCOMPARE(link->endPoint, std::optional<QString>(QStringLiteral("right")));
            QCOMPARE(link->startPoint, std::optional<QString>(QStringLiteral("bottom")));
            QCOMPARE(link->linkStyle.arrowType, ArrowType::pointedArrow);
        }
    }

    void nearestPortAndAttachment()
    {
        QCOMPARE(MyPolicySet::nearestPort(QSizeF(100, 60), QPointF(50, 58)), QStringLiteral("bottom"));
        QCOMPARE(MyPolicySet::nearestPort(QSizeF(100, 60), QPointF(2, 30)), QStringLiteral("left"));
        QCOMPARE(MyPolicySet::nearestPort(QSizeF(100, 100), QPointF(50, 50)), QStringLiteral("right"));
        FlowFixture f;
        const QString id = f.add(QPointF(0, 0));
        QCOMPARE(f.policy->getLinkEndpointAlignment(*f.component(id), QPointF(150, 30)), QPointF(100, 0));
    }

    void draggingMovesTheSelectionAndLanesFollow()
    {
        FlowFixture f;
        const QString a = f.add(QPointF(0, 0));
        const QString b = f.add(QPointF(300, 300));
        const QString free = f.addFree({QPointF(0, 500), QPointF(50, 500)});
        f.policy->turnOnMultipleSelection();
        f.policy->selectAll();
        f.policy->onComponentScaleStart(a, ScaleStartDetails{});
        f.policy->onComponentScaleUpdate(a, ScaleUpdateDetails{{}, {}, QPointF(7, 9), 1, 1});
        f.policy->onComponentScaleEnd(a);
        QCOMPARE(f.component(a)->position, QPointF(7, 9));
        QCOMPARE(f.component(b)->position, QPointF(307, 309));
        QCOMPARE(f.reader().getLink(free)->linkPoints.first(), QPointF(7, 509));
        f.policy->turnOffMultipleSelection();

        const QString lane = f.add(QPointF(100, 50), QSizeF(160, 400), QStringLiteral("lane"));
        const QString sibling = f.add(QPointF(260, 50), QSizeF(160, 400), QStringLiteral("lane"));
        const QString other = f.add(QPointF(260, 51), QSizeF(160, 400), QStringLiteral("lane"));
        f.policy->onComponentScaleStart(lane, ScaleStartDetails{});
        f.policy->onComponentScaleUpdate(lane, ScaleUpdateDetails{{}, {}, QPointF(80, 0), 1, 1});
        f.policy->onComponentScaleEnd(lane);
        QCOMPARE(f.component(lane)->position, QPointF(180, 50));
        QTRY_COMPARE(f.component(sibling)->position, QPointF(340, 50));
        QCOMPARE(f.component(other)->position, QPointF(260, 51));
    }

    // ---- Options and links ----

    void reselectionIsDeferredAndSkipsRemovedComponents()
    {
        FlowFixture f;
        const QString a = f.add(QPointF(0, 0));
        const QString b = f.add(QPointF(200, 0));
        int changes = 0;
        f.policy->onOptionChange = [&changes] { ++changes; };
        f.policy->showComponentOption(a);
        QCOMPARE(changes, 1);
        f.policy->showComponentOption(a);
        QVERIFY(!f.policy->optionComponentId);
        QTRY_COMPARE(f.policy->optionComponentId, std::optional<QString>(a));
        QCOMPARE(changes, 3);
        // The component goes before its re-selection fires: nothing is selected.
        f.policy->showComponentOption(b);
        f.writer().removeComponent(b);
        QTest::qWait(20);
        QVERIFY(!f.policy->optionComponentId);
        QCOMPARE(f.policy->deferred().pendingCount(), 0);

        f.policy->hideLinkOption();
        QCOMPARE(changes, 4);
        f.policy->hideLinkOption(true);
        QCOMPARE(changes, 5);
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::newRow("markdown") << "[Docs](t1)" << "t1";
        QTest::newRow("text around") << "see [Docs](https://a.example/x) now" << "https://a.example/x";
        QTest::newRow("plain") << "notes" << "notes";
        QTest::newRow("last of two") << "[a](b) [c](d)" << "d";
    }
    void linkTargets()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QCOMPARE(MyPolicySet::linkTarget(link), target);
    }

    void tappingALinkOpensOnlyWebAndNoteAddresses()
    {
        DiagramCanvasSetup setup;
        FlowDiagramCanvas canvas(setup);
        QStringList opened;
        canvas.setLinkTapCallback([&opened](const QString &url) { opened << url; });
        canvas.setLinkTapCallback([](const QString &) { QFAIL("a second callback replaced the first"); });
        MyPolicySet &policy = canvas.policySet();
        const QString id = policy.canvasWriter().model.addComponent(getComponentData(QStringLiteral("rect")));
        for (const QString &link : {QStringLiteral("[x](https://example.org/a)"), QStringLiteral("file:///etc/passwd"),
                                    QStringLiteral("[x](javascript:alert(1))"), QString()}) {
            flowDataOf(*policy.canvasReader().modelReader.getComponent(id))->link = link;
            policy.onTapLink(id);
        }
        QCOMPARE(opened, QStringList{QStringLiteral("https://example.org/a")});
    }

    void hostsKeepTheirSizes()
    {
        DiagramCanvasSetup setup;
        FlowDiagramCanvas canvas(setup);
        FlowChat &host = canvas.host();
        host.setSize(800, 600);
        QCOMPARE(host.boundingRect(), QRectF(0, 0, 800, 520));
        QCOMPARE(host.editor()->pos(), QPointF(5, 5));
        QCOMPARE(host.editor()->canvasSize(), QSizeF(790, 510));

        OptionIcon::Options options;
        options.backgroundColor = Qt::white;
        options.size = 30;
        options.isShadow = false;
        OptionIcon plain(options);
        QVERIFY(!plain.hasShadow());
        QCOMPARE(plain.size(), QSize(30, 30));
        options.isShadow = true;
        int pressed = 0;
        options.onPressed = [&pressed] { ++pressed; };
        OptionIcon shadowed(options);
        QVERIFY(shadowed.hasShadow());
        QTest::mouseClick(shadowed.button(), Qt::LeftButton);
        QCOMPARE(pressed, 1);
    }

    void unreadableStoredChartIsNeverOverwritten()
    {
        DiagramCanvasSetup setup;
        FlowDiagramCanvas canvas(setup);
        canvas.load(QStringLiteral("{\"components\":[],\"links\":[]}"));
        QCOMPARE(canvas.serialize(), std::optional<QString>(QStringLiteral("{\"components\":[],\"links\":[]}")));
        // A component whose payload lacks its colours cannot be read: nothing may be saved.
        canvas.load(QStringLiteral("{\"components\":[{\"id\":\"x\"}],\"links\":[]}"));
        QVERIFY(!canvas.serialize());
    }
};

QTEST_MAIN(TestFlowEditor)
#include "tst_flow_editor.moc"
