// Link paths and painters, and the canvas view: layers, component and link items, hit tests,
// gestures, and updates confined to what a drag touched.

#include "test_canvas_setup.h"

#include "diagram_editor/component.h"
#include "diagram_editor/diagram_editor_canvas.h"
#include "diagram_editor/link.h"
#include "diagram_editor/scene_items.h"
#include "diagram_editor/utils/painter/link_painter.h"

#include <QApplication>
#include <QPainter>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QImage>
#include <QMap>
#include <QTest>

#include <array>
#include <functional>

namespace {

using Runs = QList<std::pair<double, double>>;

// The (from, to) x-values of the move/line pairs of a path along the x axis.
Runs xRuns(const QPainterPath &path)
{
    Runs runs;
    for (int i = 0; i + 1 < path.elementCount(); ++i) {
        const QPainterPath::Element from = path.elementAt(i);
        const QPainterPath::Element to = path.elementAt(i + 1);
        if (from.isMoveTo() && to.isLineTo())
            runs.append({from.x, to.x});
    }
    return runs;
}

QList<QPointF> polygon(const QPainterPath &path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.append(QPointF(path.elementAt(i).x, path.elementAt(i).y));
    return points;
}

bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

// Shows a test canvas in a view at a zoom and sends mouse input the way a user does.
// Moves a mind-map topic as a layout does, and re-routes its links.
bool placeTopic(CanvasWriter &w, const QString &id, QPointF position)
{
    ComponentWriter::MoveOptions options;
    options.isMindMap = true;
    return w.model.moveComponent(id, position, options) && w.model.updateComponentLinks(id, true);
}

struct ShownCanvas
{
    explicit ShownCanvas(bool mind, double zoom = 1)
        : canvas(mind)
        , view(&canvas.scene)
    {
        view.setTransform(QTransform::fromScale(zoom, zoom));
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(int(660 * zoom), int(440 * zoom));
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }

    QPoint at(QPointF canvasPoint) { return view.mapFromScene(canvasPoint); }
    void press(QPointF p) { QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(p)); }
    void moveTo(QPointF p) { QTest::mouseMove(view.viewport(), at(p)); }
    // A move with no button held (QTest would only move the cursor, which offscreen does nothing).
    void hoverTo(QPointF p)
    {
        const QPoint pos = at(p);
        QMouseEvent move(QEvent::MouseMove, pos, view.viewport()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
    void release(QPointF p) { QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(p)); }
    void click(QPointF p)
    {
        press(p);
        release(p);
    }
    void drag(QPointF from, QPointF to, int steps = 4)
    {
        press(from);
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * (double(i) / steps));
        release(to);
    }
    DiagramEditorCanvas &items() { return canvas.editor->canvas(); }
    CanvasWriter &writer() { return canvas.context.policySet().canvasWriter(); }
    // A canvas of `size`, all of which the view can be scrolled to.
    void spread(QSizeF size)
    {
        canvas.editor->setCanvasSize(size);
        view.setSceneRect(QRectF(QPointF(), size));
    }
    ComponentData *component(const QString &id) { return canvas.context.canvasModel().getComponent(id); }

    TestCanvas canvas;
    QGraphicsView view;
};

} // namespace

class DiagramCanvasTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DiagramGestureRecognizer::longPressMs = 300; }

    void tipShapes_data();
    void tipShapes();
    void dashWalks_data();
    void dashWalks();
    void lineShortening_data();
    void lineShortening();
    void hitBands_data();
    void hitBands();
    void bandBounds_data();
    void bandBounds();
    void longCurvesInPieces_data();
    void longCurvesInPieces();
    void highlightFrame();
    void gridLines();

    void layersByEditorType();
    void zOrderWithChildren();
    void hiddenTopicHidesItsLinks();
    void smoothRootLinks();
    void longRootLinkDrawnAlikeInParts();
    void longRootLinkRepaintsWhatTheViewShows_data();
    void longRootLinkRepaintsWhatTheViewShows();
    void foldBadgeAndConnectSquares();
    void initialisedOncePerContext();
    void tapsAndDrags_data();
    void tapsAndDrags();
    void dragTouchesOnlyWhatMoved();
    void bigDiagramItemsNearTheViewFirst();
    void farMovesFollowWhenShown();
    void layoutMovesInOneNotice();
    void layoutFarMovesFollowAfterTheFrame();
    void mindMapItemsInTiles();
    void longPressThenDragOnCanvas();
};

void DiagramCanvasTest::tipShapes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::newRow("arrow") << int(ArrowType::arrow) << QList<QPointF>{{100, 0}, {95, -5}, {95, 5}, {100, 0}};
    QTest::newRow("pointed arrow") << int(ArrowType::pointedArrow) << QList<QPointF>{{100, 0}, {90, -5}, {90, 5}, {100, 0}};
}

void DiagramCanvasTest::tipShapes()
{
    QFETCH(int, type);
    QFETCH(QList<QPointF>, expected);
    const QPainterPath tip = LinkStyle::getArrowTipPath(ArrowType(type), QPointF(0, 0), QPointF(100, 0), 5);
    const QList<QPointF> points = polygon(tip);
    QCOMPARE(points.size(), expected.size());
    for (int i = 0; i < points.size(); ++i)
        QVERIFY2(near(points[i], expected[i]), qPrintable(QStringLiteral("point %1").arg(i)));

    // The discs and the half disc, checked by their bounds and a point inside.
    const QPainterPath circle = LinkStyle::getArrowTipPath(ArrowType::circle, QPointF(0, 0), QPointF(100, 0), 5);
    QCOMPARE(circle.boundingRect(), QRectF(90, -5, 10, 10)); // centred on (95, 0), touching the end
    const QPainterPath centred = LinkStyle::getArrowTipPath(ArrowType::centerCircle, {0, 0}, {100, 0}, 5);
    QCOMPARE(centred.boundingRect(), QRectF(95, -5, 10, 10));
    const QPainterPath half = LinkStyle::getArrowTipPath(ArrowType::semiCircle, {0, 0}, {100, 0}, 5);
    QVERIFY(near(half.pointAtPercent(0), QPointF(95, 5)));
    QVERIFY(near(half.pointAtPercent(0.5), QPointF(100, 0)));
    QVERIFY(near(half.pointAtPercent(1), QPointF(95, -5)));
    QVERIFY(LinkStyle::getArrowTipPath(ArrowType::none, {0, 0}, {100, 0}, 5).isEmpty());
    // Coinciding points: no direction, the triangle collapses, nothing fails.
    QCOMPARE(LinkStyle::getArrowPath({3, 3}, {3, 3}, 5, 1).boundingRect().size(), QSizeF(0, 0));
}

