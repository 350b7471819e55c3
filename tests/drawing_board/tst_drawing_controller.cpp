// The whiteboard's model: numbers, tool settings, smoothing, stroke records,
// the drawing controller with its history, and the lasso.
#include "drawing_board/draw_config.h"
#include "drawing_board/drawing_controller.h"
#include "drawing_board/safe_value_notifier.h"
#include "drawing_board/stroke_numbers.h"
#include "drawing_board/stroke_record.h"
#include "drawing_board/utils/stroke_optimizer.h"
#include "store/clock.h"
#include "store/entity.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QScopedValueRollback>
#include <QTest>

#include <QStandardPaths>
#include <QThreadPool>

#include <cmath>
#include <random>

// Drives the whiteboard's model from plain numbers up to whole gestures and compares what is
// stored, what is shown and which signals fire. Gesture tests build a Board, which feeds points
// through startDraw, drawing and endDraw; a finished stroke becomes a record in the history and a
// drawable that waits in the centre list until it is merged into the deep render list. Text tests
// go the other way, reading stored strokes into records and demanding the same bytes back. Large
// boards are also checked while part of their drawables is still being made on workers, so those
// tests wait through the event loop before they look at the result.
Q_DECLARE_METATYPE(StrokeBox)

namespace {

// QColor's constructor from a QRgb ignores the alpha bits and makes an opaque colour. Where a test
// depends on alpha it has to use QColor::fromRgba, as displayColor() does.
const QColor kBlack(0xFF000000u);
const QColor kWhite(0xFFFFFFFFu);

// A board with a controller and a record of the callback's calls.
struct Board {
    // The callback holds `this` so that it can append to `calls`; a Board therefore has to stay
    // where it was built. It is registered after the first setRenderHistory, which keeps that
    // set-up call out of the record: `calls` starts empty and tests can count from zero.
    explicit Board(const DrawConfig::Options &options = {}, QPointF offset = {})
        : config(options)
        , controller(config)
    {
        controller.setRenderHistory(offset, 4400, 6290);
        controller.setDrawCallback([this](bool changed, bool needRefresh) {
            calls.push_back({changed, needRefresh});
        });
    }

    // Changes the tool through the configuration and not through controller.setPaintType, whose
    // merging of the centre list centerMerge() tests on its own. The other fields of the Change
    // stay unset, so colour and thickness are left as the test chose them.
    void tool(PaintType type)
    {
        DrawConfig::Change change;
        change.paintType = type;
        config.set(change);
    }

    // One stroke of `type` through `points` (the last one is where the pointer lifts).
    void stroke(PaintType type, const std::vector<QPointF> &points, const std::vector<double> &pressures = {})
    {
        // `points` must not be empty. The last point is sent twice, first as a move and then as
        // the lift, and the golden records show that it is stored once. Pressures missing at the
        // end count as 0.0, and a 0.0 at the first point switches widths off for the whole stroke,
        // so a test of widths has to give at least the first pressure.
        tool(type);
        const auto pressureAt = [&](size_t i) { return i < pressures.size() ? pressures[i] : 0.0; };
        controller.startDraw(points.front(), pressureAt(0));
        for (size_t i = 1; i < points.size(); ++i)
            controller.drawing(points[i], pressureAt(i));
        controller.endDraw(points.back());
    }

    [[nodiscard]] std::vector<std::string> texts() const
    {
        // The list reaches as far as the current history index: after an undo of the last of three
        // strokes it holds two texts. Tests use this to see what a save would store at that
        // moment.
        const auto data = controller.getHistoryData();
        return {data.begin(), data.end()};
    }

    // The configuration is declared before the controller because members are built in this order
    // and destroyed in reverse, and the controller is constructed from it.
    DrawConfig config;
    DrawingController controller;
    std::vector<std::pair<bool, bool>> calls;
};

// A lasso around a square, in moves short enough for a freehand stroke.
std::vector<QPointF> square(double left, double top, double side)
{
    // The first corner is repeated at the end so that the lasso closes. The result has 1 + 4 *
    // steps points: a side of 120 gives 2 steps of 60 and 9 points, a side of 600 gives 6 steps
    // and 25 points, and a side up to 100 gives the 5 corners alone.
    const std::vector<QPointF> corners = {{left, top}, {left + side, top}, {left + side, top + side}, {left, top + side},
                                          {left, top}};
    std::vector<QPointF> points = {corners.front()};
    // Rounding up keeps each move at 100 or less. A single far sample can be taken for a stray one
    // and left out, as farMoveKeepsStroke() shows, and that would cut a corner off the lasso.
    const int steps = int(std::ceil(side / 100));
    for (size_t c = 1; c < corners.size(); ++c) {
        for (int k = 1; k <= steps; ++k)
            points.push_back(corners[c - 1] + (corners[c] - corners[c - 1]) * (double(k) / steps));
    }
    return points;
}

// The points carry no width, since `w` stays unset. A test that needs a width sets it afterwards,
// as smoothingShortStrokes() does.
std::vector<StrokePoint> pointsOf(std::initializer_list<QPointF> list)
{
    std::vector<StrokePoint> points;
    for (const QPointF &p : list)
        points.push_back({p.x(), p.y()});
    return points;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in `_data`, runs that one first to
// fill the table, and then runs the test once per row. init() and cleanup() surround each row, so
// no state may be passed from one row to the next.
class TestDrawingController : public QObject {
    Q_OBJECT

private slots:
    // Test mode sends QStandardPaths to locations apart from the user's own, so that nothing run
    // here reads or writes real settings or notes.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Every test begins at the same fixed moment, which keeps anything stamped with this clock
    // equal between two writes in one test. Qt Test calls cleanup() after a failed test too, so
    // the fixed time does not leak into the next one.
    void init() { Clock::setNow(1'700'000'000'000); }
    void cleanup() { Clock::reset(); }

    void roundsToTwoDecimals_data();
    void roundsToTwoDecimals();
    void storedNumbers();
    void pathItems_data();
    void pathItems();
    void quickAndGeneralReadersAgree_data();
    void quickAndGeneralReadersAgree();
    void packedPathItems();
    void loadedTextsGivenBack_data();
    void loadedTextsGivenBack();
    void boxTest_data();
    void boxTest();

    void drawConfigSet();
    void displayColor_data();
    void displayColor();
    void safeValueNotifier();

    void smoothingShortStrokes();
    void smoothingSimplifies_data();
    void smoothingSimplifies();
    void smoothingResamples();

    void goldenRecords();
    void pressureWidths_data();
    void pressureWidths();
    void widthChangeLimit();
    void pressureIgnored();
    void freehandMoves();
    void farMoveKeepsStroke();
    void penTap();
    void cancelledStroke();
    void circleBounds();
    void strokeAtOrigin();
    void undoRedo();
    void drawingAfterUndoDropsRecords();
    void darkThemeInk();
    void clearKeepsStrokeInProgress();
    void toolSettings();
    void centerMerge();

    void loadRoundTrip();
    void noteFileRoundTrip();
    void negativeCoordinates();
    void loadedRecords();
    void viewportCulling();

    void manyStrokesShown();
    void partialListAtOpen_data();
    void partialListAtOpen();
    void nearbyViewportPrepared_data();
    void nearbyViewportPrepared();
    void lassoSelectsByBox();
    void lassoLongStrokes_data();
    void lassoLongStrokes();
    void lassoSelectsNothing();
    void lassoManyStrokes();
    void selectionDragAndCommit();
    void movedShapeRewritesNullPath();
};

// Halves go away from zero, judged by the value the double really holds. 0.125 is exact in binary
// and becomes 0.13, while 2.675 is stored slightly below the half and must become 2.67.
// Multiplying by 100 first would lose that difference: 2.675 * 100 comes out as exactly 267.5 and
// would round to 2.68.
void TestDrawingController::roundsToTwoDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("exact half up") << 0.125 << 0.13;
    QTest::newRow("exact half negative") << -0.125 << -0.13;
    QTest::newRow("three eighths") << 10.375 << 10.38;
    QTest::newRow("binary below half") << 2.675 << 2.67;
    QTest::newRow("binary below half 1.005") << 1.005 << 1.0;
    QTest::newRow("plain") << 12.344 << 12.34;
    QTest::newRow("whole") << 80.0 << 80.0;
    QTest::newRow("negative small to zero") << -0.001 << 0.0;
}

void TestDrawingController::roundsToTwoDecimals()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(roundTo2(value), expected);
    // QCOMPARE holds 0.0 and -0.0 for equal, so the sign has to be tested apart. A minus zero that
    // got through would keep a path from being packed.
    QVERIFY(!std::signbit(roundTo2(-0.001)));
}

// A whole number still gets its ".0", and the parts of an item are joined with a dash. A leading
// minus therefore looks just like a separator, and a reader has to tell them apart by position.
void TestDrawingController::storedNumbers()
{
    QCOMPARE(storedDoubleText(80), std::string("80.0"));
    QCOMPARE(storedDoubleText(2.35), std::string("2.35"));
    QCOMPARE(storedDoubleText(-5), std::string("-5.0"));
    QCOMPARE(pathItemText(-5, 10.5, 2.0), std::string("-5.0-10.5-2.0"));
}

void TestDrawingController::pathItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("hasWidth");
    QTest::addColumn<double>("w");
    QTest::newRow("x-y") << "12.5-30.0" << true << 12.5 << 30.0 << false << 0.0;
    QTest::newRow("x-y-w") << "12.5-30.0-2.35" << true << 12.5 << 30.0 << true << 2.35;
    QTest::newRow("negative x") << "-5.0-10.0" << true << -5.0 << 10.0 << false << 0.0;
    QTest::newRow("negative y") << "5.0--10.0-1.5" << true << 5.0 << -10.0 << true << 1.5;
    QTest::newRow("both negative") << "-5.0--10.0-2.0" << true << -5.0 << -10.0 << true << 2.0;
    QTest::newRow("exponent") << "1e-05-2.0" << true << 1e-05 << 2.0 << false << 0.0;
    QTest::newRow("width not a number") << "1.0-2.0-abc" << true << 1.0 << 2.0 << false << 0.0;
    QTest::newRow("one number") << "12.5" << false << 0.0 << 0.0 << false << 0.0;
    QTest::newRow("x not a number") << "abc-1.0" << false << 0.0 << 0.0 << false << 0.0;
    QTest::newRow("y not a number") << "1.0-abc" << false << 0.0 << 0.0 << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0 << 0.0 << false << 0.0;
    QTest::newRow("three decimals") << "1.125-2.5" << true << 1.125 << 2.5 << false << 0.0;
    QTest::newRow("fifteen digits") << "123456789012345.5-1" << true << 123456789012345.5 << 1.0 << false << 0.0;
    // A width written as 0 is a width: hasWidth is true here, unlike in the rows where the third
    // number is missing.
    QTest::newRow("leading zeros, width 0") << "007.50-1.0-0" << true << 7.5 << 1.0 << true << 0.0;
    QTest::newRow("point without fraction") << "5.-6." << true << 5.0 << 6.0 << false << 0.0;
    QTest::newRow("fraction without whole part") << ".5-1" << true << 0.5 << 1.0 << false << 0.0;
    QTest::newRow("minus zero") << "-0.0-1.0" << true << 0.0 << 1.0 << false << 0.0;
    QTest::newRow("capital exponent") << "1E2-3" << true << 100.0 << 3.0 << false << 0.0;
    // The third number is taken as the width and what follows it is ignored, whereas junk straight
    // after y, as in "1-2x", makes the whole item unreadable.
    QTest::newRow("four numbers") << "1-2-3-4" << true << 1.0 << 2.0 << true << 3.0;
    QTest::newRow("dash at the end") << "1-2-" << true << 1.0 << 2.0 << false << 0.0;
    QTest::newRow("junk after y") << "1-2x" << false << 0.0 << 0.0 << false << 0.0;
    QTest::newRow("plus sign") << "+1-2" << false << 0.0 << 0.0 << false << 0.0;
    // The dash is part of the exponent, so the text holds the single number 0.01 and no y.
    QTest::newRow("exponent eats the dash") << "1e-2" << false << 0.0 << 0.0 << false << 0.0;
    QTest::newRow("out of range") << "1e400-1" << false << 0.0 << 0.0 << false << 0.0;
    QTest::newRow("space") << " 1-2" << false << 0.0 << 0.0 << false << 0.0;
}

