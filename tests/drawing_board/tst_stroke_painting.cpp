// Painting of every stroke kind into an image, compared with what each kind
// must show: pressure widths, dashes, squares, erasers and the layers' rules.
#include "drawing_board/drawing_controller.h"
#include "drawing_board/stroke_painter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

const QColor kInk(0xFF000000u);

QImage blankImage(QColor fill = Qt::transparent)
{
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

bool inked(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 128;
}

// Rows of column x that hold ink.
int inkedRows(const QImage &image, int x)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += inked(image, x, y) ? 1 : 0;
    return rows;
}

template<class Draw>
QImage paint(Draw draw, QColor fill = Qt::transparent)
{
    QImage image = blankImage(fill);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image;
}

std::shared_ptr<SmoothLine> penStroke(std::initializer_list<StrokePoint> points, int widthType)
{
    auto line = std::make_shared<SmoothLine>();
    line->points = points;
    line->widthType = widthType;
    line->paint = makeStrokePaint(kInk, 4);
    line->startPoint = line->points.front().pos();
    line->path.moveTo(line->points.front().pos());
    for (const StrokePoint &p : line->points)
        line->path.lineTo(p.pos());
    return line;
}

std::shared_ptr<PathContent> pathStroke(PaintType type, const QPainterPath &path, double width, QColor color = kInk)
{
    auto stroke = makePathContent(type);
    stroke->path = path;
    stroke->paint = makeStrokePaint(color, width);
    return stroke;
}

std::shared_ptr<ShapeContent> shape(PaintType type, QPointF start, QPointF end)
{
    auto s = makeShapeContent(type);
    s->startPoint = start;
    s->endPoint = end;
    s->paint = makeStrokePaint(kInk, 2);
    return s;
}

} // namespace

class TestStrokePainting : public QObject {
    Q_OBJECT

private slots:
    void pressureSegments();
    void dashWalk_data();
    void dashWalk();
    void dashedLasso();
    void shapes();
    void eraserLayers();
    void layerRules();
    void legacyStroke();
    void controllerStrokesPaint();
    void liveLayerAppends();
};

void TestStrokePainting::pressureSegments()
{
    // Widths 2 then 12: committed, each segment has its own width; drawn live, one width.
    const auto line = penStroke({{10, 60, 2.0}, {100, 60, 2.0}, {190, 60, 12.0}}, 1);
    const QImage committed = paint([&](QPainter &p) { drawStroke(p, *line, StrokeLayer::deep); });
    QVERIFY(inkedRows(committed, 50) <= 3);
    QVERIFY(inkedRows(committed, 150) >= 11);
    const QImage live = paint([&](QPainter &p) { drawStroke(p, *line, StrokeLayer::live); });
    QCOMPARE(inkedRows(live, 50), inkedRows(live, 150));

    // Points without widths show at 1.6.
    const auto bare = penStroke({{10, 60}, {190, 60}}, 1);
    const QImage thin = paint([&](QPainter &p) { drawSmoothNew(p, *bare, kDeepLayer); });
    QVERIFY(inkedRows(thin, 100) >= 1 && inkedRows(thin, 100) <= 2);
    // Without widths: one polyline at the paint's width.
    const auto plain = penStroke({{10, 60}, {190, 60}}, 0);
    QVERIFY(inkedRows(paint([&](QPainter &p) { drawSmoothNew(p, *plain, kDeepLayer); }), 100) >= 4);
    // One point draws nothing.
    const auto dot = penStroke({{10, 60, 5.0}}, 1);
    const QImage none = paint([&](QPainter &p) { drawSmoothNew(p, *dot, kDeepLayer); });
    QCOMPARE(inkedRows(none, 10), 0);
}

void TestStrokePainting::dashWalk_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<QList<double>>("pieces");
    QTest::newRow("20: solid") << 20.0 << QList<double>{0, 20};
    QTest::newRow("30") << 30.0 << QList<double>{0, 12, 21, 30};
    QTest::newRow("40: long last piece") << 40.0 << QList<double>{0, 12, 21, 40};
    QTest::newRow("42: whole periods") << 42.0 << QList<double>{0, 12, 21, 33};
}

void TestStrokePainting::dashWalk()
{
    QFETCH(double, length);
    QFETCH(QList<double>, pieces);
    QList<double> flat;
    for (const auto &[from, to] : dashPieces(length))
        flat << from << to;
    QCOMPARE(flat, pieces);
}