void DiagramCanvasTest::dashWalks_data()
{
    QTest::addColumn<int>("lineType");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("length");
    QTest::addColumn<Runs>("expected");
    QTest::newRow("dashed 40") << int(LineType::dashed) << 1.5 << 40.0
                               << Runs{{0, 16}, {32, 40}, {38.5, 40}};
    QTest::newRow("dotted width 2") << int(LineType::dotted) << 2.0 << 30.0
                                    << Runs{{0, 2}, {12, 14}, {24, 26}, {28, 30}};
    // The closing piece has zero length, which a path does not keep: nothing is drawn.
    QTest::newRow("zero length: nothing") << int(LineType::dashed) << 1.5 << 0.0 << Runs{};
    QTest::newRow("solid") << int(LineType::solid) << 1.5 << 40.0 << Runs{{0, 40}};
}

void DiagramCanvasTest::dashWalks()
{
    QFETCH(int, lineType);
    QFETCH(double, width);
    QFETCH(double, length);
    QFETCH(Runs, expected);
    LinkStyle style = solidStyle(width);
    style.lineType = LineType(lineType);
    const Runs runs = xRuns(style.getLinePath(QPointF(0, 0), QPointF(length, 0)));
    QCOMPARE(runs.size(), expected.size());
    for (int i = 0; i < runs.size(); ++i) {
        QVERIFY2(qFuzzyCompare(1 + runs[i].first, 1 + expected[i].first) && qFuzzyCompare(1 + runs[i].second, 1 + expected[i].second),
                 qPrintable(QStringLiteral("run %1: %2..%3").arg(i).arg(runs[i].first).arg(runs[i].second)));
    }
}

void DiagramCanvasTest::lineShortening_data()
{
    QTest::addColumn<int>("back");
    QTest::addColumn<double>("backSize");
    QTest::addColumn<int>("end");
    QTest::addColumn<double>("endSize");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("arrows of 5") << int(ArrowType::arrow) << 5.0 << int(ArrowType::arrow) << 5.0 << 4.95 << 95.05;
    QTest::newRow("pointed arrows") << int(ArrowType::pointedArrow) << 5.0 << int(ArrowType::pointedArrow) << 5.0
                                    << 9.95 << 90.05;
    QTest::newRow("sizes differ") << int(ArrowType::arrow) << 8.0 << int(ArrowType::circle) << 5.0 << 7.95 << 95.05;
    QTest::newRow("centred disc reaches the end") << int(ArrowType::none) << 5.0 << int(ArrowType::centerCircle)
                                                  << 5.0 << 0.0 << 100.0;
}

void DiagramCanvasTest::lineShortening()
{
    QFETCH(int, back);
    QFETCH(double, backSize);
    QFETCH(int, end);
    QFETCH(double, endSize);
    QFETCH(double, from);
    QFETCH(double, to);
    LinkStyle style = solidStyle(1.5, ArrowType(end), ArrowType(back));
    style.backArrowSize = backSize;
    style.arrowSize = endSize;
    const LinkPainter painter({{0, 0}, {100, 0}}, 1, style);
    const QList<QPainterPath> segments = painter.segmentPaths();
    QCOMPARE(segments.size(), 1);
    const Runs runs = xRuns(segments.front());
    QVERIFY(qFuzzyCompare(runs.front().first + 1, from + 1));
    QVERIFY(qFuzzyCompare(runs.front().second + 1, to + 1));

    // Three dashed segments: the pattern restarts at each joint, only the outer ends are shortened.
    style.lineType = LineType::dashed;
    const LinkPainter three({{0, 0}, {40, 0}, {80, 0}, {120, 0}}, 1, style);
    const QList<QPainterPath> dashed = three.segmentPaths();
    QCOMPARE(dashed.size(), 3);
    QVERIFY(qFuzzyCompare(xRuns(dashed[1]).front().first + 1, 40 + 1));
    QVERIFY(qFuzzyCompare(xRuns(dashed[1]).last().second + 1, 80 + 1));
    QVERIFY(qFuzzyCompare(xRuns(dashed[0]).front().first + 1, from + 1));
    QVERIFY(qFuzzyCompare(xRuns(dashed[2]).last().second + 1, 120 - (100 - to) + 1));
}

void DiagramCanvasTest::hitBands_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("hit");
    // A link from (0, 0) to (100, 0) to (100, 100), width 1.5: the band reaches 6.5 either side.
    QTest::newRow("6 px off: hit") << QPointF(50, 6) << true;
    QTest::newRow("7 px off: miss") << QPointF(50, 7) << false;
    QTest::newRow("6 px off the second segment") << QPointF(94, 50) << true;
    QTest::newRow("7 px beyond the second segment") << QPointF(107, 50) << false;
    QTest::newRow("inside the corner, where bands overlap") << QPointF(97, 3) << true;
    QTest::newRow("past the far end") << QPointF(100, 108) << false;
}

void DiagramCanvasTest::hitBands()
{
    QFETCH(QPointF, point);
    QFETCH(bool, hit);
    const QList<QPointF> points{{0, 0}, {100, 0}, {100, 100}};
    QCOMPARE(LinkPainter(points, 1, solidStyle(1.5)).hitTest(point), hit);
    // The curve painter tests the same straight band.
    QCOMPARE(LinkSmoothPainter(points, 1, solidStyle(1.5)).hitTest(point), hit);
}

void DiagramCanvasTest::bandBounds_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::newRow("elbow") << QList<QPointF>{{0, 0}, {100, 0}, {100, 100}};
    QTest::newRow("slanted, fractional") << QList<QPointF>{{0.3, -7.1}, {41.7, 12.9}, {-5.5, 80.25}, {3, 3}};
    QTest::newRow("one point") << QList<QPointF>{{5, 5}};
    QTest::newRow("a segment of no length") << QList<QPointF>{{5, 5}, {5, 5}};
    QTest::newRow("no points") << QList<QPointF>{};
    QTest::newRow("ends on a segment of no length") << QList<QPointF>{{0, 0}, {10, 20}, {10, 20}};
    QTest::newRow("a segment of no length between") << QList<QPointF>{{0, 0}, {10, 20}, {10, 20}, {-3, 4}};
}

