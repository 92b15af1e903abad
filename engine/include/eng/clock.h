#pragma once
// The engine's single clock: milliseconds since start, seconds since the epoch and the local date.
// Real in play; virtual in headless mode, where only advance() moves it.
#include <cstdint>

namespace eng {

class Clock {
public:
    static Clock& instance();

    // Switches to a virtual clock that starts at the given epoch time and moves only through advance().
    void useVirtual(int64_t startEpochMillis);
    // Switches back to the wall clock (the default).
    void useReal();
    bool isVirtual() const { return virtual_; }

    // Milliseconds since the clock started (the app started, or useVirtual was called).
    int64_t millis() const;
    int64_t epochMillis() const;
    int64_t epochSeconds() const { return epochMillis() / 1000; }
    // The local calendar date as YYYYMMDD in the process's time zone (TZ applies).
    int localDate() const;
    static int localDateOf(int64_t epochSeconds);

    // Moves a virtual clock forward; ignored on the real clock.
    void advance(int64_t ms);

private:
    Clock();
    bool virtual_ = false;
    int64_t realStartMillis_ = 0;      // steady clock reading at start
    int64_t realStartEpochMillis_ = 0; // wall clock reading at start
    int64_t virtualEpochMillis_ = 0;   // epoch time at virtual start
    int64_t virtualElapsed_ = 0;
};

inline Clock& clock() { return Clock::instance(); }

} // namespace eng