void TestDrawingController::pathItems()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, hasWidth);
    QFETCH(double, w);
    const PathItem item = parsePathItem(text.toStdString());
    QCOMPARE(item.readable(), readable);
    QCOMPARE(item.point(), QPointF(x, y));
    QCOMPARE(item.hasWidth(), hasWidth);
    if (hasWidth)
        QCOMPARE(item.w, w);
    // The comparison of points cannot see the sign of a zero, so it is checked here and again
    // below for the same item read inside a record.
    if (QTest::currentDataTag() == QLatin1String("minus zero"))
        QVERIFY(std::signbit(item.x));

    // Read inside a whole record (the quick reader, the packed list), the item is
    // the same to the last bit.
    const std::string record = R"({"paintType":"simpleLine","startPoint":{"x":1.0,"y":2.0},"endPoint":{"x":3.0,"y":4.0},)"
                               R"("path":"[\"1.0-2.0\",\")"
        + text.toStdString()
        + R"(\"]","color":"4278190080","thickness":2.0,"xLeft":1.0,"xRight":3.0,"yTop":2.0,"yBottom":4.0,"widthType":0})";
    // The path is a JSON list written as a string inside the record, hence the escaped quotes. The
    // item under test comes second, after a plain one, so a reader that loses its place at an odd
    // item also fails here. An unreadable item still keeps its slot: the size must be 2 in every
    // row.
    const StrokeRecord read = readStrokeRecord(record);
    QVERIFY(read.readable);
    QCOMPARE(read.path.size(), size_t(2));
    const PathItem inRecord = read.path[1];
    QVERIFY(inRecord == item);
    QCOMPARE(std::signbit(inRecord.x), std::signbit(item.x));
}

void TestDrawingController::quickAndGeneralReadersAgree_data()
{
    QTest::addColumn<QByteArray>("text");
    const auto row = [](const char *name, const StrokeRecord &record) {
        QTest::newRow(name) << QByteArray::fromStdString(writeStrokeRecord(record));
    };
    StrokeRecord pen;
    pen.paintType = QStringLiteral("smoothLine");
    pen.thickness = 1.6;
    pen.widthType = 1;
    for (int i = 0; i < 150; ++i)
        pen.path.push_back(PathItem{roundTo2(-20 + i * 0.37), roundTo2(300 - i * 1.01), roundTo2(1.2 + (i % 7) * 0.05),
                                    std::uint8_t(PathItem::Readable | PathItem::HasWidth)});
    pen.startPoint = pen.path.front().point();
    pen.endPoint = pen.path.back().point();
    // A StrokeBox lists left, right, top, bottom. The right edge is the x of the last item: -20 +
    // 149 * 0.37 = 35.13.
    pen.bounds = {-20, 35.13, 149.5, 300};
    row("pen with widths", pen);
    StrokeRecord fine = pen;
    // One item with three and four decimals is enough to keep the whole list out of the packed
    // form, so this row takes the plain storage that quickAndGeneralReadersAgree() asks for by the
    // row's name.
    fine.path.push_back(PathItem{1.125, 2.0625, 0, PathItem::Readable});
    fine.widthType.reset();
    row("an item of more decimals, no width type", fine);
    StrokeRecord box;
    box.paintType = QStringLiteral("rectangle");
    box.color = QColor(0x80FF0000u);
    box.startPoint = {-5, 10};
    box.endPoint = {100.25, 1e6};
    box.bounds = {-5, 100.25, 10, 1e6};
    row("shape", box);
    // A shape that was moved is written with the path "null" where a freshly drawn one has "[]";
    // both forms must be understood by both readers.
    box.hasPath = false;
    row("moved shape", box);
    QTest::newRow("whole numbers") << QByteArray(
        R"({"paintType":"lightPen","startPoint":{"x":1,"y":-2},"endPoint":{"x":3,"y":4},"path":"[\"1-2\",\"3-4-5\"]",)"
        R"("color":"4278190080","thickness":2,"xLeft":1,"xRight":3,"yTop":-2,"yBottom":4,"widthType":1})");
    QTest::newRow("unknown kind, odd numbers") << QByteArray(
        R"({"paintType":"brush","startPoint":{"x":1E2,"y":-0.5e-3},"endPoint":{"x":0.1,"y":4},"path":"[\"a-b\",\"\"]",)"
        R"("color":"x","thickness":2.5,"xLeft":1,"xRight":3,"yTop":2,"yBottom":4,"widthType":null})");
}

// Compares the records, then item by item so that a difference in one point is noticed, and at
// last the texts written from both. The storage checks hang on the names of two rows; renaming a
// row without changing them here would silently skip its check.
void TestDrawingController::quickAndGeneralReadersAgree()
{
    // A space after the brace sends a text to the general JSON reader; both
    // readers must give the same record.
    QFETCH(QByteArray, text);
    const std::string quick = text.toStdString();
    const std::string general = "{ " + quick.substr(1);
    const StrokeRecord a = readStrokeRecord(quick);
    const StrokeRecord b = readStrokeRecord(general);
    QVERIFY(a.readable);
    QVERIFY(a == b);
    QCOMPARE(a.path.size(), b.path.size());
    for (size_t i = 0; i < a.path.size(); ++i)
        QVERIFY(a.path[i] == b.path[i]);
    if (QTest::currentDataTag() == QLatin1String("pen with widths"))
        QVERIFY(a.path.isPacked()); // whole hundredths are kept packed
    if (QTest::currentDataTag() == QLatin1String("an item of more decimals, no width type")) {
        QVERIFY(!a.path.isPacked());
        QVERIFY(!a.widthType);
    }
    QCOMPARE(writeStrokeRecord(a), writeStrokeRecord(b));
}