void DiagramCanvasTest::bandBounds()
{
    // The link view takes its bounds from these without building the band: they must be the
    // band's own, to the last bit.
    QFETCH(QList<QPointF>, points);
    const LinkPainter painter(points, 1, solidStyle(1.5));
    QCOMPARE(painter.widerLineBounds(6.5), painter.makeWiderLinePath(6.5).boundingRect());
}

void DiagramCanvasTest::longCurvesInPieces_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<QRect>("part");
    QTest::addColumn<bool>("longCurve");
    // A root's link to a topic 11,000 pixels up, seen around the root.
    const QList<QPointF> rootLink{{1078.91, 28218}, {1031.68, 19796.25}, {890, 16989}};
    QTest::newRow("root link, the view near the root")
        << rootLink << QTransform::fromTranslate(-870, -27950) << QRect(180, 40, 60, 90) << true;
    QTest::newRow("root link, zoomed out")
        << rootLink << QTransform::fromScale(0.25, 0.25) * QTransform::fromTranslate(-60, -6900)
        << QRect(190, 120, 40, 40) << true;
    QTest::newRow("bent, at fractional pixels") << QList<QPointF>{{-300, -2000}, {700, 300}, {200, 1500}}
                                                << QTransform::fromTranslate(50.3, 20.7) << QRect(300, 130, 90, 70)
                                                << true;
    QTest::newRow("short: drawn whole") << QList<QPointF>{{0, 0}, {600, 50}, {300, 300}}
                                        << QTransform::fromTranslate(20.5, 10) << QRect(250, 30, 100, 80) << false;
}

void DiagramCanvasTest::longCurvesInPieces()
{
    // A long curve is drawn as the pieces that reach the device: a part of the view drawn alone
    // shows what drawing the whole view shows there, and the pieces stand where the whole curve
    // does; a curve that is not long is the whole stroke, to the last bit.
    QFETCH(QList<QPointF>, points);
    QFETCH(QTransform, transform);
    QFETCH(QRect, part);
    QFETCH(bool, longCurve);
    LinkStyle style = solidStyle(3);
    style.color = QColor::fromRgba(0xFF673AB7);
    const LinkSmoothPainter curve(points, 1, style);
    const auto draw = [&](QSize size, QPoint origin, const std::function<void(QPainter &)> &paint) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setTransform(transform * QTransform::fromTranslate(-origin.x(), -origin.y()));
        paint(painter);
        return image;
    };
    const QSize size(400, 300);
    const auto pieces = [&](QPainter &painter) { curve.paint(painter, QSizeF()); };
    const QImage whole = draw(size, QPoint(), pieces);
    QCOMPARE(draw(part.size(), part.topLeft(), pieces), whole.copy(part));

    QPen pen(style.color, style.lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    const QImage stroke = draw(size, QPoint(), [&](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen);
        painter.drawPath(curve.curvePath());
    });
    QVERIFY(stroke != draw(size, QPoint(), [](QPainter &) {}));
    if (!longCurve) {
        QCOMPARE(whole, stroke);
        return;
    }
    int furthest = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = whole.pixel(x, y);
            const QRgb b = stroke.pixel(x, y);
            furthest = std::max({furthest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))});
        }
    }
    // Their smoothed edges differ from the whole stroke's by a few levels (its offset curves are
    // fitted to the whole length).
    QVERIFY2(furthest <= 32, qPrintable(QString::number(furthest)));
    // Around a small part only a few pieces are drawn.
    const QRectF partArea = transform.inverted().mapRect(QRectF(part));
    QVERIFY(curve.curvePath(partArea).elementCount() <= 4 * 4);
}

void DiagramCanvasTest::highlightFrame()
{
    QCOMPARE(ComponentHighlightPainter::sideRuns(30), (Runs{{-2, 8}, {13, 23}, {28, 32}}));
    QCOMPARE(ComponentHighlightPainter::sideRuns(10), (Runs{{-2, 12}}));
    QCOMPARE(ComponentHighlightPainter::sideRuns(16), (Runs{{-2, 18}}));
    QCOMPARE(ComponentHighlightPainter::sideRuns(40).size(), 3);
    ComponentHighlightPainter frame;
    frame.width = 10;
    frame.height = 40;
    // Its long sides are dashed -2..8, 13..23, 28..38: the pattern stops short of 42.
    QCOMPARE(frame.framePath().boundingRect(), QRectF(-2, -2, 14, 42));
}

void DiagramCanvasTest::gridLines()
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    GridPainter grid;
    grid.lineWidth = 1;
    grid.color = Qt::black;
    grid.paint(painter, QSizeF(100, 100));
    painter.end();
    QVERIFY(qGray(image.pixel(30, 15)) < 200); // a vertical line at x = 30
    QVERIFY(qGray(image.pixel(60, 45)) < 200);
    QCOMPARE(qGray(image.pixel(45, 15)), 255); // between the lines
}

// A big diagram coming at once gets items for what the view shows at once; the others follow on
// later turns, those scrolled to first, and buildAllItems() makes the rest at once.
void DiagramCanvasTest::bigDiagramItemsNearTheViewFirst()
{
    ShownCanvas shown(false);
    DiagramEditorCanvas &items = shown.items();
    CanvasModel &model = shown.canvas.context.canvasModel();
    // 50 by 50 boxes 200 pixels apart, the view shows the top left 660 × 440.
    DiagramData big;
    for (int row = 0; row < 50; ++row) {
        for (int column = 0; column < 50; ++column)
            big.components.push_back(makeBox(QStringLiteral("b%1-%2").arg(row).arg(column),
                                             QPointF(200.0 * column, 200.0 * row), QSizeF(100, 50)));
    }
    model.addDiagram(big);
    const int all = int(model.components().size());
    QVERIFY(items.componentItem(QStringLiteral("b0-0")));
    QVERIFY(items.componentItem(QStringLiteral("f-step"))); // built before
    QVERIFY(!items.componentItem(QStringLiteral("b49-49")));
    QVERIFY(items.componentItemCount() < all / 10);
    QCOMPARE(items.componentItemCount() + items.pendingItemCount(), all);

    // Zoomed out, the view's next frame already has every box it shows, before any slice ran.
    shown.view.setSceneRect(QRectF(0, 0, 10000, 10000));
    shown.view.setTransform(QTransform::fromScale(0.25, 0.25));
    shown.view.viewport()->repaint();
    QVERIFY(items.componentItem(QStringLiteral("b6-10"))); // at (2000, 1200), shown now
    QVERIFY(!items.componentItem(QStringLiteral("b49-49")));
    shown.view.setTransform(QTransform());

    // Scrolled to the far corner: its items come with the next slices; a record removed meanwhile
    // gets none.
    model.removeComponent(QStringLiteral("b48-48"));
    shown.view.centerOn(items.mapToScene(QPointF(9900, 9825)));
    QTRY_VERIFY(items.componentItem(QStringLiteral("b49-49")));
    QTRY_COMPARE(items.pendingItemCount(), 0);
    QCOMPARE(items.componentItemCount(), all - 1);
    QVERIFY(!items.componentItem(QStringLiteral("b48-48")));
    QCOMPARE(items.componentItem(QStringLiteral("b49-49"))->pos(), QPointF(9800, 9800));

    // Drawn elsewhere: every item at once.
    model.removeAllComponents();
    model.addDiagram(big);
    QVERIFY(items.pendingItemCount() > 0);
    items.buildAllItems();
    QCOMPARE(items.pendingItemCount(), 0);
    QCOMPARE(items.componentItemCount(), all - 4); // the sample's four went with the rest
}

