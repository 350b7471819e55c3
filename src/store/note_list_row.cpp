#include "store/note_list_row.h"

#include <algorithm>

QVariantMap NoteListRow::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("isSecret"), isSecret},
        {QStringLiteral("updateTime"), updateTime},
    };
}

QString displayedSummary(const NoteListRow &row, bool secretLockOn)
{
    if (row.isSecret && secretLockOn)
        return QStringLiteral("*************");
    return row.summary;
}

void sortRowsByUpdateTime(QList<NoteListRow> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const NoteListRow &a, const NoteListRow &b) {
        return a.updateTime > b.updateTime;
    });
}
