#pragma once
// One-shot and repeating timers, fired from the frame loop in due-time order.
// Handles are small value ids: a cancelled or finished timer's handle is simply stale.
#include <cstdint>
#include <functional>
#include <map>

namespace eng {

struct TimerHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TimerHandle&) const = default;
};

struct TimerEvent {
    TimerHandle source;
    int count = 0;     // 1 on the first firing, 2 on the second ...
    int64_t time = 0;  // clock millis when fired
};

using TimerListener = std::function<void(const TimerEvent&)>;

class Timers {
public:
    static Timers& instance();

    // Calls the listener after delayMs; iterations 1 is one-shot, 0 or negative repeats until cancelled.
    TimerHandle performWithDelay(int64_t delayMs, TimerListener listener, int iterations = 1);
    // Returns false when the handle was no longer active.
    bool cancel(TimerHandle handle);
    bool isActive(TimerHandle handle) const;
    void pause(TimerHandle handle);
    void resume(TimerHandle handle);
    void cancelAll();
    size_t activeCount() const { return timers_.size(); }

    // Fires every timer due at or before nowMillis, at most once each per call, earliest first;
    // equal due times fire in creation order. Called once per frame by the loop.
    void update(int64_t nowMillis);
    // The earliest due time of an active, running timer, or -1.
    int64_t nextDue() const;

private:
    struct Timer {
        int64_t delay = 0;
        int64_t due = 0;
        int iterations = 1;
        int fired = 0;
        bool paused = false;
        int64_t remainingWhenPaused = 0;
        TimerListener listener;
    };
    std::map<uint64_t, Timer> timers_;
    uint64_t nextId_ = 1;
};

inline Timers& timers() { return Timers::instance(); }

} // namespace eng
