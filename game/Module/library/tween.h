#pragma once
// Shorthand for the transitions the library and the views run.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "eng/display_object.h"
#include "eng/transition.h"

inline eng::TransitionParams tween(std::vector<std::pair<eng::Prop, float>> values, int64_t timeMs,
                                   eng::Easing easing = eng::Easing::Linear, std::function<void()> onComplete = {}) {
    eng::TransitionParams params;
    params.values = std::move(values);
    params.time = timeMs;
    params.easing = easing;
    params.onComplete = std::move(onComplete);
    return params;
}


// Fades the object out, then takes it out of the tree (unless something else removed it first).
inline eng::TransitionParams fadeOutAndRemove(const std::shared_ptr<eng::DisplayObject>& object, int64_t timeMs,
                                              eng::Easing easing = eng::Easing::Linear) {
    std::weak_ptr<eng::DisplayObject> fading = object;
    return tween({{eng::Prop::Alpha, 0}}, timeMs, easing, [fading] {
        if (auto done = fading.lock()) done->removeSelf();
    });
}
