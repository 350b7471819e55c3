/*
 * Edits the table node's cell grid and, when columns are added or removed, keeps the optional
 * alignment and width lists in step with it. Cells change in place through rows(), while the lists
 * are copied, changed and stored back through their setters. Out-of-range inserts land at the
 * nearest end; out-of-range removals and cell writes change nothing.
 */
#include "editor/components/table_operations.h"

#include "document/table_node.h"

#include <algorithm>
#include <cmath>

void tableAddRow(TableNode& table, int index, bool isPre)
{
    QList<QStringList>& rows = table.rows();
    // The last row sets the cell count; a table without rows gets a row of one cell.
    const qsizetype cells = rows.isEmpty() ? 1 : rows.last().size();
    const qsizetype at = std::clamp<qsizetype>(isPre ? index : index + 1, 0, rows.size());
    rows.insert(at, QStringList(cells, QString()));
}

bool tableRemoveRow(TableNode& table, int index)
{
    QList<QStringList>& rows = table.rows();
    if (rows.size() <= 1 || index < 0 || index >= rows.size())
        return false;
    rows.removeAt(index);
    return true;
}

void tableAddCol(TableNode& table, int index, bool isPre)
{
    const int p = isPre ? index : index + 1;
    // The position is clamped for each row on its own, so a row shorter than the others gets its
    // new cell at its end.
    for (QStringList& row : table.rows())
        row.insert(std::clamp<qsizetype>(p, 0, row.size()), QString());
    // An absent or empty list means no stored alignment and stays that way; inserting one entry
    // would leave a list that covers only one column.
    if (const auto& align = table.colAlign(); align && !align->isEmpty()) {
        QStringList next = *align;
        next.insert(std::clamp<qsizetype>(p, 0, next.size()), QStringLiteral("left"));
        table.setColAlign(next);
    }
    if (const auto& width = table.colWidth(); width && !width->isEmpty()) {
        QList<int> next = *width;
        next.insert(std::clamp<qsizetype>(p, 0, next.size()), 4);
        table.setColWidth(next);
    }
}

bool tableRemoveCol(TableNode& table, int index)
{
    QList<QStringList>& rows = table.rows();
    if (rows.isEmpty() || rows.first().size() <= 1 || index < 0)
        return false;
    for (QStringList& row : rows) {
        // Rows may differ in length: a row too short for `index` is left alone, and no row loses
        // its last cell.
        if (row.size() > 1 && index < row.size())
            row.removeAt(index);
    }
    if (const auto& align = table.colAlign(); align && !align->isEmpty() && index < align->size()) {
        QStringList next = *align;
        next.removeAt(index);
        table.setColAlign(next);
    }
    if (const auto& width = table.colWidth(); width && !width->isEmpty() && index < width->size()) {
        QList<int> next = *width;
        next.removeAt(index);
        table.setColWidth(next);
    }
    return true;
}

void tableChangeColAlign(TableNode& table, int index, const QString& align)
{
    const auto& current = table.colAlign();
    // With no list yet, or for the whole table, a new list is built as long as the last row. Index
    // 1 of three columns with "right" gives left, right, left.
    if (!current || index < 0) {
        const qsizetype columns = table.rows().isEmpty() ? 0 : table.rows().last().size();
        QStringList next;
        for (qsizetype i = 0; i < columns; ++i)
            next.append(index < 0 || i == index ? align : QStringLiteral("left"));
        table.setColAlign(next);
        return;
    }
    if (index >= current->size())
        return;
    QStringList next = *current;
    next[index] = align;
    table.setColAlign(next);
}

QList<int> tableWidthUnits(const QList<double>& widths)
{
    QList<int> units;
    // Truncation loses part of a unit: 119 pixels become 5 units, shown again as 100. 30 pixels
    // are raised to 2 units.
    for (qsizetype i = 0; i + 1 < widths.size(); ++i)
        units.append(qBound(2, int(std::trunc(widths.at(i) / 20.0)), 20));
    return units;
}

void tableChangeTdWidth(TableNode& table, const QList<double>& widths)
{
    table.setColWidth(tableWidthUnits(widths));
}

void tableChangeHeader(TableNode& table)
{
    table.setHasHeader(!table.hasHeader());
}

bool tableChangeCell(TableNode& table, int row, int col, const QString& value)
{
    QList<QStringList>& rows = table.rows();
    if (row < 0 || row >= rows.size() || col < 0 || col >= rows[row].size())
        return false;
    rows[row][col] = value;
    return true;
}

void tableEnsureRow(TableNode& table)
{
    if (table.rows().isEmpty())
        table.rows().append(QStringList{QString()});
}
