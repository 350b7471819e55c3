#pragma once

#include "editor/components/highlight_node.h"

// Turns highlight.js output ("<span class=\"hljs-keyword\">int</span> x = 1;" with its text
// HTML-escaped) into the node tree: text outside any span becomes an unclassed leaf, a span
// becomes a node with its class (the "hljs-" prefix dropped) and children. Runs of text in one
// span are one leaf. Iterative, linear in the input; a stray "</span>" is ignored and spans left
// open are closed at the end.
[[nodiscard]] std::vector<HighlightNode> parseHighlightHtml(const QString& html);

// The plain text of a node list (what was highlighted).
[[nodiscard]] QString highlightPlainText(const std::vector<HighlightNode>& nodes);
