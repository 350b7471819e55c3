#include "store/note_list_row.h"

#include <algorithm>
#include <utility>
#include <vector>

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
    // The times are sorted with their places (a tie keeps the earlier place first, so the order
    // is that of a stable sort), then each row is moved once to its place: cheaper than moving
    // whole rows around while sorting, and no buffer of rows is needed.
    const qsizetype n = rows.size();
    if (n < 2)
        return;
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(n));
    bool sorted = true;
    for (qsizetype i = 0; i < n; ++i) {
        order.emplace_back(rows.at(i).updateTime, i);
        sorted = sorted && (i == 0 || rows.at(i - 1).updateTime >= rows.at(i).updateTime);
    }
    if (sorted)
        return;
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // Row order[k].second belongs at k: follow each cycle of the permutation once.
    NoteListRow *data = rows.data();
    for (qsizetype start = 0; start < n; ++start) {
        if (order[size_t(start)].second < 0 || order[size_t(start)].second == start)
            continue;
        NoteListRow held = std::move(data[start]);
        qsizetype at = start;
        for (;;) {
            const qsizetype from = order[size_t(at)].second;
            order[size_t(at)].second = -1;
            if (from == start) {
                data[at] = std::move(held);
                break;
            }
            data[at] = std::move(data[from]);
            at = from;
        }
    }
}
