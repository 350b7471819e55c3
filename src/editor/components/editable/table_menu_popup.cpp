/*
 * Turns a table tool's entries into an icon menu shown at the tool; each icon is painted in the
 * theme's colour first, and the entry's action is copied into its cell.
 */
#include "editor/components/editable/table_menu_popup.h"

#include "editor/components/block_icons.h"
#include "editor/components/contextual_menu.h"

#include <QPainter>
#include <QPixmap>

namespace {

QIcon iconOf(const QString& asset, double turns, const QColor& color)
{
    // The pixmap holds 32 x 32 real pixels but reports a ratio of 2, so painting still uses a 16 x
    // 16 square and the icon stays sharp on dense screens.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintBlockIcon(painter, asset, QRectF(0, 0, 16, 16), color, turns);
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

ContextualMenu* openTableMenu(const QGraphicsItem* anchor, const QList<TableMenuEntry>& entries,
                              const std::function<void(const TableMenuEntry&)>& run, const EditableStyle& style)
{
    QList<ContextPopupMenuItem> items;
    for (const TableMenuEntry& entry : entries) {
        // Copies: the menu outlives the tool when an action rebuilds the grid.
        items.append(ContextPopupMenuItem::icon(iconOf(entry.icon, entry.iconTurns, style.menuIcon), entry.label,
                                                [run, entry] { run(entry); }));
    }
    ContextualMenu::Colors colors;
    colors.backgroundColor = style.menuBackground;
    colors.highlightColor = style.toolHover;
    colors.lineColor = style.toolBase;
    auto* menu = new ContextualMenu(items, colors);
    menu->setDeleteOnDismiss(true);
    menu->showAt(anchor);
    // A menu that did not open is deleted here, and the caller gets null.
    if (!menu->isOpen()) {
        delete menu;
        return nullptr;
    }
    return menu;
}
