// The relation graph and the link picker: the force layout settles with its vertices apart; the
// graph view and board show the store's relation data, the waiting notice while it is built, the
// tree-relations switch, and open a tapped note; the picker's placement by the caret, its keys
// (highlight reset on typing, clamped at both ends, Enter chooses), its results and visibility.

#include "workspace_fixture.h"

#include "editor/page/focus_node.h"
#include "editor/page/text_controller.h"
#include "workspace/force_layout.h"
#include "workspace/relation_board.h"
#include "workspace/relation_graph_view.h"
#include "workspace/relation_panel_pc.h"
#include "workspace/relation_search_bar_controller.h"
#include "workspace/s_app_bar_search.h"
#include "workspace/editor_views.h"
#include "workspace/editor_pane_bar.h"
#include "workspace/right_side.h"
#include "workspace/workspace_page_parts.h"
#include "editor/page/page_overlay_registry.h"

#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <cmath>

using Edges = QList<QPair<int, int>>;

namespace {

QList<QPair<int, int>> star(int leaves)
{
    QList<QPair<int, int>> edges;
    for (int i = 1; i <= leaves; ++i)
        edges.append({0, i});
    return edges;
}

QList<QPair<int, int>> chain(int n)
{
    QList<QPair<int, int>> edges;
    for (int i = 0; i + 1 < n; ++i)
        edges.append({i, i + 1});
    return edges;
}

// Each vertex a child of the one a third of its number.
QList<QPair<int, int>> ternaryTree(int n)
{
    QList<QPair<int, int>> edges;
    for (int i = 1; i < n; ++i)
        edges.append({(i - 1) / 3, i});
    return edges;
}

// The smallest gap between two circles (negative when they overlap).
double smallestGap(const ForceLayout &layout)
{
    double best = 1e9;
    for (int i = 0; i < layout.size(); ++i)
        for (int j = i + 1; j < layout.size(); ++j) {
            const QPointF d = layout.position(i) - layout.position(j);
            best = qMin(best, std::hypot(d.x(), d.y()) - layout.radius(i) - layout.radius(j));
        }
    return best;
}

} // namespace

namespace {

// A tree of `n` notes, each a child of the one a third of its number, with three tags.
void treeGraph(int n, QList<RelationGraphView::Vertex> &vertexes, QList<RelationGraphView::Edge> &edges)
{
    for (int i = 0; i < n; ++i) {
        vertexes.append({QStringLiteral("v%1").arg(i), QStringLiteral("Note %1").arg(i), QString(),
                         QStringLiteral("t%1").arg(i % 3), {}});
        if (i > 0)
            edges.append({QStringLiteral("v%1").arg((i - 1) / 3), QStringLiteral("v%1").arg(i), QStringLiteral("parent"), 0});
    }
}

} // namespace

namespace {

// Counts the paint events of the widgets it watches.
struct PaintCount : QObject
{
    QHash<QObject *, int> paints;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

} // namespace

class TestRelations : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void forceLayoutSettles_data();
    void forceLayoutSettles();
    void forceLayoutIsDeterministicAndKeepsAPinnedVertex();
    void bigLayoutRestsWithinItsBudget_data();
    void bigLayoutRestsWithinItsBudget();
    void boardFitsTheGraphBesideTheLegend_data();
    void boardFitsTheGraphBesideTheLegend();
    void boardShowsTheRelationData();
    void labelsNeverOverlap_data();
    void labelsNeverOverlap();
    void linesFromAWorkerLookTheSame();
    void graphOverThePage();
    void layoutOnAWorkerMakesTheSameSteps_data();
    void layoutOnAWorkerMakesTheSameSteps();
    void boardSwitchRebuildsWithoutTreeRelations();
    void boardCoversTheScreenInRelationModeOnly();
    void pickerPlacement_data();
    void pickerPlacement();
    void pickerKeys();
    void pickerFollowsTheEditor();
    void editorHostHasThePickerAndTheBoard();
    void relationTabOfThePaneBar();

private:
    void rebuildRelations();
    WorkspaceFixture f;
};

