/*
 * Builds a small strip of cells as a child of the anchor's window and closes it again. The show
 * calls end in showAtRect(), which places the strip by calculateOffset() and sets the menu as an
 * event filter on the application, so that presses elsewhere are seen. A finished item action and
 * an outside press both lead to dismiss(), which takes the filter off and announces the close.
 * m_strip marks the open state, and m_running holds the strip open while an action is under way.
 */
#include "editor/components/contextual_menu.h"

#include "editor/components/menu_item_widget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The strip: white with corner radius 6 and a shadow; inside, clipped to radius 5, the cells on
// the background colour.
class MenuStrip : public QWidget
{
public:
    MenuStrip(const QColor &background, QWidget *parent) : QWidget(parent), m_background(background)
    {
        setObjectName(QStringLiteral("contextualMenuStrip"));
        setAttribute(Qt::WA_NoSystemBackground);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 0);
        shadow->setColor(QColor(0, 0, 0, 110));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outer;
        outer.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(outer, Qt::white);
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(inner, m_background);
    }

private:
    QColor m_background;
};

} // namespace

ContextPopupMenuItem ContextPopupMenuItem::icon(const QIcon &icon, const QString &tooltip, std::function<void()> action)
{
    ContextPopupMenuItem item;
    item.child = [icon, tooltip](QWidget *parent) -> QWidget * {
        auto *label = new QLabel(parent);
        label->setPixmap(icon.pixmap(QSize(16, 16), parent->devicePixelRatioF()));
        label->setFixedSize(16, 16);
        parent->setToolTip(tooltip);
        return label;
    };
    // done() must be reached even without an action: until then m_running blocks further clicks
    // and closing by an outside press.
    item.onTap = [action = std::move(action)](std::function<void()> done) {
        if (action)
            action();
        done();
    };
    return item;
}

ContextualMenu::ContextualMenu(QList<ContextPopupMenuItem> items, const Colors &colors, QObject *parent)
    : QObject(parent), m_items(std::move(items)), m_colors(colors)
{
}

ContextualMenu::~ContextualMenu()
{
    // The menu may be destroyed after the application object, hence the test. m_strip is a
    // QPointer, so it is already null if the window has deleted the strip.
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_strip;
}

void ContextualMenu::setTarget(QWidget *child)
{
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = child;
    if (child)
        child->installEventFilter(this);
}

// Centres the strip on the anchor, at least 10 from the left, and pulls it back when it would run
// past the right edge. Three cells are 90 wide: an anchor at x 380, width 20, in a window of 400
// gives 345, which would end at 435, so x becomes 400 - 90 - 10 = 300.
QPoint ContextualMenu::calculateOffset(const QRect &anchor, int screenWidth, int topInset, int itemCount)
{
    const int w = kCell * itemCount;
    // The anchor's horizontal centre, as a real number (a QRect's right edge is one short).
    const double center = anchor.x() + anchor.width() / 2.0;
    double x = center - w / 2.0;
    if (x < 10)
        x = 10;
    if (x + w > screenWidth && x > 10) {
        const double c = screenWidth - w - 10;
        if (c > 10)
            x = c;
    }
    // Without an inset the limit is 56. An anchor at y 100 puts the strip at 70, which clears it;
    // at y 80 the result would be 50, so the strip goes below the anchor instead.
    const int limit = topInset + kAppBarHeight;
    const int y = anchor.y() - kCell > limit ? anchor.y() - kCell : anchor.y() + anchor.height();
    return QPoint(qRound(x), y);
}

void ContextualMenu::show()
{
    if (!m_target)
        return;
    QWidget *window = m_target->window();
    showAtRect(window, QRect(m_target->mapTo(window, QPoint(0, 0)), m_target->size()));
}

void ContextualMenu::showAt(const QGraphicsItem *anchor)
{
    QGraphicsScene *scene = anchor ? anchor->scene() : nullptr;
    QGraphicsView *view = scene && !scene->views().isEmpty() ? scene->views().first() : nullptr;
    if (!view)
        return;
    QWidget *window = view->window();
    const QRect inViewport = view->mapFromScene(anchor->sceneBoundingRect()).boundingRect();
    showAtRect(window, QRect(view->viewport()->mapTo(window, inViewport.topLeft()), inViewport.size()));
}

void ContextualMenu::showAtRect(QWidget *window, const QRect &anchor)
{
    if (!window)
        return;
    if (m_strip)
        delete m_strip;
    auto *strip = new MenuStrip(m_colors.backgroundColor, window);
    const int n = int(m_items.size());
    strip->setFixedSize(kCell * n, kCell);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < n; ++i) {
        row->addWidget(new MenuItemWidget(m_items.at(i), [this, i] { itemClicked(i); }, i + 1 < n,
                                          m_colors.lineColor, m_colors.backgroundColor, m_colors.highlightColor,
                                          strip));
    }
    strip->move(calculateOffset(anchor, window->width(), 0, n));
    strip->show();
    strip->raise();
    m_strip = strip;
    // Installing the same filter again only moves it to the front, so replacing an open strip does
    // not make it run twice for an event.
    qApp->installEventFilter(this);
}

void ContextualMenu::dismiss()
{
    if (!m_strip)
        return;
    qApp->removeEventFilter(this);
    // This can run inside the click of one of the strip's own cells, so the strip is hidden now
    // and deleted once control is back in the event loop.
    m_strip->hide();
    m_strip->deleteLater();
    // Cleared before the signal, so a slot sees isOpen() false and a nested dismiss() returns at
    // once.
    m_strip = nullptr;
    emit dismissed();
    if (m_deleteOnDismiss)
        deleteLater();
}

void ContextualMenu::itemClicked(int index)
{
    if (index < 0 || index >= m_items.size() || m_running)
        return;
    // A copy, since the action may delete the menu, and m_items with it, while the function is
    // still running.
    const std::function<void(std::function<void()>)> onTap = m_items.at(index).onTap;
    QPointer<ContextualMenu> self(this);
    m_running = true;
    auto done = [self] {
        if (!self)
            return;
        self->m_running = false;
        self->dismiss();
    };
    if (onTap)
        onTap(done);
    else
        done();
}

bool ContextualMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_target->rect().contains(mouse->position().toPoint()))
            show();
        return false;
    }
    // The application filter sees events for objects that are not widgets too, so the type test
    // must come before the cast.
    if (m_strip && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
        && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // A press outside the strip closes it and goes on to its target.
        if (widget != m_strip && !m_strip->isAncestorOf(widget) && !m_running)
            dismiss();
    }
    return false;
}

#include "moc_contextual_menu.cpp"