void TestDrawingController::loadedTextsGivenBack_data()
{
    // A loaded text that its record gives back byte for byte is not kept beside the record (it is
    // written again when the note is saved); any other text is kept as it was read.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("madeAgain");
    // Writing the record with the board's own writer gives the text in its normal form, so these
    // rows expect that nothing has to be kept beside the record. The `kept` rows below hold the
    // same sort of data in another spelling.
    const auto written = [](const char *name, const StrokeRecord &record) {
        QTest::newRow(name) << QByteArray::fromStdString(writeStrokeRecord(record)) << true;
    };
    StrokeRecord pen;
    pen.paintType = QStringLiteral("smoothLine");
    pen.thickness = 1.6;
    pen.widthType = 1;
    for (int i = 0; i < 150; ++i)
        pen.path.push_back(PathItem{roundTo2(-20 + i * 0.37), roundTo2(300 - i * 1.01), roundTo2(1.2 + (i % 7) * 0.05),
                                    std::uint8_t(PathItem::Readable | PathItem::HasWidth)});
    pen.startPoint = pen.path.front().point();
    pen.endPoint = pen.path.back().point();
    pen.bounds = {-20, 35.13, 149.5, 300};
    pen.path.pack();
    written("pen", pen);
    StrokeRecord pencil = pen;
    pencil.paintType = QStringLiteral("simpleLine");
    pencil.widthType.reset();
    pencil.path.clear();
    // The values sit at the limits of the number format: none or one or two decimals, a minus
    // before a fraction, and up to twelve digits before the point. The list must still pack with
    // 999999999999.99 in it; the row with thirteen whole digits below is one whose text is kept.
    for (double v : {0.0, 0.05, -0.05, 0.5, 10.1, -1234.56, 99999999.99, 1e10, 999999999999.99})
        pencil.path.push_back(PathItem{v, roundTo2(1 - v), 0, PathItem::Readable});
    pencil.path.pack();
    QVERIFY(pencil.path.isPacked());
    written("pencil, small and large numbers", pencil);
    StrokeRecord highlighter = pencil;
    highlighter.paintType = QStringLiteral("lightPen");
    highlighter.color = QColor::fromRgba(0x99EAFF00u);
    highlighter.thickness = 12;
    written("highlighter", highlighter);
    StrokeRecord shape;
    shape.paintType = QStringLiteral("rectangle");
    shape.startPoint = {-5, 10};
    shape.endPoint = {100.25, 1e6};
    shape.bounds = {-5, 100.25, 10, 1e6};
    written("shape", shape);
    shape.hasPath = false;
    written("moved shape", shape);
    // In these rows the numbers can mostly be read without trouble, but writing them again would
    // change the bytes: "1.50" would come back as "1.5", "1" as "1.0" and "01.5" as "1.5". The
    // original text therefore has to be held, or saving an untouched note would alter its file.
    const auto kept = [](const char *name, const char *text) { QTest::newRow(name) << QByteArray(text) << false; };
    kept("two decimals ending in 0",
         R"({"paintType":"simpleLine","startPoint":{"x":1.0,"y":2.0},"endPoint":{"x":3.0,"y":4.0},"path":"[\"1.50-2.0\",\"3.0-4.0\"]",)"
         R"("color":"4278190080","thickness":2.0,"xLeft":1.0,"xRight":3.0,"yTop":2.0,"yBottom":4.0,"widthType":null})");
    kept("whole numbers",
         R"({"paintType":"lightPen","startPoint":{"x":1,"y":-2},"endPoint":{"x":3,"y":4},"path":"[\"1-2\",\"3-4-5\"]",)"
         R"("color":"4278190080","thickness":2,"xLeft":1,"xRight":3,"yTop":-2,"yBottom":4,"widthType":1})");
    kept("leading zero and spaces",
         R"({"paintType":"simpleLine", "startPoint":{"x":1.0,"y":2.0},"endPoint":{"x":3.0,"y":4.0},"path":"[\"01.5-2.0\"]",)"
         R"("color":"4278190080","thickness":2.0,"xLeft":1.0,"xRight":3.0,"yTop":2.0,"yBottom":4.0,"widthType":null})");
    kept("negative zero and exponent",
         R"({"paintType":"simpleLine","startPoint":{"x":1.0,"y":2.0},"endPoint":{"x":3.0,"y":4.0},"path":"[\"-0.0-2.0\",\"1e2-4.0\"]",)"
         R"("color":"4278190080","thickness":2.0,"xLeft":1.0,"xRight":3.0,"yTop":2.0,"yBottom":4.0,"widthType":null})");
    kept("a point without decimals, thirteen whole digits",
         R"({"paintType":"simpleLine","startPoint":{"x":1.0,"y":2.0},"endPoint":{"x":3.0,"y":4.0},"path":"[\"1.-2.0\",\"1000000000000.0-4.0\"]",)"
         R"("color":"4278190080","thickness":2.0,"xLeft":1.0,"xRight":3.0,"yTop":2.0,"yBottom":4.0,"widthType":null})");
    kept("a negative width with a leading zero",
         R"({"paintType":"smoothLine","startPoint":{"x":1.0,"y":2.0},"endPoint":{"x":3.0,"y":4.0},"path":"[\"-1.5--2.25-00.5\"]",)"
         R"("color":"4278190080","thickness":2.0,"xLeft":1.0,"xRight":3.0,"yTop":2.0,"yBottom":4.0,"widthType":1})");
    kept("legacy objects",
         R"({"paintType":"smoothLine","startPoint":{"x":1.0,"y":2.0},"endPoint":{"x":3.0,"y":4.0},"path":"[{\"x\":1,\"y\":2,\"x2\":3,\"y2\":4}]",)"
         R"("color":"4278190080","thickness":2.0,"xLeft":1.0,"xRight":3.0,"yTop":2.0,"yBottom":4.0,"widthType":null})");
    // Valid JSON but no stroke. The record is unreadable, and its text must survive all the same.
    kept("not a record", "[1,2,3]");

    // Random strokes as the writer writes them are given back; with one number written another
    // way ("x.50", "x.0" cut to "x") they are kept.
    std::mt19937 random(5);
    // Drawing whole hundredths and dividing by 100 gives numbers the writer prints with at most
    // two decimals. The seed is fixed, but the standard leaves the distribution's method open, so
    // the strokes may differ between standard libraries while they stay the same from run to run
    // with one of them.
    std::uniform_int_distribution<std::int64_t> hundredths(-2'000'000, 2'000'000);
    for (int k = 0; k < 12; ++k) {
        // Odd rounds make pencil strokes without widths or width type, even rounds pen strokes
        // with both. The integer division by 10 leaves y with a single decimal, so both lengths of
        // fraction occur, and the widths run from 0.01 to 0.40.
        StrokeRecord stroke;
        stroke.paintType = k % 2 ? QStringLiteral("simpleLine") : QStringLiteral("smoothLine");
        stroke.thickness = double(hundredths(random) % 1000) / 100.0;
        stroke.widthType = k % 2 ? std::optional<int>() : std::optional<int>(1);
        for (int i = 0; i < 40; ++i) {
            const double x = double(hundredths(random)) / 100.0;
            const double y = double(hundredths(random) / 10) / 10.0;
            stroke.path.push_back(k % 2 ? PathItem{x, y, 0, PathItem::Readable}
                                        : PathItem{x, y, double(1 + i % 300) / 100.0,
                                                   std::uint8_t(PathItem::Readable | PathItem::HasWidth)});
        }
        stroke.path.pack();
        stroke.startPoint = stroke.path.front().point();
        stroke.endPoint = stroke.path.back().point();
        stroke.bounds = {stroke.startPoint.x(), stroke.endPoint.x(), -1.5, double(hundredths(random)) / 100.0};
        const std::string text = writeStrokeRecord(stroke);
        QTest::addRow("random %d", k) << QByteArray::fromStdString(text) << true;
        std::string changed = text;
        // Finds the decimal point of the first x in the path. For "123.45" the character two
        // places on is a digit, and the zero goes in behind it: "123.450". For "123.5-" that
        // character is the dash, and the zero goes in before it: "123.50". The value stays the
        // same and the text does not, which is exactly what must make the reader keep the text.
        const size_t dot = changed.find('.', changed.find("path"));
        if (dot != std::string::npos && changed[dot + 2] != '0') {
            changed.insert(dot + 3 <= changed.size() && std::isdigit(static_cast<unsigned char>(changed[dot + 2])) ? dot + 3 : dot + 2, "0");
            QTest::addRow("random %d, a zero added", k) << QByteArray::fromStdString(changed) << false;
        }
    }
}

// The flag set while reading and the later check by recordTextIs must agree, as either one may
// decide whether the text is thrown away. A wrong "yes" would change the user's file on the next
// save, so the texts are then also fetched back from a controller, both as a list and as JSON, and
// compared with the bytes that went in.
void TestDrawingController::loadedTextsGivenBack()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, madeAgain);
    const std::string stored = text.toStdString();
    bool givesTextBack = false;
    const StrokeRecord record = readStrokeRecord(stored, givesTextBack);
    QCOMPARE(givesTextBack, madeAgain);
    QCOMPARE(recordTextIs(record, stored), madeAgain);
    DrawConfig config;
    DrawingController controller(config);
    // Many copies take the threaded reading as well (an unreadable text warns for each).
    const std::vector<std::string> texts(record.readable ? 300 : 2, stored);
    // The same text is loaded many times, and the first and the last copy are compared, so a
    // mistake at either end of the work done in parts would show.
    controller.setRenderHistory({}, 4400, 6290, texts);
    const std::vector<std::string> back = controller.getHistoryData();
    QCOMPARE(back.size(), texts.size());
    QCOMPARE(back.front(), stored);
    QCOMPARE(back.back(), stored);
    QCOMPARE(controller.historyDataJson().back().get<std::string>(), stored);
}

void TestDrawingController::packedPathItems()
{
    // More items than one stretch between saved positions, negative and zero
    // numbers, items with and without widths.
    std::vector<PathItem> items;
    // Every third item has no width, and some of the others have a width of 0, so the packed form
    // has to keep "no width" and "width 0" apart. For i % 13 == 0 the product is a minus zero;
    // roundTo2 has to drop the sign, since a minus zero would prevent packing.
    for (int i = 0; i < 200; ++i) {
        PathItem item{roundTo2(-300 + i * 3.17), roundTo2((i % 13) * -0.01), 0, PathItem::Readable};
        if (i % 3 != 0) {
            item.w = roundTo2(i % 5 == 0 ? 0 : 0.5 + i * 0.01);
            item.flags |= PathItem::HasWidth;
        }
        items.push_back(item);
    }
    PathItems packed(items);
    packed.pack();
    QVERIFY(packed.isPacked());
    const PathItems plain(items);
    QVERIFY(packed == plain);
    QCOMPARE(packed.size(), items.size());
    // The indices lie at both ends, next to 64 and at 128, because reading by index starts from a
    // saved position. The walk after this goes through the items in order and so tests the other
    // way of reading.
    for (const size_t i : {size_t(0), size_t(63), size_t(64), size_t(65), size_t(128), size_t(199)})
        QVERIFY(packed[i] == items[i]);
    size_t walked = 0;
    for (const PathItem &item : packed)
        QVERIFY(item == items[walked++]);
    QCOMPARE(walked, items.size());

    // Adding to a packed list unpacks it; copies keep sharing what was packed.
    const PathItems copy = packed;
    packed.push_back(PathItem{1, 2});
    QVERIFY(!packed.isPacked());
    QCOMPARE(packed.size(), size_t(201));
    QVERIFY(packed.back() == (PathItem{1, 2}));
    QVERIFY(copy.isPacked());
    QCOMPARE(copy.size(), size_t(200));

    // Items that are not whole hundredths, legacy objects and unreadable items stay plain.
    for (const PathItem &odd : {PathItem{0.125, 1}, PathItem{1, 2, 0, std::uint8_t(PathItem::Readable | PathItem::IsObject)},
                                PathItem{0, 0, 0, 0}, PathItem{-0.0, 1}}) {
        // A single odd item beside a plain one has to keep the list unpacked. Packing it anyway
        // would lose something: the third decimal, the object form, the unreadable flag or the
        // sign of the zero.
        PathItems list({PathItem{1, 2}, odd});
        list.pack();
        QVERIFY(!list.isPacked());
    }

    // A pen drawable made from packed items shows the same points as one made
    // from the same items unpacked.
    StrokeRecord record;
    record.paintType = QStringLiteral("smoothLine");
    record.widthType = 1;
    record.path = PathItems(items);
    // Both drawables come from the same record, once before and once after packing. The packed one
    // reports that its points are a view, so equality, conversion to a vector and access by index
    // are each compared with the plain one.
    const auto fromPlain = dataToPaintContent(record, 0, {10, -20}, false);
    record.path.pack();
    const auto fromPacked = dataToPaintContent(record, 0, {10, -20}, false);
    const auto &a = static_cast<const SmoothLine &>(*fromPlain);
    const auto &b = static_cast<const SmoothLine &>(*fromPacked);
    QVERIFY(b.points.isView());
    QVERIFY(a.points == b.points);
    QCOMPARE(a.points.toVector(), b.points.toVector());
    QCOMPARE(b.points[150], a.points[150]);
}

// The test is narrower than a true intersection of rectangles. The last row runs across the full
// width of the region at y = 40, yet its left -500, its right 150 and its centre at x = -175 all
// lie outside, and it does not meet. Borders count as inside, so a box that starts at (100, 100)
// does meet.
void TestDrawingController::boxTest_data()
{
    QTest::addColumn<StrokeBox>("box");
    QTest::addColumn<bool>("meets");
    // The region is (0, 100, 0, 100).
    QTest::newRow("inside") << StrokeBox{10, 20, 10, 20} << true;
    QTest::newRow("wholly outside") << StrokeBox{150, 200, 10, 20} << false;
    QTest::newRow("centre inside, edges outside") << StrokeBox{-100, 180, -50, 130} << true;
    QTest::newRow("one edge inside") << StrokeBox{90, 300, 10, 20} << true;
    QTest::newRow("edges touch") << StrokeBox{100, 130, 100, 130} << true;
    QTest::newRow("crossing line, centre and ends outside") << StrokeBox{-500, 150, 40, 40} << false;
}

void TestDrawingController::boxTest()
{
    QFETCH(StrokeBox, box);
    QFETCH(bool, meets);
    QCOMPARE(boxMeets(box, StrokeBox{0, 100, 0, 100}), meets);
}

// set() announces a change even when no field is given, so a listener cannot take the signal as
// proof that something differs. A new colour alone leaves the pen colour as it was; with isPen the
// pen colour follows.
void TestDrawingController::drawConfigSet()
{
    DrawConfig config(DrawConfig::Options{.penColor = kBlack});
    QSignalSpy changed(&config, &DrawConfig::changed);
    config.set({});
    QCOMPARE(changed.count(), 1);

    const QColor red(0xFFF44336u);
    config.set({.color = red});
    QCOMPARE(config.color(), red);
    QCOMPARE(config.penColor(), kBlack); // a later pen stroke keeps the old pen colour
    const QColor blue(0xFF2196F3u);
    config.set({.color = blue, .isPen = true});
    QCOMPARE(config.penColor(), blue);

    // Without a chosen colour the current colour follows the normal colour.
    DrawConfig plain;
    QCOMPARE(plain.color(), kBlack);
    plain.set({.normalColor = kWhite});
    QCOMPARE(plain.color(), kWhite);
    QCOMPARE(plain.thickness(), 1.6);
    QCOMPARE(plain.paintType(), PaintType::smoothLine);
}