void TestRelations::init()
{
    QVERIFY(f.setUpWorkspace());
    f.m->relationUnloadDelayMs = 0;
}

void TestRelations::cleanup()
{
    f.tearDownWorkspace();
}

void TestRelations::rebuildRelations()
{
    f.m->updateRelation();
    QTRY_VERIFY(!f.m->isRelationLoading);
}

void TestRelations::forceLayoutSettles_data()
{
    QTest::addColumn<int>("vertexes");
    QTest::addColumn<Edges>("edges");

    QTest::newRow("one vertex") << 1 << Edges{};
    QTest::newRow("two joined") << 2 << Edges{{0, 1}};
    QTest::newRow("star of 8") << 9 << star(8);
    QTest::newRow("chain of 12") << 12 << chain(12);
    QTest::newRow("two triangles") << 6 << Edges{{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}};
    QTest::newRow("star of 30") << 31 << star(30);
    QTest::newRow("12 loose vertices") << 12 << Edges{};
}

void TestRelations::forceLayoutSettles()
{
    QFETCH(int, vertexes);
    QFETCH(Edges, edges);
    ForceLayout layout(vertexes, edges, QRectF(0, 0, 900, 700), 7);
    const int steps = layout.run(4000);
    QVERIFY2(steps < 4000, qPrintable(QStringLiteral("still moving %1 after %2 steps").arg(layout.lastMove()).arg(steps)));
    // Circles do not overlap, and everything stays near the view.
    if (vertexes > 1)
        QVERIFY2(smallestGap(layout) > 0, qPrintable(QString::number(smallestGap(layout))));
    for (const QPointF &p : layout.positions())
        QVERIFY(QRectF(-900, -700, 2700, 2100).contains(p));
}

void TestRelations::forceLayoutIsDeterministicAndKeepsAPinnedVertex()
{
    ForceLayout a(9, star(8), QRectF(0, 0, 800, 600), 11);
    ForceLayout b(9, star(8), QRectF(0, 0, 800, 600), 11);
    a.run(300);
    b.run(300);
    QCOMPARE(a.positions(), b.positions());

    a.setPinned(0);
    a.setPosition(0, QPointF(5, 5));
    a.run(50);
    QCOMPARE(a.position(0), QPointF(5, 5));

    // A step made in pieces (here one vertex's pairs at a time) moves every vertex as a whole one.
    ForceLayout whole(40, star(39) + chain(40), QRectF(0, 0, 800, 600), 3);
    ForceLayout pieces(40, star(39) + chain(40), QRectF(0, 0, 800, 600), 3);
    QElapsedTimer clock;
    clock.start();
    for (int step = 0; step < 30; ++step) {
        whole.step();
        int calls = 1;
        while (!pieces.advance(clock, 0))
            ++calls;
        QCOMPARE(calls, 40);
        QVERIFY(!pieces.isStepping());
        QCOMPARE(pieces.positions(), whole.positions());
        QCOMPARE(pieces.lastMove(), whole.lastMove());
    }
    // A place given by hand while a step is under way is kept by a pinned vertex.
    QVERIFY(!pieces.advance(clock, 0));
    pieces.setPinned(5);
    pieces.setPosition(5, QPointF(7, 9));
    while (!pieces.advance(clock, 0)) {
    }
    QCOMPARE(pieces.position(5), QPointF(7, 9));
}

void TestRelations::bigLayoutRestsWithinItsBudget_data()
{
    QTest::addColumn<int>("vertexes");
    QTest::addColumn<double>("budget");
    QTest::addColumn<int>("restStep");
    QTest::addColumn<bool>("calmedSooner");

    // Within the budget: the usual calming (600 steps, then 0.995 a step down to 0.05).
    QTest::newRow("star of 30") << 31 << 3.6e8 << 1898 << false;
    // Beyond it: the steps up to rest visit about as many pairs as the budget allows.
    QTest::newRow("tree of 300, budget of 90 steps") << 300 << 300 * 299 / 2 * 90.0 << 90 << true;
    QTest::newRow("tree of 300, the fewest steps") << 300 << 1000.0 << 60 << true;
}

