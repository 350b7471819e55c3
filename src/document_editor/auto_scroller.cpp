#include "document_editor/auto_scroller.h"

#include "document_editor/document_editor_log.h"
#include "document_editor/scroll_controller.h"

AutoScroller::AutoScroller(QObject* parent) : QObject(parent)
{
    m_ticker.setInterval(frameMs);
    m_ticker.callOnTimeout([this] { tick(); });
}

AutoScroller::~AutoScroller() { m_ticker.stop(); }

void AutoScroller::startScrollingUp(double fraction)
{
    m_fraction = qBound(0.0, fraction, 1.0);
    if (!m_up) {
        m_up = true;
        m_ticker.start();
    }
}

void AutoScroller::startScrollingDown(double fraction)
{
    m_fraction = qBound(0.0, fraction, 1.0);
    if (!m_down) {
        m_down = true;
        m_ticker.start();
    }
}

void AutoScroller::stopScrollingUp()
{
    if (m_up) {
        m_up = false;
        m_ticker.stop();
    }
}

void AutoScroller::stopScrollingDown()
{
    if (m_down) {
        m_down = false;
        m_ticker.stop();
    }
}

void AutoScroller::stopScrolling()
{
    stopScrollingUp();
    stopScrollingDown();
}

void AutoScroller::tick()
{
    if (!m_scroll) {
        qCWarning(lcEditorGestures) << "auto-scroller has no scroll position attached";
        return;
    }
    const double step = maxSpeed * m_fraction;
    if (m_up && m_scroll->offset() > 0)
        m_scroll->jumpTo(qMax(0.0, m_scroll->offset() - step));
    if (m_down && m_scroll->offset() < m_scroll->maxScrollExtent())
        m_scroll->jumpTo(qMin(m_scroll->maxScrollExtent(), m_scroll->offset() + step));
}
