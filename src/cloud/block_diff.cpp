/*
 * Cuts note text into blocks and compares two lists position by position, without aligning moved
 * items.
 */
#include "cloud/block_diff.h"

#include <algorithm>

QStringList splitBlocks(const QString &text)
{
    return text.split(QStringLiteral("\n\n"));
}

QString joinBlocks(const QStringList &blocks)
{
    return blocks.join(QStringLiteral("\n\n"));
}

QList<ChangeEntry> diffItems(const QStringList &last, const QStringList &now)
{
    QList<ChangeEntry> entries;
    const qsizetype length = std::max(last.size(), now.size());
    // From a, b to x, a, b, all three positions are reported, as the insertion shifts the rest.
    for (qsizetype i = 0; i < length; ++i) {
        if (i >= now.size())
            entries.append(ChangeEntry{int(i), std::nullopt});
        else if (i >= last.size() || last.at(i) != now.at(i))
            entries.append(ChangeEntry{int(i), now.at(i)});
    }
    return entries;
}
