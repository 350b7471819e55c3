#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// The note editor's editing tools as one fixed table: every tool panel lists from it, and the
// key map runs a formatting tool under the chord of its row. A row is a map with exactly the keys
// "type" (the tool id), "icon" (asset path), "key" (the chord shown, in the " + " notation),
// "md" (the Markdown shortcut shown beside it, or "") and "name" (a fixed Chinese label, not
// localised). The panels rely on the row positions; the table never changes.
namespace ToolCatalogue {

// The 39 rows in their fixed order (built once, on first use).
[[nodiscard]] const QList<QVariantMap> &toolList();
// The first row whose "key" is `chord` (compared without regard to case, so the formula row's
// "alt + T" answers "ALT + T"); none: an empty map.
[[nodiscard]] QVariantMap toolForChord(const QString &chord);
// Position of the tool `type` in the list, or -1.
[[nodiscard]] int indexOf(const QString &type);

} // namespace ToolCatalogue
