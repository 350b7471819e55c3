// Page geometry of the note page: paint size, the whiteboard region, page rows and columns,
// zoom with its correction table, wheel steps, page growth, horizontal snap and PDF pages.

#include "editor/page/diagram_defaults.h"
#include "editor/page/export_square.h"
#include "editor/page/note_page_view.h"
#include "editor/page/page_geometry.h"
#include "editor/page/page_gesture_tracker.h"
#include "editor/page/page_scroll_bar.h"
#include "editor/page/pdf_background_document.h"
#include "editor/page/stored_whiteboard_layer.h"
#include "../editor_fixture.h"
#include "pool_hold.h"

#include "store/device.h"

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

// Checks the page arithmetic as plain functions with tables of inputs and expected results, then
// checks that an editor, its view and its gesture tracker apply the same numbers. Qt Test pairs a
// slot named X_data with the slot X and runs X once for each row, with init before each run. The
// editor tests share a pattern: a temporary note folder, an editor, usually shortened timings,
// then reInit with a note before positions and zoom are touched. Effects that arrive after a delay
// are polled with the QTRY macros, while a fixed wait is used where nothing is expected to happen.
// The last tests compare painted pixels of scroll bars.
class TestPageGeometry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void paintSize_data();
    void paintSize();
    void renderRegion_data();
    void renderRegion();
    void updateRenderListReportsChange();
    void trueSquare_data();
    void trueSquare();
    void exportSquareOfANote();
    void rowsAndColumns_data();
    void rowsAndColumns();
    void setScaleClampsAndKeepsPlace_data();
    void setScaleClampsAndKeepsPlace();
    void zoomCorrection_data();
    void zoomCorrection();
    void wheelSteps_data();
    void wheelSteps();
    void wheelZoomNeedsCtrl();
    void wheelForwardZoomsIn();
    void pageGrowth();
    void horizontalSnap();
    void pdfPageWindow_data();
    void pdfPageWindow();
    void pdfPagesRenderOffTheUiThread();
    void twoFingersPanAndPinch();
    void pointerKindsAndCrossAxisScroll();
    void scrollBarInStripsLooksTheSame_data();
    void scrollBarInStripsLooksTheSame();
    void scrollBarPaintsWhilePoolIsBusy();
};

// Runs before every test and every data row, so the expected numbers start from the same 1160 x
// 720 device whatever ran earlier.
void TestPageGeometry::init()
{
    Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720}, {QStringLiteral("type"), QStringLiteral("Pc")}});
}

// Page counts are the size divided by the page size, rounded up and raised to five, and the true
// size is the count times the page. With minimumFive false the division is cut off instead and no
// minimum applies.
void TestPageGeometry::paintSize_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("pageHeight");
    QTest::addColumn<bool>("minimumFive");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("trueWidth");
    QTest::addColumn<double>("trueHeight");

    // 1160 / 880 needs 2 columns and 1258 / 1258 needs 1 row, so the minimum decides both: 5 x 880
    // = 4400 and 5 x 1258 = 6290.
    QTest::newRow("880 x 1258 note in a 1160 window: 5 x 5")
        << 1160.0 << 1258.0 << 1258.0 << true << 5 << 5 << 4400.0 << 6290.0;
    // One pixel more than six pages (6 x 1258 = 7548) already costs a seventh row: 7 x 1258 =
    // 8806.
    QTest::newRow("a tall note rounds up") << 1160.0 << 7549.0 << 1258.0 << true << 5 << 7 << 4400.0 << 8806.0;
    // The two axes are settled apart: 4500 / 880 rounds up to 6 columns, above the minimum, while
    // 3000 / 1000 gives 3 rows and is raised to 5.
    QTest::newRow("a PDF page height") << 4500.0 << 3000.0 << 1000.0 << true << 6 << 5 << 5280.0 << 5000.0;
    // 1800 / 880 is 2.05 and 2600 / 1258 is 2.07. Both drop to 2, so the result is smaller than
    // the size asked for.
    QTest::newRow("image export: truncated, no minimum")
        << 1800.0 << 2600.0 << 1258.0 << false << 2 << 2 << 1760.0 << 2516.0;
}

void TestPageGeometry::paintSize()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, pageHeight);
    QFETCH(bool, minimumFive);
    const PaintSize size = paintSizeFor(width, height, 880, pageHeight, minimumFive);
    // QTEST reads the expected value from the data column named in its second argument, which is
    // why those columns are not fetched above.
    QTEST(size.columns, "columns");
    QTEST(size.rows, "rows");
    QTEST(size.trueWidth, "trueWidth");
    QTEST(size.trueHeight, "trueHeight");
}