void TestStrokePainting::dashedLasso()
{
    // Two contours of length 40: each restarts its dashes at 0.
    QPainterPath path;
    path.moveTo(10, 30);
    path.lineTo(50, 30);
    path.moveTo(10, 80);
    path.lineTo(50, 80);
    const auto lasso = pathStroke(PaintType::selectPenNew, path, 2);
    const QImage image = paint([&](QPainter &p) { drawStroke(p, *lasso, StrokeLayer::select); });
    for (int y : {30, 80}) {
        QVERIFY(inked(image, 15, y));  // first dash, 0 to 12
        QVERIFY(!inked(image, 26, y)); // the gap, 12 to 21
        QVERIFY(inked(image, 40, y));  // the last piece runs solid from 21 to 40
    }
    // The lasso is not part of the deep layer.
    const QImage deep = paint([&](QPainter &p) { drawStroke(p, *lasso, StrokeLayer::deep); });
    QVERIFY(!inked(deep, 15, 30));
}

void TestStrokePainting::shapes()
{
    // A square dragged up and to the left still extends right and down.
    const auto sq = shape(PaintType::square, {100, 60}, {60, 30});
    const QImage square = paint([&](QPainter &p) { drawStroke(p, *sq, StrokeLayer::deep); });
    QVERIFY(inked(square, 140, 80)); // right edge, side 40
    QVERIFY(inked(square, 120, 100)); // bottom edge
    QVERIFY(!inked(square, 60, 45));
    // A rectangle dragged the same way spans the two points.
    const auto rect = shape(PaintType::rectangle, {100, 60}, {60, 30});
    const QImage rectangle = paint([&](QPainter &p) { drawStroke(p, *rect, StrokeLayer::deep); });
    QVERIFY(inked(rectangle, 60, 45));
    QVERIFY(!inked(rectangle, 140, 80));
    const auto ellipse = shape(PaintType::ellipse, {100, 60}, {60, 30});
    const QImage oval = paint([&](QPainter &p) { drawStroke(p, *ellipse, StrokeLayer::deep); });
    QVERIFY(inked(oval, 60, 45));
    QVERIFY(!inked(oval, 61, 31)); // the corner stays empty
    const auto circle = shape(PaintType::circle, {100, 60}, {130, 60});
    const QImage round = paint([&](QPainter &p) { drawStroke(p, *circle, StrokeLayer::deep); });
    QVERIFY(inked(round, 100, 30) && inked(round, 70, 60) && !inked(round, 100, 60));
    // Radius 0 draws at most a dot and does not fail.
    const auto point = shape(PaintType::circle, {100, 60}, {100, 60});
    paint([&](QPainter &p) { drawStroke(p, *point, StrokeLayer::deep); });
    const auto line = shape(PaintType::straightLine, {10, 10}, {190, 110});
    QVERIFY(inked(paint([&](QPainter &p) { drawStroke(p, *line, StrokeLayer::deep); }), 100, 60));
}

void TestStrokePainting::eraserLayers()
{
    QPainterPath under;
    under.moveTo(10, 60);
    under.lineTo(190, 60);
    const auto ink = pathStroke(PaintType::simpleLine, under, 10, QColor(0xFFF44336u));
    QPainterPath across;
    across.moveTo(100, 10);
    across.lineTo(100, 110);
    auto rubber = pathStroke(PaintType::eraser, across, 20, QColor(0xFFFFFFFFu));
    rubber->paint.blendMode = QPainter::CompositionMode_Clear;
    const std::vector<PaintContentPtr> strokes = {ink, rubber};

    // Committed: the ink beneath it is cleared, left transparent.
    const QImage deep = paint([&](QPainter &p) { drawStrokes(p, strokes, StrokeLayer::deep); });
    QVERIFY(inked(deep, 50, 60));
    QCOMPARE(qAlpha(deep.pixel(100, 60)), 0);
    // Drawn live over an empty layer: it shows the background colour.
    const QImage live = paint([&](QPainter &p) { drawStroke(p, *rubber, StrokeLayer::live); });
    QCOMPARE(QColor(live.pixel(100, 60)), QColor(0xFFFFFFFFu));
}

void TestStrokePainting::layerRules()
{
    QPainterPath path;
    path.moveTo(10, 60);
    path.lineTo(190, 60);
    const auto older = pathStroke(PaintType::selectPen, path, 2);
    QVERIFY(!inked(paint([&](QPainter &p) { drawStroke(p, *older, StrokeLayer::live); }), 15, 60));
    QVERIFY(inked(paint([&](QPainter &p) { drawStroke(p, *older, StrokeLayer::deep); }), 15, 60));
    auto placeholder = std::make_shared<Empty>();
    placeholder->paint = makeStrokePaint(kInk, 50);
    const QImage blank = paint([&](QPainter &p) { drawStroke(p, *placeholder, StrokeLayer::deep); });
    QCOMPARE(inkedRows(blank, 100), 0);
}

