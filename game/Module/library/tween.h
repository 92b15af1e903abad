#pragma once
// Shorthand for the transitions the library and the views run.
#include <functional>
#include <utility>
#include <vector>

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