void DiagramCanvasTest::farMovesFollowWhenShown()
{
    ShownCanvas flow(false);
    flow.spread(QSizeF(10000, 10000));
    DiagramEditorCanvas &items = flow.items();
    CanvasWriter &w = flow.writer();
    // Two boxes and their link far below and right of the 660 × 440 the view shows.
    w.model.addComponent(makeBox(QStringLiteral("far-a"), QPointF(3000, 3000), QSizeF(100, 50)));
    w.model.addComponent(makeBox(QStringLiteral("far-b"), QPointF(3400, 3000), QSizeF(100, 50)));
    CanvasModel::ConnectOptions options;
    options.sourceComponentId = QStringLiteral("far-a");
    options.targetComponentId = QStringLiteral("far-b");
    options.linkStyle = solidStyle();
    w.model.connectTwoComponents(options);
    const ComponentData *farA = flow.component(QStringLiteral("far-a"));
    const QString farLink = farA->connections.front().connectionId;
    const auto placed = [&](const QString &id) {
        return items.componentItem(id)->pos() == flow.component(id)->position;
    };
    const auto drawn = [&](const QString &id) { return !items.linkItem(id)->isStale(); };
    QVERIFY(placed(QStringLiteral("far-a")) && drawn(farLink));

    // Moves near the view show at once; far ones wait while the view shows something else.
    QVERIFY(w.model.moveComponent(QStringLiteral("f-step"), QPointF(0, 30)));
    QVERIFY(w.model.moveComponent(QStringLiteral("far-a"), QPointF(0, 40)));
    QVERIFY(placed(QStringLiteral("f-step")));
    QCOMPARE(farA->position, QPointF(3000, 3040));
    QVERIFY(items.lateItemCount() > 0);

    // Scrolled there: in place before the view paints.
    flow.view.centerOn(items.mapToScene(QPointF(3200, 3000)));
    flow.view.viewport()->repaint();
    QVERIFY(placed(QStringLiteral("far-a")));
    QVERIFY(drawn(farLink));
    QVERIFY(items.linkItem(farLink)->boundingRect().contains(QPointF(3100, 3065)));

    // Back to the start, a far move again: drawn elsewhere (an export), every item is in place.
    flow.view.centerOn(items.mapToScene(QPointF(330, 220)));
    flow.view.viewport()->repaint();
    QVERIFY(w.model.moveComponent(QStringLiteral("far-a"), QPointF(0, -40)));
    QVERIFY(!placed(QStringLiteral("far-a")));
    items.buildAllItems();
    QVERIFY(placed(QStringLiteral("far-a")));
    QVERIFY(drawn(farLink));

    // Left alone, waiting items catch up; one whose record goes meanwhile is forgotten.
    QVERIFY(w.model.moveComponent(QStringLiteral("far-a"), QPointF(20, 0)));
    QVERIFY(w.model.moveComponent(QStringLiteral("far-b"), QPointF(20, 0)));
    w.model.removeComponent(QStringLiteral("far-b"));
    QVERIFY(!items.componentItem(QStringLiteral("far-b")));
    QTRY_COMPARE(items.lateItemCount(), 0);
    QVERIFY(placed(QStringLiteral("far-a")));
}