// Ink is swapped when its RGB is exactly black on a dark board or exactly white on a light one.
// One step away from black, 0xFF010101, is left as it is. Alpha plays no part in the choice and is
// not carried over: half transparent black turns into opaque white.
void TestDrawingController::displayColor_data()
{
    QTest::addColumn<quint32>("argb");
    QTest::addColumn<bool>("isDark");
    QTest::addColumn<quint32>("shown");
    QTest::newRow("black on dark") << 0xFF000000u << true << 0xFFFFFFFFu;
    QTest::newRow("near black on dark") << 0xFF010101u << true << 0xFF010101u;
    QTest::newRow("translucent black on dark") << 0x80000000u << true << 0xFFFFFFFFu;
    QTest::newRow("white on light") << 0xFFFFFFFFu << false << 0xFF000000u;
    QTest::newRow("black on light") << 0xFF000000u << false << 0xFF000000u;
    QTest::newRow("white on dark") << 0xFFFFFFFFu << true << 0xFFFFFFFFu;
}

void TestDrawingController::displayColor()
{
    QFETCH(quint32, argb);
    QFETCH(bool, isDark);
    QFETCH(quint32, shown);
    // The leading `::` is needed because this method has the same name as the function under test
    // and would otherwise hide it.
    QCOMPARE(::displayColor(QColor::fromRgba(argb), isDark).rgba(), shown);
}

// Listeners hear of real changes only: setting 2.0 again tells nobody. After dispose() a new value
// is not just left unannounced but dropped, so value() still gives 3.0.
void TestDrawingController::safeValueNotifier()
{
    SafeValueNotifier<double> notifier(2.0);
    int told = 0;
    notifier.addListener([&] { ++told; });
    notifier.setValue(2.0);
    QCOMPARE(told, 0);
    notifier.setValue(3.0);
    QCOMPARE(told, 1);
    notifier.dispose();
    notifier.setValue(4.0);
    QCOMPARE(told, 1);
    QCOMPARE(notifier.value(), 3.0);
}

// Below three points there is nothing to smooth, and the input has to come back unchanged, widths
// included; the 0.5 on the second point is there to show that.
void TestDrawingController::smoothingShortStrokes()
{
    const StrokeOptimizer optimizer;
    QVERIFY(optimizer.optimizeStroke({}).empty());
    const auto one = pointsOf({{3, 4}});
    QCOMPARE(optimizer.optimizeStroke(one), one);
    auto two = pointsOf({{3, 4}, {30, 40}});
    two[1].w = 0.5;
    QCOMPARE(optimizer.optimizeStroke(two), two);
}

void TestDrawingController::smoothingSimplifies_data()
{
    QTest::addColumn<double>("middleY");
    QTest::addColumn<int>("count");
    // After averaging, the middle points lie middleY / 3 off the chord.
    QTest::newRow("exactly 1.0 off: not split") << 3.0 << 2;
    // With a middle height of 3.3 the three inner points average to 1.1 and the ends to (5, 0) and
    // (35, 0). The split falls at (10, 1.1). From there to the end the remaining points lie less
    // than 1.0 off the line, so three control points are left, giving two segments of five
    // samples.
    QTest::newRow("1.1 off: split at the first farthest point") << 3.3 << 5 * 2;
    QTest::newRow("on one line") << 0.0 << 2;
}

void TestDrawingController::smoothingSimplifies()
{
    QFETCH(double, middleY);
    QFETCH(int, count);
    const auto points = pointsOf({{0, 0}, {10, 0}, {20, middleY}, {30, 0}, {40, 0}});
    const auto result = StrokeOptimizer().optimizeStroke(points);
    QCOMPARE(int(result.size()), count);
    // First and last are the means of the first two and the last two input points.
    QCOMPARE(result.front().pos(), QPointF(5, 0));
    QCOMPARE(result.back().pos(), QPointF(35, 0));

    // With all points in one place the chord has no length. The distance to it must not break the
    // simplification, and what is left are the two ends.
    const auto same = pointsOf({{7, 7}, {7, 7}, {7, 7}, {7, 7}});
    const auto collapsed = StrokeOptimizer().optimizeStroke(same);
    QCOMPARE(int(collapsed.size()), 2);
    QCOMPARE(collapsed[0].pos(), QPointF(7, 7));
    QCOMPARE(collapsed[1].pos(), QPointF(7, 7));
}

void TestDrawingController::smoothingResamples()
{
    // A zigzag keeps every point through the simplification.
    std::vector<StrokePoint> points;
    for (int i = 0; i < 6; ++i)
        points.push_back({i * 20.0, i % 2 ? 60.0 : 0.0, 0.1 * (i + 1)});
    const auto result = StrokeOptimizer().optimizeStroke(points);
    // Six control points make five segments, each sampled five times with both of its ends, so the
    // output has 25 points and segment i begins at index 5 * i.
    QCOMPARE(int(result.size()), 5 * 5);
    // Each inner control point occurs twice in a row (end of a segment, start of the next).
    QCOMPARE(result[4].pos(), result[5].pos());
    QCOMPARE(result[9].pos(), result[10].pos());
    // Widths lag one control point: segment i carries the width of point i - 1.
    QCOMPARE(result[0].w, std::optional<double>(0.1));
    QCOMPARE(result[5].w, std::optional<double>(0.1));
    QCOMPARE(result[10].w, std::optional<double>(0.2));
    QCOMPARE(result[24].w, std::optional<double>(0.4));
    QCOMPARE(points[0].pos(), QPointF(0, 0)); // the input stays as it was

    // The same zigzag without widths: smoothing must not make up a width where the input has none,
    // as an unset width and a number are different things in the stored items.
    std::vector<StrokePoint> bare = points;
    for (auto &p : bare)
        p.w.reset();
    for (const StrokePoint &p : StrokeOptimizer().optimizeStroke(bare))
        QVERIFY(!p.w);
}

// Pins the stored text letter by letter, key order included. The colour 4278190080 is 0xFF000000
// in decimal. The pen thickness of 2.0 shows in the two freehand strokes, while the rectangle
// keeps the general 1.6. The pencil's 0.125 is rounded to 0.13 in the start point, the path and
// the left edge alike.
void TestDrawingController::goldenRecords()
{
    Board board(DrawConfig::Options{.penThickness = 2.0});
    board.stroke(PaintType::rectangle, {{10, 20}, {60, 40}, {110, 70}});
    board.stroke(PaintType::smoothLine, {{10, 10}, {20, 10}}, {0.5, 0.5});
    board.stroke(PaintType::simpleLine, {{0.125, 5}, {10, 5}, {20, 5.5}});
    const auto texts = board.texts();
    QCOMPARE(int(texts.size()), 3);
    QCOMPARE(QString::fromStdString(texts[0]),
             QStringLiteral(R"({"paintType":"rectangle","startPoint":{"x":10.0,"y":20.0},"endPoint":{"x":110.0,"y":70.0},)"
                            R"("path":"[]","color":"4278190080","thickness":1.6,"xLeft":10.0,"xRight":110.0,"yTop":20.0,)"
                            R"("yBottom":70.0,"widthType":0})"));
    QCOMPARE(QString::fromStdString(texts[1]),
             QStringLiteral(R"({"paintType":"smoothLine","startPoint":{"x":10.0,"y":10.0},"endPoint":{"x":20.0,"y":10.0},)"
                            R"("path":"[\"10.0-10.0-1.6\",\"20.0-10.0-1.6\"]","color":"4278190080","thickness":2.0,)"
                            R"("xLeft":10.0,"xRight":20.0,"yTop":10.0,"yBottom":10.0,"widthType":1})"));
    QCOMPARE(QString::fromStdString(texts[2]),
             QStringLiteral(R"({"paintType":"simpleLine","startPoint":{"x":0.13,"y":5.0},"endPoint":{"x":20.0,"y":5.5},)"
                            R"("path":"[\"0.13-5.0\",\"10.0-5.0\",\"20.0-5.5\"]","color":"4278190080","thickness":2.0,)"
                            R"("xLeft":0.13,"xRight":20.0,"yTop":5.0,"yBottom":5.5,"widthType":0})"));
    // The callback followed each stroke.
    QCOMPARE(int(board.calls.size()), 3);
    QCOMPARE(board.calls.front(), std::make_pair(true, false));
}

void TestDrawingController::pressureWidths_data()
{
    QTest::addColumn<double>("pressure");
    QTest::addColumn<double>("width");
    QTest::newRow("0.2") << 0.2 << 1.6;
    QTest::newRow("0.5") << 0.5 << 1.6;
    QTest::newRow("0.62") << 0.62 << 1.6;
    QTest::newRow("0.7") << 0.7 << 1.89;
    QTest::newRow("0.85") << 0.85 << 2.72;
    QTest::newRow("1.0") << 1.0 << 3.5;
}

void TestDrawingController::pressureWidths()
{
    QFETCH(double, pressure);
    QFETCH(double, width);
    Board board(DrawConfig::Options{.penThickness = 2.0});
    board.stroke(PaintType::smoothLine, {{10, 10}, {50, 10}}, {pressure, pressure});
    const StrokeRecord &record = board.controller.historyRecords().front();
    QCOMPARE(record.widthType, std::optional<int>(1));
    QCOMPARE(int(record.path.size()), 2);
    for (const PathItem &item : record.path) {
        QVERIFY(item.hasWidth());
        QCOMPARE(item.w, width);
    }
    // The committed drawable carries the same widths.
    board.controller.updateHistoryFromCenter();
    const auto &line = static_cast<const SmoothLine &>(*board.controller.historyRender().front());
    QCOMPARE(line.points.back().w, std::optional<double>(width));
}

// Full pressure asks for 3.5 at once, but a width may grow by no more than 0.05 from one stored
// point to the next, so the way up from 1.6 takes at least 38 points. Without the limit the line
// would jump in thickness where the pressure jumps.
void TestDrawingController::widthChangeLimit()
{
    // A zigzag keeps its points through smoothing; light pressure first, then full.
    std::vector<QPointF> points;
    std::vector<double> pressures;
    for (int i = 0; i < 14; ++i) {
        points.emplace_back(10 + i * 20.0, i % 2 ? 80.0 : 10.0);
        pressures.push_back(i < 4 ? 0.5 : 1.0);
    }
    Board board(DrawConfig::Options{.penThickness = 2.0});
    board.stroke(PaintType::smoothLine, points, pressures);
    const auto &path = board.controller.historyRecords().front().path;
    QVERIFY(path.size() > 20);
    QCOMPARE(path.front().w, 1.6);
    size_t firstWider = 0;
    while (firstWider < path.size() && path[firstWider].w == 1.6)
        ++firstWider;
    QVERIFY(firstWider > 7 && firstWider < path.size());
    QCOMPARE(path[firstWider].w, 1.65); // 3.5 wanted, 0.05 allowed per point
    // Starting at 8 misses no jump, because the check above found the first seven or more points
    // at 1.6. The small allowance covers the rounding of binary fractions when two stored widths
    // are subtracted.
    for (size_t i = 8; i < path.size(); ++i)
        QVERIFY(std::abs(path[i].w - path[i - 1].w) <= 0.05 + 1e-9);
}

