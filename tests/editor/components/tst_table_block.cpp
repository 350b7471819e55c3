/*
 * Exercises the table block inside a whole editor: markdown is loaded, the component builds a grid
 * of cells and tools, and the tests tap, type, drag and open menus. Edits go to the table node,
 * which notifies its listeners, and the layout then refreshes the grid. Focus, selection and
 * layout can settle later, so the tests wait for a condition or flush the layout before they look
 * at the grid. Rows and columns count from 0, row 0 being the header, and the column index -1
 * stands for the whole table.
 */
#include "block_fixture.h"

#include "document/table_node.h"
#include "editor/components/editable/cell_editor.h"
#include "editor/components/contextual_menu.h"
#include "editor/components/table_component.h"

#include <QInputMethodEvent>

using blocks::TableComponent;

namespace {

// The four dashes per column are its stored width in units, read back below as {4, 4, 4}. The
// middle cell of the last row is empty on purpose, for the typing tests.
const QString kTable = QStringLiteral("before\n\n| h1 | h2 | h3 |\n\n| :---- | :---- | :---- |\n\n| a | b | c |\n\n"
                                      "| d |  | f |\n\nafter");

// A 3 x 3 table (a header row and two rows) as node 1, between two paragraphs.
struct TableFixture : BlockFixture {
    TableFixture() : BlockFixture(kTable) {}
    TableComponent* table() const { return view<TableComponent>(1); }
    std::shared_ptr<TableNode> tableNode() const { return node<TableNode>(1); }
    RowBuilder* cell(int row, int column) const { return table()->grid().cell(row, column); }
    // Taps a cell and waits until its editor has the focus.
    CellEditor* edit(int row, int column)
    {
        RowBuilder* target = cell(row, column);
        target->tap();
        // The tap gives the editor its focus only after a delay, so the editor can't be used right
        // away.
        if (!waitFor([target] { return target->editorHasFocus(); }, 3000))
            return nullptr;
        return target->editor();
    }
};

} // namespace