// The region is a block of five by five pages with the current page in its middle, so it starts
// two pages before it. Tile names are row, dash, column, counted from 1.
void TestPageGeometry::renderRegion_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QString>("firstTile");
    QTest::addColumn<QString>("lastTile");

    QTest::newRow("row 3, column 3: at the origin") << 3 << 3 << QPointF(0, 0) << "1-1" << "5-5";
    QTest::newRow("row 4: one page down") << 4 << 3 << QPointF(0, 1258) << "2-1" << "6-5";
    // Row 10 is seven rows past row 3 and column 5 two columns past column 3, which gives the
    // offset. The tiles run from 10 - 2 = 8 to 10 + 2 = 12 and from 5 - 2 = 3 to 5 + 2 = 7.
    QTest::newRow("row 10, column 5") << 10 << 5 << QPointF(2 * 880, 7 * 1258) << "8-3" << "12-7";
}

void TestPageGeometry::renderRegion()
{
    QFETCH(int, row);
    QFETCH(int, column);
    const RenderRegion region = renderRegionFor(row, column, 880, 1258, true);
    QTEST(region.offset, "offset");
    QCOMPARE(region.width, 4400.0);
    QCOMPARE(region.height, 6290.0);
    // The first and last tile only pin down the corners. The count of 5 x 5 = 25 shows that the
    // list between them has the expected length.
    QCOMPARE(region.tiles.size(), 25);
    QTEST(region.tiles.constFirst(), "firstTile");
    QTEST(region.tiles.constLast(), "lastTile");
    // With the last argument false the offset stays at the origin for whichever row and column the
    // data gives.
    QCOMPARE(renderRegionFor(row, column, 880, 1258, false).offset, QPointF());
}

void TestPageGeometry::updateRenderListReportsChange()
{
    NoteFolder folder;
    EditorMachine editor;
    // The result tells whether the list changed. The first call fills it and returns true, and the
    // second finds the same region and returns false, so a caller can skip work when nothing
    // moved.
    QVERIFY(editor.updateRenderList());
    QVERIFY(!editor.updateRenderList());
    QCOMPARE(editor.pageTiles().renderList.size(), 25);

    // Opening a note: at least five by five pages and the region at the top left, handed to
    // the whiteboard.
    editor.reInit(makeNote(QStringLiteral("x")));
    QCOMPARE(editor.pageColumns(), 5);
    QCOMPARE(editor.pageRows(), 5);
    QCOMPARE(editor.maxTrueHeight(), 6290.0);
    auto *whiteboard = dynamic_cast<StoredWhiteboardLayer *>(editor.drawingController());
    QVERIFY(whiteboard);
    QCOMPARE(whiteboard->renderWidth(), 4400.0);
    QCOMPARE(whiteboard->renderOffset(), QPointF());
}

