#pragma once

#include <QList>
#include <QString>

class TableNode;

// The table block's edits of its node. Each changes the node (in place or through its setters)
// and leaves running the document's change callback to the caller, which does so after every
// one of them, also when nothing changed.

// Inserts a row of empty cells (as many as the last row has) at `index`, or after it.
void tableAddRow(TableNode& table, int index, bool isPre = false);
// Removes row `index` unless it is the only row. True when a row was removed.
bool tableRemoveRow(TableNode& table, int index);
// Inserts an empty cell at `index` (or after it) in every row, "left" into a non-empty
// alignment list and 4 into a non-empty width list.
void tableAddCol(TableNode& table, int index, bool isPre = false);
// Removes column `index` from every row that has more than one cell and from non-empty
// alignment and width lists, unless row 0 has a single cell. True when a column was removed.
bool tableRemoveCol(TableNode& table, int index);
// Sets the alignment of column `index` ("left", "center", "right"), or of every column for a
// negative index. A table without alignments gets a list with "left" in the other columns.
void tableChangeColAlign(TableNode& table, int index, const QString& align);
// The stored width units of the shown column widths (pixels; the last entry is the row-tool
// column and is dropped): width / 20, truncated, bounded to 2..20.
[[nodiscard]] QList<int> tableWidthUnits(const QList<double>& widths);
// Stores tableWidthUnits(widths) as the node's column widths.
void tableChangeTdWidth(TableNode& table, const QList<double>& widths);
// Turns the header row on or off.
void tableChangeHeader(TableNode& table);
// Sets the text of one cell; false when the cell does not exist.
bool tableChangeCell(TableNode& table, int row, int col, const QString& value);
// Gives a table without rows one row of one empty cell (shown and kept so).
void tableEnsureRow(TableNode& table);
