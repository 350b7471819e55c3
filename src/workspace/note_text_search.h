#pragma once

#include <QList>
#include <QString>

class MutableDocument;

// One occurrence of the searched text inside a text block: [start, end) of the block's text.
struct NoteTextMatch
{
    QString id;
    int start = 0;
    int end = 0;

    friend bool operator==(const NoteTextMatch &, const NoteTextMatch &) = default;
};

// Every occurrence of `text` in the text blocks of `document` (paragraphs, list items, code
// blocks), in document order, compared without case. Occurrences do not overlap: the search in a
// block goes on after the end of each one found. Other blocks (tables, formulas, images, files,
// rules) are not searched. An empty text finds nothing.
[[nodiscard]] QList<NoteTextMatch> findNoteTextMatches(const MutableDocument &document, const QString &text);

// The match after `index`, wrapping from the last to the first; -1 when there is none.
[[nodiscard]] int nextMatchIndex(int index, int count);
// The match before `index`, wrapping from the first (or anything below it) to the last; -1 with
// no matches.
[[nodiscard]] int previousMatchIndex(int index, int count);
