#include "Model/story_progress.h"

#include <algorithm>
#include <cmath>

#include "Controller/playerInfo.h"
#include "Module/library/library.h"

namespace progress {

int64_t savedInt(const char* key, int64_t fallback) {
    if (!playerInfoData.is_object()) return fallback;
    auto it = playerInfoData.find(key);
    if (it == playerInfoData.end()) return fallback;
    auto number = toNumber(*it);
    if (!number) return fallback;
    const double value = number->get<double>();
    if (!std::isfinite(value) || std::fabs(value) > 9e15) return fallback;
    return static_cast<int64_t>(std::floor(value));
}

int64_t savedInt(const char* key, int64_t fallback, int64_t low, int64_t high) {
    return std::clamp(savedInt(key, fallback), low, high);
}

int storyPhase() { return static_cast<int>(savedInt("storyPhase", kFirstPhase, kFirstPhase, kFinishedPhase)); }
int shortStory() { return static_cast<int>(savedInt("shortStory", kFirstStep, kFirstStep, kLastStep)); }
int tutorial() { return static_cast<int>(savedInt("tutorial", 0, 0, kTutorialDone)); }
bool prologueRead() { return savedInt("prologue", 0) != 0; }

}  // namespace progress