// The square is the largest of several extents, taken separately for width and height: the text
// board, the diagram corners plus margins, the strokes plus 100, and one page as the lower bound.
void TestPageGeometry::trueSquare_data()
{
    QTest::addColumn<QSizeF>("textBoard");
    QTest::addColumn<bool>("textOnly");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QSizeF>("whiteboard");
    QTest::addColumn<double>("pdfPageHeight");
    QTest::addColumn<QSizeF>("square");
    const QList<QPointF> none;
    // An empty page: the margins (460 x 300), then at least the page (880 x 1258).
    QTest::newRow("empty page") << QSizeF() << false << none << QSizeF() << 0.0 << QSizeF(880, 1258);
    // The corner is cut to 1000, one is added, then the margin of 460: 1461. The height stays at
    // one page because 20 plus its margin is far below 1258.
    QTest::newRow("component at 1000.7") << QSizeF(880, 500) << false << QList<QPointF>{{1000.7, 20}} << QSizeF()
                                          << 0.0 << QSizeF(1461, 1258);
    QTest::newRow("component below") << QSizeF(880, 500) << false << QList<QPointF>{{10, 2000.2}} << QSizeF() << 0.0
                                      << QSizeF(880, 2301);
    // Only the corners count, the furthest on each axis; a negative corner adds nothing.
    QTest::newRow("several points") << QSizeF() << false << QList<QPointF>{{-50, -50}, {1200, 10}, {30, 1500}}
                                    << QSizeF() << 0.0 << QSizeF(1661, 1801);
    // Strokes reaching further than everything else: their extent plus 100.
    QTest::newRow("whiteboard wider") << QSizeF(1500, 900) << false << none << QSizeF(3000, 400) << 0.0
                                      << QSizeF(3100, 1258);
    // Strokes that end inside the text board add no margin: the width stays 1500, although 1400 +
    // 100 would reach it exactly.
    QTest::newRow("whiteboard inside") << QSizeF(1500, 900) << false << none << QSizeF(1400, 800) << 0.0
                                       << QSizeF(1500, 1258);
    QTest::newRow("whiteboard taller") << QSizeF() << false << none << QSizeF(100, 5000) << 0.0 << QSizeF(880, 5100);
    // The text alone: canvases and strokes do not count.
    QTest::newRow("text only") << QSizeF(880, 3000) << true << QList<QPointF>{{5000, 5000}} << QSizeF(9000, 9000)
                               << 0.0 << QSizeF(880, 3000);
    QTest::newRow("text only, short") << QSizeF(600, 200) << true << none << QSizeF() << 0.0 << QSizeF(880, 1258);
    // A PDF background: its page height stands for the page height.
    QTest::newRow("pdf page") << QSizeF() << false << none << QSizeF() << 1700.0 << QSizeF(880, 1700);
    // The PDF page height replaces 1258 even when it is smaller, so the lower bound drops to 900.
    QTest::newRow("pdf page, short") << QSizeF() << false << none << QSizeF() << 900.0 << QSizeF(880, 900);
}

void TestPageGeometry::trueSquare()
{
    QFETCH(QSizeF, textBoard);
    QFETCH(bool, textOnly);
    QFETCH(QList<QPointF>, points);
    QFETCH(QSizeF, whiteboard);
    QFETCH(double, pdfPageHeight);
    TrueSquareInput input;
    input.textBoard = textBoard;
    input.textOnly = textOnly;
    input.diagramPoints = points;
    input.whiteboard = whiteboard;
    input.pdfPageHeight = pdfPageHeight;
    QTEST(trueSquareFor(input), "square");
}

// Follows a note from its stored diagram and strokes to the measured square, and then to the
// geometry the editor takes on while exporting.
void TestPageGeometry::exportSquareOfANote()
{
    // The points of a diagram: component corners, and the points of free lines only.
    const QString flow = QStringLiteral(
        "{\"components\":[{\"id\":\"a\",\"position\":[1000.7,20.0]}],\"links\":["
        "{\"type\":\"normal\",\"link_points\":[[9000.0,9000.0]]},"
        "{\"type\":\"free\",\"link_points\":[[10.0,1700.5],[20.0,30.0]]}]}");
    // The normal link's point at 9000 must not appear, or it would stretch the square. With the
    // second argument false the free line's points are left out as well, leaving the component
    // corner.
    QCOMPARE(diagramExtentPoints(flow, true), (QList<QPointF>{{1000.7, 20}, {10, 1700.5}, {20, 30}}));
    QCOMPARE(diagramExtentPoints(flow, false), (QList<QPointF>{{1000.7, 20}}));
    QVERIFY(diagramExtentPoints(QStringLiteral("not json"), true).isEmpty());

    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    auto note = makeNote(QStringLiteral("x"));
    note->flowChartContent = flow;
    // A stroke reaching x = 3000 and a picture 500 x 2500 on the whiteboard.
    note->paint = StrokeList(std::vector<std::string>{
        "{\"paintType\":\"simpleLine\",\"xLeft\":10.0,\"xRight\":3000.4,\"yTop\":5.0,\"yBottom\":40.0}",
        "{\"paintType\":\"picture\",\"width\":500.0,\"height\":2500.0}", "not a record"});
    editor.reInit(note);
    editor.setNeedExportType(QStringLiteral("ALL"));
    // Flowchart: 1001 + 460 wide, 1701 + 300 high; the strokes reach further on both axes.
    QCOMPARE(getTrueSquare(editor), QSizeF(3100, 2600));
    editor.setNeedExportType(QStringLiteral("TEXT"));
    // For a text export the same diagram and strokes no longer count, and the short text falls
    // back to one page.
    QCOMPARE(getTrueSquare(editor), QSizeF(880, 1258));

    // The export geometry: the whole area from the origin, the whiteboard drawing all of it.
    editor.setNeedExportType(QStringLiteral("ALL"));
    // The note is scrolled away first so that the return to position 0 and page 1 below is a
    // visible effect of the export and not the starting state.
    editor.setPositionY(3000);
    editor.setExportSquare(true);
    QCOMPARE(editor.maxWidth(), std::optional<double>(3100));
    QCOMPARE(editor.maxHeight(), std::optional<double>(2600));
    QCOMPARE(editor.position(), 0.0);
    QCOMPARE(editor.currentPage(), 1);
    auto *whiteboard = dynamic_cast<StoredWhiteboardLayer *>(editor.drawingController());
    QVERIFY(whiteboard);
    QCOMPARE(whiteboard->renderOffset(), QPointF());
    QCOMPARE(whiteboard->renderWidth(), 3100.0);
    QCOMPARE(whiteboard->renderHeight(), 2600.0);
    editor.setExportSquare(false);
    // Leaving the export clears the size limit altogether; the optional becomes empty rather than
    // zero.
    QVERIFY(!editor.maxWidth());

    // Each side is capped at 8000.
    editor.setExportSquare(true, QSizeF(9000, 12000));
    QCOMPARE(editor.maxWidth(), std::optional<double>(8000));
    QCOMPARE(editor.maxHeight(), std::optional<double>(8000));
    editor.setExportSquare(false);
}

