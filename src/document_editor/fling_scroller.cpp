/*
 * Keeps the page moving with a decaying speed after a fling starts. Each tick computes the offset
 * from the start offset and the elapsed time instead of adding to the last step, so a late tick
 * doesn't change the path.
 */
#include "document_editor/fling_scroller.h"

#include "document_editor/scroll_controller.h"

#include <cmath>

FlingScroller::FlingScroller(QObject* parent) : QObject(parent)
{
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
    m_ticker.setInterval(frameMs);
    m_ticker.callOnTimeout([this] { tick(); });
}

FlingScroller::~FlingScroller() { stop(); }

double FlingScroller::distanceAt(double velocity, double seconds)
{
    // This is the integral of velocityAt from 0 to `seconds`.
    return velocity * (std::pow(friction, seconds) - 1) / std::log(friction);
}

double FlingScroller::velocityAt(double velocity, double seconds)
{
    return velocity * std::pow(friction, seconds);
}

void FlingScroller::fling(ScrollController* scroll, double velocity)
{
    // Stopping first removes the dispose listener from the previous controller before m_scroll is
    // replaced.
    stop();
    if (!scroll || std::abs(velocity) < minFlingVelocity)
        return;
    m_scroll = scroll;
    m_scroll->disposeNotifier().addListener(m_disposeKey, [this] {
        m_scroll = nullptr;
        m_ticker.stop();
    });
    m_velocity = qBound(-maxFlingVelocity, velocity, maxFlingVelocity);
    m_start = scroll->offset();
    m_startTime = m_clock();
    m_ticker.start();
}

void FlingScroller::detach()
{
    if (m_scroll)
        m_scroll->disposeNotifier().removeListener(m_disposeKey);
    m_scroll = nullptr;
}

void FlingScroller::stop()
{
    m_ticker.stop();
    detach();
}

void FlingScroller::tick()
{
    if (!m_scroll) {
        m_ticker.stop();
        return;
    }
    const double seconds = (m_clock() - m_startTime) / 1000.0;
    const double end = m_scroll->maxScrollExtent();
    const double target = qBound(0.0, m_start + distanceAt(m_velocity, seconds), end);
    m_scroll->jumpTo(target);
    // The direction matters: a downward fling from offset 0 may still be at 0 on its first tick
    // and must not count as finished.
    const bool atEnd = (m_velocity < 0 && target <= 0) || (m_velocity > 0 && target >= end);
    if (atEnd || std::abs(velocityAt(m_velocity, seconds)) < stopVelocity)
        stop();
}

#include "moc_fling_scroller.cpp"
