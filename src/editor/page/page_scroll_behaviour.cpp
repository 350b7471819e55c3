/*
 * Decides in three stateless steps whether a drag scrolls the page: device and mode give an input
 * model, the model gives a behaviour, and the behaviour is checked against the pointer kind. For
 * example, a Phone in PAINT with PEN gives touch, then mobileTouch, so a finger drags the page and
 * a stylus does not.
 */
#include "editor/page/page_scroll_behaviour.h"

std::optional<PageInputModel> pageInputModel(const QString &deviceType, const QString &mode,
                                             const QString &drawModeType)
{
    // An unknown device type counts as a PC.
    const bool isPc = deviceType != QLatin1String("Pad") && deviceType != QLatin1String("Phone");
    if (mode == QLatin1String("TEXT"))
        return isPc ? PageInputModel::touch : PageInputModel::all;
    if (mode == QLatin1String("PAINT")) {
        if (isPc)
            return PageInputModel::noTouch;
        // On a tablet the pen draws and fingers pan.
        return drawModeType == QLatin1String("PEN") ? PageInputModel::touch : PageInputModel::none;
    }
    if (mode == QLatin1String("FLOW") || mode == QLatin1String("MIND"))
        return isPc ? PageInputModel::noTouch : PageInputModel::none;
    return std::nullopt;
}

PageScrollBehaviour pageScrollBehaviour(bool isPc, PageInputModel model)
{
    // On a PC the other three models all end as pc.
    if (isPc)
        return model == PageInputModel::touch ? PageScrollBehaviour::pcTouch : PageScrollBehaviour::pc;
    switch (model) {
    case PageInputModel::all: return PageScrollBehaviour::mobileFull;
    case PageInputModel::touch: return PageScrollBehaviour::mobileTouch;
    default: return PageScrollBehaviour::mobileNo;
    }
}

bool dragsPage(PageScrollBehaviour behaviour, PageGestureTracker::PointerKind kind)
{
    using Kind = PageGestureTracker::PointerKind;
    // Tested before the switch, so a mouse drag scrolls under no behaviour.
    if (kind == Kind::mouse)
        return false;
    switch (behaviour) {
    case PageScrollBehaviour::pc: return kind == Kind::trackpad || kind == Kind::unknown;
    case PageScrollBehaviour::mobileTouch: return kind == Kind::touch || kind == Kind::trackpad || kind == Kind::unknown;
    case PageScrollBehaviour::pcTouch:
    case PageScrollBehaviour::mobileFull:
    case PageScrollBehaviour::mobileNo: return true;
    }
    return false;
}
