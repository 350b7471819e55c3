#pragma once

#include "document/change_notifier.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class ScrollController;

// The ballistic scroll after a flick: the page keeps moving at the release velocity, slowing down
// by friction (the velocity falls to 0.135 of itself each second) until it is slower than 20 per
// second or reaches an end of the page. Velocities are kept within 50..8000 per second; slower
// releases do not fling.
class FlingScroller : public QObject {
    Q_OBJECT

public:
    static constexpr double friction = 0.135;
    static constexpr double minFlingVelocity = 50;
    static constexpr double maxFlingVelocity = 8000;
    static constexpr double stopVelocity = 20;
    static constexpr int frameMs = 16;

    explicit FlingScroller(QObject* parent = nullptr);
    ~FlingScroller() override;

    // Flings `scroll` with `velocity` (scroll units per second, positive scrolls down).
    void fling(ScrollController* scroll, double velocity);
    void stop();
    bool isRunning() const { return m_ticker.isActive(); }
    // Distance travelled and velocity after `seconds` of a fling started at `velocity`.
    [[nodiscard]] static double distanceAt(double velocity, double seconds);
    [[nodiscard]] static double velocityAt(double velocity, double seconds);
    // Clock for tests (milliseconds, monotonic).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // One frame.
    void tick();

private:
    void detach();

    ScrollController* m_scroll = nullptr;
    ChangeNotifier::ListenerKey m_disposeKey = ChangeNotifier::newListenerKey();
    double m_start = 0;
    double m_velocity = 0;
    qint64 m_startTime = 0;
    QTimer m_ticker;
    QElapsedTimer m_elapsed;
    std::function<qint64()> m_clock;
};
