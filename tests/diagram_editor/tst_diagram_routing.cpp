// The flowchart and mind-map link routers and the re-routing of a component's links.

#include "diagram_fixture.h"

#include <QTest>

using Route = QList<QPointF>;

// Each test builds its own boxes, so the cases share no state and can run in any order. The two
// table tests call the routers directly and compare whole point lists. The others store links
// through a fixture's writer or model, then read them back to see which ends, styles and points
// changed.
class DiagramRoutingTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs that test once
    // per row.
    void flowRoute_data();
    void flowRoute();
    void mindRoute_data();
    void mindRoute();
    void portsKeptOnReroute();
    void mindUpdateRestylesOutgoingOnly();
    void mindLinkRunsFromShallowerTopic();
    void danglingRecordFails();
};

// The column names and types must match the QFETCH calls in flowRoute. Source ports sit at the
// middle of a side: left (0, 25), right (100, 25), top (50, 0) and bottom (50, 50).
void DiagramRoutingTest::flowRoute_data()
{
    QTest::addColumn<QPointF>("targetPosition");
    QTest::addColumn<QString>("startPort");
    QTest::addColumn<QString>("endPort");
    QTest::addColumn<Route>("expected");
    // The source is at (0, 0), 100 × 50; the target has the same size.
    QTest::newRow("level: right to left, 4 points")
        << QPointF(300, 0) << QString() << QString() << Route{{100, 25}, {200, 25}, {200, 25}, {300, 25}};
    // The target's centre is (350, 225), so its left port is (300, 225). One corner at (50, 225)
    // joins a vertical start to a horizontal end.
    QTest::newRow("far below right: bottom then left")
        << QPointF(300, 200) << QString() << QString() << Route{{50, 50}, {50, 225}, {300, 225}};
    // Both ends are vertical here, so two corners are needed. They lie halfway between the ports:
    // (50 + 200) / 2 = 125.
    QTest::newRow("below, near in x: bottom to top")
        << QPointF(60, 200) << QString() << QString() << Route{{50, 50}, {50, 125}, {110, 125}, {110, 200}};
    QTest::newRow("200 right 120 below: an L")
        << QPointF(200, 120) << QString() << QString() << Route{{50, 50}, {50, 145}, {200, 145}};
    // Both ends are horizontal, so the turn is at x = (100 + 200) / 2 = 150.
    QTest::newRow("200 right 20 below: turns at middle x")
        << QPointF(200, 20) << QString() << QString() << Route{{100, 25}, {150, 25}, {150, 45}, {200, 45}};
    QTest::newRow("40 right 120 below: turns at middle y")
        << QPointF(40, 120) << QString() << QString() << Route{{50, 50}, {50, 85}, {90, 85}, {90, 120}};
    // Both boxes coincide, so both offsets are 0. The single corner (50, 25) takes its x from the
    // end port and its y from the start port.
    QTest::newRow("exactly 0 counts as not positive: left and top")
        << QPointF(0, 0) << QString() << QString() << Route{{0, 25}, {50, 25}, {50, 0}};
    // Given ports win over the relative position: the route leaves by the left although the target
    // lies to the right. The turn is still at the middle x, (0 + 400) / 2 = 200.
    QTest::newRow("ports given: left and right")
        << QPointF(300, 200) << QStringLiteral("left") << QStringLiteral("right")
        << Route{{0, 25}, {200, 25}, {200, 225}, {400, 225}};
    // The unknown name raises no error. Both ends are then top ports, at y 0 and 200, so the turn
    // is at y = 100.
    QTest::newRow("unknown port name is the top")
        << QPointF(300, 200) << QStringLiteral("middle") << QStringLiteral("top")
        << Route{{50, 0}, {50, 100}, {350, 100}, {350, 200}};
}

void DiagramRoutingTest::flowRoute()
{
    QFETCH(QPointF, targetPosition);
    QFETCH(QString, startPort);
    QFETCH(QString, endPort);
    QFETCH(Route, expected);
    const auto source = makeBox(QStringLiteral("s"), QPointF(0, 0), QSizeF(100, 50));
    const auto target = makeBox(QStringLiteral("t"), targetPosition, QSizeF(100, 50));
    const auto port = [](const QString &p) { return p.isEmpty() ? std::nullopt : std::optional<QString>(p); };
    // The end port is passed before the start port. Swapping them would break the rows that name
    // two different ports.
    QCOMPARE(CanvasModel::_updateLink(*source, *target, port(endPort), port(startPort)), expected);
    // An empty port name is the same as none.
    if (startPort.isEmpty())
        QCOMPARE(CanvasModel::_updateLink(*source, *target, QString(), QString()), expected);
}