// A graph whose steps up to rest would cost more than the budget calms down sooner and is at rest
// by its last step; a small one keeps the usual calming.
void TestRelations::bigLayoutRestsWithinItsBudget()
{
    QFETCH(int, vertexes);
    QFETCH(double, budget);
    QFETCH(int, restStep);
    QFETCH(bool, calmedSooner);
    ForceLayout::Settings settings;
    settings.workBudget = budget;
    const Edges edges = vertexes == 31 ? star(30) : ternaryTree(vertexes);
    ForceLayout layout(vertexes, edges, QRectF(0, 0, 727, 680), 5, settings);
    QCOMPARE(layout.restStep(), restStep);
    const int steps = layout.run(4000, settings.restMove);
    QVERIFY2(steps <= restStep, qPrintable(QStringLiteral("%1 steps").arg(steps)));
    QVERIFY(layout.lastMove() < settings.restMove);
    // Calmed sooner, but not stopped at once: the vertices got apart from their random start
    // first.
    if (calmedSooner)
        QVERIFY2(steps > restStep / 2, qPrintable(QStringLiteral("%1 steps").arg(steps)));
}

void TestRelations::boardFitsTheGraphBesideTheLegend_data()
{
    QTest::addColumn<int>("vertexes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("zoomedOut");

    QTest::newRow("one vertex") << 1 << QSize(727, 680) << false;
    QTest::newRow("tree of 30") << 30 << QSize(727, 680) << false;
    QTest::newRow("tree of 300 in a small pane") << 300 << QSize(600, 460) << true;
    QTest::newRow("tree of 500 on a worker") << 500 << QSize(727, 680) << true;
}

// From the start and once at rest the view shows every circle, none under the legend's column, at
// the usual size when the graph fits and zoomed out (not below 0.2) when it does not; at rest
// nothing is painted any more.
void TestRelations::boardFitsTheGraphBesideTheLegend()
{
    QFETCH(int, vertexes);
    QFETCH(QSize, size);
    QFETCH(bool, zoomedOut);
    QList<RelationGraphView::Vertex> nodes;
    QList<RelationGraphView::Edge> edges;
    treeGraph(vertexes, nodes, edges);
    RelationBoard board(*f.m, *f.editor, true);
    board.resize(size);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    RelationGraphView &view = *board.graph();
    view.layoutSettings.workBudget = 3e6; // a short layout
    const QWidget *legend = board.findChild<QWidget *>(QStringLiteral("relationLegend"));
    QVERIFY(legend && legend->isVisible());
    const auto check = [&](const char *when) {
        const ForceLayout &layout = view.layout();
        QVERIFY(view.zoom() >= 0.2 && view.zoom() <= 1);
        for (int i = 0; i < layout.size(); ++i) {
            const QPointF c = view.toView(layout.position(i));
            const double r = layout.radius(i) * view.zoom();
            const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
            QVERIFY2(QRectF(view.rect()).contains(circle) && !circle.intersects(legend->geometry()),
                     qPrintable(QStringLiteral("%1: vertex %2 at %3, %4").arg(when).arg(i).arg(c.x()).arg(c.y())));
        }
    };
    view.setGraph(nodes, edges);
    QVERIFY(view.isLayoutRunning());
    check("start");
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLayoutRunning(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isDrawingLines(), 10000);
    check("at rest");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(view.followsLayout());
    QCOMPARE(view.zoom() < 1, zoomedOut);

    QTest::qWait(50);
    PaintCount count;
    view.installEventFilter(&count);
    QTest::qWait(300);
    QCOMPARE(count.paints.value(&view), 0);

    // Zoomed by the user: the view no longer follows the layout.
    const QPointF at = view.rect().center();
    QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    QVERIFY(!view.followsLayout());
}

void TestRelations::boardShowsTheRelationData()
{
    f.buildTree();
    f.m->switchEntityOnly(f.id(QStringLiteral("A1")));
    QStringList opened;
    RelationBoard board(*f.m, *f.editor, true, [&opened](const QString &id) { opened.append(id); });
    board.resize(900, 700);
    board.show();

    f.m->updateRelation();
    QVERIFY(f.m->isRelationLoading);
    QVERIFY(board.loadingNotice()->isVisible());
    QVERIFY(board.loadingNotice()->findChild<QLabel *>(QStringLiteral("relationLoadingText")));
    QTRY_VERIFY(!board.loadingNotice()->isVisible());

    RelationGraphView *graph = board.graph();
    QCOMPARE(graph->layout().size(), 4); // A1, its parent A, A's other child A2, its child A1a
    QCOMPARE(graph->layout().edges().size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!graph->isLayoutRunning(), 20000);

    // A rebuild with the same data keeps the places.
    const QList<QPointF> places = graph->layout().positions();
    emit f.m->changed();
    QCOMPARE(graph->layout().positions(), places);

    // Hovering a vertex shows its panel beside it; a tap opens its note.
    const int a = graph->vertexIndex(f.id(QStringLiteral("A")));
    QVERIFY(a >= 0);
    const QPoint at = graph->toView(graph->layout().position(a)).toPoint();
    QTest::mouseMove(graph, at);
    QTRY_VERIFY(graph->hoverPanel());
    const QPointF center = graph->toView(graph->layout().position(a));
    QCOMPARE(graph->hoverPanel()->x(), qRound(center.x() + graph->layout().radius(a) * graph->zoom() + 5));
    QTest::mouseClick(graph, Qt::LeftButton, {}, at);
    QCOMPARE(opened, QStringList{f.id(QStringLiteral("A"))});

    QCOMPARE(RelationBoard::tagColor(QStringLiteral("tag0")), QColor::fromRgba(0xFFC10505));
    QCOMPARE(RelationBoard::tagColor(QStringLiteral("tag6")), QColor::fromRgba(0xFF910470));
}

void TestRelations::labelsNeverOverlap_data()
{
    QTest::addColumn<QList<QPointF>>("centers");
    QTest::addColumn<int>("shown");  // labels that find a place
    QTest::addColumn<int>("below");  // of them, centred under their circle
    QTest::newRow("far apart: all below") << QList<QPointF>{{0, 0}, {400, 0}, {0, 300}} << 3 << 3;
    QTest::newRow("side by side: one moves") << QList<QPointF>{{0, 0}, {60, 0}} << 2 << 1;
    QTest::newRow("a tight column: above, beside, below")
        << QList<QPointF>{{0, 0}, {0, 50}, {0, 100}} << 3 << 1;
    QTest::newRow("five on one spot: four places")
        << QList<QPointF>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}} << 4 << 1;
}

