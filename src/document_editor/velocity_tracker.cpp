/*
 * Keeps a short queue of timed pointer positions and turns its recent end into a release velocity.
 */
#include "document_editor/velocity_tracker.h"

void VelocityTracker::addPosition(qint64 timeMs, const QPointF& position)
{
    m_samples.push_back({timeMs, position});
    // At least two samples stay, however old; velocity() therefore checks the horizon again.
    while (m_samples.size() > 2 && timeMs - m_samples.front().time > horizonMs)
        m_samples.pop_front();
}

QPointF VelocityTracker::velocity(qint64 releaseTimeMs) const
{
    if (m_samples.size() < 2)
        return QPointF();
    const Sample& last = m_samples.back();
    if (releaseTimeMs - last.time > assumeStoppedMs)
        return QPointF();
    const Sample* first = nullptr;
    for (const Sample& sample : m_samples) {
        if (last.time - sample.time <= horizonMs) {
            first = &sample;
            break;
        }
    }
    if (!first || first == &last)
        return QPointF();
    // At least a millisecond apart: events delivered in one burst would otherwise fling wildly.
    const double seconds = qMax<qint64>(1, last.time - first->time) / 1000.0;
    // A move of 30 units within 50 ms gives 30 / 0.05 = 600 units per second.
    return (last.position - first->position) / seconds;
}