// The pressure of the first point decides for the whole stroke, so the later 0.8 and 0.9 have no
// effect. On a phone even a real pressure is ignored. Both cases are stored with width type 0.
void TestDrawingController::pressureIgnored()
{
    // A first point without pressure: no widths at all, whatever follows.
    Board board;
    board.stroke(PaintType::smoothLine, {{10, 10}, {50, 10}, {90, 15}}, {0.0, 0.8, 0.9});
    const StrokeRecord &record = board.controller.historyRecords().front();
    QCOMPARE(record.widthType, std::optional<int>(0));
    for (const PathItem &item : record.path)
        QVERIFY(!item.hasWidth());
    QVERIFY(!board.texts().front().empty());
    QVERIFY(board.texts().front().find("\"widthType\":0") != std::string::npos);

    Board phone(DrawConfig::Options{.isPhone = true});
    phone.stroke(PaintType::smoothLine, {{10, 10}, {50, 10}}, {0.8, 0.8});
    QCOMPARE(phone.controller.historyRecords().front().widthType, std::optional<int>(0));
}

void TestDrawingController::freehandMoves()
{
    Board board;
    board.tool(PaintType::simpleLine);
    board.controller.startDraw({0, 0}, 0);
    // Distance is measured from the last point that was taken. 1.7² + 0.1² = 2.90 is too near; the
    // next move, still measured from (0, 0), has 1.7² + 0.5² = 3.14 and is taken. This thins out
    // the points of a freehand line, while the pen below keeps even a move of 0.1 because it
    // smooths its points afterwards.
    board.controller.drawing({1.7, 0.1}, 0); // squared distance 2.9
    QCOMPARE(int(board.controller.currentPoints().size()), 1);
    board.controller.drawing({1.7, 0.5}, 0); // 3.14
    QCOMPARE(int(board.controller.currentPoints().size()), 2);
    board.controller.endDraw({1.7, 0.5});

    // The pen takes every move.
    board.tool(PaintType::smoothLine);
    board.controller.startDraw({0, 0}, 0);
    board.controller.drawing({0.5, 0}, 0);
    board.controller.drawing({0.6, 0}, 0);
    QCOMPARE(int(board.controller.currentPoints().size()), 3);
}

// Whether a far sample is real shows only in the move after it. (405, 0) stays near (400, 0), so
// the jump is kept; (14, 0) goes back to where the line was, so (500, 500) is dropped. The lift
// repeats the last point and must not add an item: 5 points in give 5 items.
void TestDrawingController::farMoveKeepsStroke()
{
    Board board;
    // A fast move far away: the pointer really went there, the stroke goes on.
    board.stroke(PaintType::simpleLine, {{0, 0}, {10, 0}, {400, 0}, {405, 0}, {420, 0}});
    QCOMPARE(int(board.controller.historyRecords().back().path.size()), 5);
    QCOMPARE(board.controller.historyRecords().back().bounds.right, 420.0);
    // One stray sample far off is left out; the moves after it still count.
    board.stroke(PaintType::simpleLine, {{0, 0}, {10, 0}, {500, 500}, {14, 0}, {20, 0}});
    const auto &path = board.controller.historyRecords().back().path;
    QCOMPARE(int(path.size()), 4);
    QCOMPARE(path.back().point(), QPointF(20, 0));
}

// A pen that goes down and up without a move leaves no stroke, and the callback stays silent, so a
// mere touch does not mark the note as changed.
void TestDrawingController::penTap()
{
    Board board;
    board.tool(PaintType::smoothLine);
    board.controller.startDraw({10, 10}, 0.5);
    QVERIFY(board.controller.isDrawing());
    board.controller.endDraw({10, 10});
    QVERIFY(!board.controller.isDrawing());
    QVERIFY(board.texts().empty());
    QVERIFY(board.calls.empty());
}

// After a cancel the lift of the pointer can still arrive. It must find no stroke to finish, or
// the cancelled line would be stored after all.
void TestDrawingController::cancelledStroke()
{
    Board board;
    board.tool(PaintType::simpleLine);
    board.controller.startDraw({10, 10}, 0);
    board.controller.drawing({30, 10}, 0);
    board.controller.cancelDraw();
    QVERIFY(!board.controller.isDrawing()); // the change timer is not held up
    QVERIFY(!board.controller.currentContent());
    board.controller.endDraw({40, 10}); // a late lift stores nothing
    QVERIFY(board.texts().empty());
}

// The first point is the centre and the second lies on the circle. The offset (3, 4) gives a
// radius of 5, so the box runs from 95 to 105 both ways and is larger than the box of the two
// points. The board's extent has to use this box.
void TestDrawingController::circleBounds()
{
    Board board;
    board.stroke(PaintType::circle, {{100, 100}, {103, 104}});
    QCOMPARE(board.controller.historyRecords().front().bounds, (StrokeBox{95, 105, 95, 105}));
    QCOMPARE(board.controller.maxRight(), 105);
}

// Zero is an ordinary coordinate here. A box whose left and top are 0 must not be mistaken for one
// that has not been filled yet.
void TestDrawingController::strokeAtOrigin()
{
    Board board;
    board.stroke(PaintType::simpleLine, {{0, 0}, {5, 5}, {10, 10}});
    QCOMPARE(board.controller.historyRecords().front().bounds, (StrokeBox{0, 10, 0, 10}));
}

// Undo on an empty history and redo at its end do nothing and do not call back; of the three steps
// after the calls are cleared, two are counted. The merge comes first because historyRender() has
// no drawable before it. Holding the pointer of the first drawable allows a test of identity, not
// just of equal content.
void TestDrawingController::undoRedo()
{
    Board board;
    board.controller.undo();
    board.controller.redo();
    QVERIFY(board.calls.empty());
    for (int i = 0; i < 3; ++i)
        board.stroke(PaintType::rectangle, {{10.0 * i, 10}, {10.0 * i + 5, 20}});
    const auto all = board.texts();
    board.calls.clear();
    board.controller.updateHistoryFromCenter();
    const PaintContentPtr first = board.controller.historyRender().front();
    board.controller.undo();
    // Records are not read again: the same drawable comes back.
    QCOMPARE(board.controller.historyRender().front(), first);
    QCOMPARE(board.texts(), std::vector<std::string>(all.begin(), all.begin() + 2));
    QCOMPARE(int(board.controller.historyRender().size()), 2);
    board.controller.redo();
    QCOMPARE(board.texts(), all);
    QCOMPARE(int(board.controller.historyRender().size()), 3);
    board.controller.redo(); // at the end
    QCOMPARE(int(board.calls.size()), 2);
}

// Two undos leave one stroke in force. Drawing then cuts off the two undone records and puts the
// new one in their place, so there are 2 records and the index is 2, and a redo has nothing to
// bring back.
void TestDrawingController::drawingAfterUndoDropsRecords()
{
    Board board;
    for (int i = 0; i < 3; ++i)
        board.stroke(PaintType::rectangle, {{10.0 * i, 10}, {10.0 * i + 5, 20}});
    board.controller.undo();
    board.controller.undo();
    board.stroke(PaintType::straightLine, {{0, 0}, {50, 50}});
    QCOMPARE(int(board.controller.historyRecords().size()), 2);
    QCOMPARE(board.controller.currentIndex(), 2);
    QCOMPARE(board.controller.historyRecords().back().paintType, QStringLiteral("straightLine"));
    board.controller.redo();
    QCOMPARE(board.controller.currentIndex(), 2);
}

// What is shown and what is stored differ on purpose: the drawable is white on the dark board,
// while the record keeps black, 4278190080. Storing the shown colour would make the ink wrong as
// soon as the theme changes.
void TestDrawingController::darkThemeInk()
{
    Board board;
    board.controller.setIsDark(true);
    board.controller.setColor(kBlack, true);
    board.tool(PaintType::smoothLine);
    board.controller.startDraw({10, 10}, 0);
    QCOMPARE(board.controller.currentContent()->paint.color, kWhite);
    board.controller.drawing({40, 10}, 0);
    board.controller.endDraw({40, 10});
    QVERIFY(board.texts().front().find("\"color\":\"4278190080\"") != std::string::npos);
}

// clear() empties the history but leaves the stroke under the pointer alone. That stroke is then
// stored as the first of the new history, so the index starts again at 1.
void TestDrawingController::clearKeepsStrokeInProgress()
{
    Board board;
    board.stroke(PaintType::rectangle, {{10, 10}, {20, 20}});
    board.tool(PaintType::straightLine);
    board.controller.startDraw({0, 0}, 0);
    board.controller.clear();
    QVERIFY(board.texts().empty());
    board.controller.drawing({30, 30}, 0);
    board.controller.endDraw({30, 30});
    QCOMPARE(int(board.texts().size()), 1);
    QCOMPARE(board.controller.currentIndex(), 1);
}

// The weight remembered is the one that goes with the tool in use: 3.0 was set while the pen was
// active and does not reach the eraser, which reports 1.6. removeLastPen() puts the stand-by
// values back, so a second return to the old tool finds defaultPen.
void TestDrawingController::toolSettings()
{
    Board board;
    // The one-shot eraser remembers the tool and gives it back.
    board.controller.setThickness(3.0);
    board.controller.setLastPen();
    QCOMPARE(board.controller.lastPen(), PaintType::smoothLine);
    QCOMPARE(board.controller.lastPenWeight(), 3.0);
    board.controller.setPaintType(PaintType::eraser);
    board.controller.setLastPen();
    QCOMPARE(board.controller.lastPenWeight(), 1.6);
    QCOMPARE(board.controller.lastColor(), kWhite);
    board.controller.removeLastPen();
    QCOMPARE(board.controller.lastPen(), PaintType::defaultPen);
    QCOMPARE(board.controller.lastColor(), QColor::fromRgba(0xDD000000u));

    board.controller.setIsDark(true);
    QCOMPARE(board.config.normalColor(), kWhite);
    // The eraser paints the board background while drawn and clears once committed.
    board.controller.startDraw({5, 5}, 0);
    QCOMPARE(board.controller.currentContent()->paint.color, QColor(0xFF1E1E1Eu));
    QCOMPARE(board.controller.currentContent()->paint.blendMode, QPainter::CompositionMode_Clear);
}

// A finished stroke repaints just the centre layer, which spares the deep layer with all the older
// strokes. Merging hands over the same object without building it again, and the return value
// false tells the caller that nothing was waiting. An eraser cannot wait there, since it clears
// what lies in the deep list.
void TestDrawingController::centerMerge()
{
    Board board;
    QSignalSpy center(&board.controller, &DrawingController::centerRepaint);
    QSignalSpy deep(&board.controller, &DrawingController::deepRepaint);
    board.stroke(PaintType::rectangle, {{10, 10}, {20, 20}});
    QCOMPARE(int(board.controller.historyCenter().size()), 1);
    QVERIFY(board.controller.historyRender().empty());
    QCOMPARE(center.count(), 1);
    QCOMPARE(deep.count(), 0);
    const PaintContentPtr finished = board.controller.historyCenter().front();
    // A tool change merges: the same object joins the deep list.
    board.controller.setPaintType(PaintType::circle);
    QCOMPARE(board.controller.historyRender().front(), finished);
    QVERIFY(board.controller.historyCenter().empty());
    QVERIFY(!board.controller.updateHistoryFromCenter());
    // An eraser stroke merges at once.
    board.stroke(PaintType::eraser, {{0, 0}, {30, 30}});
    QCOMPARE(int(board.controller.historyRender().size()), 2);
}

