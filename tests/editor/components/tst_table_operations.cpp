/*
 * Tests the table logic without any widgets: functions that edit a table node, functions that
 * compute sizes, and the menu contents. Edits change the node in place; removals and cell changes
 * report through their result whether they were carried out. Alignment and width lists are
 * optional on a node, and the cases tell absent, empty and filled lists apart. The last tests
 * write edited tables as note text and read them back, so an edit that the text format can't hold
 * would fail there.
 */
#include "editor/components/table_layout.h"
#include "editor/components/table_operations.h"
#include "editor/components/table_tool_menus.h"

#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"
#include "document/table_node.h"

#include <QtTest>

using Rows = QList<QStringList>;
using Ints = QList<int>;
using Doubles = QList<double>;

namespace {

// Alignment and widths stay absent unless given, which is a different state from an empty list.
TableNode table(Rows rows, std::optional<QStringList> align = std::nullopt, std::optional<Ints> width = std::nullopt,
                bool header = false)
{
    return TableNode(QStringLiteral("t"), std::move(rows), std::move(align), std::move(width), header);
}

// Writes the table as note text and reads it back.
std::shared_ptr<TableNode> roundTrip(const TableNode& node)
{
    // Returns the first table found in the text read back, or null if there is none, so callers
    // check the result before dereferencing it.
    QString text;
    nodeToMarkdown(node, text);
    for (const auto& n : deserializeMarkdownToDocument(text, false))
        if (auto t = std::dynamic_pointer_cast<TableNode>(n))
            return t;
    return nullptr;
}

} // namespace

class TestTableOperations : public QObject
{
    Q_OBJECT
private slots:
    void widthUnitsAreClamped()
    {
        // One unit is 20 pixels, rounded down and kept between 2 and 20: 85 gives 4, 30 gives 1
        // and is raised to 2, 500 gives 25 and is cut to 20. The last entry, 16, belongs to no
        // column and is dropped.
        QCOMPARE(tableWidthUnits({85, 30, 500, 16}), Ints({4, 2, 20}));
        TableNode t = table({{"a", "b", "c"}});
        tableChangeTdWidth(t, {85, 30, 500, 16});
        QCOMPARE(*t.colWidth(), Ints({4, 2, 20}));
        // Values at the edges: 39.9 rounds down to 1 and is raised to 2, 40 is exactly 2, and 419
        // gives 20 without needing the cap.
        QCOMPARE(tableWidthUnits({39.9, 40, 419, 16}), Ints({2, 2, 20}));
    }

