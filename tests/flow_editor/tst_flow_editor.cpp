// The flowchart without a window: its payload, shapes, palettes, selection, connecting and
// copying, on a canvas context.

#include "flow_fixture.h"

#include "diagram_editor/canvas_context/diagram_json.h"
#include "flow_editor/component/base_component_body.h"
#include "flow_editor/component/component_catalogue.h"
#include "flow_editor/component/lane_select_painter.h"
#include "flow_editor/component/shape_painter.h"
#include "diagram_editor/component.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/diagram_editor_canvas.h"
#include "editor/page/editor_machine.h"
#include "flow_editor/overlay/overlay_items.h"
#include "flow_editor/flow_chat.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "flow_editor/flow_style_tools.h"
#include "flow_editor/image/flow_image_services.h"
#include "flow_editor/image/image_options_bar.h"
#include "flow_editor/option_icon.h"
#include "flow_editor/overlay/component_text.h"
#include "flow_editor/overlay/overlay_button.h"
#include "flow_editor/overlay/link_text.h"
#include "flow_editor/style_bars.h"
#include "editor/page/focus_node.h"
#include "l10n/s.h"
#include "store/color_converter.h"

#include <QComboBox>
#include <QTextDocument>
#include <QTextCursor>
#include <QMenu>
#include <QGraphicsSceneContextMenuEvent>
#include <QClipboard>
#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPainter>
#include <QTest>
#include <QToolButton>

namespace {

// Payload with just the three colours; the tests add to it or erase from it. A colour is stored as
// the decimal text of its 32-bit ARGB value: 4294967295 is 0xFFFFFFFF, opaque white, and
// 4278190080 is 0xFF000000, opaque black.
OrderedJson colours()
{
    return OrderedJson::parse(R"({"color":"4294967295","textColor":"4278190080","borderColor":"4278190080"})");
}

// Which of the components at the given ids are selected, in id order.
QStringList sorted(QStringList ids)
{
    // The list comes in by value, so sorting leaves the caller's list alone, which is often the
    // policy's own selection. Both sides of a comparison go through here where the order of
    // selection does not matter.
    ids.sort();
    return ids;
}

// The object names of the pieces of an overlay item.
QStringList pieceNames(const QGraphicsItem *overlay)
{
    // A missing overlay gives an empty list, so a comparison fails with a readable difference
    // instead of crashing on a null item.
    QStringList names;
    if (!overlay)
        return names;
    // Direct children are looked at and nothing deeper, so a piece has to hang straight from the
    // overlay item to be counted.
    for (QGraphicsItem *child : overlay->childItems()) {
        // The object name wins; a highlight frame without a name is listed as "frame". A child
        // that is neither is left out, so a new piece has to get an object name before the tests
        // can see it.
        if (QGraphicsObject *object = child->toGraphicsObject(); object && !object->objectName().isEmpty())
            names << object->objectName();
        else if (dynamic_cast<FlowHighlightFrame *>(child))
            names << QStringLiteral("frame");
    }
    // Sorting makes the result independent of the order in which the pieces were added. Expected
    // lists must therefore be sorted too. Dropping duplicates means that these lists tell which
    // pieces are present, not how many of each.
    names.sort();
    names.removeDuplicates();
    return names;
}

// A canvas view over a fixture's context, in a scene, so overlays and editors can be built.
struct FlowView
{
    // The scene takes ownership of the editor in addItem, so the plain pointer below is not
    // deleted by hand. Tests declare the view after its fixture: it is then destroyed first, while
    // the context that the editor was built on still exists.
    QGraphicsScene scene;
    DiagramEditor *editor;
    explicit FlowView(FlowFixture &f)
        : editor(new DiagramEditor(f.context))
    {
        scene.addItem(editor);
        // An active scene, as under a shown view: items can take the keyboard.
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers at once, so an event on the stack is enough. Without an active scene,
        // setFocusItem would not give an item real keyboard focus and the typing tests would send
        // their keys to nobody.
        QCoreApplication::sendEvent(&scene, &activate);
    }
};

// Picture services over a temporary data folder, with a cloud that answers as told.
class FakeImageServices : public FlowImageServices
{
public:
    // Folder without a trailing slash, since the separator is added wherever a file name is joined
    // to it.
    QString directory;
    QString base = QStringLiteral("https://files.example.com");
    // Decides what getOssFilePath returns: an address when true, an empty string when false. The
    // upload itself does not look at it, so a caller that uploads with the cloud off is still
    // recorded in `uploads`.
    bool cloudUsable = false;
    // Answer handed to every upload. It starts as a failure with a message; a test that wants a
    // success replaces it with a map holding the status OK and an ossPath.
    QVariantMap uploadResult{{QStringLiteral("status"), QStringLiteral("ERROR")}, {QStringLiteral("msg"), QStringLiteral("down")}};
    QStringList toasts;
    QStringList uploads;

    QString fileDirectory() const override { return directory; }
    QString fileHostDomain() const override { return QStringLiteral("files.example.com"); }
    QString fileHostBase() const override { return base; }
    QString saveWithoutUploadFile(const QString &path) override
    {
        // The name is fixed, so a test knows the reference to expect. QFile::copy does not
        // overwrite: a second pick leaves the first copy in place and still returns the same name.
        const QString name = QStringLiteral("copied.png");
        QFile::copy(path, directory + QStringLiteral("/") + name);
        return name;
    }
    QString getOssFilePath(const QString &name) const override
    {
        return cloudUsable ? base + QStringLiteral("/u1/") + name : QString();
    }
    void upLoadFileToOss(const QString &name, std::function<void(const QVariantMap &)> done) override
    {
        // The name is recorded before the answer is given, and the answer comes before this method
        // returns. A caller that uploads directly can thus be checked on the next line, without
        // waiting.
        uploads << name;
        done(uploadResult);
    }
    // One list holds both outcomes; the prefix "ok:" or "error:" keeps them apart and in the order
    // in which they appeared.
    void toast(bool success, const QString &text) override { toasts << (success ? QStringLiteral("ok:") : QStringLiteral("error:")) + text; }
};

} // namespace