// Strokes drawn live are compared with the same strokes read from their texts, both as records and
// as drawables. The live board has to be merged first, or its render list would lack what still
// waits in the centre. Loading also gives each drawable its place in the history as currentIndex.
void TestDrawingController::loadRoundTrip()
{
    Board board(DrawConfig::Options{.penThickness = 2.0});
    board.stroke(PaintType::smoothLine, {{10, 10}, {40, 30}, {80, 12}, {120, 60}}, {0.5, 0.7, 0.9, 1.0});
    board.stroke(PaintType::lightPen, {{5, 5}, {25, 5}, {45, 9}});
    board.stroke(PaintType::square, {{100, 100}, {60, 70}});
    board.stroke(PaintType::eraser, {{0, 0}, {30, 30}});
    board.controller.updateHistoryFromCenter();
    const auto texts = board.texts();
    const auto drawn = board.controller.historyRender();

    Board loaded(DrawConfig::Options{.penThickness = 2.0});
    loaded.controller.setRenderHistory({}, 4400, 6290, texts);
    QCOMPARE(loaded.texts(), texts); // byte for byte
    QCOMPARE(loaded.controller.historyRecords(), board.controller.historyRecords());
    const auto &render = loaded.controller.historyRender();
    QCOMPARE(render.size(), drawn.size());
    for (size_t i = 0; i < render.size(); ++i) {
        QCOMPARE(render[i]->type, drawn[i]->type);
        QCOMPARE(render[i]->paint.width, drawn[i]->paint.width);
        QCOMPARE(render[i]->paint.blendMode, drawn[i]->paint.blendMode);
        if (render[i]->type != PaintType::eraser) // a live eraser shows the background colour
            QCOMPARE(render[i]->paint.color, drawn[i]->paint.color);
        QCOMPARE(render[i]->currentIndex, std::optional<int>(int(i)));
    }
    const auto &pen = static_cast<const SmoothLine &>(*render[0]);
    QCOMPARE(pen.points, static_cast<const SmoothLine &>(*drawn[0]).points);
    QCOMPARE(pen.widthType, 1);
    QVERIFY(!pen.isOld);

    // Saved through the note's list and read back: the same texts again.
    const OrderedJson paint = loaded.controller.historyDataJson();
    Board again;
    again.controller.setRenderHistory({}, 4400, 6290, paint);
    QCOMPARE(again.controller.historyDataJson(), paint);
    QCOMPARE(again.controller.maxRight(), board.controller.maxRight());
}

