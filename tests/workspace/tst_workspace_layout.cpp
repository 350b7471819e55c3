// Sizes and texts of the workspace that need no window: the editor area, the pane flags, the age
// text of a list row, the search hint, the note link and the page tiles' top band.

#include "l10n/s.h"
#include "workspace/list_item_line.h"
#include "workspace/render_list_panel.h"
#include "workspace/workspace_layout.h"

#include <QDateTime>
#include <QLocale>
#include <QtTest>

// Checks functions of the workspace against tables of expected values, without building a window.
// A data-driven test is a pair of slots: Qt Test runs the one ending in _data first, then calls
// the other once per row, where QFETCH reads the columns by name and type. The age tests depend on
// each other: nextAgeChange() runs over the rows of ageText() and checks the two ListItemLine
// functions against one another. Expected texts are English, so they count on initTestCase()
// having loaded that language.
class TestWorkspaceLayout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test. The fixed locale keeps texts such as
    // "Just now" and "Trash" the same whatever language the system uses.
    void initTestCase() { S::load(QLocale(QStringLiteral("en_US"))); }

    void contentWidth_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("width");
        QTest::addColumn<qint64>("bar");
        QTest::addColumn<bool>("showMenu");
        QTest::addColumn<double>("expected");
        // The expected widths fit 200 for the menu, 232 for the list and 1 more: 1200 - 200 - 232
        // - 1 = 767. Without the list it is 1200 - 201 = 999, without the menu 1200 - 233 = 967.
        QTest::newRow("desktop, list and menu") << "Pc" << 1200.0 << qint64(2) << true << 767.0;
        QTest::newRow("desktop, list hidden") << "Pc" << 1200.0 << qint64(1) << true << 999.0;
        QTest::newRow("desktop, menu hidden") << "Pc" << 1200.0 << qint64(2) << false << 967.0;
        QTest::newRow("tablet never deducts the menu") << "Pad" << 1200.0 << qint64(2) << true << 967.0;
        QTest::newRow("phone: the whole width") << "Phone" << 1200.0 << qint64(2) << true << 1200.0;
        QTest::newRow("1000 wide, both panes") << "Pc" << 1000.0 << qint64(2) << true << 567.0;
    }

    void contentWidth()
    {
        QFETCH(QString, type);
        QFETCH(double, width);
        QFETCH(qint64, bar);
        QFETCH(bool, showMenu);
        QFETCH(double, expected);
        QCOMPARE(contentWidthFor(type, width, bar, showMenu), expected);
    }

    void paneFlags_data()
    {
        QTest::addColumn<double>("contentWidth");
        QTest::addColumn<double>("contentHeight");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("small");
        QTest::addColumn<bool>("portrait");
        QTest::newRow("650: narrow only") << 650.0 << 600.0 << true << false << false;
        QTest::newRow("590: narrow and small") << 590.0 << 500.0 << true << true << false;
        QTest::newRow("wide") << 767.0 << 676.0 << false << false << false;
        // 1000 by 900 with both panes: 567 wide, 856 high.
        QTest::newRow("portrait") << 567.0 << 856.0 << true << true << true;
        // Portrait compares height with width and does not depend on the other flags: 900 is more
        // than 700, though the pane is not narrow.
        QTest::newRow("700 is not narrow") << 700.0 << 900.0 << false << false << true;
    }

    void paneFlags()
    {
        QFETCH(double, contentWidth);
        QFETCH(double, contentHeight);
        QFETCH(bool, narrow);
        QFETCH(bool, small);
        QFETCH(bool, portrait);
        // The parentheses around the braces keep the macro from splitting the value at its commas.
        QCOMPARE(editorPaneFlags(contentWidth, contentHeight), (EditorPaneFlags{narrow, small, portrait}));
    }

    void ageText_data()
    {
        // These are qint64 because a streamed value must have the type of its column, and because
        // 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
        const qint64 second = 1000;
        const qint64 minute = 60 * second;
        const qint64 hour = 60 * minute;
        const qint64 day = 24 * hour;
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("expected");
        QTest::newRow("future") << qint64(-5000) << "Just now";
        QTest::newRow("half a second") << qint64(500) << "Just now";
        QTest::newRow("59 s") << 59 * second << "59\nsec";
        QTest::newRow("61 min") << 61 * minute << "  1\nhour";
        // Hours are padded to three characters, so 10 gets one space. Months get two spaces
        // whatever their digits, as 12 shows below.
        QTest::newRow("10 h") << 10 * hour << " 10\nhour";
        // Units are cut off, not rounded: a minute short of a day still reads 23 hours.
        QTest::newRow("23 h 59 min") << 23 * hour + 59 * minute << " 23\nhour";
        QTest::newRow("1 day") << day << "1\nday";
        QTest::newRow("29 days") << 29 * day << "29\nday";
        QTest::newRow("30 days") << 30 * day << "  1\nmonth";
        QTest::newRow("360 days") << 360 * day << "  12\nmonth";
    }

    void ageText()
    {
        QFETCH(qint64, age);
        QFETCH(QString, expected);
        // A fixed moment instead of the clock, so the age is exactly that of the row.
        const qint64 now = 1760000000000;
        QCOMPARE(ListItemLine::toTime(now - age, now), expected);
    }

    // The list repaints a row's age when nextAgeChange() says: the text holds until that moment
    // and changes at it.
    void nextAgeChange_data()
    {
        // Takes over the columns too, so the rows added below must fill "expected", though
        // nextAgeChange() does not read it.
        ageText_data();
        const qint64 day = 24 * 3600 * 1000LL;
        QTest::newRow("a moment before the date") << 360 * day - 1 << "  11\nmonth";
        QTest::newRow("the date") << 361 * day << QString();
    }

    void nextAgeChange()
    {
        QFETCH(qint64, age);
        const qint64 now = 1760000000000;
        const qint64 updated = now - age;
        const QString shown = ListItemLine::toTime(updated, now);
        const qint64 next = ListItemLine::nextAgeChange(updated, now);
        // Exactly 360 days goes on to the checks below: it reads 12 months and becomes the date 1
        // ms later. Past that the text is final, and -1 says that no change is due.
        if (age > 360 * 24 * 3600 * 1000LL) {
            QCOMPARE(next, qint64(-1));
            return;
        }
        QVERIFY(next > now);
        // For 23 h 59 min, next lies 60,000 ms ahead: 1 ms earlier the row still reads 23 hours,
        // at next it reads 1 day.
        QCOMPARE(ListItemLine::toTime(updated, next - 1), shown);
        QVERIFY(ListItemLine::toTime(updated, next) != shown);
    }

    void ageTextBeyond360DaysIsTheLocalDate()
    {
        const qint64 day = 24 * 3600 * 1000LL;
        // Built in local time, so the expected date is the same in every time zone.
        const QDateTime updated(QDate(2023, 5, 7), QTime(10, 30));
        const qint64 t = updated.toMSecsSinceEpoch();
        QCOMPARE(ListItemLine::toTime(t, t + 361 * day), QStringLiteral("2023.5.7"));
        // The first millisecond past the limit. The date is that of the update, without leading
        // zeros.
        QCOMPARE(ListItemLine::toTime(t, t + 360 * day + 1), QStringLiteral("2023.5.7"));
    }

    void searchHint_data()
    {
        QTest::addColumn<QString>("foldType");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all notes") << "ALL" << "" << "Search";
        QTest::newRow("tag without a tag") << "TAG" << "" << "Search";
        QTest::newRow("tag") << "TAG" << "work" << "#work";
        // The tag counts for the TAG type only; here "work" is passed and must not show.
        QTest::newRow("favourites") << "FAVOURITE" << "work" << "Favorites";
        QTest::newRow("recycle bin") << "RECYCLE" << "" << "Trash";
    }

    void searchHint()
    {
        QFETCH(QString, foldType);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QCOMPARE(searchHintFor(foldType, tag), expected);
    }

    void noteLinkKeepsTheTitleAsItIs()
    {
        const QString id = QStringLiteral("0b7c6a8e-1c2d-4e5f-8a9b-0c1d2e3f4a5b");
        QCOMPARE(noteLinkText(QStringLiteral("Plan [v2]"), id),
                 QStringLiteral("[Plan [v2]](kavenda://") + id + QLatin1Char(')'));
        QCOMPARE(noteLinkText(QString(), id), QStringLiteral("[](kavenda://") + id + QLatin1Char(')'));
    }

    void topBand_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("expected");
        QTest::newRow("3.5.6") << "3.5.6" << true;
        QTest::newRow("2.9.0") << "2.9.0" << true;
        // The limit lies between 2.8.0 and 2.9.0. Texts that give no version get no band.
        QTest::newRow("2.8.0") << "2.8.0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not a number") << "x.y" << false;
    }

    void topBand()
    {
        QFETCH(QString, version);
        QFETCH(bool, expected);
        QCOMPARE(RenderListPanel::hasTopBandFor(version), expected);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed, but a test here cannot create
// a QWidget.
QTEST_GUILESS_MAIN(TestWorkspaceLayout)
#include "tst_workspace_layout.moc"
