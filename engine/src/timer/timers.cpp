#include "eng/timers.h"

#include <algorithm>
#include <vector>

#include "eng/clock.h"

namespace eng {

Timers& Timers::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Timers* timers = new Timers;
    return *timers;
}

TimerHandle Timers::performWithDelay(int64_t delayMs, TimerListener listener, int iterations) {
    if (!listener) return {};
    Timer t;
    t.delay = std::max<int64_t>(delayMs, 0);
    t.due = clock().millis() + t.delay;
    t.iterations = iterations;
    t.listener = std::move(listener);
    uint64_t id = nextId_++;
    timers_.emplace(id, std::move(t));
    return TimerHandle{id};
}

bool Timers::cancel(TimerHandle handle) {
    auto it = timers_.find(handle.id);
    if (it == timers_.end()) return false;
    // The listener is destroyed only after the entry is gone: its captures may cancel timers too.
    TimerListener listener = std::move(it->second.listener);
    timers_.erase(it);
    return true;
}

bool Timers::isActive(TimerHandle handle) const { return timers_.count(handle.id) > 0; }

void Timers::pause(TimerHandle handle) {
    auto it = timers_.find(handle.id);
    if (it == timers_.end() || it->second.paused) return;
    it->second.paused = true;
    it->second.remainingWhenPaused = std::max<int64_t>(it->second.due - clock().millis(), 0);
}

void Timers::resume(TimerHandle handle) {
    auto it = timers_.find(handle.id);
    if (it == timers_.end() || !it->second.paused) return;
    it->second.paused = false;
    it->second.due = clock().millis() + it->second.remainingWhenPaused;
}

void Timers::cancelAll() {
    std::map<uint64_t, Timer> cancelled;
    cancelled.swap(timers_);
}

int64_t Timers::nextDue() const {
    int64_t best = -1;
    for (const auto& [id, t] : timers_)
        if (!t.paused && (best < 0 || t.due < best)) best = t.due;
    return best;
}

void Timers::update(int64_t nowMillis) {
    // Collect first: listeners may create or cancel timers while we fire.
    std::vector<std::pair<int64_t, uint64_t>> due;
    for (const auto& [id, t] : timers_)
        if (!t.paused && t.due <= nowMillis) due.emplace_back(t.due, id);
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due) {
        auto it = timers_.find(id);
        if (it == timers_.end() || it->second.paused) continue;  // cancelled by an earlier listener
        Timer& t = it->second;
        t.fired += 1;
        TimerEvent event{TimerHandle{id}, t.fired, nowMillis};
        bool last = t.iterations > 0 && t.fired >= t.iterations;
        TimerListener listener = last ? std::move(t.listener) : t.listener;
        if (last) {
            timers_.erase(it);
        } else {
            // Keep the period without drift, but never burst to catch up after a long pause.
            t.due += std::max<int64_t>(t.delay, 1);
            if (t.due <= nowMillis) t.due = nowMillis + std::max<int64_t>(t.delay, 1);
        }
        listener(event);
    }
}

} // namespace eng