void TestDrawingController::noteFileRoundTrip()
{
    // A note whose strokes the board wrote: its file read back, the strokes
    // opened on a board and stored again give the same file, byte for byte.
    Board board(DrawConfig::Options{.penThickness = 2.0});
    board.stroke(PaintType::smoothLine, {{10, 10}, {40, 30}, {80, 12}, {120, 60}}, {0.5, 0.7, 0.9, 1.0});
    board.stroke(PaintType::ellipse, {{-10, 10}, {40, 60}});
    board.stroke(PaintType::simpleLine, {{5, -5}, {25, 5}, {45, 9}});
    Entity note(QStringLiteral("3.5.6"), Entity::NewOptions{.id = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301")});
    Entity::Update update;
    update.paint = board.controller.strokeList();
    note.update(update);
    const std::string file = compactBytes(note.toJson());

    QString error;
    std::optional<Entity> opened = Entity::fromMap(QStringLiteral("3.5.6"), OrderedJson::parse(file), note.id, 0, &error);
    QVERIFY2(opened, qPrintable(error));
    Board reopened;
    reopened.controller.setRenderHistory({}, 4400, 6290, opened->paint);
    QCOMPARE(int(reopened.controller.historyRender().size()), 3);
    Entity::Update again;
    again.paint = reopened.controller.strokeList();
    // No update time is passed. init() holds the clock still, so a time taken from it is the same
    // in both writes and the files can be compared byte for byte.
    opened->update(again);
    QCOMPARE(compactBytes(opened->toJson()), file);
}

// Negative numbers put two dashes in a row into the text, "-20.0--10.0", and splitting at each
// dash would lose or shift items. The path therefore goes through writing, reading, a lasso move
// and another reading, and its length is checked along the way.
void TestDrawingController::negativeCoordinates()
{
    Board board;
    board.stroke(PaintType::simpleLine, {{-20, -10}, {-5, -8}, {30, 5}});
    board.stroke(PaintType::smoothLine, {{-40, 10}, {-10, -30}}, {0.8, 0.8});
    const auto texts = board.texts();
    QVERIFY(texts[0].find("-20.0--10.0") != std::string::npos);

    Board loaded;
    loaded.controller.setRenderHistory({}, 4400, 6290, texts);
    const auto &records = loaded.controller.historyRecords();
    QCOMPARE(records[0].path.size(), size_t(3));
    QCOMPARE(records[0].path[0].point(), QPointF(-20, -10));
    QCOMPARE(records[0].path[1].point(), QPointF(-5, -8));
    QCOMPARE(records[0].bounds, (StrokeBox{-20, 30, -10, 5}));
    QCOMPARE(records[1].path[1].point(), QPointF(-10, -30));
    QVERIFY(records[1].path[1].hasWidth());

    // A lasso move keeps every item, minus signs included.
    loaded.stroke(PaintType::selectPenNew, square(-60, -60, 120));
    // The two strokes and the lasso itself, which is part of the selection. The move by (-3, -4)
    // then takes (-20, -10) to (-23, -14) and (-10, -30) to (-13, -34).
    QCOMPARE(int(loaded.controller.selection().size()), 3);
    loaded.controller.selectMove({0, 0}, {-3, -4});
    loaded.controller.selectMoveEnd();
    loaded.controller.selectSave();
    const auto &moved = loaded.controller.historyRecords();
    QCOMPARE(moved[0].path.size(), size_t(3));
    QCOMPARE(moved[0].path[0].point(), QPointF(-23, -14));
    Board reloaded;
    reloaded.controller.setRenderHistory({}, 4400, 6290, loaded.texts());
    QCOMPARE(reloaded.controller.historyRecords()[1].path[1].point(), QPointF(-13, -34));
    QCOMPARE(reloaded.controller.historyRecords()[0].path.size(), size_t(3));
}

// Loading is forgiving but loses nothing: a text that cannot be understood is kept as it was and
// given back on saving. The skipped empty text shifts the later ones, so texts[2] is found at
// place 1. The legacy record has no bounds, and they are worked out from its ends and items: the
// item at y = 14 sets the bottom below the end point at 9.
void TestDrawingController::loadedRecords()
{
    const std::vector<std::string> texts = {
        // A legacy pen record with object items and no bounds.
        R"({"paintType":"smoothLine","startPoint":{"x":1.0,"y":1.0},"endPoint":{"x":9.0,"y":9.0},)"
        R"("path":"[{\"x\":2.0,\"y\":2.0,\"x2\":3.0,\"y2\":3.0,\"w\":2.0},{\"x\":4.0,\"y\":14.0}]",)"
        R"("color":"4278190080","thickness":2.0})",
        "",
        "not a stroke",
        R"({"paintType":"picture","picture":"{FILE}/missing.png||100||https://host/missing.png","width":900,"height":1300})",
        // Integers where doubles are expected, and an item that cannot be read.
        R"({"paintType":"simpleLine","startPoint":{"x":1,"y":2},"endPoint":{"x":3,"y":4},"path":"[\"1-2\",\"x\",\"3-4-5\"]",)"
        R"("color":"4278190080","thickness":2,"xLeft":1,"xRight":3,"yTop":2,"yBottom":4,"widthType":0})",
        R"({"paintType":"text","startPoint":{"x":1.0,"y":1.0},"endPoint":{"x":1.0,"y":1.0},"path":"[]","color":"1","thickness":1.0})",
    };
    Board board;
    board.controller.setIsDark(true);
    board.controller.setRenderHistory({}, 4400, 6290, texts);
    const auto kept = board.texts();
    QCOMPARE(int(kept.size()), 5); // the empty text is skipped; everything else is kept as it was
    QCOMPARE(kept[0], texts[0]);
    QCOMPARE(kept[1], texts[2]);
    QCOMPARE(kept[2], texts[3]);
    const auto &records = board.controller.historyRecords();
    QCOMPARE(records[0].bounds, (StrokeBox{1, 9, 1, 14}));
    QVERIFY(!records[1].readable);
    // A picture makes no drawable here, but its width and height still count towards the board's
    // extent. Otherwise the page could be cut off at the last stroke.
    QVERIFY(records[2].isPicture());
    QCOMPARE(board.controller.maxRight(), 900);
    QCOMPARE(board.controller.maxBottom(), 1300);
    // The item that cannot be read stays in the path with its flag off, which keeps the places of
    // its neighbours.
    QVERIFY(!records[3].path[1].readable());

    const auto &render = board.controller.historyRender();
    QCOMPARE(int(render.size()), 2); // the legacy pen and the simple line
    const auto &legacy = static_cast<const SmoothLine &>(*render[0]);
    QVERIFY(legacy.isOld);
    QCOMPARE(legacy.widthType, 1);
    QCOMPARE(legacy.points[0].x2, std::optional<double>(3.0));
    QCOMPARE(legacy.points[0].w, std::optional<double>(2.0));
    QVERIFY(!legacy.points[1].x2);
    QCOMPARE(legacy.paint.color, kWhite); // black ink shows white on the dark board
    // currentIndex is the place in the history, 3, and not the place in this list, 1, because the
    // records between them have no drawable. Code that goes from a drawable to its record has to
    // use this index.
    QCOMPARE(render[1]->currentIndex, std::optional<int>(3));
}

// The window is 100 by 100. Stroke 3 passes right through it at y = 40 but is left out, as its
// ends and its centre at x = -175 are outside; boxTest() has the same case. After the window moves
// to x = 100, its end at 150 falls inside and it is shown.
void TestDrawingController::viewportCulling()
{
    Board board;
    board.controller.setRenderHistory({}, 100, 100);
    board.stroke(PaintType::rectangle, {{10, 10}, {20, 20}});         // inside
    board.stroke(PaintType::rectangle, {{150, 10}, {180, 20}});       // outside
    board.stroke(PaintType::rectangle, {{-100, -50}, {180, 130}});    // centre inside
    board.stroke(PaintType::straightLine, {{-500, 40}, {150, 40}});   // crosses, centre and ends outside
    board.controller.updateRenderHistory();
    std::vector<int> shown;
    for (const auto &d : board.controller.historyRender())
        shown.push_back(*d->currentIndex);
    QCOMPARE(shown, (std::vector<int>{0, 2}));

    // Scrolling the window moves the drawables into board coordinates.
    board.controller.setRenderHistory({100, 0}, 100, 100);
    shown.clear();
    for (const auto &d : board.controller.historyRender())
        shown.push_back(*d->currentIndex);
    QCOMPARE(shown, (std::vector<int>{1, 2, 3})); // an edge of each lies in the new window
    const auto &shape = static_cast<const ShapeContent &>(*board.controller.historyRender().front());
    // Drawables hold coordinates relative to the window: 150 on the board becomes 150 - 100 = 50.
    // The record is not touched by this, so each new offset needs new drawables.
    QCOMPARE(shape.startPoint, QPointF(50, 10));
}

namespace {

// 600 short pen and pencil strokes in 20 rows of 30, 300 apart.
std::vector<std::string> strokeRows()
{
    // The last column starts at 10 + 29 * 140 = 4070 and the last row at 10 + 19 * 300 = 5710, so
    // all 600 lie inside a viewport of 4400 by 6290. Stroke i stands in row i / 30 and column i %
    // 30; the counts expected by the tests below follow from this.
    std::vector<std::string> texts;
    for (int i = 0; i < 600; ++i) {
        StrokeRecord record;
        record.paintType = i % 3 == 0 ? QStringLiteral("simpleLine") : QStringLiteral("smoothLine");
        record.widthType = 1;
        const double x = 10 + (i % 30) * 140.0;
        const double y = 10 + (i / 30) * 300.0;
        for (int k = 0; k < 40; ++k)
            record.path.push_back(PathItem{x + k, y + (k % 2) * 3.5, 1.5, std::uint8_t(PathItem::Readable | PathItem::HasWidth)});
        record.startPoint = {x, y};
        record.endPoint = {x + 39, y + 3.5};
        record.bounds = {x, x + 39, y, y + 3.5};
        texts.push_back(writeStrokeRecord(record));
    }
    return texts;
}

// Every stroke of the render list is shown once, in history order, as its own record makes it at
// `offset`.
void checkRenderList(const DrawingController &controller, const QPointF &offset, int expected)
{
    // Index order is checked strictly, so a stroke shown twice or out of turn fails. The drawable
    // is compared with one freshly made from the record its index names, which catches a list
    // whose indices and contents have drifted apart. A failed check here leaves just this helper,
    // and the calling test goes on with the failure noted.
    const auto &render = controller.historyRender();
    QCOMPARE(int(render.size()), expected);
    int last = -1;
    for (const auto &drawable : render) {
        const int index = *drawable->currentIndex;
        QVERIFY(index > last);
        last = index;
        // The casts below go by the type of the fresh drawable and rely on the comparison of types
        // that comes first.
        const auto made = dataToPaintContent(controller.historyRecords()[size_t(index)], index, offset, false);
        QCOMPARE(drawable->type, made->type);
        if (made->type == PaintType::smoothLine) {
            QVERIFY(static_cast<const SmoothLine &>(*drawable).points == static_cast<const SmoothLine &>(*made).points);
        } else if (made->type == PaintType::rectangle) {
            QCOMPARE(static_cast<const ShapeContent &>(*drawable).startPoint, static_cast<const ShapeContent &>(*made).startPoint);
        } else {
            QCOMPARE(static_cast<const PathContent &>(*drawable).outline(), static_cast<const PathContent &>(*made).outline());
        }
    }
}

} // namespace

void TestDrawingController::manyStrokesShown()
{
    // Enough strokes that reading and making drawables run in parts: every
    // stroke in view is shown once, in history order, made from its own record.
    const std::vector<std::string> texts = strokeRows();
    Board board;
    board.controller.setRenderHistory({}, 4400, 6290, texts);
    const auto check = [&](const QPointF &offset, int expected) { checkRenderList(board.controller, offset, expected); };
    check({}, 600);
    QCOMPARE(board.controller.getHistoryData()[599], texts[599]);
    // Scrolled down by 10 rows: rows 10 to 19 remain in view.
    board.controller.setRenderHistory({0, 3000}, 4400, 2990);
    check({0, 3000}, 300);
    board.controller.undo();
    check({0, 3000}, 299);
}

void TestDrawingController::partialListAtOpen_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<int>("shown");
    // The rest of the strokes are made on a worker: the list is then the whole one.
    QTest::newRow("completed on a worker") << QStringLiteral("worker") << QPointF() << 600;
    QTest::newRow("completed when no paint asks") << QString() << QPointF() << 600;
    // Whatever needs every stroke completes the list first.
    QTest::newRow("completed for undo") << QStringLiteral("undo") << QPointF() << 599;
    QTest::newRow("completed for a stroke") << QStringLiteral("stroke") << QPointF() << 601;
    QTest::newRow("completed for a lasso") << QStringLiteral("lasso") << QPointF() << 600;
    // With the top at 1258, row 4 at 1210 is above the viewport and row 5 at 1510 is the first
    // inside. Rows 5 to 19 are 15 rows of 30 strokes.
    QTest::newRow("completed for a moved viewport") << QStringLiteral("scroll") << QPointF(0, 1258) << 450;
    QTest::newRow("completed at once") << QStringLiteral("now") << QPointF() << 600;
}

void TestDrawingController::partialListAtOpen()
{
    // A big board opened with the part the page shows first: its deep list holds at first only
    // the strokes that may reach into that part, and later every stroke of the viewport, in
    // history order, as if it had been made whole at once.
    QFETCH(QString, meanwhile);
    QFETCH(QPointF, offset);
    QFETCH(int, shown);
    // Lowers the number of strokes from which work goes to a worker, so that 600 are enough to
    // take that way. The rollback restores the shared setting when the test ends, a failed one
    // included.
    const QScopedValueRollback async(DrawingController::asyncDrawables, size_t(100));
    Board board;
    DrawingController &controller = board.controller;
    QSignalSpy completed(&controller, &DrawingController::renderListCompleted);
    const StrokeBox shownFirst{0, 600, 0, 500};
    controller.setRenderHistory({}, 4400, 6290, StrokeList(strokeRows()), shownFirst);
    // Rows 0 and 1, columns 0 to 4 reach within 100 of the part.
    checkRenderList(controller, {}, 10);
    QVERIFY(controller.partialBox() == shownFirst);
    const quint64 partial = controller.renderGeneration();
    // The same viewport again (the page's geometry as it is set up) leaves the list as it is.
    controller.setRenderHistory({}, 4400, 6290);
    // An unchanged generation shows that the list was not built again. Setting the same viewport
    // must neither throw the partial list away nor complete it early.
    QCOMPARE(controller.renderGeneration(), partial);

    if (meanwhile == QLatin1String("worker")) {
        controller.startRenderCompletion();
        // The result is handed over through the event loop, so however fast the worker is, the
        // list is still partial until events are processed by the wait below.
        QVERIFY(controller.partialBox()); // not yet: the worker makes the rest
        QTRY_VERIFY(!controller.partialBox());
        QCOMPARE(completed.size(), 1);
    } else if (meanwhile == QLatin1String("undo")) {
        controller.undo();
    } else if (meanwhile == QLatin1String("stroke")) {
        board.stroke(PaintType::rectangle, {{100, 3000}, {200, 3100}});
        // The history index of the new stroke is 600. It may join the deep list only behind the
        // strokes that were missing, or the painting order would be wrong.
        controller.updateHistoryFromCenter(); // merged after the history it follows
    } else if (meanwhile == QLatin1String("lasso")) {
        // Around the first stroke of row 10, which the partial list does not hold.
        board.stroke(PaintType::selectPenNew, square(0, 2990, 60));
        const auto &selection = controller.selection();
        QCOMPARE(int(selection.size()), 2); // the stroke and the lasso
        // Row 10, column 0 is stroke 10 * 30 = 300, at (10, 3010), within the lasso from (0, 2990)
        // to (60, 3050). Finding it proves that the lasso looks at the whole history and not at
        // the 10 drawables present so far.
        QCOMPARE(selection.front().index, 300);
        // Hidden from the deep list while selected, and there only once.
        const auto &render = controller.historyRender();
        QCOMPARE(int(std::count_if(render.begin(), render.end(),
                                   [](const PaintContentPtr &d) { return d->currentIndex == std::optional<int>(300); })),
                 1);
        // The place in the list equals the history index because the list is complete by now. The
        // empty drawable holds the slot until selectSave() puts the stroke back, which the check
        // at the end depends on.
        QCOMPARE(render[300]->type, PaintType::empty);
        controller.selectSave();
    } else if (meanwhile == QLatin1String("scroll")) {
        controller.setRenderHistory(offset, 4400, 6290);
        QTRY_VERIFY(!controller.isViewportPending());
    } else if (meanwhile == QLatin1String("now")) {
        controller.completeRenderList();
        // Completing the list replaces one generation by another. The record of it names both and
        // the box that was already right, so that a user of the list can tell this step from a
        // real change of the strokes.
        const std::optional<DrawingController::RenderCompletion> &completion = controller.renderCompletion();
        QVERIFY(completion);
        QCOMPARE(completion->from, partial);
        QCOMPARE(completion->to, controller.renderGeneration());
        QVERIFY(completion->box == shownFirst);
    } else {
        // Nothing asks for the rest here, so the board has to start the work by itself after its
        // waiting time. The extra 2000 ms leave room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.partialBox(), DrawingController::kCompletionWaitMs + 2000);
    }
    QVERIFY(!controller.partialBox());
    checkRenderList(controller, offset, shown);
    QTest::qWait(20); // a completion dropped meanwhile changes nothing when it ends
    QVERIFY(!controller.partialBox());
    checkRenderList(controller, offset, shown);
    // The count of stored strokes is apart from the count shown: after the scroll 450 are in view
    // but 600 are kept. A partial or moved list must never shorten what would be saved.
    const int kept = meanwhile == QLatin1String("undo") ? 599 : meanwhile == QLatin1String("stroke") ? 601 : 600;
    QCOMPARE(int(controller.getHistoryData().size()), kept);
}

void TestDrawingController::nearbyViewportPrepared_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<int>("shown");
    // Rows 5 to 19 meet the viewport a page further down.
    QTest::newRow("taken when ready") << QString() << QPointF(0, 1258) << 450;
    // The last stroke is undone and another drawn in its place before the drawables are ready.
    QTest::newRow("stroke changed meanwhile") << QStringLiteral("redraw") << QPointF(0, 1258) << 450;
    QTest::newRow("moved back meanwhile") << QStringLiteral("back") << QPointF() << 600;
    // Every thread of the process's shared pool is held by other work meanwhile: the board's own
    // workers make the drawables all the same.
    QTest::newRow("shared workers busy") << QStringLiteral("busy") << QPointF(0, 1258) << 450;
}

void TestDrawingController::nearbyViewportPrepared()
{
    // A scroll into the next page of a big board makes the drawables of the new viewport on a worker;
    // until they are there the board keeps its viewport, which still holds what is in view.
    QFETCH(QString, meanwhile);
    QFETCH(QPointF, offset);
    QFETCH(int, shown);
    const QScopedValueRollback async(DrawingController::asyncDrawables, size_t(100));
    Board board;
    board.controller.setRenderHistory({}, 4400, 6290, strokeRows());
    QSignalSpy moved(&board.controller, &DrawingController::viewportChanged);
    // The semaphores are shared because tasks in the global pool can outlive this function. The
    // guard releases far more permits than there are waiting tasks on every way out, a failed
    // check included; otherwise the pool would stay blocked for later tests until the tasks time
    // out.
    auto release = std::make_shared<QSemaphore>();
    const auto letGo = qScopeGuard([release] { release->release(1000); });
    if (meanwhile == QLatin1String("busy")) {
        QThreadPool *shared = QThreadPool::globalInstance();
        auto held = std::make_shared<QSemaphore>();
        for (int i = 0; i < shared->maxThreadCount(); ++i) {
            shared->start([release, held] {
                held->release();
                (void)release->tryAcquire(1, 30000);
            });
        }
        // Waits until each task has reported in, so every thread of the global pool is truly
        // occupied before the viewport moves. Without this the row could pass by luck on a free
        // thread.
        QVERIFY(held->tryAcquire(shared->maxThreadCount(), 5000));
    }
    board.controller.setRenderHistory({0, 1258}, 4400, 6290);
    // Until the new drawables are ready, the offset and the list must both stay as they were. If
    // one changed before the other, the strokes would be painted at the wrong place.
    QVERIFY(board.controller.isViewportPending());
    QCOMPARE(board.controller.viewOffset(), QPointF());
    checkRenderList(board.controller, {}, 600);
    if (meanwhile == QLatin1String("redraw")) {
        board.controller.undo();
        board.stroke(PaintType::rectangle, {{100, 3000}, {200, 3100}});
    } else if (meanwhile == QLatin1String("back")) {
        // Going back to the viewport still in force cancels the pending one at once, as there is
        // nothing to prepare.
        board.controller.setRenderHistory({}, 4400, 6290);
        QVERIFY(!board.controller.isViewportPending());
    }
    QTRY_VERIFY(!board.controller.isViewportPending());
    QTest::qWait(50); // a dropped job finishes without moving anything
    // The signal comes once for a finished move and not at all when the move was taken back, so a
    // listener repaints no more than needed.
    QCOMPARE(moved.size(), offset.isNull() ? 0 : 1);
    QCOMPARE(board.controller.viewOffset(), offset);
    checkRenderList(board.controller, offset, shown);
}

// The large rectangle starts at 500 and has its centre at 1500, and the line starts at 300; both
// are clear of the lasso, which ends at 200. The lasso stands last in the selection, and its index
// is not in the history, which stays at 3.
void TestDrawingController::lassoSelectsByBox()
{
    Board board;
    board.stroke(PaintType::rectangle, {{10, 20}, {110, 70}});
    board.stroke(PaintType::rectangle, {{500, 500}, {2500, 2500}}); // large, outside the lasso
    board.stroke(PaintType::straightLine, {{300, 300}, {320, 330}});
    board.calls.clear();
    QSignalSpy select(&board.controller, &DrawingController::selectRepaint);
    board.stroke(PaintType::selectPenNew, square(0, 0, 200));
    QCOMPARE(board.controller.currentIndex(), 3); // the lasso adds nothing to the history
    const auto &selection = board.controller.selection();
    QCOMPARE(int(selection.size()), 2); // the first rectangle and the lasso
    QCOMPARE(selection[0].index, 0);
    QCOMPARE(selection[1].drawable->type, PaintType::selectPenNew);
    // A selected stroke is replaced in the deep list by an empty drawable with the same index. The
    // list keeps its length and order, the stroke is not painted twice, and committing can put it
    // back into the same slot.
    QCOMPARE(board.controller.historyRender()[0]->type, PaintType::empty);
    QCOMPARE(board.controller.historyRender()[0]->currentIndex, std::optional<int>(0));
    QCOMPARE(int(board.controller.historySelected().size()), 2);
    QVERIFY(board.controller.isDeepDirty());
    QCOMPARE(select.count(), 1);
    QCOMPARE(board.calls.back(), std::make_pair(true, true));

    // A tool change commits the selection through the tool bar's ensureSelectSave.
    board.controller.ensureSelectSave();
    QVERIFY(board.controller.selection().empty());
    QCOMPARE(board.controller.historyRender()[0]->type, PaintType::rectangle);
}

// With a step of 10 the L has 30 + 31 = 61 items, with a step of 25 it has 12 + 13 = 25. Both have
// the same box around an empty middle, where the lasso sits. The long stroke is judged by its
// parts and not picked; the short one is judged by its box alone and is picked.
void TestDrawingController::lassoLongStrokes_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("selected");
    // An L from (0, 0) to (300, 0) to (300, 300); the lasso sits at its box's centre.
    QTest::newRow("31 or more items: chunks decide") << 10.0 << false;
    QTest::newRow("30 items or fewer: the box decides") << 25.0 << true;
}

