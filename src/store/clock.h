#pragma once

#include <QtGlobal>

#include <functional>

// The one source of "now" for the whole program: milliseconds since the epoch.
// Production code asks Clock::now(); tests fix the time with setNow() or install
// their own source, and restore the system clock with reset().
class Clock {
public:
    // Current time in ms since the epoch (the system clock unless overridden).
    [[nodiscard]] static qint64 now();

    // Makes now() return the fixed value `ms` until reset() or another setter.
    static void setNow(qint64 ms);

    // Makes now() call `source`; an empty function restores the system clock.
    static void setSource(std::function<qint64()> source);

    // Restores the system clock.
    static void reset();
};
