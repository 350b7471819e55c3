#pragma once

#include "document/document_node.h"

#include <QList>

#include <functional>
#include <optional>

// The note's blocks cut into pages for the PDF page. Page n ends at the height
// (pageWidth - 80) / 0.7 x n, the first page 40 px sooner (it also carries the title). A block
// whose beginning (the bottom of the caret there, `caretBottom`) lies at or below the end of the
// current page starts the next page; a block is never split, and the page count grows by one at
// most per block. Where the layout cannot say (a block not laid out), the block is taken to start
// below the one before it by that block's measured height.
[[nodiscard]] QList<QList<DocumentNodePtr>>
paginateForPdf(const QList<DocumentNodePtr> &nodes,
               const std::function<std::optional<double>(const DocumentNodePtr &)> &caretBottom, double pageWidth);