void TestDrawingController::lassoLongStrokes()
{
    QFETCH(double, step);
    QFETCH(bool, selected);
    std::vector<QPointF> points;
    for (double x = 0; x < 300; x += step)
        points.emplace_back(x, 0);
    for (double y = 0; y <= 300; y += step)
        points.emplace_back(300, y);
    Board board;
    board.stroke(PaintType::simpleLine, points);
    // Guards the premise of the row: if fewer points were kept than were drawn, the stroke could
    // fall on the other side of 30 items and the result would prove nothing.
    QCOMPARE(board.controller.historyRecords().front().path.size() > 30, !selected);
    board.stroke(PaintType::selectPenNew, square(140, 140, 20));
    QCOMPARE(!board.controller.selection().empty(), selected);

    // A lasso over part of the stroke itself picks it by its chunk.
    board.controller.ensureSelectSave();
    // The upright leg at x = 300 runs through this lasso from y = 150 to 190, so the stroke must
    // be selected in both rows.
    board.stroke(PaintType::selectPenNew, square(280, 150, 40));
    QVERIFY(!board.controller.selection().empty());
}

// A lasso that catches nothing must leave no trace: no selection, not even the lasso itself, and
// unchanged texts. It still merges the centre list, since the strokes have to be in the deep list
// before any of them could be hidden there.
void TestDrawingController::lassoSelectsNothing()
{
    Board board;
    board.stroke(PaintType::rectangle, {{10, 20}, {110, 70}});
    QCOMPARE(int(board.controller.historyCenter().size()), 1);
    const auto before = board.texts();
    board.stroke(PaintType::selectPenNew, square(1000, 1000, 50));
    QVERIFY(board.controller.selection().empty());
    QVERIFY(board.controller.historySelected().empty());
    QCOMPARE(board.texts(), before);
    QVERIFY(board.controller.historyCenter().empty()); // merged into the deep layer
    QCOMPARE(int(board.controller.historyRender().size()), 1);
}

// Enough strokes to show a wrong order or a mixed-up index. Selection entry, drawable and render
// slot must agree for each i, and after the move by 100 each stroke has to be back in its own
// slot. The rectangle at 2000 is outside the lasso and must not move.
void TestDrawingController::lassoManyStrokes()
{
    Board board;
    for (int i = 0; i < 40; ++i)
        board.stroke(PaintType::simpleLine, {{10.0 + i * 10, 10}, {12.0 + i * 10, 30}, {14.0 + i * 10, 50}});
    board.stroke(PaintType::rectangle, {{2000, 2000}, {2100, 2100}});
    board.stroke(PaintType::selectPenNew, square(0, 0, 600));
    const auto &selection = board.controller.selection();
    QCOMPARE(int(selection.size()), 41);
    for (int i = 0; i < 40; ++i) {
        QCOMPARE(selection[size_t(i)].index, i);
        QCOMPARE(selection[size_t(i)].drawable->currentIndex, std::optional<int>(i));
        QCOMPARE(board.controller.historyRender()[size_t(i)]->type, PaintType::empty);
    }
    board.controller.selectMove({0, 0}, {100, 0});
    board.controller.selectMoveEnd();
    board.controller.selectSave();
    for (int i = 0; i < 40; ++i) {
        QCOMPARE(board.controller.historyRecords()[size_t(i)].startPoint, QPointF(110.0 + i * 10, 10));
        QCOMPARE(board.controller.historyRender()[size_t(i)]->type, PaintType::simpleLine);
    }
    QCOMPARE(board.controller.historyRecords()[40].startPoint, QPointF(2000, 2000));
}

// Two drags before one commit add up: (10, 5) and then (3, 0) make (13, 5), so the start (10, 10)
// becomes (23, 15). The points passed to selectMove matter by their difference only, as the drags
// start in different places.
void TestDrawingController::selectionDragAndCommit()
{
    Board board;
    board.stroke(PaintType::simpleLine, {{10, 10}, {20, 12}, {30, 15}});
    board.stroke(PaintType::rectangle, {{900, 900}, {950, 950}});
    const auto before = board.texts();
    board.stroke(PaintType::selectPenNew, square(0, 0, 100));
    board.controller.selectMove({50, 50}, {60, 55});
    board.controller.selectMoveEnd();
    board.controller.selectMove({0, 0}, {3, 0});
    board.controller.selectMoveEnd();
    // While dragging, just the selected drawables move, here to x = 23. Records, texts and the
    // changed flag wait for selectSave(), so a half-finished drag is never saved.
    QCOMPARE(board.texts(), before); // stored only when committed
    const auto &shown = static_cast<const PathContent &>(*board.controller.historySelected().front());
    QCOMPARE(shown.outline().elementAt(0).x, 23.0);
    QVERIFY(!board.controller.isHistoryChanged());
    board.calls.clear();
    board.controller.selectSave();
    QVERIFY(board.controller.isHistoryChanged());
    QCOMPARE(board.calls.back(), std::make_pair(true, true));
    const StrokeRecord &moved = board.controller.historyRecords().front();
    QCOMPARE(moved.startPoint, QPointF(23, 15));
    // The box moves by the same (13, 5) as the points: 10 to 30 becomes 23 to 43, and 10 to 15
    // becomes 15 to 20. Culling and the lasso go by this box, so it may not lag behind the path.
    QCOMPARE(moved.bounds, (StrokeBox{23, 43, 15, 20}));
    QCOMPARE(QString::fromStdString(board.texts().front()),
             QStringLiteral(R"({"paintType":"simpleLine","startPoint":{"x":23.0,"y":15.0},"endPoint":{"x":43.0,"y":20.0},)"
                            R"("path":"[\"23.0-15.0\",\"33.0-17.0\",\"43.0-20.0\"]","color":"4278190080","thickness":1.6,)"
                            R"("xLeft":23.0,"xRight":43.0,"yTop":15.0,"yBottom":20.0,"widthType":0})"));
    QCOMPARE(board.texts()[1], before[1]);
    // Undo steps over strokes, not over the move.
    board.controller.undo();
    QCOMPARE(board.controller.currentIndex(), 1);
    QCOMPARE(board.controller.historyRecords().front().startPoint, QPointF(23, 15));
}

// A shape has no items, and its path changes from "[]" to "null" when a move writes it again.
// Reading has to take "null" as an empty path and still make the drawable, or shapes would
// disappear from notes opened after a move.
void TestDrawingController::movedShapeRewritesNullPath()
{
    Board board;
    board.stroke(PaintType::rectangle, {{10, 20}, {110, 70}});
    board.stroke(PaintType::selectPenNew, square(0, 0, 200));
    board.controller.selectMove({0, 0}, {10, 5});
    board.controller.selectMoveEnd();
    board.controller.selectSave();
    const std::string text = board.texts().front();
    QCOMPARE(QString::fromStdString(text),
             QStringLiteral(R"({"paintType":"rectangle","startPoint":{"x":20.0,"y":25.0},"endPoint":{"x":120.0,"y":75.0},)"
                            R"("path":"null","color":"4278190080","thickness":1.6,"xLeft":20.0,"xRight":120.0,"yTop":25.0,)"
                            R"("yBottom":75.0,"widthType":0})"));
    Board loaded;
    loaded.controller.setRenderHistory({}, 4400, 6290, board.texts());
    QVERIFY(loaded.controller.historyRecords().front().path.empty());
    QCOMPARE(int(loaded.controller.historyRender().size()), 1);
}

QTEST_GUILESS_MAIN(TestDrawingController)
#include "tst_drawing_controller.moc"
