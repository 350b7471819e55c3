// The desktop insert panel and selection tool panel: placement, rows, tooltips and clicks.

#include "../editor_fixture.h"

#include "editor/toolbars/cached_tool_button.h"
#include "editor/toolbars/select_tool_panel.h"
#include "editor/toolbars/tool_panel_look.h"
#include "editor/toolbars/tool_panel_pc.h"
#include "l10n/s.h"
#include "store/device.h"

#include <QProxyStyle>
#include <QToolButton>
#include <QtTest>

namespace {

// The 39 tool ids in catalogue order; "bold" and "copy" with their shown texts.
QList<QVariantMap> toolRows()
{
    // The order matters: selectPanelPlacementAndItems() expects the tail of this list back. From
    // "copyLine" at index 23 to "clearM" at index 38 there are 16 tools, and the last 4 start at
    // "cut", so a tool added or moved here shifts those counts.
    static const char *types[] = {"image", "todo", "ai", "file", "record", "orderList", "unOrderList", "emoji",
                                  "tab", "shiftTab", "clear", "latex", "table", "blockquote", "code", "tag",
                                  "horizontalRule", "H1", "H2", "H3", "H4", "H5", "H6", "copyLine", "relation",
                                  "link", "label", "tt", "bold", "underline", "italics", "strikeThrough",
                                  "codeTxt", "clearTxt", "copy", "cut", "paste", "selectAll", "clearM"};
    QList<QVariantMap> rows;
    for (const char *type : types) {
        QVariantMap row{{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("icon"), QString()},
                        {QStringLiteral("key"), QString()}, {QStringLiteral("md"), QString()},
                        {QStringLiteral("name"), QString()}};
        if (row[QStringLiteral("type")] == QLatin1String("bold")) {
            row[QStringLiteral("key")] = QStringLiteral("Ctrl + B");
            row[QStringLiteral("md")] = QStringLiteral("**txt** + Space");
            row[QStringLiteral("name")] = QStringLiteral("加粗");
        }
        if (row[QStringLiteral("type")] == QLatin1String("copy")) {
            row[QStringLiteral("key")] = QStringLiteral("Ctrl + C");
            row[QStringLiteral("name")] = QStringLiteral("复制");
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

// The placement tests call static functions with plain numbers; the widget tests drive an
// EditorMachine and check how the panel follows it. What the tests share is the locale and the
// device set in initTestCase().
class TestToolPanels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
    // English has to be loaded before labels such as "Bold" and "Heading 3" are compared. The
    // Chinese names in the tooltips do not follow it: they are passed in or come with the tools.
    S::load(QLocale(QStringLiteral("en_US")));
        Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
    }

    // A button over the page draws its look once for each state and copies it for every other
    // paint; what it shows is what the plain button shows in that state.
    void cachedButtonDrawsEachLookOnce()
    {
        // Counts the tool button paints that reach the style and passes each one on, so the button
        // still looks normal. A paint served from a kept picture does not get here, which is how
        // the test tells a copy from a fresh drawing.
        class CountingStyle : public QProxyStyle
        {
        public:
            mutable int drawn = 0;
            void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const override
            {
                if (control == CC_ToolButton)
                    ++drawn;
                QProxyStyle::drawComplexControl(control, option, painter, widget);
            }
        };
        QPixmap iconPixmap(16, 16);
        iconPixmap.fill(Qt::darkGreen);
        const auto setUp = [&](QToolButton *button) {
            button->setFixedSize(34, 34);
            button->setIcon(QIcon(iconPixmap));
            button->setIconSize(QSize(16, 16));
        };
        // setStyle() does not take ownership, so the style is declared before the button and is
        // destroyed after it.
        CountingStyle counting;
        CachedToolButton counted;
        setUp(&counted);
        counted.setStyle(&counting);
        // Each grab() renders the button again. Three of them in one state must cost a single
        // style call, and the pressed state below adds one more for its two grabs, which makes 2.
        for (int i = 0; i < 3; ++i)
            (void)counted.grab();
        QCOMPARE(counting.drawn, 1);
        counted.setDown(true);
        (void)counted.grab();
        (void)counted.grab();
        QCOMPARE(counting.drawn, 2);

        const QString sheet = QStringLiteral("QToolButton { border: 1px solid #3c000000; border-radius: 17px; "
                                             "background: #ff2196f3; } QToolButton:disabled { background: #ff9e9e9e; }");
        CachedToolButton cached;
        QToolButton plain;
        for (QToolButton *button : {static_cast<QToolButton *>(&cached), &plain}) {
            setUp(button);
            button->setStyleSheet(sheet);
        }
        // The same up to the rounding of the round edge's blend, drawn on the pixmap first.
        const auto difference = [](const QPixmap &a, const QPixmap &b) {
            const QImage x = a.toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage y = b.toImage().convertToFormat(QImage::Format_ARGB32);
            // 255 is the largest difference a channel can have, so pictures of different sizes
            // fail the limit of 2.
            if (x.size() != y.size())
                return 255;
            int most = 0;
            for (int row = 0; row < x.height(); ++row)
                for (int column = 0; column < x.width(); ++column) {
                    const QRgb p = x.pixel(column, row);
                    const QRgb q = y.pixel(column, row);
                    most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                     std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                }
            return most;
        };
        QVERIFY2(difference(cached.grab(), plain.grab()) <= 2, qPrintable(QString::number(difference(cached.grab(), plain.grab()))));
        const QPixmap enabled = cached.grab();
        cached.setEnabled(false);
        plain.setEnabled(false);
        QVERIFY(difference(cached.grab(), plain.grab()) <= 2);
        // Guards against a kept picture outliving its state: the sheet's blue and grey differ by
        // 125 in red alone (33 against 158), so a stale enabled look would give a difference near
        // 0 here.
        QVERIFY(difference(cached.grab(), enabled) > 16);
    }

    void insertPanelPlacement_data()
    {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<double>("scroll");
        QTest::addColumn<QPointF>("expected");
        // Content 1000 x 700.
        QTest::newRow("caret left, high") << QRectF(100, 50, 2, 20) << 0.0 << QPointF(150, 118);
        // At 50 to the right of the caret the panel would start at 750 and, being 400 wide, end at
        // 1150, past the content's 1000. The expected 570 leaves 30 free at the right.
        QTest::newRow("caret near the right edge") << QRectF(700, 50, 2, 20) << 0.0 << QPointF(570, 118);
        // Placed 68 below the caret's top, as in the first row, the panel would start at 368 and,
        // being 420 high, end at 788. The expected 240 makes it end at 660, inside the 700.
        QTest::newRow("caret low in the window") << QRectF(100, 300, 2, 20) << 0.0 << QPointF(150, 240);
        // The scroll is taken off first: 2010 - 2000 puts the caret at 10 in the window, and 68
        // more gives 78.
        QTest::newRow("page scrolled down, caret at the top") << QRectF(100, 2010, 2, 20) << 2000.0 << QPointF(150, 78);
    }
    void insertPanelPlacement()
    {
        QFETCH(QRectF, anchor);
        QFETCH(double, scroll);
        QFETCH(QPointF, expected);
        QCOMPARE(ToolPanelPc::panelPosition(anchor, 1000, 700, scroll), expected);
        QCOMPARE(ToolPanelPc::panelPosition(std::nullopt, 1000, 700, scroll), QPointF(40, 0));
    }

    void selectPanelPlacementAndItems()
    {
        // Less than 496 from the right edge: the left edge is the content width - 556.
        QCOMPARE(SelectToolPanel::panelPosition(QRectF(1000 - 490, 300, 2, 20), 1000, 100), QPointF(1000 - 556, 240));
        // The strip goes 20 left of the caret and 40 below its top. In the case above, the last
        // argument of 100 is taken off the height as well: 300 + 40 - 100 = 240.
        QCOMPARE(SelectToolPanel::panelPosition(QRectF(200, 300, 2, 20), 1000, 0), QPointF(180, 340));
        // Placed against the line as shown: below it and clear of it, above it at the bottom of
        // the area, never past the area's right edge.
        const QSize panel(482, 40);
        const QSize area(800, 600);
        // The line ends at 300 + 20, and a gap of 6 gives 326. In the next case the panel would
        // end at 570 + 20 + 6 + 40 = 636, beyond 600, so it goes above the line: 570 - 6 - 40 =
        // 524.
        QCOMPARE(SelectToolPanel::panelPlace(QRect(200, 300, 2, 20), panel, area), QPoint(180, 326));
        QCOMPARE(SelectToolPanel::panelPlace(QRect(200, 570, 2, 20), panel, area), QPoint(180, 524));
        // Starting at 680, the panel would end at 1162, so it is pulled back until 20 stay free at
        // the right, which is 298.
        QCOMPARE(SelectToolPanel::panelPlace(QRect(700, 300, 2, 20), panel, area), QPoint(800 - 20 - 482, 326));
        const QList<QVariantMap> rows = toolRows();
        const QList<QVariantMap> items = SelectToolPanel::panelItems(rows, false);
        QCOMPARE(items.size(), 16);
        QCOMPARE(items.first().value(QStringLiteral("type")).toString(), QStringLiteral("copyLine"));
        QCOMPARE(items.last().value(QStringLiteral("type")).toString(), QStringLiteral("clearM"));
        const QList<QVariantMap> code = SelectToolPanel::panelItems(rows, true);
        QCOMPARE(code.size(), 4);
        QCOMPARE(code.first().value(QStringLiteral("type")).toString(), QStringLiteral("cut"));
    }

    void tooltipsAndLabels()
    {
        QCOMPARE(ToolPanelLook::toolTip(QStringLiteral("加粗"), QStringLiteral("Ctrl + B"), QStringLiteral("**txt** + Space")),
                 QStringLiteral("加粗（Ctrl + B | **txt** + Space）"));
        // An empty Markdown hint drops the separator too, not just the hint.
        QCOMPARE(ToolPanelLook::toolTip(QStringLiteral("复制"), QStringLiteral("Ctrl + C"), QString()),
                 QStringLiteral("复制（Ctrl + C）"));
        QCOMPARE(ToolPanelLook::toolLabel(QStringLiteral("bold")), QStringLiteral("Bold"));
        QCOMPARE(ToolPanelLook::toolLabel(QStringLiteral("image")), QStringLiteral("Image/Video"));
        QCOMPARE(ToolPanelLook::toolLabel(QStringLiteral("H3")), QStringLiteral("Heading 3"));
        QCOMPARE(ToolPanelLook::toolColor(QStringLiteral("bold"), Qt::black), QColor(Qt::black));
        QVERIFY(ToolPanelLook::toolColor(QStringLiteral("label"), Qt::black) != QColor(Qt::black));
    }

    void insertPanelWidget()
    {
        EditorMachine editor;
        editor.setContentWidth(1000);
        editor.setContentHeight(700);
        QWidget overlay;
        overlay.resize(1000, 700);
        QStringList ran;
        // The panel is a child of the overlay but lives on the stack, so it is declared after it:
        // it is destroyed first and leaves the overlay's child list before the overlay deletes its
        // children.
        ToolPanelPc panel(editor, [&ran](const QString &type) { ran.append(type); }, &overlay);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QVERIFY(!panel.box()->isVisible());
        editor.show(QRectF(100, 50, 2, 20));
        QVERIFY(panel.box()->isVisible());
        QCOMPARE(panel.size(), QSize(400, 420));
        QCOMPARE(panel.pos(), QPoint(150, 118));
        QCOMPARE(panel.rows().size(), 39);
        QCOMPARE(panel.rows().first()->height(), 44);
        QTest::mouseClick(panel.rows().first(), Qt::LeftButton, {}, QPoint(200, 20));
        QCOMPARE(ran, QStringList{QStringLiteral("image")});
        // The offset is read on the next line without waiting, so with false the scroll must be
        // done when the call returns. The 39 rows of 44 are 1716 high, so 80 lies well within the
        // range.
        panel.scrollTo(80, false);
        QCOMPARE(panel.scrollOffset(), 80.0);
        editor.hide();
        QVERIFY(!panel.box()->isVisible());
    }

    void selectPanelWidget()
    {
        EditorMachine editor;
        editor.setContentWidth(1000);
        QWidget overlay;
        overlay.resize(1000, 700);
        QStringList ran;
        SelectToolPanel panel(editor, [&ran](const QString &type) { ran.append(type); }, &overlay);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        editor.showSelect(QRectF(200, 100, 2, 20), false);
        QCOMPARE(panel.buttons().size(), 16);
        QCOMPARE(panel.width(), 482);
        QToolButton *bold = nullptr;
        for (QToolButton *button : panel.buttons()) {
            if (button->objectName() == QLatin1String("bold"))
                bold = button;
        }
        QVERIFY(bold);
        QCOMPARE(bold->toolTip(), QStringLiteral("加粗（Ctrl + B | **txt** + Space）"));
        bold->click();
        QCOMPARE(ran, QStringList{QStringLiteral("bold")});
        editor.hideSelect();
        // The flag picks the short list that panelItems() gives for code, so the strip has to
        // replace its 16 buttons by 4 and shrink with them, from 482 to 144.
        editor.showSelect(QRectF(200, 100, 2, 20), true);
        QCOMPARE(panel.buttons().size(), 4);
        QCOMPARE(panel.width(), 144);
    }

    // Without tools to show (a right click, a search hit) the strip stays away: never an empty box.
    void selectPanelWithoutToolsShowsNothing()
    {
        EditorMachine editor;
        // The tools are emptied before the panel is built. The machine still counts the selection
        // as shown; it is the strip that stays away, with no buttons and size 0, so a null
        // callback is enough here.
        editor.setToolItems({});
        editor.setContentWidth(1000);
        QWidget overlay;
        overlay.resize(1000, 700);
        SelectToolPanel panel(editor, nullptr, &overlay);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        editor.showSelect(QRectF(200, 100, 2, 20), false);
        QVERIFY(editor.isSelectShow());
        QVERIFY(panel.buttons().isEmpty());
        QCOMPARE(panel.size(), QSize(0, 0));
        QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("selectPanelBox"))->isVisible());
    }
};

QTEST_MAIN(TestToolPanels)
#include "tst_tool_panels.moc"
