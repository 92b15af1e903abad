/*
 * Animates numeric properties of display objects over time, with easing, delays, tags and
 * callbacks. Both to() and from() end in add(), which queues an item with its goal values; from()
 * also writes its starting values at once. Calls to update() then do the moving: once an item's
 * delay is over it reads the start values, writes interpolated ones, and finally writes the exact
 * goal and drops the item. Targets are held weakly, so a transition does not keep its object
 * alive. The time passed to update() must come from the same time base as clock().millis().
 */
#include "eng/transition.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "eng/clock.h"

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;

struct EasingName {
    const char* name;
    Easing easing;
};
constexpr EasingName kEasingNames[] = {
    {"linear", Easing::Linear},       {"inQuad", Easing::InQuad},     {"outQuad", Easing::OutQuad},
    {"inOutQuad", Easing::InOutQuad}, {"inCubic", Easing::InCubic},   {"outCubic", Easing::OutCubic},
    {"inOutCubic", Easing::InOutCubic}, {"inSine", Easing::InSine},   {"outSine", Easing::OutSine},
    {"inOutSine", Easing::InOutSine}, {"inExpo", Easing::InExpo},     {"outExpo", Easing::OutExpo},
    {"inOutExpo", Easing::InOutExpo}, {"inBack", Easing::InBack},     {"outBack", Easing::OutBack},
    {"inOutBack", Easing::InOutBack},
};
} // namespace

float ease(Easing easing, float t) {
    // Pins both ends exactly, which the formulas need not do: InExpo would start at 2^-10 instead
    // of 0.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (easing) {
    case Easing::Linear: return t;
    case Easing::InQuad: return t * t;
    case Easing::OutQuad: return t * (2 - t);
    case Easing::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Easing::InCubic: return t * t * t;
    case Easing::OutCubic: { float u = t - 1; return u * u * u + 1; }
    case Easing::InOutCubic: {
        if (t < 0.5f) return 4 * t * t * t;
        float u = 2 * t - 2;
        return 0.5f * u * u * u + 1;
    }
    case Easing::InSine: return 1 - std::cos(t * kPi / 2);
    case Easing::OutSine: return std::sin(t * kPi / 2);
    case Easing::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Easing::InExpo: return std::pow(2.0f, 10 * (t - 1));
    case Easing::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Easing::InOutExpo:
        return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Easing::InBack: return t * t * ((kBack + 1) * t - kBack);
    case Easing::OutBack: { float u = t - 1; return u * u * ((kBack + 1) * u + kBack) + 1; }
    case Easing::InOutBack: {
        // Each half is scaled by 0.5, which would halve the overshoot; the larger factor, about
        // 2.595, brings it back to about 10%.
        const float s = kBack * 1.525f;
        if (t < 0.5f) { float u = 2 * t; return 0.5f * (u * u * ((s + 1) * u - s)); }
        float u = 2 * t - 2;
        return 0.5f * (u * u * ((s + 1) * u + s) + 2);
    }
    }
    return t;
}

// Matches the exact spelling, case included; on an unknown name out keeps its value.
bool easingFromName(const std::string& name, Easing& out) {
    for (const auto& entry : kEasingNames)
        if (name == entry.name) {
            out = entry.easing;
            return true;
        }
    return false;
}

Transitions& Transitions::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Transitions* transitions = new Transitions;
    return *transitions;
}

TransitionHandle Transitions::to(const std::shared_ptr<DisplayObject>& target, TransitionParams params) {
    // Copied beforehand, because params is moved away in the call below.
    auto goal = params.values;
    return add(target, std::move(params), std::move(goal));
}

// The current values become the goal and the given ones are set immediately, even when a delay
// follows: an object at x = 100 with x = 0 given jumps to 0, waits there and then moves back to
// 100.
TransitionHandle Transitions::from(const std::shared_ptr<DisplayObject>& target, TransitionParams params) {
    if (!target) return {};
    std::vector<std::pair<Prop, float>> goal;
    for (const auto& [prop, value] : params.values) {
        goal.emplace_back(prop, target->get(prop));
        target->set(prop, value);
    }
    return add(target, std::move(params), std::move(goal));
}

// Does not look for other transitions of the same property: both stay queued, and the later one in
// the list writes last in update().
TransitionHandle Transitions::add(const std::shared_ptr<DisplayObject>& target, TransitionParams params,
                                  std::vector<std::pair<Prop, float>> goal) {
    if (!target) return {};
    Item item;
    item.id = nextId_++;
    item.target = target;
    item.goal = std::move(goal);
    item.startTime = clock().millis() + std::max<int64_t>(params.delay, 0);
    item.time = std::max<int64_t>(params.time, 0);
    item.easing = params.easing;
    item.tag = std::move(params.tag);
    item.onStart = std::move(params.onStart);
    item.onComplete = std::move(params.onComplete);
    item.onCancel = std::move(params.onCancel);
    items_.push_back(std::move(item));
    return TransitionHandle{items_.back().id};
}

