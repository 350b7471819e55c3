/*
 * Builds the column and row tool menus as plain lists, in display order. An entry carries only its
 * action, not the row or column it was built for, so whoever runs it must supply that index.
 */
#include "editor/components/table_tool_menus.h"

using Action = TableMenuEntry::Action;

namespace {
const QString kLeft = QStringLiteral("assets/images/toleft.png");
const QString kCenter = QStringLiteral("assets/images/tocenter.png");
const QString kRight = QStringLiteral("assets/images/toright.png");
const QString kInsert = QStringLiteral("assets/images/insert-left.png");
const QString kRecycle = QStringLiteral("assets/images/recycle.png");
} // namespace

QList<TableMenuEntry> tableColumnMenu(int column)
{
    // These reuse the single-column actions; paired with a negative index, tableChangeColAlign
    // applies them to the whole table.
    if (column < 0)
        return {{Action::AlignLeft, kLeft, 0, QStringLiteral("整体居左")},
                {Action::AlignCenter, kCenter, 0, QStringLiteral("整体居中")},
                {Action::AlignRight, kRight, 0, QStringLiteral("整体居右")}};
    return {{Action::InsertColBefore, kInsert, 0, QStringLiteral("左侧插入列")},
            {Action::AlignLeft, kLeft, 0, QStringLiteral("左对齐")},
            {Action::AlignCenter, kCenter, 0, QStringLiteral("居中")},
            {Action::AlignRight, kRight, 0, QStringLiteral("右对齐")},
            {Action::RemoveCol, kRecycle, 0, QStringLiteral("删除列")},
            {Action::InsertColAfter, kInsert, 1, QStringLiteral("右侧插入列")}};
}

QList<TableMenuEntry> tableRowMenu(int row, bool hasHeader)
{
    QList<TableMenuEntry> entries;
    // A header row gets no insert above it, since the new row would take its place as row 0.
    if (!(row == 0 && hasHeader))
        entries.append({Action::InsertRowBefore, kInsert, 0.5, QStringLiteral("上方插入行")});
    if (row == 0)
        entries.append({Action::ToggleHeader, QStringLiteral("assets/images/table-head.png"), 0,
                        hasHeader ? QStringLiteral("取消表头") : QStringLiteral("设置为表头")});
    entries.append({Action::RemoveRow, kRecycle, 0, QStringLiteral("删除行")});
    // All inserts share one icon, turned by 0, 0.5, 1 or 1.5 pi for left, above, right and below.
    entries.append({Action::InsertRowAfter, kInsert, 1.5, QStringLiteral("下方插入行")});
    return entries;
}
