#pragma once
// What an owner (a scene, a view, a popup, the request client) has started and must stop when it
// goes: subscriptions to event objects, timers and delayed calls, transitions, per-frame listeners
// and guarded callbacks. cancelAll() stops all of them, and so does the destructor, so a callback
// registered through a Lifetime may capture its owner's `this`: it never runs after the owner is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Module/object/object.h"
#include "eng/app.h"
#include "eng/timers.h"
#include "eng/transition.h"

class Lifetime {
public:
    Lifetime() = default;
    ~Lifetime() { cancelAll(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Listens to the source until cancelAll(); returns the subscription's result (1, or -1 for a
    // listener already registered).
    int listen(EventObject& source, const Listener& listener);
    int listen(EventObject& source, ListenerFunction function);
    void keep(Subscription subscription);

    // A one-shot call after delayMs (0: the next frame).
    eng::TimerHandle after(int64_t delayMs, std::function<void()> call);
    // A timer with the engine's iterations rule (0 or less repeats until cancelled).
    eng::TimerHandle every(int64_t periodMs, eng::TimerListener listener, int iterations = 0);
    eng::TimerHandle keep(eng::TimerHandle timer);

    // eng::transitions().to / from, cancelled by cancelAll().
    eng::TransitionHandle to(const std::shared_ptr<eng::DisplayObject>& target, eng::TransitionParams params);
    eng::TransitionHandle from(const std::shared_ptr<eng::DisplayObject>& target, eng::TransitionParams params);
    eng::TransitionHandle keep(eng::TransitionHandle transition);

    // A per-frame listener, removed by cancelAll().
    eng::FrameHandle onFrame(std::function<void(const eng::FrameEvent&)> listener);
    void stop(eng::FrameHandle frameListener);

    // Wraps a callback that something else will call later (an HTTP reply, a download, a tap), so
    // it does nothing once cancelAll() has run. For callbacks that return nothing.
    template <typename Function>
    auto guard(Function function) {
        return [alive = std::weak_ptr<const bool>(token_), function = std::move(function)](auto&&... args) {
            if (alive.lock()) function(std::forward<decltype(args)>(args)...);
        };
    }
    // False once cancelAll() has run for callbacks guarded before it.
    std::weak_ptr<const bool> token() const { return token_; }

    // Stops everything above. The Lifetime can be used again afterwards.
    void cancelAll();

    size_t subscriptionCount() const { return subscriptions_.size(); }

private:
    void prune();

    std::vector<Subscription> subscriptions_;
    std::vector<eng::TimerHandle> timers_;
    std::vector<eng::TransitionHandle> transitions_;
    std::vector<eng::FrameHandle> frameListeners_;
    std::shared_ptr<const bool> token_ = std::make_shared<const bool>(true);
};
