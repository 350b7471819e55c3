/*
 * Keeps one map, shared by the whole program, from slot name to widget factory, beside three fixed
 * lists of slot names. install checks a name against those lists before storing, so the map holds
 * only listed slots, and factory reads it back.
 */
#include "editor/page/page_overlay_registry.h"

#include <QHash>

namespace {

QHash<QString, PageOverlayRegistry::Factory> &overlayFactories()
{
    // Built on first use, so an install from another file's static initialiser does not depend on
    // initialisation order.
    static QHash<QString, PageOverlayRegistry::Factory> map;
    return map;
}

} // namespace

namespace PageOverlayRegistry {

const QStringList &textPanelOrder()
{
    static const QStringList order = {QStringLiteral("ai"),           QStringLiteral("toolPanelPc"),
                                      QStringLiteral("relationPanel"), QStringLiteral("toolPanelPhone"),
                                      QStringLiteral("selectToolPanel"), QStringLiteral("linkToolPanel"),
                                      QStringLiteral("emojiToolPanel")};
    return order;
}

const QStringList &sideBarOrder()
{
    static const QStringList order = {QStringLiteral("searchBar"), QStringLiteral("outline")};
    return order;
}

const QStringList &canvasToolOrder()
{
    static const QStringList order = {QStringLiteral("paintTools"), QStringLiteral("flowTools"),
                                      QStringLiteral("mindTools"), QStringLiteral("flowComponents"),
                                      QStringLiteral("otherComponents")};
    return order;
}

bool install(const QString &slot, Factory factory)
{
    // An empty function is refused as well, so a stored factory can be called.
    if (!factory
        || !(textPanelOrder().contains(slot) || sideBarOrder().contains(slot) || canvasToolOrder().contains(slot)))
        return false;
    overlayFactories().insert(slot, std::move(factory));
    return true;
}

void uninstall(const QString &slot)
{
    overlayFactories().remove(slot);
}

Factory factory(const QString &slot)
{
    // An unfilled slot gives an empty function, which must be tested before it is called.
    return overlayFactories().value(slot);
}

} // namespace PageOverlayRegistry