    void addColKeepsAlignmentAndWidths_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("isPre");
        QTest::addColumn<QStringList>("align");
        QTest::addColumn<Ints>("width");
        QTest::addColumn<QStringList>("row");
        // A new column is aligned left and 4 units wide, whatever its neighbours have.
        QTest::newRow("after 0") << 0 << false << QStringList{"left", "left", "right"} << Ints{4, 4, 6}
                                 << QStringList{"a", "", "b"};
        // The expected lists equal those of the row above, because the first column is also left
        // and 4 wide. Only the cells tell the two positions apart.
        QTest::newRow("before 0") << 0 << true << QStringList{"left", "left", "right"} << Ints{4, 4, 6}
                                  << QStringList{"", "a", "b"};
        QTest::newRow("after last") << 1 << false << QStringList{"left", "right", "left"} << Ints{4, 6, 4}
                                    << QStringList{"a", "b", ""};
    }
    void addColKeepsAlignmentAndWidths()
    {
        QFETCH(int, index);
        QFETCH(bool, isPre);
        QFETCH(QStringList, align);
        QFETCH(Ints, width);
        QFETCH(QStringList, row);
        TableNode t = table({{"a", "b"}, {"c", "d"}}, QStringList{"left", "right"}, Ints{4, 6});
        tableAddCol(t, index, isPre);
        QCOMPARE(*t.colAlign(), align);
        QCOMPARE(*t.colWidth(), width);
        QCOMPARE(t.rows().first(), row);
        // Each row has to grow, not just the first, or the table would become uneven.
        QCOMPARE(t.rows().last().size(), 3);
    }

    void addColLeavesAbsentListsAlone()
    {
        // One list is absent and the other empty. Adding a column must fill in neither, as a
        // single entry would no longer match the number of columns.
        TableNode t = table({{"a"}}, std::nullopt, Ints{});
        tableAddCol(t, 0);
        QVERIFY(!t.colAlign());
        QVERIFY(t.colWidth()->isEmpty());
        QCOMPARE(t.rows().first(), QStringList({"a", ""}));
    }

    void removeCol()
    {
        TableNode t = table({{"a", "b", "c"}, {"d", "e", "f"}}, QStringList{"left", "center", "right"}, Ints{4, 6, 8});
        // Cells, alignment and width of a column go together, so that the lists stay in step with
        // the rows.
        QVERIFY(tableRemoveCol(t, 0));
        QCOMPARE(*t.colWidth(), Ints({6, 8}));
        QCOMPARE(*t.colAlign(), QStringList({"center", "right"}));
        QCOMPARE(t.rows(), Rows({{"b", "c"}, {"e", "f"}}));

        TableNode single = table({{"a"}, {"b"}}, QStringList{"left"}, Ints{4});
        // The only column can't be removed: the call returns false and changes neither cells nor
        // widths.
        QVERIFY(!tableRemoveCol(single, 0));
        QCOMPARE(single.rows(), Rows({{"a"}, {"b"}}));
        QCOMPARE(*single.colWidth(), Ints({4}));
    }

    void addAndRemoveRows()
    {
        // The last row is longer on purpose, to show which row decides the size of a new one.
        TableNode t = table({{"1"}, {"2"}, {"3"}, {"4", "x"}});
        tableAddRow(t, 2);
        QCOMPARE(t.rows().at(3), QStringList({"", ""})); // as many cells as the last row
        // Inserts in front of index 2 this time. The rows are then 1, 2, blank, 3, blank, 4, six
        // in all.
        tableAddRow(t, 2, true);
        QCOMPARE(t.rows().at(2), QStringList({"", ""}));
        QCOMPARE(t.rows().size(), 6);
        QVERIFY(tableRemoveRow(t, 0));
        QCOMPARE(t.rows().first(), QStringList({"2"}));

        TableNode one = table({{"a", "b"}});
        // A table keeps at least one row, just as it keeps one column.
        QVERIFY(!tableRemoveRow(one, 0));
        QCOMPARE(one.rows().size(), 1);
    }

    void columnAlignment()
    {
        TableNode t = table({{"a", "b", "c"}});
        // With no list yet, one is made with "left" for every column before the entry is set.
        tableChangeColAlign(t, 1, "right");
        QCOMPARE(*t.colAlign(), QStringList({"left", "right", "left"}));
        // The index -1 sets all columns at once.
        tableChangeColAlign(t, -1, "center");
        QCOMPARE(*t.colAlign(), QStringList({"center", "center", "center"}));
        tableChangeColAlign(t, 2, "left");
        QCOMPARE(*t.colAlign(), QStringList({"center", "center", "left"}));
        QCOMPARE(tableCellAlignment(t.colAlign(), 0), QStringLiteral("center"));
        // An unknown word and an absent list both fall back to "left", so a caller always gets a
        // usable alignment.
        QCOMPARE(tableCellAlignment(QStringList{"middle"}, 0), QStringLiteral("left"));
        QCOMPARE(tableCellAlignment(std::nullopt, 3), QStringLiteral("left"));
    }

    void cellsAndHeader()
    {
        TableNode t = table({{"a", "b"}});
        QVERIFY(tableChangeCell(t, 0, 1, "x"));
        // There is no row 1, so the call returns false and writes nothing.
        QVERIFY(!tableChangeCell(t, 1, 0, "y"));
        QCOMPARE(t.rows().first(), QStringList({"a", "x"}));
        tableChangeHeader(t);
        QVERIFY(t.hasHeader());
        TableNode empty = table({{"a"}});
        // A node can end up with no rows at all; tableEnsureRow gives it one row with one empty
        // cell.
        empty.rows().clear();
        tableEnsureRow(empty);
        QCOMPARE(empty.rows(), Rows({{""}}));
    }

    void columnWidths_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<std::optional<Ints>>("stored");
        QTest::addColumn<Doubles>("widths");
        const double inner = tableInnerWidth(1000);
        Q_UNUSED(inner);
        QTest::newRow("3 even") << 3 << std::optional<Ints>() << Doubles{854.0 / 3, 854.0 / 3, 854.0 / 3, 16};
        // The inner width of 854 is capped at 400 for a single column.
        QTest::newRow("1 capped") << 1 << std::optional<Ints>() << Doubles{400, 16};
        QTest::newRow("stored") << 2 << std::optional<Ints>(Ints{4, 10}) << Doubles{80, 200, 16};
        // An empty list counts as no widths: 854 / 2 is 427 per column, capped at 400.
        QTest::newRow("empty stored is even") << 2 << std::optional<Ints>(Ints{}) << Doubles{400, 400, 16};
    }
    void columnWidths()
    {
        QFETCH(int, columns);
        QFETCH(std::optional<Ints>, stored);
        QFETCH(Doubles, widths);
        QCOMPARE(tableColumnWidths(columns, stored, tableInnerWidth(1000)), widths);
        // 854 / 30 is about 28.5, so the minimum of 40 applies and the table gets wider than its
        // space.
        QCOMPARE(tableColumnWidths(30, std::nullopt, 854).first(), 40.0);
    }

    void geometry()
    {
        QCOMPARE(tableAvailableWidth(1165, 880, true, "Pc"), 840.0);
        QCOMPARE(tableAvailableWidth(1000, 880, true, "Phone"), 854.0);
        QCOMPARE(tableAvailableWidth(700, 880, false, "Pad"), 640.0);
        // 36 per row plus 5, and another 36 when the second argument is true: 3 * 36 + 5 = 113,
        // then 149.
        QCOMPARE(tableBlockHeight(3, true), 149.0);
        QCOMPARE(tableBlockHeight(3, false), 113.0);
        QCOMPARE(tableBlockHeight(1, false), 41.0);
        // Content 900 wide in a space of 854 overflows by 46. At offset 0 all of that lies to the
        // right, so only the right shadow shows.
        const TableShadows start = tableShadows(900, 854, 0, false);
        QVERIFY(start.overflow && !start.left && start.right);
        const TableShadows end = tableShadows(900, 854, 14, false);
        QVERIFY(end.overflow && end.left && !end.right);
        QVERIFY(!tableShadows(800, 854, 0, false).overflow);
        // Three pixels of width per pixel moved: 80 + 3 * 10 = 110. The next case gives 80 - 60 =
        // 20, raised to the minimum of 40.
        QCOMPARE(tableDraggedWidth(80, 0, 10), 110.0);
        QCOMPARE(tableDraggedWidth(80, 20, 0), 40.0);
    }

    void menus()
    {
        auto labels = [](const QList<TableMenuEntry>& entries) {
            QStringList out;
            for (const auto& e : entries)
                out << e.label;
            return out;
        };
        // On row 0 a header can only be turned off and takes no row above it. Without a header the
        // row can be made one and also allows an insert above.
        QCOMPARE(labels(tableRowMenu(0, true)), QStringList({"取消表头", "删除行", "下方插入行"}));
        QCOMPARE(labels(tableRowMenu(0, false)), QStringList({"上方插入行", "设置为表头", "删除行", "下方插入行"}));
        // Other rows have no header entry, even when the table has a header.
        QCOMPARE(labels(tableRowMenu(2, true)), QStringList({"上方插入行", "删除行", "下方插入行"}));
        // For the whole table only the three alignments are offered, as inserting or deleting
        // needs a certain column.
        QCOMPARE(labels(tableColumnMenu(-1)), QStringList({"整体居左", "整体居中", "整体居右"}));
        QCOMPARE(tableColumnMenu(0).size(), 6);
        QCOMPARE(tableColumnMenu(0).last().iconTurns, 1.0);
    }

    // What the table edits produce is written to the note and read back unchanged.
    void editsSurviveSaveAndReload()
    {
        TableNode t = table({{"h1", "h2"}, {"a", "b"}}, std::nullopt, std::nullopt, true);
        // Inserts behind column 1, so index 2 in the calls below is the new column. In the same
        // way, tableAddRow makes row 2.
        tableAddCol(t, 1);
        tableChangeColAlign(t, 2, "right");
        tableAddRow(t, 1);
        tableChangeCell(t, 2, 2, "c d");
        tableChangeCell(t, 1, 0, "中文 text");
        // Stored as 4, 15 and 6 units. Whole units are what the text can carry, so they compare
        // equal after the reload.
        tableChangeTdWidth(t, {85, 300, 120, 16});
        const auto back = roundTrip(t);
        QVERIFY(back);
        QCOMPARE(back->rows(), t.rows());
        QCOMPARE(back->colAlign(), t.colAlign());
        QCOMPARE(back->colWidth(), t.colWidth());
        QCOMPARE(back->hasHeader(), true);
    }

    // Cells holding "|" or line breaks survive a save and a reload (the note text escapes them).
    void specialCellTextSurvivesSaveAndReload_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::newRow("pipe") << "a|b";
        QTest::newRow("line break") << "a\nb";
        // As text this has a backslash right before the pipe and another as the last character,
        // where each sits next to a cell separator once written.
        QTest::newRow("both, with a backslash") << "a\\|b\nc\\";
        // A cell that literally contains this text must come back as text and not as a line break.
        QTest::newRow("the break's text") << "<br>";
    }
    void specialCellTextSurvivesSaveAndReload()
    {
        QFETCH(QString, cell);
        TableNode t = table({{"x", cell}, {"y", "z"}});
        tableAddCol(t, 1);
        // The doubled text goes into the new last column, so special characters are tested in a
        // middle cell, in an end cell and directly after one another.
        tableChangeCell(t, 1, 2, cell + cell);
        const auto back = roundTrip(t);
        QVERIFY(back);
        QCOMPARE(back->rows(), t.rows());
    }
};

QTEST_GUILESS_MAIN(TestTableOperations)
#include "tst_table_operations.moc"
