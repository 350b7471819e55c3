#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class SEditor;

// The panels other parts of the editor lay over the note screen, filled by the libraries that
// build them. The screen makes each filled slot's widget once, as a child of its outer stack (or
// of its side bar), after its first frame or as soon as its state shows one of them, in this
// order from bottom to top:
//   text-mode panels: "ai", "toolPanelPc", "relationPanel", "toolPanelPhone", "selectToolPanel",
//                     "linkToolPanel", "emojiToolPanel";
//   side bar:         "searchBar", "outline" (a column, top to bottom);
//   canvas tools:     "paintTools", "flowTools", "mindTools", "flowComponents", "otherComponents".
// A panel decides from the editor state (its flags and anchors) whether it is visible and where it
// stands; the screen only stacks it.
namespace PageOverlayRegistry {

using Factory = std::function<QWidget *(SEditor &screen, QWidget *parent)>;

[[nodiscard]] const QStringList &textPanelOrder();
[[nodiscard]] const QStringList &sideBarOrder();
[[nodiscard]] const QStringList &canvasToolOrder();
// Fills (or replaces) a slot; an unknown name is refused (false).
bool install(const QString &slot, Factory factory);
void uninstall(const QString &slot);
// The factory of a slot (none when nobody filled it).
[[nodiscard]] Factory factory(const QString &slot);

} // namespace PageOverlayRegistry
