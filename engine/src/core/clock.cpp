/*
 * Gives the program its time from one of two sources: the machine's clocks, or a virtual time that
 * moves only through advance(). Real elapsed time comes from the steady clock, so changing the
 * system's date can't make it jump, while dates come from the system clock. useVirtual() and
 * useReal() switch the source and start the elapsed time at zero again.
 */
#include "eng/clock.h"

#include <chrono>
#include <ctime>

namespace eng {

namespace {
int64_t steadyMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
int64_t wallMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
} // namespace

Clock& Clock::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Clock* clock = new Clock;
    return *clock;
}

Clock::Clock() : realStartMillis_(steadyMillis()), realStartEpochMillis_(wallMillis()) {}

void Clock::useVirtual(int64_t startEpochMillis) {
    virtual_ = true;
    virtualEpochMillis_ = startEpochMillis;
    virtualElapsed_ = 0;
}

void Clock::useReal() {
    virtual_ = false;
    realStartMillis_ = steadyMillis();
    realStartEpochMillis_ = wallMillis();
}

int64_t Clock::millis() const {
    return virtual_ ? virtualElapsed_ : steadyMillis() - realStartMillis_;
}

int64_t Clock::epochMillis() const {
    return virtual_ ? virtualEpochMillis_ + virtualElapsed_ : wallMillis();
}

int Clock::localDate() const { return localDateOf(epochSeconds()); }

int Clock::localDateOf(int64_t epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0: 124, 2 and 5 give 20240305.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

void Clock::advance(int64_t ms) {
    // Virtual time never runs backwards; real time ignores the call.
    if (virtual_ && ms > 0) virtualElapsed_ += ms;
}

} // namespace eng