void TestRelations::labelsNeverOverlap()
{
    QFETCH(QList<QPointF>, centers);
    QFETCH(int, shown);
    QFETCH(int, below);
    const QList<double> radii(centers.size(), 20.0);
    const QList<QSizeF> sizes(centers.size(), QSizeF(120, 16));
    QList<int> order;
    for (int i = 0; i < int(centers.size()); ++i)
        order.append(i);
    const QList<std::optional<QRectF>> boxes = RelationGraphView::placeLabels(centers, radii, sizes, order);
    QCOMPARE(boxes.size(), centers.size());
    int placed = 0;
    int under = 0;
    for (int i = 0; i < int(boxes.size()); ++i) {
        if (!boxes.at(i))
            continue;
        ++placed;
        under += qFuzzyCompare(boxes.at(i)->top(), centers.at(i).y() + 22)
            && qFuzzyCompare(boxes.at(i)->center().x() + 1, centers.at(i).x() + 1);
        for (int j = i + 1; j < int(boxes.size()); ++j)
            QVERIFY2(!boxes.at(j) || !boxes.at(i)->intersects(*boxes.at(j)), qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
    }
    QCOMPARE(placed, shown);
    QCOMPARE(under, below);
}



// In the editor pane the board lies over the note's page: the graph's frames leave the page beneath
// unpainted (with a picture made here and one made on a worker), and once the graph is hidden
// (back to the note) its layout stops until it is shown again.
void TestRelations::graphOverThePage()
{
    QList<RelationGraphView::Vertex> vertexes;
    QList<RelationGraphView::Edge> edges;
    treeGraph(30, vertexes, edges);
    for (const int linesOnWorkerFrom : {1 << 30, 1}) {
        QWidget pane;
        pane.resize(500, 400);
        QScrollArea page(&pane);
        page.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        page.setGeometry(pane.rect());
        RelationBoard board(*f.m, *f.editor, true, {}, &pane);
        board.setGeometry(pane.rect());
        RelationGraphView &view = *board.graph();
        view.linesOnWorkerFrom = linesOnWorkerFrom;
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        view.setGraph(vertexes, edges);
        QVERIFY(view.isLayoutRunning());
        board.hide();
        QVERIFY(!view.isLayoutRunning());
        board.show();
        QVERIFY(view.isLayoutRunning());
        // A graph handed over while hidden is laid out once shown.
        board.hide();
        view.setGraph(vertexes.mid(0, 20), edges.mid(0, 19));
        QVERIFY(!view.isLayoutRunning());
        board.show();
        QVERIFY(view.isLayoutRunning());

        QTest::qWait(50);
        PaintCount count;
        for (QWidget *w : {static_cast<QWidget *>(&view), static_cast<QWidget *>(&page),
                           page.viewport(), static_cast<QWidget *>(page.verticalScrollBar())})
            w->installEventFilter(&count);
        for (int frame = 0; frame < 5; ++frame) {
            view.repaint();
            QTest::qWait(5);
        }
        QVERIFY(count.paints.value(&view) >= 5);
        QCOMPARE(count.paints.value(&page) + count.paints.value(page.viewport())
                     + count.paints.value(page.verticalScrollBar()),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isDrawingLines(), 10000);
    }
}

// A big graph's picture is made on a worker: once the image is back, the view looks as when it
// draws everything itself, at rest, with a vertex hovered (the faded lines, circles and labels)
// and zoomed in with the wheel.
void TestRelations::linesFromAWorkerLookTheSame()
{
    QList<RelationGraphView::Vertex> vertexes;
    QList<RelationGraphView::Edge> edges;
    treeGraph(40, vertexes, edges);
    RelationGraphView view;
    view.resize(500, 400);
    view.linesOnWorkerFrom = 1 << 30;
    view.setGraph(vertexes, edges);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLayoutRunning(), 30000);
    for (const QString step : {QStringLiteral("rest"), QStringLiteral("hover"), QStringLiteral("zoom")}) {
        const QPointF at = view.toView(view.layout().position(0));
        if (step == QStringLiteral("hover")) {
            QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&view, &move);
        } else if (step == QStringLiteral("zoom")) {
            QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            const double before = view.zoom();
            QApplication::sendEvent(&view, &wheel);
            QVERIFY(view.zoom() > 1.5 * before);
        }
        view.linesOnWorkerFrom = 1 << 30;
        const QImage own = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        view.linesOnWorkerFrom = 1;
        (void)view.grab(); // asks the worker
        QTRY_VERIFY(!view.isDrawingLines());
        const QImage fromWorker = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(fromWorker.size(), own.size());
        int differing = 0;
        int drawn = 0;
        int text = 0;
        for (int y = 0; y < own.height(); ++y) {
            for (int x = 0; x < own.width(); ++x) {
                const QRgb a = own.pixel(x, y);
                const QRgb b = fromWorker.pixel(x, y);
                drawn += a != qRgb(0xF5, 0xF5, 0xF5) ? 1 : 0;
                text += qGray(a) < 60 ? 1 : 0; // the labels are black, the circles and lines lighter
                // Smoothed edges may round one step apart when blended twice.
                if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2
                    || std::abs(qBlue(a) - qBlue(b)) > 2)
                    ++differing;
            }
        }
        QVERIFY(drawn > 1000);
        QVERIFY2(text > 100, qPrintable(step));
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ (%2)").arg(differing).arg(step)));
    }
}