void DiagramRoutingTest::mindRoute_data()
{
    QTest::addColumn<QPointF>("sourcePosition");
    QTest::addColumn<QSizeF>("sourceSize");
    QTest::addColumn<QString>("sourceDirection");
    QTest::addColumn<QPointF>("targetPosition");
    QTest::addColumn<QSizeF>("targetSize");
    QTest::addColumn<QString>("targetDirection");
    QTest::addColumn<Route>("expected");
    // The ports are (50, 40) and (50, 100), so the turn is at y = 70. Both have x = 50, so the two
    // corners coincide and the list still has four points.
    QTest::newRow("down: through the middle height")
        << QPointF(0, 0) << QSizeF(100, 40) << QStringLiteral("down") << QPointF(20, 100) << QSizeF(60, 30)
        << QStringLiteral("down") << Route{{50, 40}, {50, 70}, {50, 70}, {50, 100}};
    // The target's right edge is at -200 + 60 = -140, and the turn is halfway to it from 0, at x =
    // -70. The end heights differ, 20 and 15, because the boxes differ in height.
    QTest::newRow("left: from the left edge")
        << QPointF(0, 0) << QSizeF(100, 40) << QStringLiteral("left") << QPointF(-200, 0) << QSizeF(60, 30)
        << QStringLiteral("left") << Route{{0, 20}, {-70, 20}, {-70, 15}, {-140, 15}};
    QTest::newRow("right: through the middle x")
        << QPointF(0, 0) << QSizeF(100, 40) << QStringLiteral("right") << QPointF(200, 50) << QSizeF(60, 30)
        << QStringLiteral("right") << Route{{100, 20}, {150, 20}, {150, 65}, {200, 65}};
    // This route has three points instead of four. The source's right edge is 521.5 + 165 = 686.5,
    // which leaves a gap of 107 to the target, and the middle point lies a quarter of the way
    // across: 686.5 + 26.75 = 713.25.
    QTest::newRow("two-sided root: from its outline")
        << QPointF(521.5, 363) << QSizeF(165, 70) << QStringLiteral("leftRight") << QPointF(793.5, 375.5)
        << QSizeF(110, 45) << QStringLiteral("right") << Route{{686.5, 398}, {713.25, 398}, {793.5, 398}};
}

void DiagramRoutingTest::mindRoute()
{
    QFETCH(QPointF, sourcePosition);
    QFETCH(QSizeF, sourceSize);
    QFETCH(QString, sourceDirection);
    QFETCH(QPointF, targetPosition);
    QFETCH(QSizeF, targetSize);
    QFETCH(QString, targetDirection);
    QFETCH(Route, expected);
    ContextFixture f;
    auto source = makeBox(QStringLiteral("s"), sourcePosition, sourceSize, QStringLiteral("round_rect"), 1);
    source->direction = sourceDirection;
    auto target = makeBox(QStringLiteral("t"), targetPosition, targetSize, QStringLiteral("round_rect"), 2);
    target->direction = targetDirection;
    QCOMPARE(f.model()._updateMindLink(*source, *target), expected);
}

// The ports named at connection time must outlive later moves. For these level boxes the router
// would by itself pick right to left, so a left start and a right end show that the stored names
// are used.
void DiagramRoutingTest::portsKeptOnReroute()
{
    ContextFixture f;
    f.add(makeBox(QStringLiteral("a"), QPointF(0, 0), QSizeF(100, 50)));
    f.add(makeBox(QStringLiteral("b"), QPointF(300, 0), QSizeF(100, 50)));
    CanvasModel::ConnectOptions options;
    options.sourceComponentId = QStringLiteral("a");
    options.targetComponentId = QStringLiteral("b");
    options.linkStyle = solidStyle();
    options.startPoint = QStringLiteral("left");
    options.endPoint = QStringLiteral("right");
    const QString id = *f.writer().connectTwoComponents(options);
    // The expected ends are computed from the boxes' current positions after each move, not from
    // fixed numbers.
    for (const QPointF &delta : {QPointF(0, 300), QPointF(-700, 0), QPointF(50, -900)}) {
        QVERIFY(f.writer().moveComponent(QStringLiteral("b"), delta));
        const ComponentData *a = f.reader().getComponent(QStringLiteral("a"));
        const ComponentData *b = f.reader().getComponent(QStringLiteral("b"));
        const Route points = f.reader().getLink(id)->linkPoints;
        QCOMPARE(points.first(), QPointF(a->position.x(), a->center().y()));
        QCOMPARE(points.last(), QPointF(b->position.x() + b->size.width(), b->center().y()));
    }
    // updateLink re-routes from both ends after a move that did not route.
    ComponentWriter::MoveOptions noRoute;
    noRoute.isMindMap = true;
    f.writer().moveComponent(QStringLiteral("a"), QPointF(10, 10), noRoute);
    QVERIFY(f.writer().updateLink(id));
    // With the box at (10, 10) and 50 high, its left port is at x = 10, y = 10 + 25 = 35.
    QCOMPARE(f.reader().getLink(id)->linkPoints.first(), QPointF(10, 35));
}

