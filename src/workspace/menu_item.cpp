/*
 * Implements a clickable menu row with a content area and a trailing area of fixed width. Hover
 * and selection are two flags that paintEvent() turns into a tint, and hover also decides whether
 * the trailing widget shows. The static colour methods read the current theme at each call, so
 * other parts of the menu can share them.
 */
#include "workspace/menu_item.h"

#include "store/app_theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

MenuItem::MenuItem(bool selected, QWidget *content, QWidget *trailing, int width, int trailingWidth,
                   std::function<void()> onTap, bool touch, QWidget *parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_touch(touch)
    , m_trailingWidth(trailingWidth < 0 ? kDefaultTrailingWidth : trailingWidth)
    , m_trailing(trailing)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("menuItem"));
    setFixedSize(width, kHeight);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 0, 0);
    row->setSpacing(0);
    auto *contentBox = new QWidget(this);
    // Margin, content and trailing area add up to the row: a width of 200 with a trailing 40
    // leaves 154. The lower bound of 0 guards very narrow rows.
    contentBox->setFixedSize(qMax(0, width - m_trailingWidth - 6), kHeight);
    auto *contentLayout = new QHBoxLayout(contentBox);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        content->setParent(contentBox);
        contentLayout->addWidget(content);
    }
    row->addWidget(contentBox);
    auto *trailingBox = new QWidget(this);
    // The box keeps its width while the trailing widget is hidden, so the content does not shift
    // on hover.
    trailingBox->setFixedSize(m_trailingWidth, kHeight);
    auto *trailingLayout = new QHBoxLayout(trailingBox);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    if (trailing) {
        trailing->setParent(trailingBox);
        trailingLayout->addWidget(trailing, 0, Qt::AlignCenter);
        // Touch rows show it from the start; others wait for setHovered().
        trailing->setVisible(m_touch);
    }
    row->addWidget(trailingBox);
}

QColor MenuItem::menuColor()
{
    const QColor c = currentAppTheme().palette.onPrimary;
    return c.isValid() ? c : QColor(Qt::white);
}

bool MenuItem::isDarkMenu()
{
    // A dark menu colour counts as dark even in a theme not marked so, which keeps the text
    // readable.
    return currentAppTheme().palette.dark || menuColor().lightness() < 128;
}

QColor MenuItem::textColor()
{
    return isDarkMenu() ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222);
}

QColor MenuItem::backgroundFor(bool hovered, bool selected)
{
    const ThemePalette &theme = currentAppTheme().palette;
    // Hover is tested first, so a selected row under the pointer shows the hover tint.
    if (hovered) {
        QColor c = theme.onSurfaceVariant.isValid() ? theme.onSurfaceVariant : theme.onSurface;
        if (!c.isValid())
            c = QColor(Qt::gray);
        c.setAlphaF(0.3f);
        return c;
    }
    if (selected)
        return isDarkMenu() ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
    return Qt::transparent;
}

void MenuItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void MenuItem::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    ++m_hoverRedraws;
    if (m_trailing)
        m_trailing->setVisible(m_touch || hovered);
    update();
}

void MenuItem::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void MenuItem::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void MenuItem::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row cancels the tap. The base class is called after the callback, so
    // the callback must not delete this row directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}

void MenuItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), menuColor());
    // The tint is translucent or fully transparent, so it needs the menu colour painted under it
    // first.
    p.fillRect(rect(), backgroundFor(m_hovered, m_selected));
}

#include "moc_menu_item.cpp"
