// The contextual popup menu: placement beside the window's edges and above or below its anchor,
// closing on a press elsewhere (which still reaches its target), and a slow action keeping the
// strip open until it has finished.

#include "editor/components/contextual_menu.h"
#include "editor/components/menu_item_widget.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Each item writes its index to the log when it runs, which shows which cells were triggered and
// in what order. The lambdas keep the pointer, so the log must outlive the menu; the tests declare
// it first for that reason.
QList<ContextPopupMenuItem> items(int n, QStringList *log)
{
    QList<ContextPopupMenuItem> out;
    for (int i = 0; i < n; ++i)
        out.append(ContextPopupMenuItem::icon(QIcon(), QStringLiteral("item %1").arg(i),
                                              [log, i] { log->append(QString::number(i)); }));
    return out;
}

} // namespace

class TestContextualMenu : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void stripOverTheAnchor();
    void pressElsewhereClosesAndGoesThrough();
    void slowActionKeepsTheStripOpen();
};

// Each item is 30 wide and the strip 30 high. For the first row, 4 items make 120, centred on x =
// 400 gives 340, and 200 - 30 puts the top at 170.
void TestContextualMenu::placement_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("topInset");
    QTest::addColumn<QPoint>("offset");

    // Screen 800 wide; app bar limit 56 (+ inset).
    QTest::newRow("centred above") << QRect(380, 200, 40, 20) << 4 << 0 << QPoint(340, 170);
    // Centring would give 10 - 60 = -50, so the strip is held at 10.
    QTest::newRow("left edge: 10 in") << QRect(0, 200, 20, 20) << 4 << 0 << QPoint(10, 170);
    // Centring would give 730 and an end at 850; ending at 790 instead means starting at 670.
    QTest::newRow("right edge: ends 10 before") << QRect(780, 200, 20, 20) << 4 << 0 << QPoint(670, 170);
    // 26 items are 780 wide. Ending at 790 would mean starting at 10, and here the centred 790 -
    // 390 = 400 is kept.
    QTest::newRow("too wide to move left") << QRect(780, 200, 20, 20) << 26 << 0 << QPoint(400, 170);
    QTest::newRow("wider than the screen stays at 10") << QRect(0, 200, 20, 20) << 30 << 0 << QPoint(10, 170);
    // The top above the anchor would be 86 - 30 = 56. It has to be greater than the limit, so the
    // strip goes below, at 86 + 20 = 106; one pixel lower, in the next row, 57 is enough.
    QTest::newRow("no room above: below") << QRect(380, 86, 40, 20) << 2 << 0 << QPoint(370, 106);
    QTest::newRow("just room above") << QRect(380, 87, 40, 20) << 2 << 0 << QPoint(370, 57);
    // The inset raises the limit to 76, and 100 - 30 = 70 falls short of it.
    QTest::newRow("top inset counts") << QRect(380, 100, 40, 20) << 2 << 20 << QPoint(370, 120);
}

void TestContextualMenu::placement()
{
    QFETCH(QRect, anchor);
    // This local hides the items() helper for the rest of the function.
    QFETCH(int, items);
    QFETCH(int, topInset);
    QFETCH(QPoint, offset);
    QCOMPARE(ContextualMenu::calculateOffset(anchor, 800, topInset, items), offset);
}

void TestContextualMenu::stripOverTheAnchor()
{
    QWidget window;
    window.resize(600, 400);
    // The window owns the button as its child and deletes it.
    auto *anchor = new QPushButton(QStringLiteral("T"), &window);
    anchor->setGeometry(200, 200, 40, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList log;
    ContextualMenu menu(items(3, &log), {});
    // From here on a click on the anchor opens the menu.
    menu.setTarget(anchor);
    QTest::mouseClick(anchor, Qt::LeftButton);
    QVERIFY(menu.isOpen());
    // Three cells of 30 make 90, centred on the anchor's middle at x = 220: 220 - 45 = 175.
    QCOMPARE(menu.strip()->geometry(), QRect(175, 170, 90, 30));
    const QList<MenuItemWidget *> cells = menu.strip()->findChildren<MenuItemWidget *>();
    QCOMPARE(cells.size(), 3);
    // The line separates a cell from the next one, so the last cell has none.
    QCOMPARE(cells.at(0)->showLine(), true);
    QCOMPARE(cells.at(1)->showLine(), true);
    QCOMPARE(cells.at(2)->showLine(), false);

    // Pressed, a cell takes the highlight colour; released inside, it runs its item and closes.
    ContextualMenu::Colors colors;
    QTest::mousePress(cells.at(1), Qt::LeftButton);
    QCOMPARE(cells.at(1)->color(), colors.highlightColor);
    QTest::mouseRelease(cells.at(1), Qt::LeftButton);
    QCOMPARE(log, QStringList{"1"});
    QVERIFY(!menu.isOpen());

    // An anchor near the top opens the strip below it.
    anchor->move(200, 60);
    QTest::mouseClick(anchor, Qt::LeftButton);
    QCOMPARE(menu.strip()->geometry().topLeft(), QPoint(175, 80));
}

void TestContextualMenu::pressElsewhereClosesAndGoesThrough()
{
    QWidget window;
    window.resize(600, 400);
    auto *anchor = new QPushButton(QStringLiteral("T"), &window);
    anchor->setGeometry(200, 200, 40, 20);
    auto *other = new QPushButton(QStringLiteral("O"), &window);
    other->setGeometry(400, 300, 60, 30);
    QSignalSpy clicked(other, &QPushButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList log;
    ContextualMenu menu(items(2, &log), {});
    menu.setTarget(anchor);
    // Opened by a call this time, so the only click in this test is the one elsewhere.
    menu.show();
    QVERIFY(menu.isOpen());
    QTest::mouseClick(other, Qt::LeftButton);
    QVERIFY(!menu.isOpen());
    // The press that closes the menu is not swallowed: the button gets its full click, and no item
    // runs.
    QCOMPARE(clicked.size(), 1);
    QVERIFY(log.isEmpty());
}

void TestContextualMenu::slowActionKeepsTheStripOpen()
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    std::function<void()> finish;
    ContextPopupMenuItem slow;
    // This form of onTap is handed a callback to report its end. Storing it and returning at once
    // imitates an action that is still running.
    slow.onTap = [&finish](std::function<void()> done) { finish = std::move(done); };
    ContextualMenu menu({slow}, {});
    // Opens over a plain rectangle of the window, without an anchor widget.
    menu.showAtRect(&window, QRect(100, 200, 30, 30));
    menu.itemClicked(0);
    QVERIFY(menu.isOpen());
    // Calling an empty std::function would throw, so this makes sure the action was started and
    // handed over its callback.
    QVERIFY(finish);
    finish();
    QVERIFY(!menu.isOpen());
}

// Real widgets are shown and clicked here, which needs the full application object.
QTEST_MAIN(TestContextualMenu)
#include "tst_contextual_menu.moc"
