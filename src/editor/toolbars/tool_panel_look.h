#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// What the insert panels share: the tool colours, the label of a tool and its tinted icon.
namespace ToolPanelLook {

// "label" red, "tt" orange, "link" and "relation" the blue accent, every other tool `surface`.
[[nodiscard]] QColor toolColor(const QString &type, const QColor &surface);
// The insert panel's label of a tool (localised); the id itself for an unknown tool.
[[nodiscard]] QString toolLabel(const QString &type);
// The icon at `path` (a resource or a file) tinted in `color`; an empty icon when missing.
[[nodiscard]] QIcon tintedIcon(const QString &path, const QColor &color, int size);
// The selection panel's tooltip: name, "（", key, " | " md (or md alone), "）".
[[nodiscard]] QString toolTip(const QString &name, const QString &key, const QString &md);

} // namespace ToolPanelLook