// Each slot is one test, and a slot with a `_data` partner runs once for each row of it. A test
// builds its own fixture, so charts and selections do not pass between tests; the loaded language,
// the delays, the clipboard and the installed pickers and services belong to the process and do.
// Work that the policy puts off is awaited with QTRY macros or qWait, while a plain QCOMPARE right
// after a call checks what happens at once.
class TestFlowEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before the other slots. Labels such as "Lane", tool tips, toasts and the font
        // size one pixel smaller are all expected in English, so the language must be loaded
        // before any component or bar is built.
        S::load(QLocale(QLocale::English, QLocale::UnitedStates));
        // Put-off steps then run after 1 ms. They still run later than the call that asked for
        // them, so a test can look at the state in between, and a wait of 20 ms is ample for them
        // to finish.
        MyPolicySet::deferMs = 1;
    }

    // ---- Payload ----

    void payloadWritesNineKeysInOrder()
    {
        // The arguments do not follow the order of the stored keys: the border width is the fourth
        // argument here and the eighth key in the map.
        MyComponentData data(QColor::fromRgba(0xFFF44336), Qt::black, Qt::white, 2.0, QStringLiteral("A"),
                             QString(), TextAlignment::center, 12.0, true);
        const OrderedJson map = data.toJson();
        QStringList keys;
        // The map keeps the order of insertion, so walking it gives the order in which toJson
        // wrote the keys. Comparing the whole list catches a key that is added, lost or moved, any
        // of which would change the text of stored charts.
        for (auto it = map.begin(); it != map.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, QStringList({"color", "textColor", "borderColor", "text", "link", "textBold", "textSize",
                                    "borderWidth", "textAlignment"}));
        // 0xFFF44336 read as an unsigned 32-bit number is 4294198070. The value is text and not a
        // JSON number, which is also what fromJson insists on.
        QCOMPARE(map["color"].get<std::string>(), std::string("4294198070"));
        QCOMPARE(map["textAlignment"].get<std::string>(), std::string("Alignment.center"));
        // Doubles keep their fraction in the stored text.
        DiagramData diagram;
        // The fraction is a matter of how the encoder prints numbers, so the payload goes through
        // a whole diagram here. The component gets its own copy of the payload and leaves `data`
        // untouched.
        auto component = std::make_shared<ComponentData>(data.copy(), QSizeF(1, 1), QSizeF(1, 1), QStringLiteral("rect"));
        diagram.components.push_back(component);
        const std::optional<QString> json = encodeDiagram(diagram);
        QVERIFY(json);
        // A plain "12" would be an integer to a strict reader. The key is part of the searched
        // text, so a 12.0 somewhere else cannot satisfy the check.
        QVERIFY(json->contains(QStringLiteral("\"textSize\":12.0")));
        QVERIFY(json->contains(QStringLiteral("\"borderWidth\":2.0")));
    }

    void payloadReadsDefaultsAndRoundTrips()
    {
        // Everything but the colours is absent here, so each value below is a default: no text, no
        // link, not bold, size 12, border 2, centred.
        std::unique_ptr<MyComponentData> read = MyComponentData::fromJson(colours());
        QVERIFY(read);
        QCOMPARE(read->text, QString());
        QCOMPARE(read->link, QString());
        QCOMPARE(read->textBold, false);
        QCOMPARE(read->textSize, 12.0);
        QCOMPARE(read->borderWidth, 2.0);
        QCOMPARE(read->textAlignment, TextAlignment::center);

        OrderedJson map = colours();
        // An empty alignment is not an error: it reads as centred, the same as an absent one.
        map["textAlignment"] = "";
        QCOMPARE(MyComponentData::fromJson(map)->textAlignment, TextAlignment::center);
        map["textAlignment"] = "Alignment.bottomRight";
        map["textSize"] = 14; // an integer where a real is expected
        map["text"] = "x";
        read = MyComponentData::fromJson(map);
        QCOMPARE(read->textAlignment, TextAlignment::bottomRight);
        QCOMPARE(read->textSize, 14.0);
        // The highlight is view state. It is switched on before the round trip to show that toJson
        // leaves it out, that equality ignores it, and that copy() starts with it off. Were it
        // stored, a reopened chart would come up with shapes already highlighted.
        read->showHighlight();
        std::unique_ptr<MyComponentData> again = MyComponentData::fromJson(read->toJson());
        QVERIFY(*again == *read);
        QVERIFY(!again->isHighlightVisible);
        QVERIFY(!read->copy()->isHighlightVisible);
    }

    void payloadRefusesWrongTypes_data()
    {
        // The value column holds JSON source, so "5" is a number and "\"12\"" a string. Each row
        // spoils one key of a payload that is otherwise valid, which ties the refusal to that key.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("colour missing") << "color" << "";
        QTest::newRow("colour a number") << "textColor" << "5";
        // A size may be an integer where a real is expected, as the round-trip test shows with 14,
        // but a number inside a string is refused.
        QTest::newRow("size a string") << "textSize" << "\"12\"";
        QTest::newRow("width a string") << "borderWidth" << "\"2\"";
        QTest::newRow("bold a number") << "textBold" << "1";
    }
    void payloadRefusesWrongTypes()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        OrderedJson map = colours();
        // An empty value stands for removing the key; it could not be parsed as JSON anyway.
        if (value.isEmpty())
            map.erase(key.toStdString());
        else
            map[key.toStdString()] = OrderedJson::parse(value.toStdString());
        QString error;
        QVERIFY(!MyComponentData::fromJson(map, &error));
        // The message has to name the key, so that whoever reads it can find the damaged place in
        // a stored chart.
        QVERIFY(error.contains(key));
    }

    // ---- Shapes ----

    void outlinesContain_data()
    {
        // Points are in the shape's own coordinates, with (0, 0) at the top left of its box. Rows
        // for a hollow or cut part are paired where possible with a row that hits, so that a
        // painter which answers the same for every point fails one of the two.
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
        // An ellipse filling the 100 × 60 box excludes (3, 3): (47/50)² + (27/30)² is about 0.88 +
        // 0.81 = 1.69, which is more than 1.
        QTest::newRow("oval corner misses") << "oval" << box << QPointF(3, 3) << false;
        QTest::newRow("junction like oval") << "junction" << box << QPointF(50, 30) << true;
        QTest::newRow("round corner misses") << "round_rect" << box << QPointF(0.5, 0.5) << false;
        // At the same height of 0.5, x = 0.5 is cut off by the rounding and x = 8 is back inside.
        // The two rows together bound how large the corner may get.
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
        // The lower edge is a wave. At a quarter of the width it lies below 58, so the point is
        // inside; at three quarters it lies above 51, so a point higher up is already outside.
        QTest::newRow("document wave sinks left") << "document" << box << QPointF(25, 58) << true;
        QTest::newRow("document wave rises right") << "document" << box << QPointF(75, 51) << false;
        // The painter answers for the bracket alone. Clicks on the text of such a shape are taken
        // by its body, which adds the text block to what the painter covers.
        QTest::newRow("comment bracket band") << "comment" << box << QPointF(5, 30) << true;
        QTest::newRow("comment text area misses") << "comment" << box << QPointF(50, 30) << false;
        QTest::newRow("comment left band") << "comment_left" << box << QPointF(95, 30) << true;
        QTest::newRow("remark behind brace") << "remark" << box << QPointF(5, 30) << true;
        QTest::newRow("remark text misses") << "remark" << box << QPointF(60, 30) << false;
        QTest::newRow("vertical never") << "vertical" << QSizeF(60, 100) << QPointF(59, 50) << false;
        // The point lies exactly on the drawn line, which runs 4 below the 60 high box, and still
        // misses: this shape takes no hits through its painter.
        QTest::newRow("horizontal never") << "horizontal" << QSizeF(200, 60) << QPointF(100, 64) << false;
        QTest::newRow("arrow round middle") << "arrow_round" << box << QPointF(50, 30) << true;
        QTest::newRow("arrow middle misses") << "horizontal_arrow" << box << QPointF(50, 30) << false;
        // The head reaches past the box, so x = 101 is a hit although the box ends at 100. The
        // middle of the same arrow is not, because its line does not count as an area.
        QTest::newRow("arrow head") << "horizontal_arrow" << box << QPointF(101, 60) << true;
        QTest::newRow("left arrow head") << "horizontal_arrow_left" << box << QPointF(0.5, 60) << true;
        QTest::newRow("lane anywhere") << "lane" << QSizeF(160, 400) << QPointF(80, 300) << true;
        // A life line is hit on its header only: y = 10 is inside and y = 200 is not. Shapes
        // placed over its long lower part can thus be clicked without the life line taking the
        // click.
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
        // The colours and the border width of 2 are the same for all rows, so the differences come
        // from the type and the size.
        std::unique_ptr<ShapePainter> painter = makeShapePainter(type, Qt::red, Qt::black, 2);
        QVERIFY(painter);
        QVERIFY(!painter->hitTest(point)); // nothing is inside before a size is known
        // The image is 20 larger each way to leave room for parts drawn outside the box. It is not
        // filled first, because no pixel of it is read.
        QImage image(size.toSize() + QSize(20, 20), QImage::Format_ARGB32);
        QPainter canvas(&image);
        // Painting is what tells the painter its size here, and hitTest works from that size. The
        // order matters: the same call a few lines up, before any size is known, has to answer
        // false.
        painter->paint(canvas, size);
        QCOMPARE(painter->hitTest(point), inside);
    }

    void transparentShapesShowNoFill()
    {
        // A comment with no border shows nothing of its colour; a rect shows its fill.
        for (const auto &[type, expectFill] : {std::pair{QStringLiteral("comment"), false},
                                               std::pair{QStringLiteral("text"), false},
                                               std::pair{QStringLiteral("rect"), true}}) {
            // A border width of 0 leaves the fill as the only thing that could turn a pixel red.
            std::unique_ptr<ShapePainter> painter = makeShapePainter(type, Qt::red, Qt::black, 0);
            QImage image(100, 60, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter canvas(&image);
            painter->paint(canvas, QSizeF(100, 60));
            // The painter must be finished before the image under it is read.
            canvas.end();
            // For the comment this pixel lies in its bracket band, which counts as inside in the
            // outline test. A white pixel therefore means that the fill was left out, not that the
            // point missed the shape.
            QCOMPARE(image.pixelColor(5, 30) == QColor(Qt::red), expectFill);
        }
        // A picture has no outline painter, and an unknown type has none either. The result is
        // null in both cases, so callers have to check it before use.
        QVERIFY(!makeShapePainter(QStringLiteral("image"), Qt::red, Qt::black, 2));
        QVERIFY(!makeShapePainter(QStringLiteral("star"), Qt::red, Qt::black, 2));
    }

    void lineShapesDrawTheirOutline()
    {
        // "horizontal" 200 × 60 is one line 4 below the box; "arrow_round" ends in a head at −1.8.
        std::unique_ptr<ShapePainter> horizontal = makeShapePainter(QStringLiteral("horizontal"), Qt::red, Qt::black, 2);
        // The path needs a size but no painting; setComponentSize supplies it directly.
        horizontal->setComponentSize(QSizeF(200, 60));
        // A bounding box of height 0 means a single straight line, at y = 60 + 4, over the full
        // width of 200.
        QCOMPARE(horizontal->componentPath().boundingRect(), QRectF(0, 64, 200, 0));
        std::unique_ptr<ShapePainter> round = makeShapePainter(QStringLiteral("arrow_round"), Qt::red, Qt::black, 2);
        round->setComponentSize(QSizeF(100, 60));
        QCOMPARE(round->componentPath().boundingRect().left(), -1.8);
        QImage image(240, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter canvas(&image);
        // The shift by (10, 10) keeps anything drawn outside the box within the image. Pixel (70,
        // 50) is then the point (60, 40) of the shape, on the right edge of its 60 wide box.
        canvas.translate(10, 10);
        makeShapePainter(QStringLiteral("vertical"), Qt::red, Qt::black, 0)->paint(canvas, QSizeF(60, 80));
        canvas.end();
        QCOMPARE(image.pixelColor(70, 50), QColor(Qt::white)); // border width 0 paints nothing
    }

    void bodiesLayOutText()
    {
        FlowFixture f;
        // This type writes its text downwards: a line separator follows each character, the last
        // one included, so "AB" is shown as A, separator, B, separator. The stored text stays
        // "AB".
        const QString id = f.add(QPointF(), QSizeF(100, 60), QStringLiteral("lane_active"));
        ComponentData *c = f.component(id);
        flowDataOf(*c)->text = QStringLiteral("AB");
        // A single space is enough to count as a link here: the font below comes out underlined,
        // so the text is not trimmed before the check.
        flowDataOf(*c)->link = QStringLiteral(" ");
        auto body = makeFlowComponentBody(*c);
        // The factory returns a general body. The cast is checked because the layout methods used
        // below belong to this class.
        auto *base = dynamic_cast<BaseComponentBody *>(body.get());
        QVERIFY(base);
        QCOMPARE(base->shownText(), QStringLiteral("A") + QChar::LineSeparator + "B" + QChar::LineSeparator);
        QCOMPARE(base->textFont().pixelSize(), 11); // 12 less one in English
        QVERIFY(base->textFont().underline());
        QCOMPARE(base->textFont().weight(), QFont::Normal);
        // Left, top, right and bottom: the text starts 36 in from the left, which leaves room for
        // the brace, and ends 4 before the right edge.
        QCOMPARE(BaseComponentBody::textInsets(QStringLiteral("remark")), QMarginsF(36, 0, 4, 0));

        // A comment's text block is hit, though the painter only covers the bracket.
        const QString note = f.add(QPointF(), QSizeF(100, 60), QStringLiteral("comment"));
        auto commentBody = makeFlowComponentBody(*f.component(note));
        auto *comment = static_cast<BaseComponentBody *>(commentBody.get());
        QVERIFY(comment->contains(comment->textRect().center()));
        // This point is right of the bracket and above the text block, so neither the painter nor
        // the text claims it. The body adds the text's own area and not the whole box.
        QVERIFY(!comment->contains(QPointF(50, 5)));

        // No painter for the type means no body: the factory gives null for it.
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
        // A side of 12 is no multiple of the dash spacing, which brings out the last, shortened
        // step: dashes start at 0, 5 and 10, and the next start, 15, would be past the corner.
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
        // The alignment travels as an int, a type that the test tables can hold and print without
        // registering the enum.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSizeF>("minSize");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::newRow("text") << "text" << QSizeF(100, 60) << QSizeF(100, 60) << "Text" << int(TextAlignment::center);
        // The palette's picture is larger than the one a drop creates: 160 × 120 here with a
        // minimum of 100 × 60, against 100 × 60 with a minimum of 60 × 30 in the drop test.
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
        // Among these rows the actor alone has a fully transparent fill.
        QCOMPARE(data->color.alpha() == 0, type == QLatin1String("lane_user"));
        // Each call builds a new component with its own id, so palette entries can be created
        // again and again without two of them sharing an identity.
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
        // Negative z-orders mean behind. Large frames such as a life line or an actor go there so
        // that they do not cover shapes already on the canvas, while an activation, which sits on
        // a life line, has to land in front.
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
        // Something must be on the canvas already for the dropped component to go behind or in
        // front of.
        f.add(QPointF(500, 500));
        const std::shared_ptr<ComponentData> entry = getComponentData(type);
        // The palette entry gives its type and payload only. The component is built anew at the
        // drop point, so its size may differ from the entry's and its id must. The returned id is
        // that of whatever the drop created, a component here and a link for line shapes.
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
        // The drop point, from which every expected point is measured. For "left" the link runs
        // from (320, 160) to (200, 160).
        const QPointF p(200, 100);
        QTest::newRow("round") << "arrow_round"
                               << QList<QPointF>{p, p + QPointF(60, 0), p + QPointF(60, 60), p + QPointF(0, 60)}
                               << int(LineType::solid) << int(ArrowType::pointedArrow);
        // The points run from right to left: the arrow head sits at the end of a link, so the
        // order of the points is what makes it point left.
        QTest::newRow("left") << "horizontal_arrow_left" << QList<QPointF>{p + QPointF(120, 60), p + QPointF(0, 60)}
                              << int(LineType::dashed) << int(ArrowType::pointedArrow);
        // The offset of 64 repeats the place of the line in the painter, 60 + 4, so the link
        // appears where the dragged picture showed it.
        QTest::newRow("horizontal") << "horizontal" << QList<QPointF>{p + QPointF(0, 64), p + QPointF(200, 64)}
                                    << int(LineType::solid) << int(ArrowType::none);
        // The dropped line is 120 long, although the palette entry is 100 high.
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
        // A line shape leaves no component behind; the returned id belongs to a link that is
        // attached to nothing.
        QVERIFY(f.reader().getAllComponents().isEmpty());
        LinkData *link = f.reader().getLink(id);
        QVERIFY(link && link->isFree());
        QCOMPARE(link->linkPoints, points);
        QCOMPARE(int(link->linkStyle.lineType), lineType);
        QCOMPARE(int(link->linkStyle.arrowType), arrow);
        QCOMPARE(link->linkStyle.lineWidth, 1.5);
        // The palette entry may carry a label such as "HL" to tell it from its neighbours. It is
        // not taken over into the link.
        QCOMPARE(link->linkStyle.labelText, QString());
    }

    void dragPayloadRoundTrips()
    {
        const std::shared_ptr<ComponentData> entry = getComponentData(QStringLiteral("lane"));
        // The drag carries the type, the payload and the point where the entry was grabbed. The
        // grab point is needed at the drop, to place the shape under the pointer as it was picked
        // up.
        std::optional<PaletteDrag> drag =
            decodePaletteDrag(encodePaletteDrag(QStringLiteral("lane"), *flowDataOf(*entry), QPointF(3, 4)));
        QVERIFY(drag);
        QCOMPARE(drag->type, QStringLiteral("lane"));
        QCOMPARE(drag->grab, QPointF(3, 4));
        QVERIFY(*drag->data == *flowDataOf(*entry));
        // Text from another program can be dropped as well, so decoding has to refuse both what is
        // not JSON and a well-formed drag whose payload lacks its colours. Either gives an empty
        // result.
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
        // The same band drawn from the other corner must catch the same items, so the two points
        // have to be put in order before they are compared.
        QTest::newRow("dragged backwards") << QPointF(200, 150) << QPointF(10, 10) << QStringList{"a", "b"} << true;
        // The band starts exactly at the top-left corner of the component at (20, 20). A corner on
        // the edge does not count as inside, so nothing is caught, and the free link starting at
        // (100, 100) lies below the band's end at y = 80.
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
        FlowView view(f);
        // Ids are made at run time, so the rows name components by letters and this table
        // translates back.
        QHash<QString, QString> names;
        names.insert(f.add(QPointF(20, 20)), QStringLiteral("a"));
        names.insert(f.add(QPointF(150, 120)), QStringLiteral("b"));
        // This one covers the whole first band, from (10, 10) to (200, 150), yet none of its
        // corners lies inside it. It must stay out: a band drawn on top of a large frame should
        // pick the shapes in the frame and not the frame.
        names.insert(f.add(QPointF(0, 0), QSizeF(300, 300)), QStringLiteral("big"));
        const QString c = f.add(QPointF(600, 600));
        const QString d = f.add(QPointF(800, 600));
        QVERIFY(f.policy->connectComponents(c, d, Qt::black, QStringLiteral("left"), QStringLiteral("right")));
        // A free link is caught by its start at (100, 100), although its other end at (900, 900)
        // is far outside the band.
        const QString free = f.addFree({QPointF(100, 100), QPointF(900, 900)});
        f.band(from, to);
        // What was caught shows the multi-selection look only: the blue frame, no options bar,
        // handles or text editor.
        for (QGraphicsItem *entry : view.editor->canvas().layer(DiagramEditorCanvas::over)->childItems()) {
            // An entry without an overlay belongs to a component that is not highlighted, so it is
            // passed over.
            if (QGraphicsItem *overlay = static_cast<ComponentLayerEntry *>(entry)->content())
                QCOMPARE(pieceNames(overlay), QStringList{QStringLiteral("frame")});
        }
        QVERIFY(!f.policy->componentText());
        QStringList got;
        for (const QString &id : std::as_const(f.policy->multipleComponentIds))
            got << names.value(id);
        QCOMPARE(sorted(got), selected);
        QCOMPARE(f.policy->multipleLinkIds, freeLink ? QStringList{free} : QStringList{});
        // A band that catches nothing does not leave the canvas in multi-selection mode; otherwise
        // the next plain tap would only end that mode instead of selecting.
        QCOMPARE(f.policy->isMultipleSelection, !selected.isEmpty());
        // The start point is put back to the origin when the band ends, ready for the next one.
        QCOMPARE(f.policy->canvasReader().state.startPosition(), QPointF());
        for (const QString &id : std::as_const(f.policy->multipleComponentIds))
            QVERIFY(flowDataOf(*f.component(id))->isHighlightVisible);
    }

    void selectAllTakesComponentsAndFreeLinks()
    {
        FlowFixture f;
        const QString a = f.add(QPointF(0, 0));
        const QString b = f.add(QPointF(200, 0));
        // This link hangs on both components and does not show up among the selected links: it
        // follows its components. That is also why removing the selection below leaves no link
        // behind.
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
        // The first port named is the target's and the second the source's: the copied link below
        // reads startPoint "bottom" and endPoint "top".
        QVERIFY(f.policy->connectComponents(a, b, Qt::red, QStringLiteral("top"), QStringLiteral("bottom")));
        QVERIFY(f.policy->connectComponents(a, outside, Qt::red, QStringLiteral("left"), QStringLiteral("right")));
        const QString free = f.addFree({QPointF(0, 400), QPointF(100, 400)});
        f.reader().getLink(free)->linkStyle.lineType = LineType::dashed;
        // With Ctrl held, taps collect components in the order of tapping. That order carries over
        // to the copies, which is what lets copies[0] stand for `a` below.
        f.setCtrl(true);
        f.tap(a);
        f.tap(b);
        f.setCtrl(false);
        f.policy->addLinkToMultipleSelection(free);
        QCOMPARE(f.policy->multipleComponentIds, QStringList({a, b}));
        f.policy->duplicateSelected();

        // Three components before and two copies. `outside` was not selected and is not copied.
        QCOMPARE(f.reader().getAllComponents().size(), 5);
        // The copies take over the selection from the originals, highlight included, so they can
        // be dragged away or duplicated again at once. Each lies (30, 30) from its source.
        const QStringList copies = f.policy->multipleComponentIds;
        QCOMPARE(copies.size(), 2);
        const ComponentData *a2 = f.component(copies[0]);
        const ComponentData *b2 = f.component(copies[1]);
        QCOMPARE(a2->position, QPointF(30, 30));
        QCOMPARE(b2->position, QPointF(30, 230));
        QVERIFY(flowDataOf(*a2)->isHighlightVisible);
        QVERIFY(!flowDataOf(*f.component(a))->isHighlightVisible);
        QCOMPARE(a2->connections.size(), std::size_t(1)); // the link to `outside` is not copied
        // The inner link has been made anew between the two copies. Checking the target's id shows
        // that it does not lead back to the original `b`.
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
        // With nothing selected before, a tap selects at once; no waiting is needed here.
        QCOMPARE(f.policy->optionComponentId, std::optional<QString>(a));
        f.policy->duplicateSelected();
        QCOMPARE(f.reader().getAllComponents().size(), 2);
        for (const auto &c : f.reader().getAllComponents()) {
            if (c->id != a) {
                QCOMPARE(c->position, QPointF(40, 40));
                // The copy lies above its source; underneath, most of it would be hidden, since it
                // is shifted by 30 only.
                QVERIFY(c->zOrder > f.component(a)->zOrder);
            }
            // Unlike the copies of a multi-selection, a single copy is not selected, and the
            // source loses its selection too.
            QVERIFY(!flowDataOf(*c)->isHighlightVisible);
        }
        QVERIFY(!f.policy->optionComponentId);
        QVERIFY(f.policy->multipleComponentIds.isEmpty());

        // A normal link selected: nothing happens.
        const QString b = f.add(QPointF(300, 10));
        // An attached link cannot be copied by itself, since the copy would join the same two
        // components again. Duplicating with such a link selected leaves the count at one.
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
        // The first Ctrl tap turns the single selection into a multiple one, and the component
        // selected before comes along as its first member.
        f.tap(b);
        QVERIFY(f.policy->isMultipleSelection);
        QCOMPARE(f.policy->multipleComponentIds, QStringList({a, b}));
        // A second Ctrl tap on the same component takes it out again together with its highlight.
        // The mode stays on for the others.
        f.tap(b);
        QCOMPARE(f.policy->multipleComponentIds, QStringList({a}));
        QVERIFY(!flowDataOf(*f.component(b))->isHighlightVisible);
        f.setCtrl(false);
        // A plain tap ends the mode and selects nothing, not even the tapped component; it takes
        // another tap to select that one.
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
        // A second link in the same direction between the same two components is refused. The last
        // row shows that direction counts: a link from target to source does not stand in the way.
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
        // A target of 100 × 100 puts its centre 50 from every side, which the tie in the tap below
        // relies on.
        const QString target = sameComponent ? source : f.add(QPointF(300, 0), QSizeF(100, 100), targetType);
        if (linkedBefore)
            QVERIFY(f.policy->connectComponents(source, target, Qt::black, QStringLiteral("left"), QStringLiteral("right")));
        if (reverseBefore)
            QVERIFY(f.policy->connectComponents(target, source, Qt::black, QStringLiteral("left"), QStringLiteral("right")));
        // Two of the rows begin with a link in place, so the result is measured as a difference.
        const int before = int(f.reader().getAllLinks().size());
        f.tap(source);
        // These two fields are what the connect handles set; with them in place, the next tap on a
        // component is taken as the end of the link.
        f.policy->isConnecting = true;
        f.policy->connectStartPoint = QStringLiteral("bottom");
        f.tap(target, QPointF(50, 50)); // the centre of a square: right wins the tie
        // The mode ends after the tap whether or not a link was made, so a refused target does not
        // leave the canvas waiting for another.
        QVERIFY(!f.policy->isConnecting);
        QCOMPARE(int(f.reader().getAllLinks().size()), before + (made ? 1 : 0));
        if (made) {
            QVERIFY(!f.policy->optionComponentId);
            // The newest connection is the last one. In the reverse row the source also carries
            // the earlier incoming link, so the first entry would be the wrong one.
            const Connection &out = f.component(source)->connections.back();
            const LinkData *link = f.reader().getLink(out.connectionId);
            QCOMPARE(link->endPoint, std::optional<QString>(QStringLiteral("right")));
            QCOMPARE(link->startPoint, std::optional<QString>(QStringLiteral("bottom")));
            QCOMPARE(link->linkStyle.arrowType, ArrowType::pointedArrow);
        }
    }

    void nearestPortAndAttachment()
    {
        // The side with the smallest distance wins. For (50, 58) in 100 × 60 the distances are
        // left 50, right 50, top 58 and bottom 2; for (2, 30) the left one is 2. With all four at
        // 50, right is chosen.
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
        // The third value is the movement since the last update, and it is applied to everything
        // selected, not only to the component under the pointer: the free link's first point goes
        // from (0, 500) to (7, 509).
        f.policy->onComponentScaleUpdate(a, ScaleUpdateDetails{{}, {}, QPointF(7, 9), 1, 1});
        f.policy->onComponentScaleEnd(a);
        QCOMPARE(f.component(a)->position, QPointF(7, 9));
        QCOMPARE(f.component(b)->position, QPointF(307, 309));
        QCOMPARE(f.reader().getLink(free)->linkPoints.first(), QPointF(7, 509));
        // The mode is left first; otherwise the lanes below would be dragged as part of a
        // multi-selection instead of following each other.
        f.policy->turnOffMultipleSelection();

        const QString lane = f.add(QPointF(100, 50), QSizeF(160, 400), QStringLiteral("lane"));
        // The sibling touches the first lane, 100 + 160 = 260, and has the same top. The third
        // lane differs by a single unit in y and so does not belong to the row.
        const QString sibling = f.add(QPointF(260, 50), QSizeF(160, 400), QStringLiteral("lane"));
        const QString other = f.add(QPointF(260, 51), QSizeF(160, 400), QStringLiteral("lane"));
        f.policy->onComponentScaleStart(lane, ScaleStartDetails{});
        f.policy->onComponentScaleUpdate(lane, ScaleUpdateDetails{{}, {}, QPointF(80, 0), 1, 1});
        f.policy->onComponentScaleEnd(lane);
        QCOMPARE(f.component(lane)->position, QPointF(180, 50));
        // The dragged lane moves at once and the rest of its row catches up later, to 180 + 160 =
        // 340. Checking `other` after this wait makes sure that it had its chance to move and did
        // not.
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
        // Showing the component that is already shown clears the selection at once and sets it
        // again later, so that its overlay is built afresh. Both steps are reported: the count
        // goes from 1 over 2 to 3.
        f.policy->showComponentOption(a);
        QVERIFY(!f.policy->optionComponentId);
        QTRY_COMPARE(f.policy->optionComponentId, std::optional<QString>(a));
        QCOMPARE(changes, 3);
        // The component goes before its re-selection fires: nothing is selected.
        f.policy->showComponentOption(b);
        // The component is removed between the request and the put-off selection. The later step
        // has to look the id up again, and no step may be left pending afterwards.
        f.writer().removeComponent(b);
        QTest::qWait(20);
        QVERIFY(!f.policy->optionComponentId);
        QCOMPARE(f.policy->deferred().pendingCount(), 0);

        f.policy->hideLinkOption();
        QCOMPARE(changes, 4);
        // With true, the call reports a change even though no link is selected.
        f.policy->hideLinkOption(true);
        QCOMPARE(changes, 5);
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        // The address is what stands between the brackets of a markdown link, with the text around
        // it ignored. Text without such a link is taken whole as the address, and with several
        // links the last one counts.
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
        // The first callback stays in force and later ones are ignored. This one fails the test if
        // it is ever called.
        canvas.setLinkTapCallback([](const QString &) { QFAIL("a second callback replaced the first"); });
        MyPolicySet &policy = canvas.policySet();
        const QString id = policy.canvasWriter().model.addComponent(getComponentData(QStringLiteral("rect")));
        // A stored link can hold anything, so the scheme is checked when it is tapped. A file
        // address, a script address and an empty link all have to end without a call.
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
        // The chart takes 80 off the given height: 600 becomes 520. The canvas then sits 5 in from
        // each side, which leaves 800 − 10 = 790 by 520 − 10 = 510.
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
        // The options are changed after the first icon was made; each icon is built from the
        // values at its own construction.
        options.isShadow = true;
        int pressed = 0;
        options.onPressed = [&pressed] { ++pressed; };
        OptionIcon shadowed(options);
        QVERIFY(shadowed.hasShadow());
        QTest::mouseClick(shadowed.button(), Qt::LeftButton);
        QCOMPARE(pressed, 1);
    }


    // ---- Component overlay ----

    void overlayPiecesByTypeAndMode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("pieces");
        // The shared button bar. Adding or renaming a button means changing this list as well as
        // the rows that do not use it.
        const QStringList bar = {QStringLiteral("flowCopy"), QStringLiteral("flowDelete"),
                                 QStringLiteral("flowDeleteConnections"), QStringLiteral("flowLink"),
                                 QStringLiteral("flowMoveBottom"), QStringLiteral("flowMoveTop")};
        const QStringList handles = {QStringLiteral("flowHandle_bottom"), QStringLiteral("flowHandle_left"),
                                     QStringLiteral("flowHandle_right"), QStringLiteral("flowHandle_top")};
        // Joins two lists and sorts the result, since pieceNames returns its names sorted and
        // QCOMPARE on lists respects order.
        const auto with = [](QStringList list, const QStringList &more) {
            list << more;
            list.sort();
            return list;
        };
        QTest::newRow("rect") << "rect" << "" << with(bar + handles, {"flowComponentText", "flowResizeCorner", "frame"});
        QTest::newRow("image") << "image" << "" << with(bar + handles, {"flowImageOptions", "flowResizeCorner", "frame"});
        // A lane has its own two buttons in place of the bar and no connect handles, in keeping
        // with lanes being refused as the target of a link.
        QTest::newRow("lane") << "lane" << "" << with({"flowAddLane", "flowRemoveLane"}, {"flowComponentText", "flowResizeCorner", "frame"});
        QTest::newRow("lane_user") << "lane_user" << "" << with(bar, {"flowComponentText", "flowResizeCorner", "frame"});
        // A junction gets two small buttons and neither a text editor nor a corner for resizing.
        // While connecting it is reduced to its frame, like the other shapes.
        QTest::newRow("junction") << "junction" << "" << with({"flowJunctionConnect", "flowJunctionDelete"}, {"frame"});
        QTest::newRow("junction connecting") << "junction" << "connect" << QStringList{"frame"};
        QTest::newRow("rect multi") << "rect" << "multi" << QStringList{"frame"};
        QTest::newRow("rect connecting") << "rect" << "connect" << QStringList{"frame"};
    }

    void overlayPiecesByTypeAndMode()
    {
        QFETCH(QString, type);
        QFETCH(QString, mode);
        QFETCH(QStringList, pieces);
        FlowFixture f;
        FlowView view(f);
        const QString id = f.add(QPointF(100, 100), QSizeF(100, 60), type);
        // The modes are set directly on the policy, because the overlay is made from these flags
        // and the payload's highlight, not from how the selection came about.
        f.policy->isMultipleSelection = mode == QLatin1String("multi");
        f.policy->isConnecting = mode == QLatin1String("connect");
        // Without a highlight there is no overlay at all. The call after showHighlight differs in
        // nothing else.
        QVERIFY(!f.policy->showCustomWidgetWithComponentDataOver(*view.editor, *f.component(id)));
        flowDataOf(*f.component(id))->showHighlight();
        std::unique_ptr<QGraphicsItem> overlay = f.policy->showCustomWidgetWithComponentDataOver(*view.editor, *f.component(id));
        QCOMPARE(pieceNames(overlay.get()), pieces);
        // Blue while several are selected, red otherwise.
        for (QGraphicsItem *child : overlay->childItems()) {
            if (auto *frame = dynamic_cast<FlowHighlightFrame *>(child))
                QCOMPARE(frame->color().rgba(), mode == QLatin1String("multi") ? 0xFF448AFFu : 0xFFF44336u);
        }
    }

    // A moved shape keeps its body and its overlay follows it; a changed text or size makes a new
    // body that shows the change.
    void bodiesFollowMovesAndShowChanges()
    {
        FlowFixture f;
        FlowView view(f);
        const QString id = f.add(QPointF(100, 100));
        ComponentData *c = f.component(id);
        flowDataOf(*c)->text = QStringLiteral("Old");
        // Changing the payload does not announce itself; the canvas rebuilds the component's view
        // when its listeners are told.
        c->notifyListeners();
        f.tap(id);
        QTRY_VERIFY(flowDataOf(*c)->isHighlightVisible);
        Component *item = view.editor->canvas().componentItem(id);
        // Looks the body up again on each call. A rebuild replaces the object, so a pointer kept
        // from before could be dangling, and comparing against it is how the test tells a kept
        // body from a new one.
        const auto body = [item]() -> BaseComponentBody * {
            for (QGraphicsItem *child : item->childItems()) {
                if (auto *b = dynamic_cast<BaseComponentBody *>(child))
                    return b;
            }
            return nullptr;
        };
        const auto frameAt = [&view]() -> QPointF {
            for (QGraphicsItem *item : view.scene.items()) {
                if (dynamic_cast<FlowHighlightFrame *>(item))
                    return item->scenePos();
            }
            // A position that no component here has, so a missing frame fails the comparison.
            return QPointF(-1, -1);
        };
        BaseComponentBody *before = body();
        QVERIFY(before);
        QCOMPARE(frameAt(), item->scenePos());

        QVERIFY(f.writer().moveComponent(id, QPointF(30, 20)));
        // A move must not rebuild the body: the same object only changes place. Rebuilding on each
        // step of a drag would be wasted work and could lose an open text editor.
        QCOMPARE(body(), before);
        // (100, 100) moved by (30, 20) is (130, 120) on the canvas. The item reports scene
        // coordinates, so the expected point is mapped through the canvas.
        QCOMPARE(item->scenePos(), view.editor->canvas().mapToScene(QPointF(130, 120)));
        QCOMPARE(frameAt(), item->scenePos());
        QVERIFY(f.policy->componentText());
        QVERIFY(QRectF(item->scenePos(), c->size).contains(f.policy->componentText()->scenePos()));

        flowDataOf(*c)->text = QStringLiteral("New");
        c->notifyListeners();
        QCOMPARE(body()->shownText(), QStringLiteral("New"));
        const double narrow = body()->boundingRect().width();
        QVERIFY(f.writer().resizeComponent(id, QPointF(40, 0)));
        // The body is looked up anew, since resizing replaces it, and its width grows by exactly
        // the 40 added to the component.
        QCOMPARE(body()->boundingRect().width(), narrow + 40);
    }

    void overlayButtonsActAndHandlesStartConnecting()
    {
        FlowFixture f;
        FlowView view(f);
        const QString id = f.add(QPointF(100, 100));
        f.tap(id);
        QTRY_COMPARE(f.policy->optionComponentId, std::optional<QString>(id));
        // The test builds an overlay of its own and owns it, so its buttons stay valid whatever
        // the canvas does with the overlay it shows itself.
        std::unique_ptr<QGraphicsItem> overlay = f.policy->showCustomWidgetWithComponentDataOver(*view.editor, *f.component(id));
        // Captures `overlay` by reference. After the overlay is replaced further down, the same
        // lambda searches the new one.
        const auto find = [&](const QString &name) -> FlowOverlayButton * {
            for (QGraphicsItem *child : overlay->childItems()) {
                auto *b = dynamic_cast<FlowOverlayButton *>(child);
                if (b && b->objectName() == name)
                    return b;
            }
            return nullptr;
        };
        QCOMPARE(find(QStringLiteral("flowCopy"))->toolTip(), QStringLiteral("Copy(Ctrl+D)"));
        QCOMPARE(find(QStringLiteral("flowDelete"))->toolTip(), QStringLiteral("Delete(Delete)"));
        QCOMPARE(find(QStringLiteral("flowHandle_top"))->pos(), QPointF(141, 89));
        QCOMPARE(find(QStringLiteral("flowDelete"))->pos(), QPointF(80, 64));
        find(QStringLiteral("flowHandle_top"))->trigger();
        // The press takes effect later, hence the wait. The handle's side becomes the start port
        // of the link.
        QTRY_VERIFY(f.policy->isConnecting);
        QCOMPARE(f.policy->connectStartPoint, QStringLiteral("top"));
        f.policy->isConnecting = false;
        // Copy: a copy 30 further, the source no longer selected.
        std::unique_ptr<QGraphicsItem> again = f.policy->showCustomWidgetWithComponentDataOver(*view.editor, *f.component(id));
        // The move destroys the first overlay, which was made before the mode changed. No button
        // of it may be used after this line.
        overlay = std::move(again);
        find(QStringLiteral("flowCopy"))->trigger();
        QTRY_COMPARE(f.reader().getAllComponents().size(), std::size_t(2));
        QVERIFY(!f.policy->optionComponentId);
        QVERIFY(!flowDataOf(*f.component(id))->isHighlightVisible);
    }

    void linkDialogStartsFromTheStoredLink_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("kind");
        // The kind is 0 for a web address and 1 otherwise. With nothing stored, the dialog opens
        // on kind 1 with both fields empty.
        QTest::newRow("none") << "" << "" << "" << 1;
        QTest::newRow("markdown web") << "[Home](https://example.com)" << "Home" << "https://example.com" << 0;
        QTest::newRow("note link") << "[N](kavenda://abc)" << "N" << "kavenda://abc" << 1;
        // An address stored without markdown has no text of its own: the text field stays empty
        // and the whole string goes to the address field.
        QTest::newRow("plain") << "https://x.org" << "" << "https://x.org" << 0;
    }

    void linkDialogStartsFromTheStoredLink()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(int, kind);
        // An empty row stands for a component without a link, which the method takes as an absent
        // value and not as an empty string.
        const MyPolicySet::LinkDialogStart start =
            MyPolicySet::linkDialogStart(stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
        QCOMPARE(start.text, text);
        QCOMPARE(start.url, url);
        QCOMPARE(start.kind, kind);
    }

    void submittedLinksMoveTheirTextToTheEnd_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("linkText");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("link");
        QTest::newRow("empty text uses url") << "Go " << "" << "https://a.b" << "Go https://a.b" << "[https://a.b](https://a.b)";
        QTest::newRow("already at the end") << "see Docs" << "Docs" << "https://d" << "see Docs" << "[Docs](https://d)";
        QTest::newRow("appended directly") << "see" << "Docs" << "https://d" << "seeDocs" << "[Docs](https://d)";
        // The link text is cut out where it stands and put at the end, with no space added or
        // removed: "Docs here" leaves " here", and appending gives " hereDocs". In "see Docs" the
        // same steps give back what was there.
        QTest::newRow("moved to the end") << "Docs here" << "Docs" << "https://d" << " hereDocs" << "[Docs](https://d)";
        // A whole markdown link pasted into the address field is taken apart: T becomes the text
        // and the address inside becomes the target, so brackets are not nested.
        QTest::newRow("markdown url") << "x" << "" << "[T](https://t)" << "xT" << "[T](https://t)";
    }

    void submittedLinksMoveTheirTextToTheEnd()
    {
        QFETCH(QString, before);
        QFETCH(QString, linkText);
        QFETCH(QString, url);
        QFETCH(QString, after);
        QFETCH(QString, link);
        FlowFixture f;
        const QString id = f.add(QPointF(0, 0));
        flowDataOf(*f.component(id))->text = before;
        f.policy->submitComponentLink(id, linkText, url);
        QCOMPARE(flowDataOf(*f.component(id))->text, after);
        QCOMPARE(flowDataOf(*f.component(id))->link, link);
    }

    // ---- Component text editor ----

    void textEditorWritesEachEditAndDeletesOnlyWhenEmpty()
    {
        FlowFixture f;
        FlowView view(f);
        const QString id = f.add(QPointF(100, 100));
        flowDataOf(*f.component(id))->text = QStringLiteral("ab");
        f.tap(id);
        QTRY_COMPARE(f.policy->optionComponentId, std::optional<QString>(id));
        QTRY_VERIFY(f.policy->componentText());
        ComponentText *editor = f.policy->componentText();
        QCOMPARE(editor->toPlainText(), QStringLiteral("ab"));
        int notified = 0;
        const auto key = ChangeNotifier::newListenerKey();
        // Counts how often the component announces a change. One keystroke has to give exactly one
        // announcement.
        f.component(id)->addListener(key, [&notified] { ++notified; });
        // Keys are sent to the scene, which passes them to its focus item; without this line they
        // would go nowhere.
        view.scene.setFocusItem(editor);
        QTextCursor cursor = editor->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor->setTextCursor(cursor);
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
        QCoreApplication::sendEvent(&view.scene, &typed);
        QCOMPARE(flowDataOf(*f.component(id))->text, QStringLiteral("abc"));
        QCOMPARE(notified, 1);
        // The same editor, with its caret, after the rebuild its own edit caused.
        QCOMPARE(f.policy->componentText(), editor);
        QCOMPARE(editor->textCursor().position(), 3);
        // Backspace edits; Delete with text deletes forward.
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(&view.scene, &back);
        QCOMPARE(flowDataOf(*f.component(id))->text, QStringLiteral("ab"));
        cursor = editor->textCursor();
        // With the caret at the start, Delete has a character to remove on its right: "ab" becomes
        // "b". At the end of the text the key would leave it unchanged.
        cursor.setPosition(0);
        editor->setTextCursor(cursor);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(&view.scene, &del);
        QCOMPARE(flowDataOf(*f.component(id))->text, QStringLiteral("b"));
        // This press removes the last letter and nothing more. The component goes only when Delete
        // meets a text that is already empty, so holding the key one moment too long is the edge
        // to watch.
        QCoreApplication::sendEvent(&view.scene, &del);
        QCOMPARE(flowDataOf(*f.component(id))->text, QString());
        QVERIFY(f.component(id));
        // Delete on the empty text removes the component, later.
        f.component(id)->removeListener(key);
        QCoreApplication::sendEvent(&view.scene, &del);
        // Still there right after the key: the editor that is handling the key belongs to this
        // component, so the removal is put off until the event is done.
        QVERIFY(f.component(id));
        QTRY_VERIFY(!f.component(id));
        QVERIFY(!f.policy->optionComponentId);
    }

    void textEditorSizesAndGivesTheKeyboardBack()
    {
        // The editor's text is smaller than the stored size: 14 becomes 12 with the flag set and
        // 13 without.
        QCOMPARE(ComponentText::editorTextSize(14, true), 12);
        QCOMPARE(ComponentText::editorTextSize(14, false), 13);
        FlowFixture f;
        FocusNode canvasNode;
        int requests = 0;
        // Counts requests for the keyboard. The node does not gain focus by itself here, which is
        // why the focus is set by hand further down.
        canvasNode.setRequester([&requests] { ++requests; });
        f.policy->canvasFocusNode = &canvasNode;
        f.policy->onFocusChange(true);
        QCOMPARE(requests, 0);
        // Losing focus hands the keyboard to the canvas, so that its shortcuts work again. Gaining
        // focus asks for nothing, and neither does a loss when the canvas already has the
        // keyboard.
        f.policy->onFocusChange(false);
        QCOMPARE(requests, 1);
        canvasNode.setHasFocus(true);
        f.policy->onFocusChange(false);
        QCOMPARE(requests, 1);
    }

    void pendingDeleteOfAGoneComponentDoesNothing()
    {
        FlowFixture f;
        const QString a = f.add(QPointF(0, 0));
        const QString b = f.add(QPointF(200, 0));
        f.policy->optionComponentId = b;
        // The delete is only put on the list here. By the time it runs, its component is gone, and
        // it must not clear the selection, which belongs to another component by then.
        f.policy->modifyComp(a, QStringLiteral("Delete"));
        f.writer().removeComponent(a);
        QTest::qWait(20);
        QVERIFY(f.component(b));
        QCOMPARE(f.policy->optionComponentId, std::optional<QString>(b)); // not cleared by a stale delete
    }

    // ---- Lanes ----

    void lanesAreAddedAfterTheLastAndRemovedFromTheEnd()
    {
        FlowFixture f;
        const QString first = f.add(QPointF(0, 50), QSizeF(160, 400), QStringLiteral("lane"));
        // Neighbouring lanes overlap by 0.3, so their borders fall together: 0 + 160 − 0.3 =
        // 159.7. The next one is at 159.7 + 159.7 = 319.4. Both calls name the first lane, and the
        // new one still goes after the last.
        const QString second = f.policy->addLane(first);
        const QString third = f.policy->addLane(first);
        QCOMPARE(f.component(second)->position, QPointF(159.7, 50));
        QCOMPARE(f.component(third)->position.x(), 319.4);
        QCOMPARE(f.component(third)->position.y(), 50.0);
        QCOMPARE(f.policy->findLastLane(first), third);
        QCOMPARE(f.policy->findLastLane(third), third);
        // The lane named here only tells which row is meant; the one removed is the last of that
        // row, and it goes a moment later.
        f.policy->removeLane(first);
        QTRY_VERIFY(!f.component(third));
        QVERIFY(f.component(second));
        // A column of horizontal lanes grows downwards.
        const QString row = f.add(QPointF(500, 0), QSizeF(400, 160), QStringLiteral("lane_horizontal"));
        QCOMPARE(f.component(f.policy->addLane(row))->position, QPointF(500, 159.7));
    }

    void resizingALaneResizesItsRowAndPackingClosesIt()
    {
        FlowFixture f;
        const QString a = f.add(QPointF(0, 0), QSizeF(160, 400), QStringLiteral("lane"));
        const QString b = f.add(QPointF(160, 0), QSizeF(160, 400), QStringLiteral("lane"));
        const QString c = f.add(QPointF(320, 0), QSizeF(160, 400), QStringLiteral("lane"));
        const QString other = f.add(QPointF(320, 500), QSizeF(160, 400), QStringLiteral("lane"));
        // The minimum is set explicitly because the shrinking step below runs into it.
        f.component(a)->minSize = f.component(b)->minSize = f.component(c)->minSize = QSizeF(60, 120);
        // Width belongs to one lane and height to the row: b becomes 160 + 40 wide, and all three
        // become 400 + 50 high. The lane at y = 500 has another top and keeps its size.
        f.policy->resizeLane(b, QPointF(40, 50));
        QCOMPARE(f.component(b)->size, QSizeF(200, 450));
        QCOMPARE(f.component(a)->size, QSizeF(160, 450));
        QCOMPARE(f.component(c)->size, QSizeF(160, 450));
        QCOMPARE(f.component(other)->size, QSizeF(160, 400));
        // Resizing alone does not close the row. Packing places each lane after the one before it:
        // c goes to 160 + 200 = 360, and a, the first, stays where it is.
        f.policy->packLanes(b);
        QCOMPARE(f.component(c)->position, QPointF(360, 0));
        QCOMPARE(f.component(a)->position, QPointF(0, 0));
        QCOMPARE(f.component(other)->position, QPointF(320, 500));
        // Shrinking stops at the minimum on that axis only.
        f.policy->resizeLane(b, QPointF(-500, -10));
        QCOMPARE(f.component(b)->size, QSizeF(60, 440));
    }

    // ---- Links ----

    void labelPositions_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<double>("width");
        QTest::addColumn<QPointF>("at");
        // The label is centred on the line: the middle x of 200 less half the width of 50 gives
        // 175, and it stands 34 above the line.
        QTest::newRow("horizontal") << QList<QPointF>{{100, 200}, {300, 200}} << 50.0 << QPointF(175, 166);
        QTest::newRow("three points") << QList<QPointF>{{0, 0}, {50, 0}, {100, 100}} << 50.0 << QPointF(6, 44);
        // With four points the inner segment counts, here the one at x = 160 from y = 0 to 100.
        // The label starts 3 to the right of it and 12 above its middle: (163, 38). The two-point
        // vertical follows the same offsets from x = 120.
        QTest::newRow("vertical") << QList<QPointF>{{120, 0}, {160, 0}, {160, 100}, {120, 100}} << 50.0 << QPointF(163, 38);
        QTest::newRow("vertical two") << QList<QPointF>{{120, 0}, {120, 100}} << 50.0 << QPointF(123, 38);
        QTest::newRow("four points") << QList<QPointF>{{0, 0}, {50, 0}, {50, 100}, {100, 100}} << 50.0 << QPointF(56, 38);
        // A slanted link has its label on the left: the middle of the link is (50, 50), and a
        // label 50 wide starting at −6 ends at 44, 6 short of it.
        QTest::newRow("other") << QList<QPointF>{{0, 0}, {100, 100}} << 50.0 << QPointF(-6, 38);
    }

    void labelPositions()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(double, width);
        QFETCH(QPointF, at);
        LinkData link(QStringLiteral("l"), points, LinkStyle());
        QCOMPARE(MyPolicySet::getLabelPosition(link, width), at);
        // An empty label still gets 40, so there is room to click and type; longer text widens it.
        QCOMPARE(MyPolicySet::labelWidth(QString()), 40.0);
        QVERIFY(MyPolicySet::labelWidth(QStringLiteral("a much longer label")) > 40);
    }

    void linkTapsSelectOrBuildTheMultiSelection()
    {
        FlowFixture f;
        FlowView view(f);
        const QString a = f.add(QPointF(0, 0));
        const QString b = f.add(QPointF(300, 0));
        QVERIFY(f.policy->connectComponents(a, b, Qt::black, QStringLiteral("left"), QStringLiteral("right")));
        const QString normal = f.component(a)->connections.back().connectionId;
        const QString free = f.addFree({{100, 200}, {300, 200}});
        // A plain click selects either kind: options, editor, and for a free link the marker and handle.
        f.policy->onLinkTapUp(normal, {});
        QCOMPARE(f.policy->optionLinkId, std::optional<QString>(normal));
        // The test owns the returned items. Assigning a new list destroys the old ones, so pieces
        // are looked up again after each call.
        DiagramItems items = f.policy->showWidgetsWithLinkData(*view.editor, *f.reader().getLink(normal));
        // The label editor lives on across rebuilds of the link's views (on the link's view); an
        // empty label shows nothing.
        QCOMPARE(pieceNames(items.front().get()), (QStringList{"flowLinkDelete"}));
        QVERIFY(f.policy->linkText() && f.policy->linkText()->linkId() == normal);
        f.policy->onLinkTapUp(free, {});
        QVERIFY(!f.policy->optionLinkId);
        // Another link was selected, so the change goes in two steps: the old selection is cleared
        // at once and the new one set later.
        QTRY_COMPARE(f.policy->optionLinkId, std::optional<QString>(free));
        items = f.policy->showWidgetsWithLinkData(*view.editor, *f.reader().getLink(free));
        // A free link can be copied and has a handle at its start. An attached one offers deletion
        // only, as its ends belong to its components.
        QCOMPARE(pieceNames(items.front().get()), (QStringList{"flowLinkCopy", "flowLinkDelete", "flowLinkStart"}));
        QVERIFY(f.policy->linkText() && f.policy->linkText()->linkId() == free);
        // Ctrl on a normal link changes nothing; on a free one it starts the multi-selection.
        f.policy->hideLinkOption(false);
        f.setCtrl(true);
        f.policy->onLinkTapUp(normal, {});
        QVERIFY(!f.policy->isMultipleSelection);
        f.policy->onLinkTapUp(free, {});
        QVERIFY(f.policy->isMultipleSelection);
        QCOMPARE(f.policy->multipleLinkIds, QStringList{free});
        items = f.policy->showWidgetsWithLinkData(*view.editor, *f.reader().getLink(free));
        QCOMPARE(pieceNames(items.front().get()), (QStringList{"frame"}));
        for (QGraphicsItem *child : items.front()->childItems()) {
            if (auto *frame = dynamic_cast<FlowHighlightFrame *>(child))
                QCOMPARE(frame->size().height(), 12.0); // a horizontal link's frame
        }
        // A second Ctrl click takes the link out again, which leaves the multi-selection empty but
        // still on. The plain click that follows ends the mode and selects nothing; selecting
        // takes the click after that.
        f.policy->onLinkTapUp(free, {});
        QVERIFY(f.policy->multipleLinkIds.isEmpty());
        f.setCtrl(false);
        f.policy->onLinkTapUp(free, {});
        QVERIFY(!f.policy->isMultipleSelection);
        // Deleting the selected link leaves no stale selection behind.
        f.policy->onLinkTapUp(free, {});
        QTRY_COMPARE(f.policy->optionLinkId, std::optional<QString>(free));
        items = f.policy->showWidgetsWithLinkData(*view.editor, *f.reader().getLink(free));
        for (QGraphicsItem *child : items.front()->childItems()) {
            // Pressing the button while looping over the children is possible because `items`
            // belongs to the test and the removal itself happens later.
            if (auto *b = dynamic_cast<FlowOverlayButton *>(child); b && b->objectName() == QLatin1String("flowLinkDelete"))
                b->trigger();
        }
        QTRY_VERIFY(!f.reader().getLink(free));
        QVERIFY(!f.policy->optionLinkId);
    }

    void labelEditorWritesEveryKeystroke()
    {
        FlowFixture f;
        FlowView view(f);
        const QString free = f.addFree({{100, 200}, {300, 200}});
        f.policy->onLinkTapUp(free, {});
        LinkData *link = f.reader().getLink(free);
        // The label editor is created with the link's views, so those have to be rebuilt after the
        // selection before it can appear.
        link->notifyListeners();
        QTRY_VERIFY(f.policy->linkText());
        LinkText *editor = f.policy->linkText();
        QStringList seen;
        const auto key = ChangeNotifier::newListenerKey();
        link->addListener(key, [&] { seen << link->linkStyle.labelText; });
        view.scene.setFocusItem(editor);
        for (const char *letter : {"y", "e", "s"}) {
            // The letter comes from the event's text; the key code is the same for all three.
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString::fromLatin1(letter));
            QCoreApplication::sendEvent(&view.scene, &typed);
        }
        // One announcement for each key, with the label already updated when the listener runs:
        // "y", "ye", "yes".
        QCOMPARE(seen, (QStringList{"y", "ye", "yes"}));
        QCOMPARE(f.policy->linkText(), editor);
        link->removeListener(key);
    }

    void textEditorShowsTenLinesAndScrolls()
    {
        FlowFixture f;
        FlowView view(f);
        const QString id = f.add(QPointF(100, 100), QSizeF(120, 80));
        QStringList lines;
        for (int i = 1; i <= 14; ++i)
            lines << QStringLiteral("line %1").arg(i);
        flowDataOf(*f.component(id))->text = lines.mid(0, 3).join(QLatin1Char('\n'));
        f.tap(id);
        QTRY_VERIFY(f.policy->componentText());
        ComponentText *editor = f.policy->componentText();
        view.scene.setFocusItem(editor);
        // Three lines show whole.
        QCOMPARE(editor->shownTextHeight(), editor->document()->size().height());
        // Fourteen lines: the field shows ten and follows the caret to the end.
        QTextCursor cursor = editor->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor->setTextCursor(cursor);
        // Eleven more lines are typed, as a real user would reach them: Enter, then the line's
        // text in a single key event. Going through the keyboard moves the caret, and it is the
        // caret that the scrolling follows.
        for (const QString &line : lines.mid(3)) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(&view.scene, &enter);
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, line);
            QCoreApplication::sendEvent(&view.scene, &typed);
        }
        QCOMPARE(flowDataOf(*f.component(id))->text, lines.join(QLatin1Char('\n')));
        const double whole = editor->document()->size().height();
        // An average that includes the document's own margin, so it is slightly more than a true
        // line. The comparisons below allow a difference of less than 1 for that reason.
        const double lineHeight = whole / 14;
        QVERIFY2(qAbs(editor->shownTextHeight() - 10 * lineHeight) < 1, "ten lines show");
        // Fourteen lines less the ten shown leaves four scrolled away above.
        QVERIFY(qAbs(editor->scrollOffset() - 4 * lineHeight) < 1); // the last line is the lowest shown
        // The lines above the field take no clicks.
        const QPointF firstLine(10, lineHeight / 2);
        QVERIFY(!editor->contains(firstLine));
        // Points are in the coordinates of the whole document, so the first visible line lies at
        // the scroll offset and not at 0.
        QVERIFY(editor->contains(QPointF(10, editor->scrollOffset() + lineHeight / 2)));
        // Back to the start: the field scrolls up again.
        QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
        QCoreApplication::sendEvent(&view.scene, &home);
        QCOMPARE(editor->textCursor().position(), 0);
        QCOMPARE(editor->scrollOffset(), 0.0);
        // Removing lines shrinks the field back.
        editor->setPlainText(QStringLiteral("short"));
        QCOMPARE(editor->scrollOffset(), 0.0);
        QCOMPARE(editor->shownTextHeight(), editor->document()->size().height());
    }

    void textEditorsShowTheSelectionMenu_data()
    {
        QTest::addColumn<bool>("label");
        QTest::newRow("component text") << false;
        QTest::newRow("link label") << true;
    }

    void textEditorsShowTheSelectionMenu()
    {
        QFETCH(bool, label);
        FlowFixture f;
        FlowView view(f);
        // Both editors are handled through their common base class, so the same steps run on
        // either; `stored` reads the matching text back from the model. It looks the object up by
        // id each time instead of keeping a pointer.
        QGraphicsTextItem *editor = nullptr;
        std::function<QString()> stored;
        if (label) {
            const QString free = f.addFree({{100, 200}, {300, 200}});
            f.reader().getLink(free)->linkStyle.labelText = QStringLiteral("alpha beta");
            f.policy->onLinkTapUp(free, {});
            f.reader().getLink(free)->notifyListeners();
            QTRY_VERIFY(f.policy->linkText());
            editor = f.policy->linkText();
            stored = [&f, free] { return f.reader().getLink(free)->linkStyle.labelText; };
        } else {
            const QString id = f.add(QPointF(100, 100));
            flowDataOf(*f.component(id))->text = QStringLiteral("alpha beta");
            f.tap(id);
            QTRY_VERIFY(f.policy->componentText());
            editor = f.policy->componentText();
            stored = [&f, id] { return flowDataOf(*f.component(id))->text; };
        }
        view.scene.setFocusItem(editor);
        const S s;
        // The event goes through the scene, as a right click would, and the call returns with the
        // menu still open. The menu is then found among the top-level widgets; the check for
        // visibility skips menus from earlier steps that are closed but may still exist.
        const auto openMenu = [&]() -> QMenu * {
            QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
            event.setReason(QGraphicsSceneContextMenuEvent::Mouse);
            event.setScreenPos(QPoint(10, 10));
            view.scene.sendEvent(editor, &event);
            QMenu *menu = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QMenu *>(top);
                    candidate && candidate->objectName() == QLatin1String("textSelectionMenu") && candidate->isVisible())
                    menu = candidate;
            }
            return menu;
        };
        const auto labels = [](QMenu *menu) {
            QStringList texts;
            for (QAction *action : menu->actions())
                texts << action->text();
            return texts;
        };
        // Triggers the entry and closes the menu, as a click does. It returns right away, so the
        // list of actions is not walked further after an action has changed things. False means
        // that no entry has this text.
        const auto run = [](QMenu *menu, const QString &text) {
            for (QAction *action : menu->actions()) {
                if (action->text() == text) {
                    action->trigger();
                    menu->close();
                    return true;
                }
            }
            return false;
        };

        // No selection: paste and select all, in the interface's language.
        QMenu *menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(labels(menu), (QStringList{s.paste(), s.selectAll()}));
        // The menu borrows the keyboard without handing it to the canvas.
        QVERIFY(run(menu, s.selectAll()));
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("alpha beta"));
        // Opening a menu takes the focus from the editor for a moment. If that counted as leaving
        // the editor, the canvas would take the keyboard and the selection just made would be of
        // no use.
        QVERIFY(editor->hasFocus());

        // A selection: cut, copy, paste, delete, select all; cut writes the text through.
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(0);
        // Positions 0 to 6 cover "alpha" and the space after it, so cutting leaves "beta" without
        // a leading space.
        cursor.setPosition(6, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(labels(menu), (QStringList{s.cut(), s.copy(), s.paste(), s.delete_(), s.selectAll()}));
        QVERIFY(run(menu, s.cut()));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha "));
        QCOMPARE(stored(), QStringLiteral("beta"));

        // Paste at the end; a line break stays out of the one-line label.
        QGuiApplication::clipboard()->setText(QStringLiteral(" one\ntwo"));
        // textCursor returns a copy, so the cursor is fetched again after each edit and has to be
        // set back to have an effect.
        cursor = editor->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor->setTextCursor(cursor);
        menu = openMenu();
        QVERIFY(run(menu, s.paste()));
        // The component's text keeps the line break, while the label turns it into a space.
        QCOMPARE(stored(), label ? QStringLiteral("beta one two") : QStringLiteral("beta one\ntwo"));

        // Delete removes the selection only.
        cursor = editor->textCursor();
        cursor.setPosition(0);
        // Positions 0 to 5 cover "beta" and its space. The rest stays as pasted, with the line
        // break in the component's text.
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        menu = openMenu();
        QVERIFY(run(menu, s.delete_()));
        QCOMPARE(stored(), label ? QStringLiteral("one two") : QStringLiteral("one\ntwo"));
    }

    void draggingLinksMovesFreeOnesAndTheSelection()
    {
        FlowFixture f;
        const QString box = f.add(QPointF(0, 0));
        const QString free = f.addFree({{100, 200}, {300, 200}});
        f.policy->onLinkScaleStart(free, ScaleStartDetails{{}, {110, 200}, 1});
        // The movement of (10, 10) is what counts: the first point goes from (100, 200) to (110,
        // 210).
        f.policy->onLinkScaleUpdate(free, ScaleUpdateDetails{{}, {120, 210}, {10, 10}, 1, 1});
        QCOMPARE(f.reader().getLink(free)->linkPoints.first(), QPointF(110, 210));
        f.policy->turnOnMultipleSelection();
        f.policy->addComponentToMultipleSelection(box);
        f.policy->addLinkToMultipleSelection(free);
        f.policy->onLinkScaleStart(free, ScaleStartDetails{{}, {0, 0}, 1});
        // The dragged link is itself part of the selection and must still move once: (110, 210)
        // becomes (115, 215) and not (120, 220). The selected component moves along although the
        // drag is on the link.
        f.policy->onLinkScaleUpdate(free, ScaleUpdateDetails{{}, {5, 5}, {5, 5}, 1, 1});
        QCOMPARE(f.component(box)->position, QPointF(5, 5));
        QCOMPARE(f.reader().getLink(free)->linkPoints.first(), QPointF(115, 215));
    }

    // ---- Style bars ----

    void componentBarRoundTrips()
    {
        FlowFixture f;
        const QString id = f.add(QPointF(0, 0));
        // A copy by value, so later edits of the component leave it as it was.
        const MyComponentData before = *flowDataOf(*f.component(id));
        int notified = 0;
        f.component(id)->addListener(ChangeNotifier::newListenerKey(), [&notified] { ++notified; });
        ComponentMenu menu(*f.policy, id, true);
        auto *bold = menu.findChild<QToolButton *>(QStringLiteral("flowBold"));
        QTest::mouseClick(bold, Qt::LeftButton);
        QCOMPARE(flowDataOf(*f.component(id))->textBold, !before.textBold);
        // The bar builds its controls again after a change, so the button is looked up anew for
        // the second click; the old pointer may no longer be valid.
        QCoreApplication::processEvents(); // the bar rebuilds
        QTest::mouseClick(menu.findChild<QToolButton *>(QStringLiteral("flowBold")), Qt::LeftButton);
        QCOMPARE(*flowDataOf(*f.component(id)), before);
        QCOMPARE(notified, 2);
        QCoreApplication::processEvents();
        auto *sizes = menu.findChild<QComboBox *>(QStringLiteral("flowFontSize"));
        QCOMPARE(sizes->count(), 20);
        // Entries carry two leading spaces as part of their text. The list has 20 sizes, so index
        // 19 is the last.
        QCOMPARE(sizes->itemText(19), QStringLiteral("  48"));
        QCOMPARE(menu.findChild<QComboBox *>(QStringLiteral("flowBorderWidth"))->itemText(9), QStringLiteral("  10.0"));
        menu.textSizeDropdown = 16;
        // Writes all of the bar's values to the component. The comparison with `expected` shows
        // that the ones not touched are written back unchanged.
        menu.onPressed();
        MyComponentData expected = before;
        expected.textSize = 16;
        QCOMPARE(*flowDataOf(*f.component(id)), expected);
        // A cancelled colour dialog changes nothing.
        flowColorPicker() = [](const QColor &, QWidget *) { return std::optional<QColor>(); };
        QTest::mouseClick(menu.findChild<QToolButton *>(QStringLiteral("flowFillColor")), Qt::LeftButton);
        QCOMPARE(notified, 3);
        // A bar whose component has gone writes nothing.
        f.writer().removeComponent(id);
        menu.onPressed();
    }

    void componentBarControlsFollowTheType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("align");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<int>("fontWidth");
        QTest::newRow("rect") << "rect" << true << true << 330;
        // A type that counts as lane-like loses the alignment buttons, and its font section
        // shrinks from 330 to 194.
        QTest::newRow("lane") << "lane" << false << false << 194;
        QTest::newRow("lane_life") << "lane_life" << false << true << 194;
        // The narrower section is not for lanes alone: this type is treated like one here.
        QTest::newRow("remark_left") << "remark_left" << false << false << 194;
    }

    void componentBarControlsFollowTheType()
    {
        QFETCH(QString, type);
        QFETCH(bool, align);
        QFETCH(bool, fill);
        QFETCH(int, fontWidth);
        FlowFixture f;
        const QString id = f.add(QPointF(0, 0), QSizeF(100, 100), type);
        ComponentMenu menu(*f.policy, id, true);
        QCOMPARE(menu.findChild<QToolButton *>(QStringLiteral("flowAlignLeft")) != nullptr, align);
        QCOMPARE(menu.findChild<QToolButton *>(QStringLiteral("flowFillColor")) != nullptr, fill);
        QCOMPARE(ComponentMenu::fontSectionWidth(true, ComponentMenu::isLaneLike(type)), fontWidth);
        QCOMPARE(ComponentMenu::fontSectionWidth(false, false), 366);
    }

    void linkBarRoundTrips()
    {
        QCOMPARE(LinkMenu::widths().size(), 10);
        // Ten widths, the largest being 5.5; 6.0 would be the next half step and is not offered.
        QCOMPARE(LinkMenu::widths().last(), 5.5);
        QVERIFY(!LinkMenu::widths().contains(6.0));
        // The returned text follows the loaded language, so it is English here whatever the method
        // is called.
        QCOMPARE(LinkMenu::arrowTypeToChinese(2), QStringLiteral("Sharp arrow"));
        // 7 is beyond the three line types that the bar lists and still gives a text instead of
        // failing.
        QCOMPARE(LinkMenu::lineTypeToChinese(7), QStringLiteral("Dotted"));
        FlowFixture f;
        const QString free = f.addFree({{100, 200}, {300, 200}});
        LinkData *link = f.reader().getLink(free);
        link->linkStyle.lineWidth = 1.5;
        // Taken before the bar is built, so that it shows whether the bar changes anything besides
        // the value that was picked.
        const LinkStyle before = link->linkStyle;
        LinkMenu menu(*f.policy, free);
        auto *type = menu.findChild<QComboBox *>(QStringLiteral("flowLineType"));
        QCOMPARE(type->count(), 3);
        QCOMPARE(menu.findChild<QComboBox *>(QStringLiteral("flowLineWidth"))->count(), 10);
        menu.lineTypeDropdown = LineType::dashed;
        menu.onPressed();
        LinkStyle expected = before;
        expected.lineType = LineType::dashed;
        QCOMPARE(link->linkStyle, expected);
        // The two ends of a link have separate arrows: setting the back one leaves the front one
        // as it was.
        menu.backArrowTypeDropdown = ArrowType::pointedArrow;
        menu.onPressed();
        QCOMPARE(link->linkStyle.backArrowType, ArrowType::pointedArrow);
        QCOMPARE(link->linkStyle.arrowType, before.arrowType);
    }

    void styleToolsShowNothingForAGoneSelection()
    {
        EditorMachine editor;
        QWidget page;
        page.resize(1000, 700);
        // An editor with nothing selected: both tools exist, but neither has a bar to show.
        FlowStyleTools tools(editor, true, &page);
        QVERIFY(!tools.componentTool()->bar());
        QVERIFY(!tools.linkTool()->bar());
    }

    // ---- Pictures ----

    void imageTextsResolve_data()
    {
        // "def" shows the placeholder, "file" a picture from the data folder, "oss" one to be
        // fetched from the cloud, "link" one from the web, and "err" a broken reference. The last
        // column tells whether the result is the local pic.png.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("local");
        QTest::newRow("placeholder") << "图片" << "def" << false;
        QTest::newRow("placeholder en") << "image" << "def" << false;
        QTest::newRow("empty") << "" << "def" << false;
        QTest::newRow("stored") << "{FILE}/pic.png" << "file" << true;
        // The folder mark counts only at the very start of the text.
        QTest::newRow("stored in the middle") << "x{FILE}/pic.png" << "err" << false;
        QTest::newRow("stored missing") << "{FILE}/gone.png" << "err" << false;
        QTest::newRow("escaping the folder") << "{FILE}/../x" << "err" << false;
        QTest::newRow("absolute path") << "{FILE}//etc/passwd" << "err" << false;
        QTest::newRow("bare name") << "pic.png" << "file" << true;
        // A cloud address is answered from the data folder when a file of that name is already
        // there, which saves the download. The next row has no such file and keeps its cloud kind.
        QTest::newRow("cloud here") << "https://files.example.com/u1/pic.png" << "file" << true;
        QTest::newRow("cloud not yet") << "https://files.example.com/u1/new.png" << "oss" << false;
        QTest::newRow("web") << "https://example.org/a.png" << "link" << false;
        QTest::newRow("windows path") << "C:\\data\\file\\pic.png" << "def" << false;
    }

    void imageTextsResolve()
    {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(bool, local);
        QTemporaryDir dir;
        // The data folder is one level below the temporary one, so that there is a place outside
        // it which still belongs to the test.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("file")));
        FakeImageServices services;
        services.directory = dir.path() + QStringLiteral("/file");
        QImage(4, 4, QImage::Format_ARGB32).save(services.directory + QStringLiteral("/pic.png"));
        // Opening the file for writing creates it. The reference that climbs out of the folder
        // thus points at a file that exists, so its "err" comes from the path and not from a
        // missing file.
        QFile outside(dir.path() + QStringLiteral("/x"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        const ResolvedImage resolved = resolveImageText(services, text);
        QCOMPARE(resolved.imageKind, kind);
        QCOMPARE(resolved.imageUrl == services.directory + QStringLiteral("/pic.png"), local);
    }

    void referenceKindsOfTheOptionsBar()
    {
        FakeImageServices services;
        // The host decides between cloud and web, independent of whether the cloud can be used
        // now. A plain http address has no kind, and neither has an empty text.
        QCOMPARE(imageReferenceKind(services, QStringLiteral("https://files.example.com/u1/a.png")), QStringLiteral("cloud"));
        QCOMPARE(imageReferenceKind(services, QStringLiteral("https://x.org/a.png")), QStringLiteral("web"));
        QCOMPARE(imageReferenceKind(services, QStringLiteral("http://x.org/a.png")), QString());
        QCOMPARE(imageReferenceKind(services, QStringLiteral("{FILE}/a.png")), QStringLiteral("file"));
        QCOMPARE(imageReferenceKind(services, QString()), QString());
    }

    void pickedPicturesTakeTheirCloudAddressOnlyAfterAnUpload()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("file")));
        // Shared, because the services are installed for the whole process while the test keeps
        // reading its records and changing its answers.
        auto services = std::make_shared<FakeImageServices>();
        services->directory = dir.path() + QStringLiteral("/file");
        const QString picked = dir.path() + QStringLiteral("/picked.png");
        QImage(4, 4, QImage::Format_ARGB32).save(picked);
        FlowImageServices::install(services);
        // Replaces the file dialog; the picker returns the prepared picture at once.
        FlowImageServices::filePicker = [picked](QWidget *) { return std::optional<QString>(picked); };
        FlowImageOptionsBar::uploadDelayMs = 1;
        FlowFixture f;
        const QString id = f.add(QPointF(0, 0), QSizeF(100, 100), QStringLiteral("image"));
        // Cloud off: a local reference, nothing uploaded.
        FlowImageOptionsBar::pickLocal(*f.policy, id);
        QCOMPARE(flowDataOf(*f.component(id))->text, QStringLiteral("{FILE}/copied.png"));
        // Longer than the upload delay of 1 ms, so an upload that was wrongly planned would have
        // been recorded by now.
        QTest::qWait(10);
        QVERIFY(services->uploads.isEmpty());
        // Cloud on but the upload fails: the reference stays local and the user is told.
        services->cloudUsable = true;
        FlowImageOptionsBar::pickLocal(*f.policy, id);
        QTRY_COMPARE(services->uploads, QStringList{QStringLiteral("copied.png")});
        // The reference is changed only after the cloud has confirmed the upload. If it were
        // changed earlier, a failed upload would leave the chart pointing at a picture that is not
        // there.
        QCOMPARE(flowDataOf(*f.component(id))->text, QStringLiteral("{FILE}/copied.png"));
        QCOMPARE(services->toasts, QStringList{QStringLiteral("error:File upload failed : down")});
        // The cloud-state button uploads it once the cloud answers.
        services->uploadResult = {{QStringLiteral("status"), QStringLiteral("OK")},
                                  {QStringLiteral("ossPath"), QStringLiteral("https://files.example.com/u1/copied.png")}};
        // Called directly, with no delay in between, and the services answer before returning, so
        // the new address can be checked at once.
        FlowImageOptionsBar::upload(*f.policy, id);
        QCOMPARE(flowDataOf(*f.component(id))->text, QStringLiteral("https://files.example.com/u1/copied.png"));
        QCOMPARE(services->toasts.last(), QStringLiteral("ok:Operation successful"));
        // A cancelled picker changes nothing.
        FlowImageServices::filePicker = [](QWidget *) { return std::optional<QString>(); };
        FlowImageOptionsBar::pickLocal(*f.policy, id);
        QCOMPARE(flowDataOf(*f.component(id))->text, QStringLiteral("https://files.example.com/u1/copied.png"));
        // The picker and the services are static and would otherwise stay in force for later
        // tests, with a folder that is deleted at the end of this one.
        FlowImageServices::filePicker = {};
        FlowImageServices::install(nullptr);
    }

    void unreadableStoredChartIsNeverOverwritten()
    {
        DiagramCanvasSetup setup;
        FlowDiagramCanvas canvas(setup);
        // An empty chart comes back letter for letter, which shows that serialising a readable
        // chart works before the damaged ones are tried.
        canvas.load(QStringLiteral("{\"components\":[],\"links\":[]}"));
        QCOMPARE(canvas.serialize(), std::optional<QString>(QStringLiteral("{\"components\":[],\"links\":[]}")));
        // A component whose payload lacks its colours cannot be read: the stored text is what is
        // saved, as it is, until the chart is changed.
        const QString damaged = QStringLiteral("{\"components\":[{\"id\":\"x\"}],\"links\":[]}");
        canvas.load(damaged);
        // Part of the text could be read, so what is on the canvas is less than what is stored.
        // Returning the original text keeps the unread component from being lost by merely opening
        // and saving.
        QCOMPARE(canvas.reading(), DiagramCanvas::Reading::partly);
        QCOMPARE(canvas.serialize(), std::optional<QString>(damaged));
        // Not a diagram at all: nothing may be saved.
        canvas.load(QStringLiteral("[]"));
        QCOMPARE(canvas.reading(), DiagramCanvas::Reading::unreadable);
        QVERIFY(!canvas.serialize());
    }
};

// Supplies main with a QApplication, which the widgets, menus and clipboard in these tests need,
// and then runs the slots of the class.
QTEST_MAIN(TestFlowEditor)
#include "tst_flow_editor.moc"