// The position is divided by the zoom before the page is found. Rows count from 1, but columns
// start at 2, so a position of 0 already gives column 2.
void TestPageGeometry::rowsAndColumns_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    // Rows of 1258-pixel pages; columns of 880-pixel pages for the same position.
    QTest::newRow("origin: row 1, column 2") << 0.0 << 1.0 << 1 << 2;
    // 879 and 880 sit on either side of a column boundary: a position exactly on the boundary
    // belongs to the next page.
    QTest::newRow("879") << 879.0 << 1.0 << 1 << 2;
    QTest::newRow("880") << 880.0 << 1.0 << 1 << 3;
    QTest::newRow("1258") << 1258.0 << 1.0 << 2 << 3;
    // 2516 / 2.0 = 1258 unzoomed, so the result equals that of the row above.
    QTest::newRow("2516 zoomed in twice") << 2516.0 << 2.0 << 2 << 3;
}

void TestPageGeometry::rowsAndColumns()
{
    QFETCH(double, position);
    QFETCH(double, scale);
    QTEST(pageRowFor(position, scale, 1258), "row");
    QTEST(pageColumnFor(position, scale, 880), "column");
}

void TestPageGeometry::setScaleClampsAndKeepsPlace_data()
{
    QTest::addColumn<double>("requested");
    QTest::addColumn<double>("stored");
    QTest::newRow("3 -> 2.0") << 3.0 << 2.0;
    QTest::newRow("0.1 -> 0.4") << 0.1 << 0.4;
    QTest::newRow("1.5 stays") << 1.5 << 1.5;
    QTest::newRow("float noise is dropped") << 0.6000000000000001 << 0.6;
}

// The zoom is kept between 0.4 and 2.0, and the view matrix has to carry the stored value, not the
// requested one.
void TestPageGeometry::setScaleClampsAndKeepsPlace()
{
    QFETCH(double, requested);
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.reInit(makeNote(QStringLiteral("x")));
    editor.setScale(requested);
    QTEST(editor.scale(), "stored");
    QCOMPARE(editor.matrix().m11(), editor.scale());

    // The same zoom again changes nothing, not even a notification.
    QSignalSpy changed(&editor, &EditorMachine::changed);
    editor.setScale(requested);
    QCOMPARE(changed.count(), 0);
}

// The correction is an extra scroll, x then y, chosen by the pair of zoom levels and scaled by the
// content size. It is positive when zooming in and negative when zooming out.
void TestPageGeometry::zoomCorrection_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QPointF>("expected");
    // Content 1000 x 700: w = 100, c = 70.
    QTest::newRow("in to 0.6") << 0.4 << 0.6 << QPointF(220, 200);
    QTest::newRow("in to 0.8") << 0.6 << 0.8 << QPointF(160, 130);
    QTest::newRow("in to 1.0") << 0.8 << 1.0 << QPointF(116, 96);
    QTest::newRow("in to 1.5") << 1.0 << 1.5 << QPointF(220, 200);
    QTest::newRow("in to 2.0") << 1.5 << 2.0 << QPointF(160, 130);
    QTest::newRow("out to 1.5") << 2.0 << 1.5 << QPointF(-110, -90);
    QTest::newRow("out to 1.0") << 1.5 << 1.0 << QPointF(-140, -130);
    QTest::newRow("out to 0.8") << 1.0 << 0.8 << QPointF(-100, -70);
    QTest::newRow("out to 0.6") << 0.8 << 0.6 << QPointF(-120, -90);
    QTest::newRow("out to 0.4") << 0.6 << 0.4 << QPointF(-150, -130);
}

