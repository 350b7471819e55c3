#pragma once

#include "editor/page/page_gesture_tracker.h"

#include <QString>

// Which pointers may drag-scroll the note page. The page's input model follows the device and the
// layer mode; the scroll behaviour it selects names the pointer kinds whose drag moves the page
// (the others are left to the editor and the canvases).
enum class PageInputModel { touch, all, noTouch, none };
enum class PageScrollBehaviour { pc, pcTouch, mobileFull, mobileTouch, mobileNo };

// `deviceType` is "Pc", "Pad" or "Phone"; `drawModeType` the whiteboard's input kind ("PEN" or
// "TOUCH"). Returns nothing for a mode that leaves the input model as it was (the relation graph).
[[nodiscard]] std::optional<PageInputModel> pageInputModel(const QString &deviceType, const QString &mode,
                                                           const QString &drawModeType);
[[nodiscard]] PageScrollBehaviour pageScrollBehaviour(bool isPc, PageInputModel model);
[[nodiscard]] bool dragsPage(PageScrollBehaviour behaviour, PageGestureTracker::PointerKind kind);
