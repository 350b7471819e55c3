#pragma once

#include <QString>
#include <QStringList>

// How a table cell's text stands in a row of the note text ("| a | b |").
//
// A row is one line of its own block, and "|" separates the cells, so a cell's "|" and line
// breaks need another form:
// - a line break is written "<br>";
// - a "|" of the text is written "\|", and a "<br>" of the text "\<br>";
// - backslashes right before a "|" or "<br>" are doubled, so that an even run before one means
//   the run's half and the separator or line break, an odd run the half and the character itself.
// Backslashes anywhere else stand for themselves, so a cell of an older note (which could hold
// neither "|" nor a line break) reads as it always did, unless it held "<br>" itself.

// The text written for a cell (without the spaces around it).
[[nodiscard]] QString escapeTableCell(const QString& cell);

// The cells of a row ("| a | b |": the text between its first and last "|"), each read back:
// split at the separators, one space taken off each end, escapes resolved.
[[nodiscard]] QStringList splitTableRow(const QString& row);

// How many separating "|" a row holds (an escaped one is part of a cell).
[[nodiscard]] qsizetype tableRowSeparators(const QString& row);