void TestPageGeometry::zoomCorrection()
{
    QFETCH(double, from);
    QFETCH(double, to);
    // The leading :: is needed because the test slot has the same name and would hide the free
    // function inside the class.
    QTEST(::zoomCorrection(from, to, 1000, 700), "expected");
}

// The wheel walks along the fixed levels 0.4, 0.6, 0.8, 1.0, 1.5 and 2.0, one level for each step,
// and stays at 0.4 when turned down there.
void TestPageGeometry::wheelSteps_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("down");
    QTest::addColumn<double>("expected");
    QTest::newRow("down from 2.0") << 2.0 << true << 1.5;
    QTest::newRow("down from 1.0") << 1.0 << true << 0.8;
    QTest::newRow("down from 0.6") << 0.6 << true << 0.4;
    QTest::newRow("down at 0.4") << 0.4 << true << 0.4;
    QTest::newRow("up from 1.0") << 1.0 << false << 1.5;
    QTest::newRow("up from 0.8") << 0.8 << false << 1.0;
    QTest::newRow("up from 1.5") << 1.5 << false << 2.0;
}

void TestPageGeometry::wheelSteps()
{
    QFETCH(double, scale);
    QFETCH(bool, down);
    QTEST(wheelZoomStep(scale, down), "expected");
}

void TestPageGeometry::wheelZoomNeedsCtrl()
{
    // Zooming from 1.0 to 1.5 with the wheel scrolls to 1.5 x the old place plus the correction.
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    // The correction depends on the content size, so it is set to the 1000 x 700 of the correction
    // table: going from 1.0 to 1.5 then adds 220 across and 200 down.
    editor.setContentWidth(1000);
    editor.setContentHeight(700);
    editor.reInit(makeNote(QStringLiteral("x")));
    editor.setPositionY(400);
    editor.setPositionX(100);
    // Without Ctrl the call returns false and leaves the zoom alone, which lets the caller scroll
    // instead. A negative value zooms in here, the opposite sign to a wheel event's angle.
    QVERIFY(!editor.wheelZoom(-120));
    QCOMPARE(editor.scale(), 1.0);
    editor.setCtrlPress(true);
    QVERIFY(editor.wheelZoom(-120));
    QCOMPARE(editor.scale(), 1.5);
    // The scroll follows the zoom after a delay, hence the polling. The targets are 800 down and
    // 370 across.
    QTRY_COMPARE(editor.position(), 400 * 1.5 + 200);
    QCOMPARE(editor.positionX(), 100 * 1.5 + 220);
    // The Ctrl flag clears itself: the wheel scrolls again.
    QTRY_VERIFY(!editor.isCtrlPress());
    QVERIFY(!editor.wheelZoom(120));
}

void TestPageGeometry::wheelForwardZoomsIn()
{
    // The page view: Ctrl with the wheel turned forward (a positive angle) zooms in, backward out.
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.setContentWidth(1000);
    editor.setContentHeight(700);
    editor.reInit(makeNote(QStringLiteral("x")));
    NotePageView view(editor);
    // The event carries its turn in the vertical angle and goes to the viewport, where a scroll
    // area receives wheel input. sendEvent returns after delivery, so the zoom can be read
    // straight afterwards.
    const auto turn = [&view](int angle) {
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
    };
    turn(120);
    QCOMPARE(editor.scale(), 1.5);
    turn(-120);
    QCOMPARE(editor.scale(), 1.0);
    turn(-120);
    QCOMPARE(editor.scale(), 0.8);
}