void TestRelations::layoutOnAWorkerMakesTheSameSteps_data()
{
    QTest::addColumn<int>("workerFrom");
    QTest::newRow("steps on the UI thread") << (1 << 30);
    QTest::newRow("steps on a worker") << 1;
}

// Wherever the steps are made, the layout comes to the places that steps made at once give; a
// vertex held by the pointer stays under it while steps come back from the worker.
void TestRelations::layoutOnAWorkerMakesTheSameSteps()
{
    QFETCH(int, workerFrom);
    QList<RelationGraphView::Vertex> vertexes;
    QList<RelationGraphView::Edge> edges;
    treeGraph(30, vertexes, edges);
    RelationGraphView view;
    view.resize(500, 400);
    view.layoutOnWorkerFrom = workerFrom;
    view.setGraph(vertexes, edges);
    view.show();
    ForceLayout atOnce = view.layout();
    atOnce.run(4000, 0.05);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLayoutRunning(), 30000);
    QCOMPARE(view.layout().positions(), atOnce.positions());

    // Held and moved: the layout wakes and the vertex stays where the pointer put it.
    const QPointF from = view.toView(view.layout().position(5));
    const QPointF to = from + QPointF(40, 30);
    QMouseEvent press(QEvent::MouseButtonPress, from, view.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QMouseEvent drag(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drag);
    QVERIFY(view.isLayoutRunning());
    const QList<QPointF> before = view.layout().positions();
    QTRY_VERIFY(view.layout().positions() != before); // steps were taken meanwhile
    QTest::qWait(100);
    QCOMPARE(view.layout().position(5), view.toGraph(to));
    QMouseEvent release(QEvent::MouseButtonRelease, to, view.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLayoutRunning(), 30000);
}