template <class Pred>
size_t Transitions::cancelWhere(const Pred& pred) {
    std::vector<std::function<void()>> callbacks;
    size_t count = std::erase_if(items_, [&](Item& i) {
        if (!pred(i)) return false;
        if (i.onCancel) callbacks.push_back(std::move(i.onCancel));
        return true;
    });
    // After the erase: a callback may start or cancel transitions itself.
    for (auto& callback : callbacks) callback();
    return count;
}

bool Transitions::cancel(TransitionHandle handle) {
    return cancelWhere([&](const Item& i) { return i.id == handle.id; }) > 0;
}

size_t Transitions::cancelTag(const std::string& tag) {
    return cancelWhere([&](const Item& i) { return i.tag == tag; });
}

size_t Transitions::cancelObject(const DisplayObject* target) {
    return cancelWhere([&](const Item& i) {
        auto t = i.target.lock();
        // Also sweeps out items whose target no longer exists, so the count can exceed the given
        // object's own transitions.
        return !t || t.get() == target;
    });
}

// Drops everything silently: unlike the other cancels, this runs no onCancel.
void Transitions::cancelAll() { items_.clear(); }

// A second pause is ignored; otherwise pausedAt would move and resume() would count too little
// paused time.
void Transitions::pause(TransitionHandle handle) {
    for (Item& i : items_)
        if (i.id == handle.id && !i.paused) {
            i.paused = true;
            i.pausedAt = clock().millis();
        }
}

void Transitions::resume(TransitionHandle handle) {
    for (Item& i : items_)
        if (i.id == handle.id && i.paused) {
            i.paused = false;
            // Shifts the start by the paused time: started at 1000, paused at 1300 and resumed at
            // 1800, it now starts at 1500 and has still run 300 ms.
            i.startTime += clock().millis() - i.pausedAt;
        }
}

void Transitions::pauseTag(const std::string& tag) {
    for (Item& i : items_)
        if (i.tag == tag) pause(TransitionHandle{i.id});
}

void Transitions::resumeTag(const std::string& tag) {
    for (Item& i : items_)
        if (i.tag == tag) resume(TransitionHandle{i.id});
}

// Also true while waiting for the delay or paused; already false inside the transition's own
// onComplete, which runs after the erase.
bool Transitions::isActive(TransitionHandle handle) const {
    return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.id == handle.id; });
}

void Transitions::update(int64_t nowMillis) {
    // Callbacks may start or cancel transitions, so the list is walked by id and re-searched.
    // Transitions started during this update wait for the next frame.
    uint64_t lastExisting = nextId_;
    size_t index = 0;
    while (index < items_.size()) {
        Item& item = items_[index];
        if (item.id >= lastExisting) {
            ++index;
            continue;
        }
        // A gone target ends its transition whether it has started, waits for its delay or is paused.
        auto target = item.target.lock();
        if (!target || target->isRemoved()) {
            // Moved out first, because the erase destroys the item.
            auto onCancel = std::move(item.onCancel);
            items_.erase(items_.begin() + static_cast<long>(index));
            if (onCancel) {
                onCancel();
                index = 0;  // as after onComplete below
            }
            continue;
        }
        if (item.paused || nowMillis < item.startTime) {
            ++index;
            continue;
        }
        uint64_t id = item.id;
        if (!item.started) {
            item.started = true;
            item.start.clear();
            // Read here rather than in add(), so changes made during the delay count, and before
            // onStart, so its own changes to the target do not.
            for (const auto& [prop, value] : item.goal) item.start.push_back(target->get(prop));
            if (item.onStart) {
                // A copy, since the callback may cancel this transition and so destroy the stored
                // function while it runs.
                auto onStart = item.onStart;
                onStart();
                // The callback may have cancelled this transition or reshaped the list.
                auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
                if (it == items_.end()) continue;
                index = static_cast<size_t>(it - items_.begin());
            }
        }
        Item& running = items_[index];
        int64_t elapsed = nowMillis - running.startTime;
        bool done = running.time <= 0 || elapsed >= running.time;
        // With time 400 and 100 ms elapsed, InQuad gives 0.25 * 0.25 = 0.0625, so a move from 0 to
        // 160 stands at 10.
        float progress = done ? 1.0f : ease(running.easing, static_cast<float>(elapsed) / running.time);
        for (size_t k = 0; k < running.goal.size(); ++k) {
            auto [prop, end] = running.goal[k];
            float begin = running.start[k];
            target->set(prop, done ? end : begin + (end - begin) * progress);
        }
        if (!done) {
            ++index;
            continue;
        }
        auto onComplete = std::move(running.onComplete);
        items_.erase(items_.begin() + static_cast<long>(index));
        if (onComplete) {
            onComplete();
            // Restart the walk: the callback may have cancelled others. Finished ones are gone,
            // unstarted ones are skipped by the id check, so nothing runs twice.
            index = 0;
        }
    }
}

} // namespace eng