// A page grows in whole pages, to at least six: 6 x 1258 = 7548. Once it has six, the next growth
// adds a seventh, 8806.
void TestPageGeometry::pageGrowth()
{
    QCOMPARE(grownPageHeight(1258, 720, 1258), 7548);
    QCOMPARE(grownPageHeight(2000, 700, 1258), 7548);
    QCOMPARE(grownPageHeight(7548, 700, 1258), 8806);
    QCOMPARE(grownPageWidth(880, 1160, 880), 5280);
    // Six pages of 100 would be 600, yet the result is 1000, so six pages are not the only lower
    // bound.
    QCOMPARE(grownPageWidth(100, 100, 100), 1000);

    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.setContentHeight(700);
    auto note = makeNote(QStringLiteral("x"));
    note->height = 2000;
    editor.reInit(note);
    int grownTo = 0;
    // The empty height with true asks the editor to work out the next size itself. The callback
    // receives the height once it has been applied.
    editor.updatePageY({}, true, [&](int height) { grownTo = height; });
    QCOMPARE(note->height, 2000); // applied after the delay
    QTRY_COMPARE(grownTo, 7548);
    QCOMPARE(note->height, 7548);
    QCOMPARE(editor.pageRows(), 6);
    // The second growth starts from the stored 7548, so it shows that the new height was kept and
    // is built upon.
    editor.updatePageY({}, true, [&](int height) { grownTo = height; });
    QTRY_COMPARE(note->height, 8806);

    // A smaller height changes nothing and starts nothing.
    grownTo = 0;
    editor.updatePageY(3000, false, [&](int height) { grownTo = height; });
    QTest::qWait(20);
    QCOMPARE(grownTo, 0);
    QCOMPARE(note->height, 8806);

    // The width grows to at least six pages.
    editor.updatePageX({}, true);
    QTRY_COMPARE(note->width, 5280);
}

// With snapping on, a small sideways offset falls back to 0: 30 does, 60 does not. The scroll
// controller must follow, or the view and the stored position would disagree.
void TestPageGeometry::horizontalSnap()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.reInit(makeNote(QStringLiteral("x")));
    editor.setPositionX(30, true);
    QTRY_COMPARE(editor.positionX(), 0.0);
    QCOMPARE(editor.horizontalScrollController()->offset(), 0.0);
    editor.setPositionX(60, true);
    // A snap would come after a delay, so the position is checked only once there has been time
    // for it.
    QTest::qWait(20);
    QCOMPARE(editor.positionX(), 60.0);
}

// The window holds the current page and three on either side, cut off at the first and last page:
// 10 gives 7 to 13, while 19 gives 16 to 20.
void TestPageGeometry::pdfPageWindow_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("page 1 of 20") << 1 << 1 << 4;
    QTest::newRow("page 10 of 20") << 10 << 7 << 13;
    QTest::newRow("page 19 of 20") << 19 << 16 << 20;
}

void TestPageGeometry::pdfPageWindow()
{
    QFETCH(int, current);
    const auto [first, last] = pdfPagesAround(current, 20);
    QTEST(first, "first");
    QTEST(last, "last");
    // Ten loaded pages are kept however far they are from the current one. With eleven, the
    // furthest goes: page 4 is six away from page 10, and page 14 only four.
    QCOMPARE(pdfPagesToDrop({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 20), QList<int>());
    QCOMPARE(pdfPagesToDrop({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 10), (QList<int>{4}));
}

void TestPageGeometry::pdfPagesRenderOffTheUiThread()
{
    NoteFolder folder;
    const QString path = folder.path() + QStringLiteral("/bg.pdf");
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int page = 0; page < 8; ++page) {
            // A new writer already has its first page, so a break is needed only before the later
            // ones; otherwise the count would be nine.
            if (page > 0)
                writer.newPage();
            painter.drawText(100, 100, QStringLiteral("Page %1").arg(page + 1));
        }
    }
    std::shared_ptr<PdfBackgroundDocument> pdf = PdfBackgroundDocument::open(path);
    QVERIFY(pdf);
    QCOMPARE(pdf->pageCount(), 8);
    // A file that cannot be opened gives a null pointer, so callers have to test the result before
    // using it.
    QVERIFY(!PdfBackgroundDocument::open(folder.path() + QStringLiteral("/missing.pdf")));

    EditorMachine editor;
    useFastTimings(editor);
    auto note = makeNote(QStringLiteral("x"));
    note->bgFilePath = QStringLiteral("{FILE}/bg.pdf");
    editor.reInit(note);
    editor.setPdfDocument(pdf);
    editor.setPageCount(pdf->pageCount());
    // The page is fitted to a width of 880 and its height follows from the proportions of the PDF
    // page, cut to a whole number.
    const int height = int(880 * pdf->pageSize(1).height() / pdf->pageSize(1).width());
    editor.setPdfPageHeight(height);
    editor.updatePdfPageData();
    // The current page is 1, so the window is pages 1 to 4. The entries are pending results, which
    // may be in the map before their images are ready.
    QTRY_COMPARE(editor.pdfPageImages().size(), 4);
    PendingPdfPage first = editor.pdfPageImages().value(1);
    first.waitForFinished();
    QVERIFY(first.result().has_value());
    QCOMPARE(first.result()->pageNumber, 1);
    QImage image;
    QVERIFY(image.loadFromData(first.result()->bytes, "PNG"));
    // Pages are rendered at twice their size on screen: 2 x 880 = 1760 across, and the height
    // likewise.
    QCOMPARE(image.size(), QSize(1760, 2 * height));
    // Outside the document: nothing.
    PendingPdfPage outside = editor.getPdfPage(9);
    outside.waitForFinished();
    QVERIFY(!outside.result().has_value());
}