void DiagramCanvasTest::layoutMovesInOneNotice()
{
    // The same moves and routes told topic by topic on one canvas, in one notice of the model on
    // the other: the same items move at once or wait, the selected topic's frame follows, both
    // paint the same, and scrolled or drawn elsewhere every item is in place.
    ShownCanvas byTopic(true);
    ShownCanvas together(true);
    struct Side
    {
        ShownCanvas &shown;
        std::vector<ComponentData *> far;
    };
    std::array<Side, 2> sides{Side{byTopic, {}}, Side{together, {}}};
    for (Side &side : sides) {
        ShownCanvas &c = side.shown;
        c.spread(QSizeF(4000, 6000));
        CanvasWriter &w = c.writer();
        CanvasModelReader &r = c.canvas.context.policySet().canvasReader().modelReader;
        // A long branch under the right topic, most of it far below the view.
        for (int i = 0; i < 40; ++i) {
            const QString id = QStringLiteral("far-%1").arg(i);
            auto topic = textBox(id, QPointF(700, 200 + 120 * i), QSizeF(110, 45), QStringLiteral("round_rect"),
                                 id, 3);
            topic->parentId = QStringLiteral("m-right");
            w.model.addComponent(topic);
            ComponentData *parent = r.getComponent(QStringLiteral("m-right"));
            parent->insertChild(int(parent->childrenIds.size()), id);
            w.model.connectMindComponents(solidStyle(2, ArrowType::none), QStringLiteral("m-right"), id);
            side.far.push_back(r.getComponent(id));
        }
        c.canvas.policy->onComponentTap(QStringLiteral("m-right"));
    }
    const auto layOut = [&](QPointF delta) {
        for (Side &side : sides) {
            CanvasModel &model = side.shown.canvas.context.canvasModel();
            std::vector<ComponentData *> moved{model.getComponent(QStringLiteral("m-right"))};
            moved.insert(moved.end(), side.far.begin(), side.far.end());
            QList<LinkData *> routed;
            for (ComponentData *topic : moved) {
                topic->position += delta;
                for (const auto &link : std::as_const(model.links())) {
                    if (link->targetComponentId == topic->id || link->sourceComponentId == topic->id) {
                        QPointF points[4];
                        const int count = model.mindRoute(*model.getComponent(link->sourceComponentId),
                                                          *model.getComponent(link->targetComponentId), points);
                        link->updateLinkPoints(QList<QPointF>(points, points + count));
                        if (!routed.contains(link.get()))
                            routed << link.get();
                    }
                }
            }
            if (&side.shown == &together) {
                model.notifyMoved(moved, routed);
            } else {
                for (ComponentData *topic : moved)
                    topic->notifyMoved();
                model.notifyRouted(routed);
            }
        }
    };
    const auto placed = [](ShownCanvas &c, const QString &id) {
        return c.items().componentItem(id)->pos() == c.component(id)->position;
    };
    const auto frame = [](ShownCanvas &c) {
        const QList<QGraphicsItem *> over = c.items().layer(DiagramEditorCanvas::over)->childItems();
        const auto *entry = over.size() == 1 ? qobject_cast<ComponentLayerEntry *>(over.front()->toGraphicsObject())
                                             : nullptr;
        return entry && entry->content() ? entry->content()->sceneBoundingRect() : QRectF();
    };
    const auto shot = [](ShownCanvas &c) {
        QImage image(c.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        c.view.render(&painter);
        return image;
    };

    for (const QPointF delta : {QPointF(7.5, 0), QPointF(6.25, 0), QPointF(-3, 0)}) {
        const QRectF framed = frame(together);
        QVERIFY(!framed.isEmpty());
        layOut(delta);
        for (Side &side : sides) {
            ShownCanvas &c = side.shown;
            QVERIFY(placed(c, QStringLiteral("m-right")));
            QVERIFY(placed(c, QStringLiteral("far-0")));
            QVERIFY(!placed(c, QStringLiteral("far-39")));
            QCOMPARE(frame(c), framed.translated(delta));
        }
        QCOMPARE(together.items().lateItemCount(), byTopic.items().lateItemCount());
        QCOMPARE(frame(together), frame(byTopic));
        QCOMPARE(shot(together), shot(byTopic));
        QCOMPARE(together.canvas.context.diagramForSaving(), byTopic.canvas.context.diagramForSaving());
    }
    // Scrolled down: in place before the view paints.
    for (Side &side : sides) {
        side.shown.view.centerOn(side.shown.items().mapToScene(QPointF(700, 4800)));
        side.shown.view.viewport()->repaint();
        QVERIFY(placed(side.shown, QStringLiteral("far-39")));
        QVERIFY(!side.shown.items().linkItem(side.far.back()->connections.front().connectionId)->isStale());
    }
    QCOMPARE(shot(together), shot(byTopic));
    // Back up, moved again, then drawn elsewhere: every item is in place.
    for (Side &side : sides) {
        side.shown.view.centerOn(side.shown.items().mapToScene(QPointF(330, 220)));
        side.shown.view.viewport()->repaint();
    }
    layOut(QPointF(4, 0));
    for (Side &side : sides) {
        QVERIFY(!placed(side.shown, QStringLiteral("far-39")));
        side.shown.items().buildAllItems();
        QCOMPARE(side.shown.items().lateItemCount(), 0);
        for (const ComponentData *topic : side.far)
            QVERIFY(placed(side.shown, topic->id));
    }
    // Out of the view, and from far below into it: both show at once.
    layOut(QPointF(0, 2000));
    for (Side &side : sides)
        QVERIFY(placed(side.shown, QStringLiteral("m-right")));
    layOut(QPointF(0, -6700));
    for (Side &side : sides) {
        QVERIFY(placed(side.shown, QStringLiteral("far-39")));
        QVERIFY(!side.shown.items().linkItem(side.far.back()->connections.front().connectionId)->isStale());
    }
    QCOMPARE(shot(together), shot(byTopic));
}

void DiagramCanvasTest::layoutFarMovesFollowAfterTheFrame()
{
    // A layout's moves away from the view are sorted out after the frame: a view scrolled to them
    // before that shows them in place, and left alone they catch up.
    ShownCanvas c(true);
    c.spread(QSizeF(4000, 6000));
    DiagramEditorCanvas &items = c.items();
    CanvasWriter &w = c.writer();
    CanvasModel &model = c.canvas.context.canvasModel();
    // A long branch under the right topic, most of it far below the view.
    std::vector<ComponentData *> branch;
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("far-%1").arg(i);
        auto topic = textBox(id, QPointF(700, 200 + 120 * i), QSizeF(110, 45), QStringLiteral("round_rect"), id, 3);
        topic->parentId = QStringLiteral("m-right");
        w.model.addComponent(topic);
        ComponentData *parent = model.getComponent(QStringLiteral("m-right"));
        parent->insertChild(int(parent->childrenIds.size()), id);
        w.model.connectMindComponents(solidStyle(2, ArrowType::none), QStringLiteral("m-right"), id);
        branch.push_back(model.getComponent(id));
    }
    const auto layOut = [&](QPointF delta) {
        QList<LinkData *> routed;
        for (ComponentData *topic : branch) {
            topic->position += delta;
            LinkData *link = model.getLink(topic->connections.front().connectionId);
            QPointF points[4];
            const int count = model.mindRoute(*model.getComponent(link->sourceComponentId), *topic, points);
            link->updateLinkPoints(QList<QPointF>(points, points + count));
            routed << link;
        }
        model.notifyMoved(branch, routed);
    };
    const auto shown = [&](const ComponentData *topic) {
        return items.componentItem(topic->id)->pos() == topic->position
               && !items.linkItem(topic->connections.front().connectionId)->isStale();
    };

    layOut(QPointF(5, 0));
    QVERIFY(shown(branch.front()));
    QVERIFY(!shown(branch.back()));
    c.view.centerOn(items.mapToScene(QPointF(700, 4800)));
    c.view.viewport()->repaint();
    QVERIFY(shown(branch.back()));

    // The branch's top now lies away from the view.
    layOut(QPointF(5, 0));
    QVERIFY(shown(branch.back()));
    QVERIFY(!shown(branch.front()));
    QTRY_VERIFY(shown(branch.front()));
}