void TestRelations::boardSwitchRebuildsWithoutTreeRelations()
{
    f.buildTree();
    f.m->switchEntityOnly(f.id(QStringLiteral("A1")));
    RelationBoard board(*f.m, *f.editor, true);
    board.resize(800, 600);
    rebuildRelations();
    QCOMPARE(board.switchLabel(), QStringLiteral("Hide Parent/Child/Same"));
    board.toggleShowFather();
    QVERIFY(!f.m->showFather);
    QTRY_VERIFY(!f.m->isRelationLoading);
    QCOMPARE(board.switchLabel(), QStringLiteral("Show Parent/Child/Same"));
    // A graph of one vertex.
    QCOMPARE(board.graph()->layout().size(), 1);
}

void TestRelations::boardCoversTheScreenInRelationModeOnly()
{
    f.buildTree();
    f.editor->reInit(f.m->getEntityDetailById(f.id(QStringLiteral("B"))));
    f.editor->reInitDone();
    QWidget host;
    host.resize(700, 500);
    auto *board = new RelationBoard(*f.m, *f.editor, true, {}, &host);
    board->coverParentInRelationMode();
    host.show();
    QVERIFY(!board->isVisible());
    f.editor->switchMode(QStringLiteral("RELATION"));
    QVERIFY(board->isVisible());
    QCOMPARE(board->geometry(), host.rect());
    host.resize(720, 520);
    QCOMPARE(board->geometry(), host.rect());
    f.editor->switchMode(QStringLiteral("TEXT"));
    QVERIFY(!board->isVisible());
}