// Two fingers either pan or zoom. Each step compares the new midpoint and distance with those of
// the step before.
void TestPageGeometry::twoFingersPanAndPinch()
{
    using Kind = PageGestureTracker::PointerKind;
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.reInit(makeNote(QStringLiteral("x")));
    editor.setPositionY(1000);
    editor.setPositionX(500);
    PageGestureTracker tracker(editor);
    int gestureSteps = 0;
    tracker.onGestureActive = [&](bool on) { gestureSteps += on ? 1 : 0; };

    // Pan: the distance stays, the midpoint moves 20 down and 10 right.
    tracker.pointerDown(1, Kind::touch, QPointF(100, 100));
    tracker.pointerDown(2, Kind::touch, QPointF(200, 100));
    tracker.pointerMove(1, Kind::touch, QPointF(110, 120));
    tracker.pointerMove(2, Kind::touch, QPointF(210, 120));
    // Content follows the fingers, so the scroll position moves the other way: 1000 - 20 = 980 and
    // 500 - 10 = 490. The two single moves count as one gesture step.
    QCOMPARE(editor.position(), 980.0);
    QCOMPARE(editor.positionX(), 490.0);
    QCOMPARE(gestureSteps, 1);
    QVERIFY(!tracker.isGestureActive());

    // Pinch: the fingers spread from 100 to 150 apart around the same midpoint.
    tracker.pointerMove(1, Kind::touch, QPointF(85, 120));
    tracker.pointerMove(2, Kind::touch, QPointF(235, 120));
    // 150 / 100 = 1.5, applied to a zoom of 1.0.
    QCOMPARE(editor.scale(), 1.5);

    // A step whose midpoint moves 12 while the distance changes by 10: neither.
    const double position = editor.position();
    tracker.pointerMove(1, Kind::touch, QPointF(80, 132));
    tracker.pointerMove(2, Kind::touch, QPointF(240, 132));
    QCOMPARE(editor.scale(), 1.5);
    QCOMPARE(editor.position(), position);

    // Releasing: below two pointers the pinch starts again from the current zoom.
    tracker.pointerUp(1, Kind::touch);
    tracker.pointerUp(2, Kind::touch);
    QCOMPARE(tracker.pointerCount(), 0);

    // The touchpad's pinch.
    tracker.pinchStarted();
    tracker.pinchChanged(0.5);
    QCOMPARE(editor.scale(), 0.75);
    tracker.nativeZoom(1.0);
    QCOMPARE(editor.scale(), 1.5);
}

void TestPageGeometry::pointerKindsAndCrossAxisScroll()
{
    using Kind = PageGestureTracker::PointerKind;
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.reInit(makeNote(QStringLiteral("x")));
    editor.setPositionX(300);
    PageGestureTracker tracker(editor);
    int rightClicks = 0;
    tracker.onRightClick = [&] { ++rightClicks; };

    // A right click always reaches the selection handler; mice and pens are not tracked.
    tracker.pointerDown(1, Kind::mouse, QPointF(10, 10), true);
    QCOMPARE(rightClicks, 1);
    tracker.pointerDown(1, Kind::mouse, QPointF(10, 10));
    tracker.pointerDown(2, Kind::stylus, QPointF(10, 10));
    QCOMPARE(tracker.pointerCount(), 0);

    // One finger while the vertical view scrolls: its sideways movement scrolls horizontally.
    tracker.setVerticalScrolling(true);
    tracker.pointerDown(3, Kind::touch, QPointF(100, 100));
    tracker.pointerMove(3, Kind::touch, QPointF(80, 140));
    // The finger moves 20 to the left, so the position grows from 300 to 320. Its 40 downward are
    // left to the view that is already scrolling vertically.
    QCOMPARE(editor.positionX(), 320.0);
    tracker.pointerUp(3, Kind::touch);

    // A lost pointer-up costs at most the reset delay.
    tracker.resetDelayMs = 10;
    tracker.pointerDown(4, Kind::touch, QPointF(1, 1));
    tracker.pointerDown(5, Kind::touch, QPointF(2, 2));
    tracker.pointerUp(4, Kind::touch);
    QTRY_COMPARE(tracker.pointerCount(), 0);
}

