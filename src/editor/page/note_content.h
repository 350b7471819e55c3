#pragma once

#include "document/document_node.h"

#include <QList>
#include <QString>

// Assembling a note's stored text from its nodes.

// The note text of `nodes` as one document (list depths are decided over all of them, as the
// reader expects), with touching style runs merged (mergeTouchingRuns).
[[nodiscard]] QString noteTextOf(const QList<DocumentNodePtr> &nodes);

// Merges doubled markers between two runs of the same style ("**ab****cd**" -> "**abcd**"; the
// "@@", "%%", "**", "__", "~~" and "~" passes in that order) in the text blocks of note text.
// Text that is code never changes: code blocks, formula blocks, blocks kept verbatim ("[-]"),
// image blocks, and inline code spans inside a text block.
[[nodiscard]] QString mergeTouchingRuns(const QString &noteText);
