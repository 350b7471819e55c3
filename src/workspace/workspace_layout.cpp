/*
 * Works out the editor area's width, its layout flags and the search hint from plain values,
 * without touching a widget.
 */
#include "workspace/workspace_layout.h"

#include "l10n/s.h"
#include "store/device.h"

QString workspaceDeviceType()
{
    return Device::info().value(QStringLiteral("type")).toString();
}

double contentWidthFor(const QString &deviceType, double windowWidth, qint64 bar, bool showMenu)
{
    if (deviceType == QLatin1String("Phone"))
        return windowWidth;
    // A PC window 1160 wide with both panes shown leaves 1160 - 233 - 200 = 727, which is not
    // narrow; at 1100 it leaves 667, narrow but not small. A device type still empty is treated
    // like a tablet.
    const double list = bar == 2 ? kListPaneWidth : 1;
    const double menu = deviceType == QLatin1String("Pc") && showMenu ? kMenuPaneWidth : 0;
    return windowWidth - list - menu;
}

EditorPaneFlags editorPaneFlags(double contentWidth, double contentHeight)
{
    return {contentWidth < 700, contentWidth < 600, contentWidth < contentHeight};
}

QString searchHintFor(const QString &foldType, const QString &curTag)
{
    const S &s = S::current();
    if (foldType == QLatin1String("TAG") && !curTag.isEmpty())
        return QLatin1Char('#') + curTag;
    if (foldType == QLatin1String("FAVOURITE"))
        return s.fav();
    if (foldType == QLatin1String("RECYCLE"))
        return s.recycle();
    return s.search();
}

