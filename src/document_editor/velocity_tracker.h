#pragma once

#include <QPointF>
#include <QtGlobal>
#include <deque>

// Estimates a pointer's release velocity (units per second) from its recent positions: the
// movement over the last 100 ms before the last sample, or none when the pointer rested for more
// than 40 ms before the release.
class VelocityTracker {
public:
    static constexpr qint64 horizonMs = 100;
    static constexpr qint64 assumeStoppedMs = 40;

    void reset() { m_samples.clear(); }
    void addPosition(qint64 timeMs, const QPointF& position);
    // The velocity at `releaseTimeMs`.
    [[nodiscard]] QPointF velocity(qint64 releaseTimeMs) const;

private:
    struct Sample {
        qint64 time;
        QPointF position;
    };
    std::deque<Sample> m_samples;
};