void DiagramCanvasTest::layersByEditorType()
{
    ShownCanvas flow(false);
    DiagramEditorCanvas &f = flow.items();
    QVERIFY(f.layer(DiagramEditorCanvas::links)->zValue() > f.layer(DiagramEditorCanvas::components)->zValue());
    QVERIFY(f.layer(DiagramEditorCanvas::select)->isVisible());
    QCOMPARE(f.componentItemCount(), 4);
    QCOMPARE(f.linkItemCount(), 4);
    QCOMPARE(f.layer(DiagramEditorCanvas::background)->childItems().size(), 1); // the grid

    ShownCanvas mind(true);
    DiagramEditorCanvas &m = mind.items();
    QVERIFY(m.layer(DiagramEditorCanvas::links)->zValue() < m.layer(DiagramEditorCanvas::components)->zValue());
    QVERIFY(!m.layer(DiagramEditorCanvas::select)->isVisible());

    // An empty model shows only the background, foreground and select layers.
    flow.canvas.context.policySet().canvasWriter().model.removeAllComponents();
    QCOMPARE(f.componentItemCount(), 0);
    QCOMPARE(f.linkItemCount(), 0);
    QVERIFY(f.layer(DiagramEditorCanvas::components)->childItems().isEmpty());
    QVERIFY(f.layer(DiagramEditorCanvas::links)->childItems().isEmpty());
    QCOMPARE(f.layer(DiagramEditorCanvas::background)->childItems().size(), 1);
}

void DiagramCanvasTest::zOrderWithChildren()
{
    ShownCanvas mind(true);
    CanvasWriter &w = mind.writer();
    QVERIFY(w.model.moveComponentToTheFrontWithChildren(QStringLiteral("m-right")));
    Component *topic = mind.items().componentItem(QStringLiteral("m-right"));
    Component *child = mind.items().componentItem(QStringLiteral("m-down"));
    Component *root = mind.items().componentItem(QStringLiteral("111111"));
    QVERIFY(topic->zValue() > root->zValue());
    QCOMPARE(child->zValue(), topic->zValue() + 1);
    // What is drawn on top is also what a click reaches.
    const QPointF onTopic = mind.component(QStringLiteral("m-right"))->center();
    QCOMPARE(mind.canvas.scene.items(onTopic).value(0), static_cast<QGraphicsItem *>(
                                                              mind.items().componentItem(QStringLiteral("m-right"))->childItems().value(0)));
}

void DiagramCanvasTest::hiddenTopicHidesItsLinks()
{
    ShownCanvas mind(true);
    CanvasModel &model = mind.canvas.context.canvasModel();
    const ComponentData *hidden = model.getComponent(QStringLiteral("m-hidden-0"));
    QVERIFY(!mind.items().componentItem(hidden->id)->isVisible());
    const QString linkToHidden = hidden->connections.front().connectionId;
    QVERIFY(!mind.items().linkItem(linkToHidden)->isVisible());
    QVERIFY(mind.canvas.scene.items(model.getLink(linkToHidden)->linkPoints.last()).isEmpty()
            || !mind.canvas.scene.items(model.getLink(linkToHidden)->linkPoints.last()).contains(
                mind.items().linkItem(linkToHidden)));

    ShownCanvas flow(false);
    CanvasModel &flowModel = flow.canvas.context.canvasModel();
    flowModel.getComponent(QStringLiteral("f-end"))->isShow = 0;
    flowModel.notifyListeners();
    for (const auto &link : std::as_const(flowModel.links())) {
        const bool touchesHidden = link->targetComponentId == QLatin1String("f-end");
        QCOMPARE(flow.items().linkItem(link->id)->isVisible(), !touchesHidden); // free links stay
    }
}

void DiagramCanvasTest::smoothRootLinks()
{
    ShownCanvas mind(true);
    CanvasModel &model = mind.canvas.context.canvasModel();
    const ComponentData *root = model.getComponent(QStringLiteral("111111"));
    const QString rootLink = root->connections.front().connectionId;
    QCOMPARE(model.getLink(rootLink)->linkPoints.size(), 3);
    QVERIFY(mind.items().linkItem(rootLink)->isSmooth());
    model.getComponent(QStringLiteral("111111"))->direction = QStringLiteral("right");
    QVERIFY(model.updateLinks(QStringLiteral("111111"), true));
    QCOMPARE(model.getLink(rootLink)->linkPoints.size(), 4);
    QVERIFY(!mind.items().linkItem(rootLink)->isSmooth());
}

void DiagramCanvasTest::longRootLinkDrawnAlikeInParts()
{
    // The root's link to a topic far below, drawn by the canvas into the whole picture and into
    // parts of it: each part shows what the whole shows there.
    ShownCanvas mind(true);
    mind.canvas.editor->setCanvasSize(QSizeF(1200, 4000));
    CanvasWriter &w = mind.writer();
    QVERIFY(placeTopic(w, QStringLiteral("m-left"), QPointF(-20, 3000)));
    const Link *link = mind.items().linkItem(mind.component(QStringLiteral("m-left"))->connections.front().connectionId);
    QVERIFY(link->isSmooth());
    QVERIFY(link->boundingRect().height() > 2 * LinkSmoothPainter::kLongLength);

    const auto draw = [&mind](const QRect &part) {
        QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        mind.canvas.scene.render(&painter, QRectF(image.rect()), mind.items().mapRectToScene(QRectF(part)));
        return image;
    };
    const QRect whole(0, 0, 600, 1600);
    const QImage all = draw(whole);
    QImage blank(80, 60, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    for (const QRect &part : {QRect(150, 240, 80, 60), QRect(100, 600, 120, 200), QRect(0, 1100, 300, 400)}) {
        QVERIFY(all.copy(part) != blank.scaled(part.size()));
        QCOMPARE(draw(part), all.copy(part));
    }
}

void DiagramCanvasTest::longRootLinkRepaintsWhatTheViewShows_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
    QTest::newRow("0.5x") << 0.5;
}

void DiagramCanvasTest::longRootLinkRepaintsWhatTheViewShows()
{
    // The root moved a little (its text grew) re-routes its long link to a topic far below: the
    // view repaints the link where it shows it, not the whole stretch of the page it spans, and
    // what it repaints covers every pixel that changed.
    QFETCH(double, zoom);
    ShownCanvas mind(true, zoom);
    mind.canvas.editor->setCanvasSize(QSizeF(1200, 4000));
    CanvasWriter &w = mind.writer();
    QVERIFY(placeTopic(w, QStringLiteral("m-left"), QPointF(-20, 3000)));
    const Link *link = mind.items().linkItem(mind.component(QStringLiteral("m-left"))->connections.front().connectionId);

    struct PaintLog : QObject
    {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } log;
    mind.view.viewport()->installEventFilter(&log);
    const auto shot = [&mind] {
        QImage image(mind.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        mind.view.render(&painter);
        return image;
    };
    // Far from the link where the view shows it, yet within its bounds.
    const QPoint away = mind.at(QPointF(150, 430));
    for (const double dx : {6.0, 7.5, -4.0}) {
        QTest::qWait(20);
        const QImage before = shot();
        log.painted = QRegion();
        QVERIFY(placeTopic(w, QStringLiteral("111111"), QPointF(dx, 0)));
        QTRY_VERIFY(!log.painted.isEmpty());
        QTest::qWait(20);
        const QImage after = shot();
        QVERIFY(before != after);
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (before.pixel(x, y) != after.pixel(x, y))
                    QVERIFY2(log.painted.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            }
        }
        QVERIFY(link->sceneBoundingRect().contains(mind.view.mapToScene(away)));
        QVERIFY(!log.painted.contains(away));
    }
}

