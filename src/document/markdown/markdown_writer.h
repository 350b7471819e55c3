#pragma once

#include "document/attributed_text.h"
#include "document/document_node.h"

#include <QList>
#include <QString>

// Writing document nodes as note text (the in-house Markdown dialect).
//
// Every node is one block followed by "\n\n" (a table one block per row). Inline styles are
// written as marker pairs around the runs they cover; characters the reader would take as
// markup (marker characters, backslashes, brackets, a block marker at the start) are written
// with a backslash so that reading gives the text back.

[[nodiscard]] QString serializeDocumentToMarkdown(const QList<DocumentNodePtr>& nodes);

// Appends the block(s) of one node, with its row prefix and the separator after each block.
void nodeToMarkdown(const DocumentNode& node, QString& buffer);

// The inline form of a text: its characters with the style markers and links, escaped for the
// reader. An empty text gives "". When the text's spans are inconsistent, the plain text
// (escaped) is written.
[[nodiscard]] QString attributedTextToMarkdown(const AttributedText& text);

// The marker of one attribution by its id ("bold" "**", "italics" "__", "underline" "~",
// "strikethrough" "~~", "code" "`", "label" "@@", "tt" "%%"), "" for anything else.
[[nodiscard]] QString encodeMarkdownStyle(const Attribution& attribution);
