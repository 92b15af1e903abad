/*
 * Records a handle for what an owner starts, so that cancelAll can stop it all together. The
 * starting methods pass the work to an event object or the engine and store what comes back, and
 * the keep overloads do the same for work started elsewhere. Keeping a timer or transition first
 * prunes entries that have ended. Guarded callbacks are in no list: they watch token_ through a
 * weak pointer, and replacing the token turns them off.
 */
#include "Module/object/lifetime.h"

#include <algorithm>

int Lifetime::listen(EventObject& source, const Listener& listener) {
    Subscription subscription = source.addEventListener(listener);
    // Read before the move, which sets the moved-from subscription's result to 0.
    const int result = subscription.result();
    keep(std::move(subscription));
    return result;
}

int Lifetime::listen(EventObject& source, ListenerFunction function) {
    return listen(source, makeListener(std::move(function)));
}

void Lifetime::keep(Subscription subscription) {
    // A result of -1 comes with no table and no listener, so there would be nothing to remove
    // later.
    if (subscription.result() == 1) subscriptions_.push_back(std::move(subscription));
}

eng::TimerHandle Lifetime::after(int64_t delayMs, std::function<void()> call) {
    // The wrapper drops the timer event and tolerates an empty call, which would throw if it were
    // invoked.
    return keep(eng::timers().performWithDelay(delayMs, [call = std::move(call)](const eng::TimerEvent&) {
        if (call) call();
    }));
}

eng::TimerHandle Lifetime::every(int64_t periodMs, eng::TimerListener listener, int iterations) {
    return keep(eng::timers().performWithDelay(periodMs, std::move(listener), iterations));
}

eng::TimerHandle Lifetime::keep(eng::TimerHandle timer) {
    prune();
    if (timer) timers_.push_back(timer);
    return timer;
}

eng::TransitionHandle Lifetime::to(const std::shared_ptr<eng::DisplayObject>& target, eng::TransitionParams params) {
    return keep(eng::transitions().to(target, std::move(params)));
}

eng::TransitionHandle Lifetime::from(const std::shared_ptr<eng::DisplayObject>& target, eng::TransitionParams params) {
    return keep(eng::transitions().from(target, std::move(params)));
}

eng::TransitionHandle Lifetime::keep(eng::TransitionHandle transition) {
    prune();
    if (transition) transitions_.push_back(transition);
    return transition;
}

eng::FrameHandle Lifetime::onFrame(std::function<void(const eng::FrameEvent&)> listener) {
    eng::FrameHandle handle = eng::app().addFrameListener(std::move(listener));
    if (handle) frameListeners_.push_back(handle);
    return handle;
}

void Lifetime::stop(eng::FrameHandle frameListener) {
    auto it = std::find(frameListeners_.begin(), frameListeners_.end(), frameListener);
    // A handle that is not in the list is ignored, so only frame listeners started through this
    // Lifetime can be stopped here, and stopping one twice is harmless.
    if (it == frameListeners_.end()) return;
    frameListeners_.erase(it);
    eng::app().removeFrameListener(frameListener);
}

void Lifetime::prune() {
    // Finished timers and transitions need no cancelling; drop their handles so a long-lived owner
    // does not collect them.
    std::erase_if(timers_, [](eng::TimerHandle t) { return !eng::timers().isActive(t); });
    std::erase_if(transitions_, [](eng::TransitionHandle t) { return !eng::transitions().isActive(t); });
    // Covers listeners removed directly on their event object as well as event objects that no
    // longer exist.
    std::erase_if(subscriptions_, [](const Subscription& s) { return !s.active(); });
}

void Lifetime::cancelAll() {
    // Dropping the old token disables the callbacks guarded so far before anything is cancelled;
    // the new one serves callbacks guarded from now on.
    token_ = std::make_shared<const bool>(true);
    // Moved out first: a cancelled callback's owner may start new work from here on.
    auto subscriptions = std::move(subscriptions_);
    auto timers = std::move(timers_);
    auto transitions = std::move(transitions_);
    auto frames = std::move(frameListeners_);
    subscriptions_.clear();
    timers_.clear();
    transitions_.clear();
    frameListeners_.clear();
    // Destroying each Subscription takes its listener out of the event object's table.
    subscriptions.clear();
    for (auto t : timers) eng::timers().cancel(t);
    for (auto t : transitions) eng::transitions().cancel(t);
    for (auto f : frames) eng::app().removeFrameListener(f);
}