class TestTableBlock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // These are static, so setting them once covers every test in the class.
        RowBuilder::focusDelayMs = 30;
        TableComponent::selectDelayMs = 10;
    }

    void columnWidthsFollowTheStoredUnitsOrAnEvenSplit_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QList<double>>("widths");
        // Widths are units times 20: 4 dashes give 80 and 10 give 200. The list has one entry more
        // than there are columns, a fixed 16 at the end.
        QTest::newRow("stored units") << "| a | b |\n\n| :---- | :---------- |\n\n| c | d |" << QList<double>{80, 200, 16};
        // Available width 1000 (no side bar): inner 854, split three ways.
        QTest::newRow("even split") << "| a | b | c |" << QList<double>{854.0 / 3, 854.0 / 3, 854.0 / 3, 16};
        // An even split would give 854 / 30, about 28.5, which is raised to the minimum of 40.
        QTest::newRow("thirty columns")
            << "|" + QString(" x |").repeated(30) << (QList<double>(30, 40) << 16);
        // A single column would get all 854 and is capped at 400.
        QTest::newRow("one column") << "| a |" << QList<double>{400, 16};
    }
    void columnWidthsFollowTheStoredUnitsOrAnEvenSplit()
    {
        QFETCH(QString, markdown);
        QFETCH(QList<double>, widths);
        BlockFixture f(markdown);
        // The page width of 1040 leaves 1000 for the table. The metrics are changed after the
        // editor was built, so the rebuild below is needed for the table to pick them up.
        f.host->metrics = TablePageMetrics{1040, 1200, false, QStringLiteral("Pc")};
        f.blockEditor->layout()->rebuild();
        auto* table = f.view<TableComponent>(0);
        QVERIFY(table);
        QCOMPARE(table->availableWidth(), 1000.0);
        QCOMPARE(table->widths().size(), widths.size());
        // The thirds of 854 are no exact doubles, hence the tolerance. A failure prints the column
        // index.
        for (int i = 0; i < widths.size(); ++i)
            QVERIFY2(qAbs(table->widths().at(i) - widths.at(i)) < 0.01, qPrintable(QString::number(i)));
    }

    void toolsAndHeightFollowTheSelection()
    {
        TableFixture f;
        TableComponent* table = f.table();
        QVERIFY(!table->isSelected());
        // Three rows of 36 plus 5 make 113. The selected table below is another 36 higher, which
        // gives 149.
        QCOMPARE(table->size().height(), 113.0);
        // Tools exist only while the block is selected; otherwise the grid returns null for them.
        QVERIFY(!table->grid().colTool(-1));
        QVERIFY(!table->grid().rowTool(0));
        QVERIFY(!table->isBlinking());

        f.selectBlock(1);
        QVERIFY(table->isSelected());
        QCOMPARE(table->size().height(), 149.0);
        QVERIFY(table->grid().colTool(-1) && table->grid().colTool(-1)->isAll());
        QVERIFY(table->grid().colTool(2));
        QVERIFY(table->grid().rowTool(2));
        // Row indexes end at 2, and asking for a tool past the end gives null.
        QVERIFY(!table->grid().rowTool(3));
        QVERIFY(table->isBlinking());
        // The header row uses the header background and the bold style.
        QVERIFY(f.cell(0, 0)->isHeader());
        QCOMPARE(f.cell(0, 0)->textFont().weight(), int(QFont::Bold));
        QVERIFY(!f.cell(1, 0)->isHeader());
        QVERIFY(f.cell(0, 0)->background() != f.cell(1, 0)->background());

        f.clearSelection();
        QVERIFY(!table->grid().colTool(-1));
        QVERIFY(!table->isBlinking());
    }

    void tappingACellSelectsTheBlockAndEditsTheCell()
    {
        TableFixture f;
        CellEditor* editor = f.edit(1, 1);
        QVERIFY(editor);
        QCOMPARE(editor->toPlainText(), QStringLiteral("b"));
        // The selection may follow the focus with a delay, so it is waited for separately.
        QVERIFY(f.waitFor([&] { return f.table()->isSelected(); }, 2000));
        const auto& selection = f.composer->selection();
        // Editing a cell selects the block as a whole: the selection is collapsed on the table's
        // node, and its position is of the binary kind, not an offset in a text.
        QVERIFY(selection && selection->isCollapsed() && selection->base.nodeId == f.id(1));
        QVERIFY(selection->base.nodePosition.isBinary());
        // The host gets one report per change: true on entering a cell and, further down, false on
        // leaving it.
        QCOMPARE(f.host->tableFocus, QList<bool>{true});
        QVERIFY(f.table()->cellFocused());
        // Blinking marks a selected table without a focused cell. It stops during editing and
        // resumes below, since the block stays selected after the focus has left.
        QVERIFY(!f.table()->isBlinking());

        // Moving the focus away returns the cell to display mode and reports it.
        f.blockEditor->setFocus();
        QVERIFY(f.waitFor([&] { return !f.cell(1, 1)->isEditing(); }, 2000));
        QCOMPARE(f.host->tableFocus, (QList<bool>{true, false}));
        QVERIFY(f.table()->isBlinking());
    }

    void typingChangesTheCellOnEveryKeystroke()
    {
        TableFixture f;
        CellEditor* editor = f.edit(2, 1);
        QVERIFY(editor);
        QCOMPARE(editor->toPlainText(), QString());
        QStringList seen;
        const auto key = ChangeNotifier::newListenerKey();
        // The listener captures locals by reference, so it is removed again before they go out of
        // scope.
        f.tableNode()->addListener(key, [&] { seen.append(f.tableNode()->rows().at(2).at(1)); });
        QTest::keyClicks(editor, QStringLiteral("xy"));
        f.tableNode()->removeListener(key);
        // One notification per key, and the node already holds the new text when it arrives: first
        // "x", then "xy".
        QCOMPARE(seen, (QStringList{"x", "xy"}));
        QVERIFY(f.markdown().contains(QStringLiteral("| d | xy | f |")));
    }

    // Cells changed in the node outside the edited row reach the grid too; untouched rows keep
    // their values.
    void changedCellsInOtherRowsReachTheGrid()
    {
        TableFixture f;
        CellEditor* editor = f.edit(2, 1);
        QVERIFY(editor);
        // Writing through rows() notifies nobody. The two values reach the grid with the
        // notification that the keystroke below sets off.
        f.tableNode()->rows()[1][2] = QStringLiteral("changed");
        f.tableNode()->rows()[2][0] = QStringLiteral("too");
        QTest::keyClicks(editor, QStringLiteral("z"));
        QVERIFY(f.waitFor([&] { return f.cell(1, 2)->value() == QLatin1String("changed"); }, 3000));
        QCOMPARE(f.cell(2, 0)->value(), QStringLiteral("too"));
        QCOMPARE(f.cell(2, 1)->value(), QStringLiteral("z"));
        QCOMPARE(f.cell(1, 0)->value(), QStringLiteral("a"));
        QCOMPARE(f.cell(0, 0)->value(), QStringLiteral("h1"));
    }

    // Tab edits the next cell (row by row), Shift+Tab the previous one; the first and the last
    // cell are the ends. No tab character reaches a cell.
    void tabStepsBetweenCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toColumn");
        QTest::newRow("tab to the right") << 1 << 0 << true << 1 << 1;
        QTest::newRow("tab to the next row") << 1 << 2 << true << 2 << 0;
        QTest::newRow("shift+tab to the left") << 2 << 1 << false << 2 << 0;
        QTest::newRow("shift+tab to the row above") << 1 << 0 << false << 0 << 2;
        // At either end the target is the cell itself: the key does nothing and the editor keeps
        // its focus.
        QTest::newRow("tab in the last cell") << 2 << 2 << true << 2 << 2;
        QTest::newRow("shift+tab in the first cell") << 0 << 0 << false << 0 << 0;
    }
    void tabStepsBetweenCells()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, forward);
        QFETCH(int, toRow);
        QFETCH(int, toColumn);
        TableFixture f;
        const QString before = f.markdown();
        CellEditor* editor = f.edit(row, column);
        QVERIFY(editor);
        // Qt reports Shift+Tab as its own key, Key_Backtab, with the shift modifier set.
        if (forward)
            QTest::keyClick(editor, Qt::Key_Tab);
        else
            QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
        RowBuilder* target = f.cell(toRow, toColumn);
        QVERIFY(f.waitFor([target] { return target->editorHasFocus(); }, 3000));
        // At the ends of the table the start cell is also the target and is still being edited, so
        // this check would be wrong there.
        if (toRow != row || toColumn != column)
            QVERIFY(!f.cell(row, column)->isEditing());
        // Compared before anything is typed, so a tab character that slipped into a cell would
        // show up here.
        QCOMPARE(f.markdown(), before);
        QTest::keyClicks(target->editor(), QStringLiteral("q"));
        QCOMPARE(f.tableNode()->rows().at(toRow).at(toColumn), f.cell(toRow, toColumn)->value());
        // The typed letter ends up last, so a cell entered by Tab has its caret behind the
        // existing text.
        QVERIFY(f.tableNode()->rows().at(toRow).at(toColumn).endsWith(QLatin1Char('q')));
    }

    // The grid rebuilds on every keystroke (the node notifies); the cell being edited keeps its
    // editor, its caret and a running composition.
    void aCellKeepsCaretAndPreeditWhileTheTableRebuilds()
    {
        TableFixture f;
        CellEditor* editor = f.edit(1, 0);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("bc"));
        QCOMPARE(f.tableNode()->rows().at(1).at(0), QStringLiteral("abc"));
        QTextCursor cursor = editor->textCursor();
        // Puts the caret between "a" and "bc", a place where a reset to the start or the end would
        // be noticed.
        cursor.setPosition(1);
        editor->setTextCursor(cursor);
        // Carries preedit text only. Until a commit string arrives, the character belongs to the
        // composition and not to the cell's text.
        QInputMethodEvent compose(QStringLiteral("か"), {});
        QCoreApplication::sendEvent(editor, &compose);
        QVERIFY(editor->isComposing());

        // Another cell changes and the table is rebuilt twice.
        f.tableNode()->rows()[2][2] = QStringLiteral("changed");
        // The direct write above doesn't notify, so it is announced by hand; flush() then carries
        // out the pending update before the checks.
        f.tableNode()->notifyListeners();
        f.blockEditor->layout()->flush();
        f.blockEditor->layout()->rebuild();
        QCOMPARE(f.cell(2, 2)->value(), QStringLiteral("changed"));
        // The very same editor object has to survive; a new one with equal text would have lost
        // the composition.
        QCOMPARE(f.cell(1, 0)->editor(), editor);
        QCOMPARE(editor->textCursor().position(), 1);
        QCOMPARE(editor->preeditText(), QStringLiteral("か"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("abc"));

        // The commit lands at the caret.
        QInputMethodEvent commit(QString(), {});
        commit.setCommitString(QStringLiteral("か"));
        QCoreApplication::sendEvent(editor, &commit);
        QCOMPARE(f.tableNode()->rows().at(1).at(0), QStringLiteral("aかbc"));
    }

    void columnMenuAddsAColumnAndWidthsAreRecomputed()
    {
        TableFixture f;
        f.selectBlock(1);
        TableComponent* table = f.table();
        // Three columns and the fixed 16 at the end.
        QCOMPARE(table->widths().size(), 4);
        ColTool* tool = table->grid().colTool(1);
        QVERIFY(tool);
        QList<TableMenuEntry> entries = tool->menuEntries();
        QCOMPARE(entries.size(), 6);
        ContextualMenu* menu = tool->openMenu();
        QVERIFY(menu && menu->isOpen() && menu->strip()->isVisible());
        QCOMPARE(menu->items().size(), 6);
        // The click may delete the menu. The guarded pointer turns null in that case, so the check
        // below accepts a menu that is gone as well as one that is closed.
        QPointer<ContextualMenu> alive(menu);
        menu->itemClicked(5); // insert a column on the right
        QVERIFY(!alive || !alive->isOpen());
        f.blockEditor->layout()->flush();
        QCOMPARE(f.tableNode()->rows().at(0).size(), 4);
        // Right of column 1 means index 2; the new cell is empty and its column aligned left.
        QCOMPARE(f.tableNode()->rows().at(0).at(2), QString());
        QCOMPARE(*f.tableNode()->colAlign(), (QStringList{"left", "left", "left", "left"}));
        QCOMPARE(table->widths().size(), 5);
        QCOMPARE(table->widths().last(), 16.0);
        QCOMPARE(table->grid().columnCount(), 4);
        QVERIFY(table->grid().colTool(3));
    }

    void rowMenuOffersTheHeaderToggleOnRowZero()
    {
        TableFixture f;
        f.selectBlock(1);
        RowTool* first = f.table()->grid().rowTool(0);
        QList<TableMenuEntry> entries = first->menuEntries();
        // The header row has no entry for inserting a row above it, which leaves three.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.first().label, QStringLiteral("取消表头"));
        first->runMenuEntry(entries.first());
        f.blockEditor->layout()->flush();
        QVERIFY(!f.tableNode()->hasHeader());
        QVERIFY(!f.cell(0, 0)->isHeader());

        // Deleting row 2, then inserting a row above row 1.
        f.table()->grid().rowTool(2)->runMenuEntry(f.table()->grid().rowTool(2)->menuEntries().at(1));
        f.blockEditor->layout()->flush();
        QCOMPARE(f.tableNode()->rows().size(), 2);
        // The tool is fetched from the grid again after each flush, so no pointer from before a
        // rebuild is used.
        RowTool* second = f.table()->grid().rowTool(1);
        QCOMPARE(second->menuEntries().first().action, TableMenuEntry::Action::InsertRowBefore);
        second->runMenuEntry(second->menuEntries().first());
        f.blockEditor->layout()->flush();
        QCOMPARE(f.tableNode()->rows().size(), 3);
        QCOMPARE(f.tableNode()->rows().at(1), (QStringList{"", "", ""}));
    }

    void dragChangesTheViewUntilItEnds()
    {
        TableFixture f;
        f.selectBlock(1);
        TableComponent* table = f.table();
        ColTool* tool = table->grid().colTool(0);
        // 4 stored units times 20.
        QCOMPARE(tool->toolWidth(), 80.0);
        int saves = 0;
        // Counts the document's changes, which shows whether a drag writes to the document before
        // it ends.
        f.document->setChangeCallback([&] { ++saves; });
        tool->dragStart(100);
        // The width changes by three pixels for each pixel since the previous update: 100 to 110
        // adds 30, so 80 becomes 110.
        tool->dragUpdate(110);
        QCOMPARE(table->widths().at(0), 110.0);
        QCOMPARE(tool->toolWidth(), 110.0);
        tool->dragUpdate(90); // 110 - 60 = 50
        QCOMPARE(table->widths().at(0), 50.0);
        tool->dragUpdate(70); // 50 - 60 is raised to 40
        QCOMPARE(table->widths().at(0), 40.0);
        // Up to here the drag has changed only the view; the node gets its new units in dragEnd().
        QCOMPARE(saves, 0);
        QCOMPARE(*f.tableNode()->colWidth(), (QList<int>{4, 4, 4}));
        tool->dragUpdate(95); // 40 + 75
        tool->dragEnd();
        QVERIFY(saves >= 1);
        // 115 / 20 is 5.75, stored as 5 whole units. A view rebuilt from the units alone would be
        // 100 wide.
        QCOMPARE(*f.tableNode()->colWidth(), (QList<int>{5, 4, 4}));
        f.blockEditor->layout()->flush();
        QCOMPARE(table->widths().at(0), 115.0); // the view keeps its dragged widths
    }

    void scrollingShowsTheEdgeShadows()
    {
        // Thirty columns at the minimum of 40 need 1200 pixels, far more than the 700 of the
        // window.
        BlockFixture f("|" + QString(" x |").repeated(30), QSize(700, 500));
        auto* table = f.view<TableComponent>(0);
        QVERIFY(table);
        QVERIFY(table->grid().maxScrollOffset() > 0);
        QVERIFY(table->shadows().overflow);
        // Nothing is hidden on the left while the table is scrolled to its start.
        QVERIFY(!table->shadows().left);
        QVERIFY(table->shadows().right);
        table->grid().setScrollOffset(table->grid().maxScrollOffset());
        QVERIFY(table->shadows().left);
        QCOMPARE(table->scrollOffset(), table->grid().maxScrollOffset());
    }
};

QTEST_MAIN(TestTableBlock)
#include "tst_table_block.moc"
