/*
 * Presents a view's vertical scroll bar as a scroll position in scene units. Reads divide the
 * bar's value by the zoom and jumpTo() multiplies by it, while animateTo() runs an animation whose
 * frames go through jumpTo(). Bar changes, whatever their source, come back through one handler
 * that notifies the listeners.
 */
#include "document_editor/graphics_view_scroll_controller.h"

#include <QGraphicsView>
#include <QScrollBar>

// Runs after the derived destructor, so listeners should drop their pointer here and not ask it
// for a position.
ScrollController::~ScrollController() { m_dispose.notifyListeners(); }

void ScrollController::animateTo(double offset, int) { jumpTo(offset); }

GraphicsViewScrollController::GraphicsViewScrollController(QGraphicsView* view) : m_view(view)
{
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Scrolled by someone else (the wheel, a finger, the scroll bar): a running animation
        // gives way instead of pulling the page back.
        if (m_animation.state() == QAbstractAnimation::Running && value != m_jumpedTo)
            m_animation.stop();
        notifyListeners();
    });
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { jumpTo(value.toDouble()); });
}

GraphicsViewScrollController::~GraphicsViewScrollController() { m_animation.stop(); }

double GraphicsViewScrollController::zoom() const
{
    // At zoom 2 a bar value of 300 is offset 150. A scale that is not positive counts as 1, which
    // keeps the divisions valid.
    const double scale = m_view ? m_view->transform().m22() : 1.0;
    return scale > 0 ? scale : 1.0;
}

double GraphicsViewScrollController::offset() const
{
    return m_view ? m_view->verticalScrollBar()->value() / zoom() : 0.0;
}

double GraphicsViewScrollController::maxScrollExtent() const
{
    return m_view ? m_view->verticalScrollBar()->maximum() / zoom() : 0.0;
}

double GraphicsViewScrollController::viewportHeight() const
{
    return m_view ? m_view->viewport()->height() / zoom() : 0.0;
}

void GraphicsViewScrollController::jumpTo(double offset)
{
    if (m_view) {
        // Recorded before setValue(), which calls the valueChanged handler at once; in the other
        // order the handler would take an animation's own frame for a foreign scroll and stop it.
        m_jumpedTo = qRound(offset * zoom());
        m_view->verticalScrollBar()->setValue(m_jumpedTo);
    }
}

void GraphicsViewScrollController::animateTo(double offset, int durationMs)
{
    // An earlier animation ends even when the early return below starts no new one.
    m_animation.stop();
    const double target = qBound(0.0, offset, maxScrollExtent());
    // Already there (at the end of the page, say): no frames to run.
    if (!m_view || qRound(target * zoom()) == m_view->verticalScrollBar()->value())
        return;
    m_animation.setDuration(durationMs);
    m_animation.setStartValue(this->offset());
    m_animation.setEndValue(target);
    m_animation.start();
}

#include "moc_graphics_view_scroll_controller.cpp"