// An update re-routes the links on both sides of a topic, but the new style goes only to the links
// that leave it. The incoming link keeps its own width and colour.
void DiagramRoutingTest::mindUpdateRestylesOutgoingOnly()
{
    ContextFixture f;
    f.add(makeBox(QStringLiteral("parent"), QPointF(0, 0), QSizeF(80, 40), QStringLiteral("rect"), 1));
    f.add(makeBox(QStringLiteral("topic"), QPointF(200, 0), QSizeF(80, 40), QStringLiteral("rect"), 2));
    f.add(makeBox(QStringLiteral("c1"), QPointF(400, -50), QSizeF(80, 40), QStringLiteral("rect"), 3));
    f.add(makeBox(QStringLiteral("c2"), QPointF(400, 50), QSizeF(80, 40), QStringLiteral("rect"), 3));
    auto &w = f.writer();
    const QString fromParent = *w.connectMindComponents(solidStyle(3), QStringLiteral("parent"), QStringLiteral("topic"));
    const QString toC1 = *w.connectMindComponents(solidStyle(2), QStringLiteral("topic"), QStringLiteral("c1"));
    const QString toC2 = *w.connectMindComponents(solidStyle(2), QStringLiteral("topic"), QStringLiteral("c2"));
    int modelNotified = 0;
    // Registered after the links are made, so the count covers only what follows.
    f.model().addListener([&modelNotified] { ++modelNotified; });
    LinkStyle red = solidStyle(1.5, ArrowType::none);
    red.color = QColor::fromRgba(0xFFF44336);
    // Writing the position directly bypasses moveComponent, so the points checked below must come
    // from updateComponentLinks.
    f.reader().getComponent(QStringLiteral("topic"))->position = QPointF(200, 100);
    QVERIFY(w.updateComponentLinks(QStringLiteral("topic"), true, red));
    // Three links are re-routed, yet listeners are told once for the whole batch.
    QCOMPARE(modelNotified, 1);
    QCOMPARE(f.reader().getLink(toC1)->linkStyle.color, red.color);
    QCOMPARE(f.reader().getLink(toC2)->linkStyle.lineWidth, 1.5);
    QCOMPARE(f.reader().getLink(fromParent)->linkStyle.lineWidth, 3.0);
    QCOMPARE(f.reader().getLink(fromParent)->linkStyle.color, solidStyle().color);
    // All three follow the moved topic.
    QCOMPARE(f.reader().getLink(fromParent)->linkPoints.last(), QPointF(200, 120));
    // The right edge is 200 + 80 = 280 and the middle height 100 + 20 = 120.
    QCOMPARE(f.reader().getLink(toC1)->linkPoints.first(), QPointF(280, 120));
}

// The last makeBox argument is the level that sets the direction. The call names the level 3 box
// as source, but the stored link starts at the level 2 box, and its points run the same way.
void DiagramRoutingTest::mindLinkRunsFromShallowerTopic()
{
    ContextFixture f;
    f.add(makeBox(QStringLiteral("deep"), QPointF(300, 0), QSizeF(80, 40), QStringLiteral("rect"), 3));
    f.add(makeBox(QStringLiteral("shallow"), QPointF(0, 0), QSizeF(80, 40), QStringLiteral("rect"), 2));
    const QString id = *f.writer().connectMindComponents(solidStyle(), QStringLiteral("deep"), QStringLiteral("shallow"));
    const LinkData *link = f.reader().getLink(id);
    QCOMPARE(link->sourceComponentId, QStringLiteral("shallow"));
    QCOMPARE(link->targetComponentId, QStringLiteral("deep"));
    QCOMPARE(link->linkPoints.first(), QPointF(80, 20));
    QCOMPARE(link->linkPoints.last(), QPointF(300, 20));
    QVERIFY(!link->startPoint && !link->endPoint);
}

// A connection record that names no existing link makes updateLinks return false and fill in the
// error text. Links routed before that record keep their new points, as nothing is rolled back.
void DiagramRoutingTest::danglingRecordFails()
{
    ContextFixture f;
    f.add(makeBox(QStringLiteral("a"), QPointF(0, 0), QSizeF(100, 50)));
    f.add(makeBox(QStringLiteral("b"), QPointF(300, 0), QSizeF(100, 50)));
    CanvasModel::ConnectOptions options;
    options.sourceComponentId = QStringLiteral("a");
    options.targetComponentId = QStringLiteral("b");
    options.linkStyle = solidStyle();
    const QString good = *f.writer().connectTwoComponents(options);
    ComponentData *a = f.reader().getComponent(QStringLiteral("a"));
    // Appended after the good link's record, so the good link is reached first.
    a->connections.push_back(ConnectionOut(QStringLiteral("no-such-link"), QStringLiteral("b")));
    a->position = QPointF(0, 300);
    QString error;
    QVERIFY(!f.model().updateLinks(QStringLiteral("a"), false, std::nullopt, &error));
    QVERIFY(!error.isEmpty());
    // This is the top port of the box at its new place (0, 300). The link was made with both boxes
    // level, when the start was on the right side.
    QCOMPARE(f.reader().getLink(good)->linkPoints.first(), QPointF(50, 300)); // routed before the failure
    QVERIFY(!f.model().updateLinks(QStringLiteral("missing")));
}

// Supplies main() and runs the private slots. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DiagramRoutingTest)
#include "tst_diagram_routing.moc"
