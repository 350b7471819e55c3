/*
 * Answers now() from one replaceable function shared by the whole program, or from the system
 * clock while that function is empty.
 */
#include "store/clock.h"

#include <QDateTime>

namespace {
std::function<qint64()>& source() {
    static std::function<qint64()> current;
    return current;
}
} // namespace

qint64 Clock::now() {
    const auto& s = source();
    return s ? s() : QDateTime::currentMSecsSinceEpoch();
}

void Clock::setNow(qint64 ms) {
    source() = [ms] { return ms; };
}

void Clock::setSource(std::function<qint64()> s) {
    source() = std::move(s);
}

void Clock::reset() {
    source() = nullptr;
}
