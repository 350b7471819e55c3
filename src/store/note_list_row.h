#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// One row of the note list: a snapshot of a note taken when the list is
// built. Rows change only when the list is rebuilt or refreshed.
struct NoteListRow
{
    QString id;
    QString title;
    QString summary;
    bool isSecret = false;
    qint64 updateTime = 0;

    bool operator==(const NoteListRow &) const = default;

    // The row as the map {"id", "title", "summary", "isSecret", "updateTime"}.
    [[nodiscard]] QVariantMap toMap() const;
};

// What a row shows as its summary: 13 asterisks for a password-protected note
// while the password-access lock is on, else the summary itself.
[[nodiscard]] QString displayedSummary(const NoteListRow &row, bool secretLockOn);

// Orders rows by update time, most recent first; equal times keep their order.
void sortRowsByUpdateTime(QList<NoteListRow> &rows);
