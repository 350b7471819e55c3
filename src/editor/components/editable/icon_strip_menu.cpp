/*
 * Builds a popup strip of icon buttons, places it near a scene item and runs the action of the
 * button clicked. openAt() creates the strip, maps the anchor's rectangle from the scene to the
 * screen through the first view, and lets placement() choose the corner before showing it. Each
 * button knows only its index, so a click goes through trigger(), which looks up the entry. The
 * strip deletes itself when closed, so the pointer from openAt() must not be used after that.
 */
#include "editor/components/editable/icon_strip_menu.h"

#include "editor/components/block_icons.h"

#include <QBoxLayout>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

QIcon iconOf(const QString& asset, double turns, const QColor& color)
{
    // The pixmap has 32 x 32 real pixels but is painted in 16 x 16 logical units, which keeps the
    // icon sharp on high-density screens.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintBlockIcon(painter, asset, QRectF(0, 0, 16, 16), color, turns);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

IconStripMenu::IconStripMenu(QList<Entry> entries, const Colors& colors, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), m_entries(std::move(entries))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("iconStripMenu"));
    setStyleSheet(QStringLiteral("#iconStripMenu { background: %1; border: 1px solid %2; border-radius: 6px; }"
                                 "QToolButton { border: none; border-radius: 4px; background: transparent; }"
                                 "QToolButton:hover { background: %3; }")
                      .arg(colors.background.name(QColor::HexArgb), colors.border.name(QColor::HexArgb),
                           QColor(colors.hover.red(), colors.hover.green(), colors.hover.blue(), 40).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries.at(i);
        auto* button = new QToolButton(this);
        button->setFixedSize(entrySize, entrySize);
        button->setIconSize(QSize(16, 16));
        button->setIcon(iconOf(entry.icon, entry.turns, colors.icon));
        button->setToolTip(entry.label);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, [this, i] { trigger(i); });
        row->addWidget(button);
    }
    setFixedSize(int(m_entries.size()) * entrySize, entrySize);
}

void IconStripMenu::trigger(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    // Copied first, because close() schedules this menu and its entries for deletion and the
    // action must not depend on them.
    const std::function<void()> action = m_entries.at(index).action;
    close();
    if (action)
        action();
}

// Three entries are 90 wide, so an anchor centred at x = 400 gives x = 355. The left limit is
// applied last and wins when the window is too narrow for both margins. With the window top at 0,
// an anchor top of 80 would give y = 50, less than 56, so the strip goes below.
QPoint IconStripMenu::placement(const QRect& anchor, const QRect& window, int entryCount)
{
    const int width = entryCount * entrySize;
    int x = anchor.center().x() - width / 2;
    if (x + width > window.right() - 10)
        x = window.right() - 10 - width;
    x = qMax(x, window.left() + 10);
    int y = anchor.top() - entrySize;
    if (y < window.top() + appBarHeight)
        y = anchor.bottom() + 1;
    return QPoint(x, y);
}

IconStripMenu* IconStripMenu::openAt(const QGraphicsItem* anchor, QList<Entry> entries, const Colors& colors)
{
    // Without an anchor, scene or view the strip still opens, but unparented and at a position not
    // chosen here.
    QGraphicsScene* scene = anchor ? anchor->scene() : nullptr;
    QGraphicsView* view = scene && !scene->views().isEmpty() ? scene->views().first() : nullptr;
    auto* menu = new IconStripMenu(std::move(entries), colors, view ? view->window() : nullptr);
    if (view) {
        const QRect inViewport = view->mapFromScene(anchor->sceneBoundingRect()).boundingRect();
        const QRect global(view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
        QWidget* window = view->window();
        const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
        menu->move(placement(global, windowRect, int(menu->entries().size())));
    }
    menu->show();
    return menu;
}
