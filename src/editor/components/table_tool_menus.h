#pragma once

#include <QList>
#include <QString>

// The entries of the table's column and row tool menus, as data: the view shows each as an icon
// with its label as tooltip and runs its action.
struct TableMenuEntry
{
    enum class Action { AlignLeft, AlignCenter, AlignRight, InsertColBefore, InsertColAfter, RemoveCol,
                        InsertRowBefore, InsertRowAfter, RemoveRow, ToggleHeader };
    Action action;
    QString icon;        // asset path
    double iconTurns = 0; // clockwise turns of the icon, in units of pi
    QString label;

    bool operator==(const TableMenuEntry&) const = default;
};

// The corner entry's menu (whole-table alignment) for `column` < 0, else the column's menu.
[[nodiscard]] QList<TableMenuEntry> tableColumnMenu(int column);
// The menu of row `row`.
[[nodiscard]] QList<TableMenuEntry> tableRowMenu(int row, bool hasHeader);
