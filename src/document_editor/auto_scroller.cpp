/*
 * Moves a scroll controller a little on each timer tick while an up or down request is set. The
 * start methods store the clamped fraction and raise a flag, the ticker calls tick(), and the stop
 * methods halt it once neither flag is left. Both directions share one fraction, so the latest
 * start call sets the speed for both.
 */
#include "document_editor/auto_scroller.h"

#include "document_editor/document_editor_log.h"
#include "document_editor/scroll_controller.h"

#include <cmath>

AutoScroller::AutoScroller(QObject* parent) : QObject(parent)
{
    m_ticker.setInterval(frameMs);
    m_ticker.callOnTimeout([this] { tick(); });
}

AutoScroller::~AutoScroller()
{
    m_ticker.stop();
    attach(nullptr);
}

void AutoScroller::attach(ScrollController* controller)
{
    // The listener captures this, so it must come off the old controller before the pointer
    // changes; the destructor attaches null for that reason.
    if (m_scroll)
        m_scroll->disposeNotifier().removeListener(m_disposeKey);
    m_scroll = controller;
    m_lastSet.reset();
    if (m_scroll)
        m_scroll->disposeNotifier().addListener(m_disposeKey, [this] {
            m_scroll = nullptr;
            m_ticker.stop();
        });
}

void AutoScroller::startTicker()
{
    // Starting an active QTimer restarts its interval, so frequent start calls would keep putting
    // off the next tick.
    if (!m_ticker.isActive())
        m_ticker.start();
}

void AutoScroller::startScrollingUp(double fraction)
{
    m_fraction = qBound(0.0, fraction, 1.0);
    m_up = true;
    startTicker();
}

void AutoScroller::startScrollingDown(double fraction)
{
    m_fraction = qBound(0.0, fraction, 1.0);
    m_down = true;
    startTicker();
}

void AutoScroller::stopScrollingUp()
{
    if (!m_up)
        return;
    m_up = false;
    if (!m_down)
        m_ticker.stop();
}

void AutoScroller::stopScrollingDown()
{
    if (!m_down)
        return;
    m_down = false;
    if (!m_up)
        m_ticker.stop();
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
    // A fraction of 0.5 gives 2.5 per tick.
    const double step = maxSpeed * m_fraction;
    double offset = m_scroll->offset();
    // Continue from the unrounded offset set last, unless something else moved the scroll.
    if (m_lastSet && std::abs(*m_lastSet - offset) < 1.0)
        offset = *m_lastSet;
    const double end = m_scroll->maxScrollExtent();
    bool canMove = false;
    if (m_up && offset > 0) {
        offset = qMax(0.0, offset - step);
        canMove = true;
    }
    if (m_down && offset < end) {
        offset = qMin(end, offset + step);
        canMove = true;
    }
    // The direction flags stay set here; a later start call sets the ticker going again.
    if (!canMove) {
        m_ticker.stop();
        return;
    }
    m_lastSet = offset;
    m_scroll->jumpTo(offset);
}

#include "moc_auto_scroller.cpp"
