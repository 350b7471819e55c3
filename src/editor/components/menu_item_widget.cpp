/*
 * Draws a menu cell around a child widget built by the item and turns a left press and release
 * into a callback. The press and release handlers switch the current colour through setColor(),
 * and paintEvent() fills the cell with it.
 */
#include "editor/components/menu_item_widget.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

MenuItemWidget::MenuItemWidget(ContextPopupMenuItem item, std::function<void()> clickCallback, bool showLine,
                               const QColor &lineColor, const QColor &backgroundColor,
                               const QColor &highlightColor, QWidget *parent)
    : QWidget(parent)
    , m_clickCallback(std::move(clickCallback))
    , m_showLine(showLine)
    , m_lineColor(lineColor)
    , m_backgroundColor(backgroundColor)
    , m_highlightColor(highlightColor)
    , m_color(backgroundColor)
{
    setObjectName(QStringLiteral("menuItemWidget"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The builder receives the cell as parent; an item without a builder, or one that returns
    // null, leaves the cell empty but still clickable.
    if (item.child) {
        if (QWidget *child = item.child(this)) {
            // The cell takes the clicks.
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(child, 0, Qt::AlignCenter);
        }
    }
}

void MenuItemWidget::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void MenuItemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    if (m_showLine)
        painter.fillRect(QRect(width() - 1, 0, 1, height()), m_lineColor);
}

void MenuItemWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setColor(m_highlightColor);
    event->accept();
}

void MenuItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    setColor(m_backgroundColor);
    event->accept();
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // dragging off the cell cancels the click. The callback comes last, after the colour is
    // restored.
    if (rect().contains(event->position().toPoint()) && m_clickCallback)
        m_clickCallback();
}

#include "moc_menu_item_widget.cpp"
