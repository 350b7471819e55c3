#include "workspace/slide_drawer.h"

#include "workspace/menu_drawer.h"
#include "workspace/workspace_context.h"

#include <QMouseEvent>
#include <QPainter>

SlideDrawer::SlideDrawer(WorkspaceContext &context, int panelWidth, int edgeWidth, QWidget *page)
    : QWidget(page)
    , m_page(page)
    , m_panelWidth(panelWidth)
    , m_edgeWidth(edgeWidth)
{
    setObjectName(QStringLiteral("slideDrawer"));
    m_menu = new MenuDrawer(context, panelWidth, context.isPhone(), context.isPad(), this);
    m_menu->setCloseDrawer([this] { close(); });
    m_panel = m_menu;
    m_animation.setDuration(250);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { place(v.toDouble()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_open)
            hide();
    });
    page->installEventFilter(this);
    hide();
}

void SlideDrawer::open()
{
    m_open = true;
    setGeometry(m_page->rect());
    show();
    raise();
    m_animation.stop();
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(1.0);
    m_animation.start();
}

void SlideDrawer::close()
{
    m_open = false;
    m_animation.stop();
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(0.0);
    m_animation.start();
}

void SlideDrawer::place(double progress)
{
    m_progress = progress;
    m_panel->setGeometry(int((progress - 1.0) * m_panelWidth), 0, m_panelWidth, height());
    update();
}

bool SlideDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_page)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        if (isVisible())
            setGeometry(m_page->rect());
        break;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_swiping = !m_open && mouse->position().x() <= m_edgeWidth;
        m_swipeStart = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_swiping && mouse->position().x() - m_swipeStart.x() > 40) {
            m_swiping = false;
            open();
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SlideDrawer::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void SlideDrawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(90 * m_progress)));
}

#include "moc_slide_drawer.cpp"