void DiagramCanvasTest::foldBadgeAndConnectSquares()
{
    ShownCanvas mind(true);
    QVERIFY(mind.items().componentItem(QStringLiteral("m-folded"))->showsFoldBadge());
    QVERIFY(!mind.items().componentItem(QStringLiteral("111111"))->showsFoldBadge()); // the root never
    QVERIFY(!mind.items().componentItem(QStringLiteral("m-right"))->showsFoldBadge()); // expanded: none

    ShownCanvas flow(false);
    flow.canvas.policy->isConnecting = true;
    flow.hoverTo(flow.component(QStringLiteral("f-step"))->center());
    QTRY_VERIFY(flow.items().componentItem(QStringLiteral("f-step"))->isHovered());
    QVERIFY(flow.items().componentItem(QStringLiteral("f-step"))->showsConnectSquares());

    // A lane shows none.
    auto lane = textBox(QStringLiteral("lane"), QPointF(450, 300), QSizeF(150, 100), QStringLiteral("lane"),
                        QStringLiteral("Lane"));
    flow.canvas.context.policySet().canvasWriter().model.addComponent(lane);
    flow.hoverTo(QPointF(520, 350));
    QTRY_VERIFY(flow.items().componentItem(QStringLiteral("lane"))->isHovered());
    QVERIFY(!flow.items().componentItem(QStringLiteral("lane"))->showsConnectSquares());
    flow.canvas.policy->isConnecting = false;
}

void DiagramCanvasTest::initialisedOncePerContext()
{
    TestCanvas canvas(false);
    QCOMPARE(canvas.policy->calls.count(QStringLiteral("init")), 1);
    QVERIFY(canvas.context.canvasState().isInitialized);
    QVariantAnimation *first = canvas.policy->getAnimationController();
    QVERIFY(first);
    // A second view of the same context: no second initialisation, a new controller.
    auto *second = new DiagramEditor(canvas.context);
    QCOMPARE(canvas.policy->calls.count(QStringLiteral("init")), 1);
    QVERIFY(canvas.policy->getAnimationController() != first);
    delete second;
    QVERIFY(!canvas.policy->getAnimationController());
}

void DiagramCanvasTest::tapsAndDrags_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
}

void DiagramCanvasTest::tapsAndDrags()
{
    QFETCH(double, zoom);
    ShownCanvas flow(false, zoom);
    QStringList &calls = flow.canvas.policy->calls;
    calls.clear();

    // A tap on a component: tap up, then tap; the policy selects it.
    const QPointF step = flow.component(QStringLiteral("f-step"))->center();
    flow.click(step);
    QCOMPARE(calls, (QStringList{QStringLiteral("componentTapUp f-step"), QStringLiteral("componentTap f-step")}));
    QCOMPARE(flow.canvas.policy->selected, QStringLiteral("f-step"));

    // A drag moves it by the distance in canvas pixels, whatever the zoom, and its links follow.
    calls.clear();
    const QPointF before = flow.component(QStringLiteral("f-step"))->position;
    flow.drag(step, step + QPointF(40, 60));
    QCOMPARE(calls.first(), QStringLiteral("componentScaleStart f-step"));
    QCOMPARE(calls.last(), QStringLiteral("componentScaleEnd f-step"));
    const QPointF moved = flow.component(QStringLiteral("f-step"))->position - before;
    QVERIFY2(std::abs(moved.x() - 40) <= 1.0 / zoom + 1e-9 && std::abs(moved.y() - 60) <= 1.0 / zoom + 1e-9,
             qPrintable(QStringLiteral("moved %1, %2").arg(moved.x()).arg(moved.y())));
    const ComponentData *stepData = flow.component(QStringLiteral("f-step"));
    const QString inLink = std::find_if(stepData->connections.begin(), stepData->connections.end(),
                                        [](const Connection &c) { return c.isIn(); })
                               ->connectionId;
    QCOMPARE(flow.canvas.context.canvasModel().getLink(inLink)->linkPoints.last().y(), stepData->position.y());

    // A tap on a link, away from any component.
    calls.clear();
    const QString freeId = [&] {
        for (const auto &l : std::as_const(flow.canvas.context.canvasModel().links()))
            if (l->isFree())
                return l->id;
        return QString();
    }();
    flow.click(QPointF(510, 60 + 5)); // 5 px below the free link's first segment
    QCOMPARE(calls, QStringList{QStringLiteral("linkTapUp ") + freeId});

    // A tap on the empty canvas, and a drag there.
    calls.clear();
    flow.click(QPointF(600, 400));
    QCOMPARE(calls, QStringList{QStringLiteral("canvasTap")});
    QVERIFY(flow.canvas.policy->selected.isEmpty());
    calls.clear();
    flow.drag(QPointF(600, 400), QPointF(560, 380));
    QCOMPARE(calls.first(), QStringLiteral("canvasScaleStart 1"));
    QCOMPARE(calls.last(), QStringLiteral("canvasScaleEnd"));
}

void DiagramCanvasTest::dragTouchesOnlyWhatMoved()
{
    ShownCanvas flow(false);
    CanvasWriter &w = flow.writer();
    DiagramEditorCanvas &items = flow.items();
    const int stepBuilds = items.componentItem(QStringLiteral("f-step"))->builds();
    const int endBuilds = items.componentItem(QStringLiteral("f-end"))->builds();
    QMap<QString, int> linkBuilds;
    for (const auto &l : std::as_const(flow.canvas.context.canvasModel().links()))
        linkBuilds.insert(l->id, items.linkItem(l->id)->builds());

    QVERIFY(w.model.moveComponent(QStringLiteral("f-step"), QPointF(0, 30)));
    QCOMPARE(items.componentItem(QStringLiteral("f-step"))->builds(), stepBuilds + 1);
    QCOMPARE(items.componentItem(QStringLiteral("f-end"))->builds(), endBuilds);
    QCOMPARE(items.lastSyncUpdates(), 2); // its two links
    const ComponentData *step = flow.component(QStringLiteral("f-step"));
    for (const auto &l : std::as_const(flow.canvas.context.canvasModel().links())) {
        const bool touched = l->sourceComponentId == step->id || l->targetComponentId == step->id;
        QCOMPARE(items.linkItem(l->id)->builds(), linkBuilds.value(l->id) + (touched ? 1 : 0));
    }
    QCOMPARE(items.componentItem(QStringLiteral("f-step"))->pos(), step->position);
}

