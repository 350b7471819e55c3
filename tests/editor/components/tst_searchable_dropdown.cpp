/*
 * Checks a dropdown with a search field at two levels. The controller is tested alone for
 * filtering and the initial choice; the widget is tested in a shown window for opening, delayed
 * search, picking and the direction in which the list unfolds. Typed text reaches the list only
 * after a delay, which is shortened here, so checks on filtered rows have to wait for it. The
 * helpers turn entries and list rows into plain string lists, which makes both content and order
 * comparable.
 */
#include "editor/components/searchable_dropdown.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Fills both fields of an entry with the same text, so the value reported after a pick can be
// compared with the label.
QList<SearchableDropdownMenuItem> dropdownItems(const QStringList& labels)
{
    QList<SearchableDropdownMenuItem> out;
    for (const QString& l : labels)
        out.append({l, l});
    return out;
}

QStringList labelsOf(const QList<SearchableDropdownMenuItem>& list)
{
    QStringList out;
    for (const auto& i : list)
        out << i.label;
    return out;
}

// Returns the rows from top to bottom, which lets a test see when the list is laid out in reverse.
QStringList rowsOf(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TestSearchableDropdown : public QObject
{
    Q_OBJECT
private slots:
    void init() { SearchableDropdown::searchDelayMs = 50; }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty shows all") << "" << QStringList{"cpp", "Çay", "csharp", "htmlbars", "go"};
        // Case and the cedilla are both ignored: "ç" matches the plain c in "cpp" as well as the
        // capital in "Çay". Matches keep the order of the entries.
        QTest::newRow("cedilla finds c") << "ç" << QStringList{"cpp", "Çay", "csharp"};
        QTest::newRow("upper C finds both") << "C" << QStringList{"cpp", "Çay", "csharp"};
        // "bars" occurs only in the stored label; the list shows this entry as "html".
        QTest::newRow("by real label") << "bars" << QStringList{"htmlbars"};
        QTest::newRow("shown name not searched") << "html" << QStringList{"htmlbars"};
        QTest::newRow("none") << "zz" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        SearchableDropdownController c(dropdownItems({"cpp", "Çay", "csharp", "htmlbars", "go"}), QVariant());
        c.fillSearchedList(query);
        QCOMPARE(labelsOf(c.searchedItems()), found);
        QCOMPARE(c.searchText(), query);
    }

    void initialChoice()
    {
        // "x" is not among the entries, so nothing is selected and selectedItem() is empty. It has
        // to be tested before it is dereferenced.
        SearchableDropdownController none(dropdownItems({"a", "b"}), "x");
        QVERIFY(!none.selectedItem());
        SearchableDropdownController some(dropdownItems({"a", "b"}), "b");
        QCOMPARE(some.selectedItem()->label, QStringLiteral("b"));
    }

    void pickFromTheList()
    {
        QWidget window;
        window.resize(400, 800);
        // The initial value "nothing" matches no entry, so the field falls back to the title
        // "Language".
        SearchableDropdown dropdown({dropdownItems({"cpp", "dart", "htmlbars"}), "nothing", "Language", "Search language", "No match"},
                                    &window);
        dropdown.move(10, 10);
        window.show();
        // The click and the placement of the list need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(dropdown.fieldText(), QStringLiteral("Language"));
        QSignalSpy tapped(&dropdown, &SearchableDropdown::tapped);
        QSignalSpy changed(&dropdown, &SearchableDropdown::changed);
        QTest::mouseClick(&dropdown, Qt::LeftButton);
        QVERIFY(dropdown.isListOpen());
        QCOMPARE(tapped.size(), 1);
        QVERIFY(!dropdown.opensUpwards());
        QCOMPARE(rowsOf(dropdown.listView()), QStringList({"cpp", "dart", "html"}));
        QTest::keyClicks(dropdown.searchField(), "ht");
        QCOMPARE(dropdown.listView()->count(), 3); // searched only after the pause
        QTRY_COMPARE(dropdown.listView()->count(), 1);
        // Emits the list's own signal in place of a mouse click, so the test doesn't depend on
        // where the row is drawn.
        dropdown.listView()->itemClicked(dropdown.listView()->item(0));
        QCOMPARE(changed.size(), 1);
        // The stored value is reported, although both the row and the field show "html".
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("htmlbars"));
        QVERIFY(!dropdown.isListOpen());
        QCOMPARE(dropdown.fieldText(), QStringLiteral("html"));

        // Reopening shows every entry with an empty search field.
        dropdown.openList();
        QCOMPARE(dropdown.listView()->count(), 3);
        QVERIFY(dropdown.searchField()->text().isEmpty());
        // Attached only now, so the closing that followed the pick above is not counted.
        QSignalSpy closed(&dropdown, &SearchableDropdown::listClosed);
        dropdown.closeList();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(changed.size(), 1); // closing picks nothing
        QCOMPARE(dropdown.fieldText(), QStringLiteral("html"));
    }

    void noMatchText()
    {
        QWidget window;
        window.resize(400, 800);
        SearchableDropdown dropdown({dropdownItems({"a"}), QVariant(), "Language", "Search", "No match"}, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        dropdown.openList();
        QTest::keyClicks(dropdown.searchField(), "zz");
        // Without a match the list itself is hidden once the search delay has passed.
        QTRY_VERIFY(!dropdown.listView()->isVisible());
    }

    void opensUpwardsNearTheBottom()
    {
        QWidget window;
        window.resize(400, 600);
        SearchableDropdown dropdown({dropdownItems({"a", "b", "c"}), "a", "Language", "Search", "No match"}, &window);
        // At y = 560 in a window 600 high, at most 40 pixels are left below the top of the field,
        // too few for the list.
        dropdown.move(10, 560);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        dropdown.openList();
        QVERIFY(dropdown.opensUpwards());
        // Bottom-up: the first entry is next to the search field, at the bottom.
        QCOMPARE(rowsOf(dropdown.listView()), QStringList({"c", "b", "a"}));
        dropdown.closeList();
    }
};

QTEST_MAIN(TestSearchableDropdown)
#include "tst_searchable_dropdown.moc"
