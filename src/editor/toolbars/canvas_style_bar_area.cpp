/*
 * Works out the bar's rectangle by finding the title field and the component bar by object name
 * among the screen's direct children; one that is absent or hidden takes no room.
 */
#include "editor/toolbars/canvas_style_bar_area.h"

#include <QWidget>

QRect canvasStyleBarArea(const QWidget &screen, int height)
{
    int top = 0;
    // bottom() is the last row inside the title, hence the + 1; 4 more pixels are the gap. A title
    // at y 0 and 40 high gives 44.
    if (const auto *title = screen.findChild<QWidget *>(QStringLiteral("canvasTitleField"), Qt::FindDirectChildrenOnly);
        title && title->isVisibleTo(&screen))
        top = title->geometry().bottom() + 1 + 4;
    int right = screen.width();
    if (const auto *bar = screen.findChild<QWidget *>(QStringLiteral("flowComponentBar"), Qt::FindDirectChildrenOnly);
        bar && bar->isVisibleTo(&screen))
        right = bar->x();
    return QRect(0, top, qMax(0, right), height);
}
