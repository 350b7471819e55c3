// The phone tool bar and the tablet tool strip: their tools (all, or the selection's while text is
// selected, never "relation"), the close-keyboard button, when the phone bar shows, the strip's
// width and what a tap does.

#include "../editor_fixture.h"

#include "editor/page/editor_machine.h"
#include "editor/page/tool_catalogue.h"
#include "editor/toolbars/tool_panel_pad.h"
#include "editor/toolbars/tool_panel_phone.h"
#include "l10n/s.h"
#include "store/device.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace {

QStringList namesOf(const QList<QToolButton *> &buttons)
{
    QStringList names;
    for (const QToolButton *button : buttons)
        names << button->objectName();
    return names;
}

} // namespace

class TestTouchToolPanels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        S::load(QLocale(QStringLiteral("en_US")));
        Device::setInfo({{QStringLiteral("width"), 390}, {QStringLiteral("height"), 844},
                         {QStringLiteral("type"), QStringLiteral("Phone")}});
    }

    void phoneBar()
    {
        EditorMachine editor;
        editor.setToolItems(ToolCatalogue::toolList());
        bool focused = false;
        QStringList ran;
        QWidget page;
        page.resize(390, 700);
        ToolPanelPhone bar(editor, [&ran](const QString &type) { ran << type; }, [&focused] { return focused; }, &page);
        page.show();
        QVERIFY(!bar.isVisible());

        // The flag behind the bar's callback is set before the machine is told, because the bar
        // must be visible as soon as setIsEditorFocused() returns. The end of the test clears both
        // in the same order.
        focused = true;
        editor.setIsEditorFocused(true);
        QVERIFY(bar.isVisible());
        // Pinned to the bottom of the page, the page's width.
        QCOMPARE(bar.geometry(), QRect(0, 650, 390, ToolPanelPhone::kHeight));
        const QStringList all = namesOf(bar.buttons());
        QCOMPARE(all.size(), 39); // 38 tools without "relation", and the close-keyboard button
        QCOMPARE(all.first(), QStringLiteral("image"));
        QCOMPARE(all.at(ToolPanelPhone::kCloseKeyboardIndex), QStringLiteral("closeKeyboard"));
        QVERIFY(!all.contains(QStringLiteral("relation")));

        // Text selected: from "H5" on.
        editor.showSelect(QRectF(10, 10, 2, 20));
        const QStringList selecting = namesOf(bar.buttons());
        QCOMPARE(selecting.mid(0, 2), (QStringList{"H5", "H6"}));
        // Eight tools stand before the button: "H5", "H6" and six more. The click further down
        // finds it through kCloseKeyboardIndex while the selection's tools are still shown, so its
        // place must be the same in both lists.
        QCOMPARE(selecting.at(8), QStringLiteral("closeKeyboard"));
        QVERIFY(!selecting.contains(QStringLiteral("relation")));

        bar.buttons().at(1)->click();
        QCOMPARE(ran, QStringList{"H6"});

        // The close-keyboard button takes the focus from the editor.
        auto *field = new QLineEdit(&page);
        // The field plays the editor's text area. The page owns it, but a child added after the
        // page was shown stays hidden, and cannot take the focus, until show() is called.
        field->show();
        page.activateWindow();
        field->setFocus();
        // The focus depends on the window being activated, which the platform reports later, so it
        // is polled.
        QTRY_VERIFY(field->hasFocus());
        bar.buttons().at(ToolPanelPhone::kCloseKeyboardIndex)->click();
        QVERIFY(!field->hasFocus());
        // The list still holds just "H6": the close-keyboard button does not go through the tool
        // callback.
        QCOMPARE(ran, QStringList{"H6"});

        focused = false;
        editor.setIsEditorFocused(false);
        QVERIFY(!bar.isVisible());
    }

    void padStripWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<int>("width");
        QTest::newRow("landscape") << 1180 << false << false << 670;
        QTest::newRow("portrait") << 820 << true << false << 320;
        // The width is not the window less a fixed margin: the three rows leave 510, 500 and 446.
        // The narrow row is portrait as well, and there the narrow width wins.
        QTest::newRow("narrow") << 580 << true << true << 134;
    }
    void padStripWidth()
    {
        QFETCH(int, window);
        QFETCH(bool, portrait);
        QFETCH(bool, narrow);
        QFETCH(int, width);
        QCOMPARE(ToolPanelPad::stripWidth(window, portrait, narrow), width);
    }

    void padStrip()
    {
        EditorMachine editor;
        editor.setToolItems(ToolCatalogue::toolList());
        QStringList toasts;
        QWidget window;
        window.resize(1180, 820);
        ToolPanelPad strip(editor, false, false, [&toasts](const QString &text) { toasts << text; }, &window);
        window.show();
        QCOMPARE(strip.buttons().size(), 38);
        QVERIFY(!namesOf(strip.buttons()).contains(QStringLiteral("relation")));
        // The icon size depends on the tool, not on the button: the first icon of 30 is larger
        // than its 28 x 22 button.
        QCOMPARE(strip.buttons().first()->iconSize(), QSize(30, 30)); // image
        QCOMPARE(strip.buttons().at(1)->iconSize(), QSize(18, 18));   // todo
        QCOMPARE(strip.buttons().at(2)->iconSize(), QSize(20, 20));
        QCOMPARE(strip.buttons().first()->size(), QSize(28, 22));
        QCOMPARE(strip.findChild<QWidget *>(QStringLiteral("toolStrip"))->width(), 670);

        // A tap asks the page for the tool; the page's next focus pass runs it.
        editor.showSelect(QRectF(10, 10, 2, 20));
        // The strip starts at "copyLine", not at "H5" as the phone bar does, and 15 is the
        // selection's 16 tools without "relation". The names are taken before the click, so the
        // check below refers to the button that was clicked.
        const QStringList selecting = namesOf(strip.buttons());
        QCOMPARE(selecting.first(), QStringLiteral("copyLine"));
        QCOMPARE(selecting.size(), 15);
        strip.buttons().at(5)->click();
        // Unlike the phone bar, the strip is given no tool callback: a click leaves the tool type
        // in the machine for the page to pick up.
        QCOMPARE(editor.handleToolType(), selecting.at(5));

        QCOMPARE(strip.moreButton()->toolTip(), QStringLiteral("Swipe left for more"));
        strip.moreButton()->click();
        QCOMPARE(toasts, QStringList{"Swipe left for more"});
    }
};

QTEST_MAIN(TestTouchToolPanels)
#include "tst_touch_tool_panels.moc"
