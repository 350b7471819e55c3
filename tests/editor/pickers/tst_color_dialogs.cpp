// The two colour dialogs: what each returns for confirm, cancel, a swatch, a shade.

#include "editor/pickers/color_dialog.h"
#include "editor/pickers/color_dialog_specific.h"
#include "editor/pickers/color_swatch_picker.h"
#include "editor/pickers/material_colors.h"

#include <QPushButton>
#include <QtTest>

// Drives both dialogs with simulated clicks and keys, then reads the optional colour left in
// result(). Taps name a circle by its index, so the later tests depend on the table order that
// swatchTables() pins down. Each test builds its own dialog, so no choice carries over from one to
// the next.
class TestColorDialogs : public QObject
{
    Q_OBJECT
private slots:
    void swatchTables();
    void confirmUntouchedReturnsInitial();
    void shadeOfBlack();
    void oneCircleShowsTheColour_data();
    void oneCircleShowsTheColour();
    void specificGivesLightTint();
    void specificConfirmWithoutTapIsNoResult();
    void cancelAndEscapeGiveNothing();

private:
    static void tap(ColorSwatchPicker *picker, int index)
    {
        // The centre is asked for at the moment of the click, because one index means different
        // circles before and after a swatch opens its shades.
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->circleCenter(index));
    }
};

void TestColorDialogs::swatchTables()
{
    const QList<MaterialSwatch> &all = material_colors::colorDialogSwatches();
    QCOMPARE(all.size(), 24);
    QCOMPARE(all.first().name, QStringLiteral("black"));
    QCOMPARE(all.at(1).name, QStringLiteral("white"));
    QCOMPARE(all.last().name, QStringLiteral("blueGrey"));
    QCOMPARE(all.first().shade(800)->rgba(), 0xFF00000Du);
    QCOMPARE(all.at(1).shade(300)->rgba(), 0xFFD6D6D6u);
    for (const MaterialSwatch &s : all)
        QVERIFY2(s.shades.size() == 10 || s.shades.size() == 4, qPrintable(s.name));

    const QList<MaterialSwatch> &fixed = material_colors::specificColors();
    QStringList names;
    for (const MaterialSwatch &s : fixed)
        names << s.name;
    // The order matters as much as the names: specificGivesLightTint() taps index 6 and expects
    // teal.
    QCOMPARE(names, QStringList({"red", "deepOrange", "yellow", "green", "blueAccent", "deepPurple", "teal",
                                 "brown", "blueGrey", "pink"}));
    QCOMPARE(fixed.first().shade(100)->rgba(), 0xFFFFCDD2u);
}

void TestColorDialogs::confirmUntouchedReturnsInitial()
{
    const QColor blue = material_colors::colorDialogSwatches().at(8).color;
    ColorDialog dialog(blue);
    dialog.show();
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    // An untouched ColorDialog hands back the colour it was built with, compared as a whole QColor
    // inside an optional.
    QCOMPARE(dialog.result(), std::optional<QColor>(blue));
}

void TestColorDialogs::shadeOfBlack()
{
    ColorDialog dialog(Qt::red);
    dialog.show();
    tap(dialog.picker(), 0);                 // the black swatch opens its shades
    QCOMPARE(dialog.picker()->openSwatch(), std::optional<int>(0));
    // Opening a swatch already selects its base colour, before any shade is tapped.
    QCOMPARE(dialog.currentColor()->rgba(), 0xFF000000u);
    // The back circle takes index 0, so shade 300 sits at index 4.
    tap(dialog.picker(), 4);                 // back circle, 50, 100, 200, 300
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    QCOMPARE(dialog.result()->rgba(), 0xFFD6D6D6u);
}

void TestColorDialogs::oneCircleShowsTheColour_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("ticked");
    QTest::newRow("black") << QRgb(0xFF000000) << 0;
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << 1;
    // This grey is found under black and under white. The first match wins, so only index 0 is
    // ticked.
    QTest::newRow("a grey both share") << QRgb(0xFF9E9E9E) << 0;
    QTest::newRow("blue") << material_colors::colorDialogSwatches().at(8).color.rgba() << 8;
    // A shade ticks the swatch that owns it, here the blue at index 8.
    QTest::newRow("a shade of blue") << QRgb(0xFF1565C0) << 8;
}

void TestColorDialogs::oneCircleShowsTheColour()
{
    QFETCH(QRgb, colour);
    QFETCH(int, ticked);
    ColorDialog dialog(QColor::fromRgba(colour));
    QCOMPARE(dialog.picker()->tickedSwatch(), std::optional<int>(ticked));
}

void TestColorDialogs::specificGivesLightTint()
{
    ColorDialogSpecific dialog(Qt::white);
    dialog.show();
    tap(dialog.picker(), 6);                 // teal
    // No shades open in this dialog; one tap on a swatch is the whole choice.
    QVERIFY(!dialog.picker()->openSwatch());
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    QCOMPARE(dialog.result()->rgba(), 0xFFB2DFDBu);
}

void TestColorDialogs::specificConfirmWithoutTapIsNoResult()
{
    ColorDialogSpecific dialog(Qt::white);
    dialog.show();
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    // Unlike ColorDialog, the starting colour is not returned: without a tap, confirming leaves
    // the result empty.
    QVERIFY(!dialog.result());
    QCOMPARE(dialog.result(), std::nullopt);
}

void TestColorDialogs::cancelAndEscapeGiveNothing()
{
    ColorDialog dialog(Qt::blue);
    dialog.show();
    // A real choice is made first, so that cancelling has something to discard.
    tap(dialog.picker(), 5);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    QVERIFY(!dialog.result());

    ColorDialog second(Qt::blue);
    second.show();
    QTest::keyClick(&second, Qt::Key_Escape);
    QVERIFY(!second.isVisible());
    QVERIFY(!second.result());
}

QTEST_MAIN(TestColorDialogs)
#include "tst_color_dialogs.moc"
