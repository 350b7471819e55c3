#pragma once

#include <QLocale>
#include <QString>

class EditorMachine;
class MutableDocument;
class QWidget;

// The note's details (creation and edit time, word count) and the jump to the first match of the
// global search text when a note is opened from the search results.
namespace note_details {

// Words of one block's text: each run of ASCII letters standing between word boundaries (digits
// and "_" are word characters) counts one; every other UTF-16 unit except the blank counts one.
[[nodiscard]] int countTextWords(const QString &text);
// The sum over the document's paragraphs, list items and code blocks; other blocks count nothing.
[[nodiscard]] int countWords(const MutableDocument &document);

// "Creation: <date time>" etc.: the dialog's message for the times (ms since the epoch) and count,
// dates in the locale's "yMd" and "Hms" forms.
[[nodiscard]] QString detailsMessage(qint64 createTime, qint64 updateTime, int words,
                                     const QLocale &locale = QLocale());

// Shows the one-button details dialog for the open note and clears the request. Does nothing
// without an open note.
void showInfoDialog(EditorMachine &editor, QWidget *parent);

// Serves the search request once: clears it, selects the first case-insensitive match in the
// loaded text blocks and scrolls to 300 px above it. True when a match was selected.
bool goToSearch(EditorMachine &editor, const QString &text);

} // namespace note_details