void DiagramCanvasTest::mindMapItemsInTiles()
{
    // Topics moved across tile edges, one link longer than a tile, then a branch brought to the
    // front: every item lies within what holds it, stacking follows z, and the view paints and
    // hits the same as with every item in its layer.
    ShownCanvas mind(true);
    mind.canvas.editor->setCanvasSize(QSizeF(3200, 2400));
    mind.canvas.scene.setSceneRect(QRectF(0, 0, 3200, 2400));
    QGraphicsView whole(&mind.canvas.scene);
    whole.setTransform(QTransform::fromScale(0.25, 0.25));
    whole.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    whole.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    whole.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    whole.setFrameShape(QFrame::NoFrame);
    whole.resize(800, 600);
    whole.show();
    QVERIFY(QTest::qWaitForWindowExposed(&whole));

    DiagramEditorCanvas &items = mind.items();
    auto *components = static_cast<CanvasLayer *>(items.layer(DiagramEditorCanvas::components));
    auto *links = static_cast<CanvasLayer *>(items.layer(DiagramEditorCanvas::links));
    QVERIFY(components->isTiled() && links->isTiled());
    QVERIFY(!static_cast<CanvasLayer *>(ShownCanvas(false).items().layer(DiagramEditorCanvas::components))->isTiled());

    CanvasWriter &w = mind.writer();
    const auto move = [&w](const char *id, QPointF delta) {
        ComponentWriter::MoveOptions options;
        options.isMindMap = true;
        QVERIFY(w.model.moveComponent(QString::fromLatin1(id), delta, options));
        w.model.updateComponentLinks(QString::fromLatin1(id), true);
    };
    move("m-right", QPointF(700, 1000));
    move("m-left", QPointF(1500, 1900));
    move("m-down", QPointF(0, 900));

    const auto render = [&whole](const QRect &part) {
        QImage image(whole.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        static_cast<QWidget &>(whole).render(&painter, part.topLeft(), QRegion(part));
        return image;
    };
    const auto check = [&](const char *when) {
        int tiled = 0;
        for (CanvasLayer *layer : {components, links}) {
            for (QGraphicsItem *item : layer->items()) {
                QGraphicsItem *holder = item->parentItem();
                if (holder == layer)
                    continue;
                ++tiled;
                QCOMPARE(holder->parentItem(), static_cast<QGraphicsItem *>(layer));
                QVERIFY2(item->boundingRect().isEmpty()
                             || holder->sceneBoundingRect().contains(item->sceneBoundingRect()),
                         when);
                QCOMPARE(item->zValue(), 0.0);
            }
        }
        QVERIFY2(tiled > 0 && components->tileCount() >= 3, when);
        QCOMPARE(components->items().size(), items.componentItemCount());
        QCOMPARE(links->items().size(), items.linkItemCount());
    };
    check("after the moves");
    QVERIFY(w.model.moveComponentToTheFrontWithChildren(QStringLiteral("m-right")));
    check("after bringing a branch to the front");
    Component *front = items.componentItem(QStringLiteral("m-right"));
    QCOMPARE(front->parentItem(), static_cast<QGraphicsItem *>(components));
    // The link from the root to the far topic is longer than a tile.
    const QString farLink = mind.component(QStringLiteral("m-left"))->connections.front().connectionId;
    QCOMPARE(items.linkItem(farLink)->parentItem(), static_cast<QGraphicsItem *>(links));

    const QList<QRect> parts = {whole.rect(), QRect(230, 230, 60, 60), QRect(0, 240, 200, 40)};
    QList<QImage> tiledImages;
    for (const QRect &part : parts)
        tiledImages << render(part);
    // What a click on each topic reaches: the topmost item there that takes the button.
    const auto clicked = [&mind] {
        QList<QGraphicsItem *> reached;
        for (const char *id : {"m-right", "m-left", "m-down", "111111"}) {
            const QList<QGraphicsItem *> under = mind.canvas.scene.items(mind.component(QString::fromLatin1(id))->center());
            reached << *std::find_if(under.begin(), under.end(), [](QGraphicsItem *item) {
                return (item->acceptedMouseButtons() & Qt::LeftButton) != 0;
            });
        }
        return reached;
    };
    const QList<QGraphicsItem *> hits = clicked();

    components->setTiled(false);
    links->setTiled(false);
    QCOMPARE(components->tileCount(), 0);
    QCOMPARE(components->childItems().size(), items.componentItemCount());
    for (int i = 0; i < parts.size(); ++i)
        QCOMPARE(render(parts[i]), tiledImages[i]);
    QImage blank(whole.size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    QVERIFY(tiledImages[0] != blank);
    QCOMPARE(clicked(), hits);
    QCOMPARE(hits[1], static_cast<QGraphicsItem *>(items.componentItem(QStringLiteral("m-left"))));
}

void DiagramCanvasTest::longPressThenDragOnCanvas()
{
    ShownCanvas flow(false);
    QStringList &calls = flow.canvas.policy->calls;
    calls.clear();
    flow.press(QPointF(600, 400));
    QTest::qWait(DiagramGestureRecognizer::longPressMs + 150);
    flow.moveTo(QPointF(560, 360));
    flow.moveTo(QPointF(520, 320));
    flow.release(QPointF(520, 320));
    QVERIFY2(calls.isEmpty(), qPrintable(calls.join(QLatin1Char(','))));

    // The same on a component moves nothing.
    const QPointF step = flow.component(QStringLiteral("f-step"))->center();
    const QPointF before = flow.component(QStringLiteral("f-step"))->position;
    flow.press(step);
    QTest::qWait(DiagramGestureRecognizer::longPressMs + 150);
    flow.moveTo(step + QPointF(30, 30));
    flow.release(step + QPointF(30, 30));
    QCOMPARE(flow.component(QStringLiteral("f-step"))->position, before);
}

QTEST_MAIN(DiagramCanvasTest)
#include "tst_diagram_canvas.moc"
