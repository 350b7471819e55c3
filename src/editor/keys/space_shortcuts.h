#pragma once

#include "document/attribution.h"
#include "editor/keys/editor_key_event_target.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CommonEditorOperations;

// Markdown typed with Space: when the text before the caret of a paragraph or list item is a
// block marker ("#", "1.", "-", "[]", ">", "```", ...) or ends with a construct (a table row, a
// rule, an image, a link, "[[", a web address, a styled run), Space turns it into structure and is
// not typed. Handled, skip (the note-link request: the page opens the picker) or ignored (the
// Space is typed).
KeyMapResult handleSpace(EditorKeyEventTarget &target);

// Turns the run from `start` to `caret` of node `nodeId`, marked by `markerLength` characters at
// each end, into text with `attribution`; the caret ends after the text, typing styles cleared.
void dealWithFontStyle(CommonEditorOperations &operations, const QString &nodeId, int start, int caret,
                       int markerLength, const Attribution &attribution);

// Whether `before` ends with a typed link: a "[" on its last line, a later "](" and a final ")"
// after it. Whether `before` is a whole typed image: "![", a later "](" and a final ")", on one
// line. Both are linear in the text's length (Space in a long paragraph asks them).
[[nodiscard]] bool endsWithTypedLink(QStringView before);
[[nodiscard]] bool isTypedImage(QStringView before);

// A table typed as one Markdown row ("| a | b |"): one row of cells, or, for an alignment row
// ("|:---|---:|"), the column alignments and one row of empty cells.
struct TableShortcut
{
    QList<QStringList> rows;
    std::optional<QStringList> colAlign;
};
[[nodiscard]] TableShortcut tableFromMarkdownRow(const QString &text);
// Alignment cells to "left", "right" or "center" (":---" and "---:" both: "center").
[[nodiscard]] QStringList alignmentsOfCells(const QStringList &cells);
