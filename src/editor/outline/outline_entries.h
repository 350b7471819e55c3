#pragma once

#include "document/document_node.h"

#include <QList>
#include <QVariantMap>

// The outline of a note: one entry {"indent": level 1..6, "text": plain text, "id": block id} per
// heading, in document order. Only plain paragraphs whose block type is "header1" .. "header6"
// count; list items, quotes, code and every other block class never do.
[[nodiscard]] QList<QVariantMap> buildOutline(const QList<DocumentNodePtr> &nodes);

// The heading level of a node (1..6), or 0 when it is not a heading the outline lists.
[[nodiscard]] int outlineLevel(const DocumentNode &node);