// The order of the values matters, because a strip-painted bar reuses what earlier steps left
// behind. The rows mix short moves, long jumps, both ends and a repeated value.
void TestPageGeometry::scrollBarInStripsLooksTheSame_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("scrolled down and up") << Qt::Vertical << QSize(16, 640) << 10000
                                          << QList<int>{0, 120, 240, 4321, 4400, 4300, 0};
    QTest::newRow("to the ends") << Qt::Vertical << QSize(16, 640) << 10000 << QList<int>{9880, 10000, 9880, 120, 0};
    // With a page step of 700 and a range of 900 the handle fills about 700 / 1600 of the groove,
    // so it overlaps itself between neighbouring steps.
    QTest::newRow("long handle") << Qt::Vertical << QSize(16, 1000) << 900 << QList<int>{300, 310, 899, 900};
    QTest::newRow("shorter than a strip") << Qt::Vertical << QSize(16, 33) << 10 << QList<int>{5, 6, 10};
    QTest::newRow("wide") << Qt::Vertical << QSize(40, 500) << 2000 << QList<int>{777, 2000, 1000};
    // A floating bar's: the handle at rest, then moved along and to the ends.
    QTest::newRow("sideways") << Qt::Horizontal << QSize(700, 14) << 300 << QList<int>{120, 120, 0, 1, 299, 300};
    QTest::newRow("sideways, long") << Qt::Horizontal << QSize(1400, 16) << 5000 << QList<int>{2500, 2600, 5000};
}

void TestPageGeometry::scrollBarInStripsLooksTheSame()
{
    // The page's vertical scroll bar at rest is painted in strips and keeps what the handle did
    // not cross, a horizontal one is kept whole: after each step the same pixels as QScrollBar's.
    QFETCH(Qt::Orientation, orientation);
    QFETCH(QSize, size);
    QFETCH(int, maximum);
    QFETCH(QList<int>, values);
    PageScrollBar strips(orientation);
    QScrollBar whole(orientation);
    // Both bars need the same range, page step and size, or the pixels would differ for other
    // reasons. The cast gives the list a single element type.
    for (QScrollBar *bar : {static_cast<QScrollBar *>(&strips), &whole}) {
        bar->setRange(0, maximum);
        bar->setPageStep(700);
        bar->resize(size);
    }
    for (const int value : values) {
        strips.setValue(value);
        whole.setValue(value);
        QVERIFY(strips.paintsInStrips());
        // Grabbing inside the loop makes the bar paint at every value; one grab at the end would
        // never exercise the reuse of older strips.
        QCOMPARE(strips.grab().toImage(), whole.grab().toImage());
    }
    // A new look (the bar disabled) is drawn whole.
    strips.setEnabled(false);
    whole.setEnabled(false);
    QCOMPARE(strips.grab().toImage(), whole.grab().toImage());
}

void TestPageGeometry::scrollBarPaintsWhilePoolIsBusy()
{
    // A scroll step repaints the page's vertical bar; it must not wait for the global pool's
    // threads (the raster engine hands tall fills to them), which may be busy or not yet running.
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.setContentHeight(700);
    editor.reInit(makeNote(QStringLiteral("x")));
    NotePageView view(editor);
    QScrollBar *bar = view.verticalScrollBar();
    // The range is set by hand after the view is built, so that the bar has a handle away from
    // both ends whatever the height of the note.
    bar->setRange(0, 10000);
    bar->setValue(2500);
    bar->resize(16, 700);

    QImage painted;
    // The grab has to complete while the pool is unavailable; the image is then checked so that an
    // empty result does not pass as success.
    QVERIFY(grabsWithoutThePool(*bar, &painted));
    QVERIFY(!painted.isNull());
}

// Widgets are created here, so the generated main sets up a QApplication. The moc output is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestPageGeometry)
#include "tst_page_geometry.moc"