void TestStrokePainting::legacyStroke()
{
    // Quadratic items; one without an end point is a straight piece.
    auto line = std::make_shared<SmoothLine>();
    line->isOld = true;
    line->widthType = 0;
    line->startPoint = {10, 60};
    line->points = {{50, 20, std::nullopt, 90.0, 60.0}, {190, 60}};
    line->paint = makeStrokePaint(kInk, 3);
    const QImage image = paint([&](QPainter &p) { drawSmoothPath(p, *line, kDeepLayer); });
    QVERIFY(inked(image, 50, 40));  // the curve bends up towards its control point
    QVERIFY(inked(image, 150, 60)); // the straight piece from the end point onwards
    QVERIFY(!inked(image, 50, 60));
}

void TestStrokePainting::controllerStrokesPaint()
{
    // A stroke drawn through the controller paints where the pointer went, and
    // its record read back paints the same pixels.
    DrawConfig config(DrawConfig::Options{.penThickness = 4.0});
    DrawingController controller(config);
    controller.setRenderHistory({}, 200, 120);
    controller.startDraw({20, 60}, 0.9);
    for (int x = 30; x <= 180; x += 10)
        controller.drawing({double(x), 60.0 + (x % 20 ? 3 : -3)}, 0.9);
    controller.endDraw({180, 60});
    controller.updateHistoryFromCenter();
    const QImage drawn = paint([&](QPainter &p) { drawStrokes(p, controller.historyRender(), StrokeLayer::deep); });
    QVERIFY(inked(drawn, 100, 60) || inked(drawn, 100, 61) || inked(drawn, 100, 59));

    DrawConfig otherConfig;
    DrawingController loaded(otherConfig);
    const auto texts = controller.getHistoryData();
    loaded.setRenderHistory({}, 200, 120, std::vector<std::string>(texts.begin(), texts.end()));
    const QImage again = paint([&](QPainter &p) { drawStrokes(p, loaded.historyRender(), StrokeLayer::deep); });
    QCOMPARE(again, drawn);
}

void TestStrokePainting::liveLayerAppends()
{
    // The live layer painted move by move shows the stroke as drawing it whole
    // does; only the anti-aliased rims of joints may come out a little darker.
    DrawConfig config(DrawConfig::Options{.penThickness = 4.0});
    DrawingController controller(config);
    controller.setRenderHistory({}, 200, 120);
    QImage live = blankImage();
    LiveStrokePainter livePainter;
    controller.startDraw({20, 60}, 0.5);
    for (int i = 1; i <= 80; ++i) {
        controller.drawing({20 + i * 2.0, 60 + 30 * std::sin(i / 8.0)}, 0.5);
        QPainter painter(&live);
        if (!livePainter.canAppend(controller.currentContent())) {
            QCOMPARE(i, 1); // the first frame draws the stroke whole, every later one appends
            live.fill(Qt::transparent);
            livePainter.reset();
        }
        livePainter.paint(painter, controller.currentContent());
    }
    const QImage whole = paint([&](QPainter &p) { drawStroke(p, *controller.currentContent(), StrokeLayer::live); });
    int inkedWhole = 0;
    int onlyLive = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            const bool a = inked(whole, x, y);
            const bool b = inked(live, x, y);
            inkedWhole += a ? 1 : 0;
            QVERIFY2(!a || b, "a pixel of the stroke is missing on the live layer");
            onlyLive += b && !a ? 1 : 0;
            QVERIFY(qAbs(qAlpha(whole.pixel(x, y)) - qAlpha(live.pixel(x, y))) < 160);
        }
    }
    QVERIFY(inkedWhole > 500);
    QVERIFY2(onlyLive * 20 < inkedWhole, "joints grew visibly");

    // A new stroke, translucent ink and shapes are drawn whole.
    controller.endDraw({180, 60});
    QVERIFY(!livePainter.canAppend(controller.currentContent()));
    const auto highlighter = pathStroke(PaintType::lightPen, QPainterPath({10, 10}), 8, QColor(255, 0, 0, 100));
    highlighter->path.lineTo(100, 10);
    QImage layer = blankImage();
    QPainter painter(&layer);
    livePainter.paint(painter, highlighter);
    highlighter->path.lineTo(100, 100);
    QVERIFY(!livePainter.canAppend(highlighter));
    const std::shared_ptr<PaintContent> square = shape(PaintType::square, {10, 10}, {40, 40});
    livePainter.paint(painter, square);
    QVERIFY(!livePainter.canAppend(square));
}

QTEST_MAIN(TestStrokePainting)
#include "tst_stroke_painting.moc"
