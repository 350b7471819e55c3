#pragma once

// Measures how long the UI thread is held: a call made on it, and the event handling that follows
// (timers, queued results, painting), one pass of the event loop at a time. The longest of these
// is the stall a user would feel as a frozen window.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <functional>

// CPU time of the calling thread in ms: what the UI thread itself spent, whatever else the machine
// is doing (on a loaded machine a stall's wall time also holds the time waiting for a core).
inline double uiThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The machine's one-minute load average: timing figures are read against it.
inline double loadAverage()
{
    double load = 0;
    if (FILE *f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &load) != 1)
            load = 0;
        fclose(f);
    }
    return load;
}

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
            double cpu = uiThreadCpuMs();
            ~Note() { meter->note(double(clock->nsecsElapsed()) / 1e6, uiThreadCpuMs() - cpu); }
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

    void note(double ms, double cpuMs)
    {
        m_longestMs = std::max(m_longestMs, ms);
        m_longestCpuMs = std::max(m_longestCpuMs, cpuMs);
        ++m_passes;
        if (ms > 16)
            ++m_overFrame;
        if (m_passes <= 3)
            m_firstMs = std::max(m_firstMs, ms);
    }
    // Passes over a frame (16 ms), and the longest of the first three.
    [[nodiscard]] int overFrame() const { return m_overFrame; }
    [[nodiscard]] double firstMs() const { return m_firstMs; }
    [[nodiscard]] double longestMs() const { return m_longestMs; }
    // The most CPU time of this thread in one of them.
    [[nodiscard]] double longestCpuMs() const { return m_longestCpuMs; }
    [[nodiscard]] int passes() const { return m_passes; }
    void reset()
    {
        m_longestMs = 0;
        m_longestCpuMs = 0;
        m_passes = 0;
        m_overFrame = 0;
        m_firstMs = 0;
    }

private:
    void pumpOnce()
    {
        QElapsedTimer clock;
        clock.start();
        const double cpu = uiThreadCpuMs();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 ns = clock.nsecsElapsed();
        note(double(ns) / 1e6, uiThreadCpuMs() - cpu);
        if (ns < 200000)
            QThread::usleep(300);
    }

    double m_longestMs = 0;
    double m_longestCpuMs = 0;
    int m_passes = 0;
    int m_overFrame = 0;
    double m_firstMs = 0;
};
