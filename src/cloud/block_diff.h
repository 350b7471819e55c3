#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One changed position of a note's blocks or strokes: the new item, or none when the position no
// longer exists.
struct ChangeEntry
{
    int index = 0;
    std::optional<QString> content;
    friend bool operator==(const ChangeEntry &, const ChangeEntry &) = default;
};

// The note text cut at every two consecutive line feeds; block i is the i-th piece (may be empty).
// An empty text is one empty block.
[[nodiscard]] QStringList splitBlocks(const QString &text);

// The blocks (or stroke records) joined back into the text splitBlocks() cut.
[[nodiscard]] QString joinBlocks(const QStringList &blocks);

// The positions where `now` differs from `last`, in order: a position past the end of `last`
// gives the new item, one past the end of `now` gives none, any other differing position the new
// item.
[[nodiscard]] QList<ChangeEntry> diffItems(const QStringList &last, const QStringList &now);
