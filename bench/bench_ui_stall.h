#pragma once

// Measures how long the UI thread is held: a call made on it, and the event handling that follows
// (timers, queued results, painting), one pass of the event loop at a time. The longest of these
// is the stall a user would feel as a frozen window.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <functional>

class UiStallMeter
{
public:
    // Runs `work` on this thread as one stall.
    template<typename Work>
    auto call(Work &&work)
    {
        QElapsedTimer clock;
        clock.start();
        struct Note
        {
            UiStallMeter *meter;
            QElapsedTimer *clock;
            ~Note() { meter->note(double(clock->nsecsElapsed()) / 1e6); }
        } note{this, &clock};
        return work();
    }

    // Handles events until `done` holds or `timeoutMs` passed; false on the time-out. Between passes
    // with nothing to do the thread sleeps a little (not counted).
    bool pumpUntil(const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer total;
        total.start();
        for (;;) {
            if (done && done())
                return true;
            if (total.elapsed() > timeoutMs)
                return false;
            pumpOnce();
        }
    }

    // Handles events for `ms` milliseconds.
    void pumpFor(int ms)
    {
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < ms)
            pumpOnce();
    }

    void note(double ms)
    {
        m_longestMs = std::max(m_longestMs, ms);
        ++m_passes;
    }
    [[nodiscard]] double longestMs() const { return m_longestMs; }
    [[nodiscard]] int passes() const { return m_passes; }
    void reset()
    {
        m_longestMs = 0;
        m_passes = 0;
    }

private:
    void pumpOnce()
    {
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 ns = clock.nsecsElapsed();
        note(double(ns) / 1e6);
        if (ns < 200000)
            QThread::usleep(300);
    }

    double m_longestMs = 0;
    int m_passes = 0;
};