void TestRelations::pickerPlacement_data()
{
    QTest::addColumn<QRectF>("caret");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QPoint>("corner");

    QTest::newRow("room right and below") << QRectF(100, 50, 2, 20) << 900.0 << 700.0 << QPoint(140, 168);
    QTest::newRow("near the right edge") << QRectF(500, 50, 2, 20) << 900.0 << 700.0 << QPoint(460, 168);
    QTest::newRow("at the right limit") << QRectF(429, 50, 2, 20) << 900.0 << 700.0 << QPoint(469, 168);
    QTest::newRow("past the right limit") << QRectF(431, 50, 2, 20) << 900.0 << 700.0 << QPoint(460, 168);
    QTest::newRow("near the bottom") << QRectF(100, 300, 2, 20) << 900.0 << 700.0 << QPoint(140, 290);
    QTest::newRow("bottom right corner") << QRectF(800, 650, 2, 20) << 900.0 << 700.0 << QPoint(460, 290);
    QTest::newRow("no caret") << QRectF() << 900.0 << 700.0 << QPoint(30, 50);
}

void TestRelations::pickerPlacement()
{
    QFETCH(QRectF, caret);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QPoint, corner);
    const std::optional<QRectF> rect = caret.isNull() ? std::nullopt : std::optional<QRectF>(caret);
    QCOMPARE(RelationPanelPc::placement(rect, width, height), corner);
}

void TestRelations::pickerKeys()
{
    for (int i = 0; i < 9; ++i)
        f.add(QStringLiteral("Topic %1").arg(i));
    QList<QPair<QString, QString>> chosen;
    FocusNode focus;
    RelationPanelPc panel(*f.m, *f.editor,
                          [&chosen](const QString &id, const QString &title) { chosen.append({id, title}); },
                          false, &focus);
    RelationPanelState &state = panel.state();
    state.animateTo = {}; // scroll at once
    f.editor->showRelation(QRectF(10, 10, 2, 20), QString());
    QVERIFY(panel.isVisible());

    // Typing searches and resets the highlight.
    state.selectedIndex = 3;
    QLineEdit *input = panel.searchBar()->field()->input();
    QTest::keyClicks(input, QStringLiteral("topic"));
    QCOMPARE(state.selectedIndex, 0);
    QTRY_COMPARE(f.m->relationSearchList.size(), 9);
    QCOMPARE(f.editor->relationSearchController()->text(), QStringLiteral("topic"));

    // Up at the top does nothing; Down stops at the last row.
    QVERIFY(state.titleHandleKey(QStringLiteral("Arrow Up"), false));
    QCOMPARE(state.selectedIndex, 0);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(input, Qt::Key_Down);
    QCOMPARE(state.selectedIndex, 8);
    // From the sixth row on the list followed the highlight, 56 per row.
    QCOMPARE(panel.list()->verticalScrollBar()->value(),
             qMin(panel.list()->verticalScrollBar()->maximum(), 4 * 56));
    QTest::keyClick(input, Qt::Key_Up);
    QCOMPARE(state.selectedIndex, 7);

    // Enter chooses the highlighted row (the newest first: Topic 8 is row 0).
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().second, QStringLiteral("Topic 1"));

    // With "No match", Enter does nothing.
    QTest::keyClicks(input, QStringLiteral("zzz"));
    QTRY_VERIFY(f.m->relationSearchList.isEmpty());
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);

    // The editor's text reaches the field (an opening with selected text).
    f.editor->relationSearchController()->setText(QStringLiteral("Topic 3"));
    QCOMPARE(input->text(), QStringLiteral("Topic 3"));
    QTRY_COMPARE(f.m->relationSearchList.size(), 1);
}

