#pragma once
// Drives the engine's virtual clock and timers the way the frame loop does, one frame at a time.
#include <algorithm>
#include <cstdint>

#include "eng/clock.h"
#include "eng/timers.h"

inline constexpr int64_t kTestEpochMillis = 1'700'000'000'000;

inline void startVirtualTime() {
    eng::timers().cancelAll();
    eng::clock().useVirtual(kTestEpochMillis);
}

inline void runFor(int64_t ms, int64_t frame = 16) {
    for (int64_t end = eng::clock().millis() + ms; eng::clock().millis() < end;) {
        eng::clock().advance(std::min<int64_t>(frame, end - eng::clock().millis()));
        eng::timers().update(eng::clock().millis());
    }
}