void TestRelations::pickerFollowsTheEditor()
{
    f.buildTree();
    f.editor->reInit(f.m->getEntityDetailById(f.id(QStringLiteral("B"))));
    f.editor->reInitDone();
    QWidget page;
    page.resize(900, 700);
    QStringList chosen;
    auto *panel = new RelationPanelPc(*f.m, *f.editor, [&chosen](const QString &, const QString &title) {
        chosen.append(title);
    }, false, nullptr, &page);
    page.show();
    QVERIFY(!panel->isVisible());

    f.editor->showRelation(QRectF(100, 50, 2, 20), QStringLiteral("A1"));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->size(), QSize(400, 420));
    QCOMPARE(panel->searchBar()->field()->input()->text(), QStringLiteral("A1"));
    QTRY_COMPARE(f.m->relationSearchList.size(), 2);
    QVERIFY(!panel->noMatch()->isVisible());

    // A tap on a row chooses it.
    QWidget *rows = panel->list()->widget();
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(50, 56 + 20));
    QCOMPARE(chosen, QStringList{f.m->relationSearchList.at(1).title});

    f.editor->switchMode(QStringLiteral("RELATION"));
    QVERIFY(!panel->isVisible());
    f.editor->switchMode(QStringLiteral("TEXT"));
    QVERIFY(panel->isVisible());
    f.editor->hideRelation();
    QVERIFY(!panel->isVisible());
}

void TestRelations::editorHostHasThePickerAndTheBoard()
{
    installWorkspacePageParts();
    QVERIFY(PageOverlayRegistry::factory(QStringLiteral("relationPanel")));
    f.buildTree();
    QWidget window;
    window.resize(1000, 700);
    QWidget *host = f.context->editorViews().createEditorHost(*f.context, &window);
    host->resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    f.context->opener().open(f.id(QStringLiteral("A")), NoteOpener::Options());
    QTRY_VERIFY(!f.editor->isInit());
    // The note page's panels follow its first frame.
    QTRY_VERIFY(host->findChild<RelationPanelPc *>());
    RelationPanelPc *panel = host->findChild<RelationPanelPc *>();
    QVERIFY(!panel->isVisible());
    f.editor->showRelation(QRectF(40, 40, 2, 20), QString());
    QVERIFY(panel->isVisible());
    f.editor->hideRelation();

    // The app bar's relation button: the graph stands in for the page and is built.
    RelationBoard *board = host->findChild<RelationBoard *>();
    QVERIFY(board);
    QVERIFY(!board->isVisible());
    f.editor->switchMode(QStringLiteral("RELATION"));
    f.context->updateRelation();
    QVERIFY(board->isVisible());
    QVERIFY(board->loadingNotice()->isVisible());
    QTRY_VERIFY(!f.m->isRelationLoading);
    QVERIFY(!board->loadingNotice()->isVisible());
    QCOMPARE(board->graph()->layout().size(), 4); // A, its children A1 and A2, A1's child A1a
    PageOverlayRegistry::uninstall(QStringLiteral("relationPanel"));
}

QTEST_MAIN(TestRelations)
// The toolbar's relation tab: the mode change rebuilds the pane's bar while its own click is
// running; the old bar must outlive that click, and the graph is built.
void TestRelations::relationTabOfThePaneBar()
{
    f.buildTree();
    f.context->opener().open(f.id(QStringLiteral("A")), NoteOpener::Options());
    QTRY_VERIFY(!f.editor->isInit());
    RightSide side(*f.context, false);
    side.resize(1000, 700);
    side.show();
    EditorPaneBar &bar = *side.bar();
    QTRY_VERIFY(bar.toolBar());
    QPointer<QWidget> oldBar = bar.toolBar();
    auto *tab = oldBar->findChild<QToolButton *>(QStringLiteral("modeTabRELATION"));
    QVERIFY(tab);
    QTest::mouseClick(tab, Qt::LeftButton);
    QCOMPARE(f.editor->mode(), QStringLiteral("RELATION"));
    QTRY_VERIFY(!oldBar);
    QVERIFY(bar.toolBar());
    QTRY_VERIFY(!f.m->isRelationLoading);
    QVERIFY(!f.m->relationVertexes.isEmpty());
}

#include "tst_relations.moc"
