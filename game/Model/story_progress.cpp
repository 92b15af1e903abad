/*
 * Reads the story counters from the save data and forces them into their ranges, so callers can
 * use them without checking again.
 */
#include "Model/story_progress.h"

#include <algorithm>

#include "Controller/playerInfo.h"

namespace progress {

int64_t savedInt(const char* key, int64_t fallback) { return savedInteger(key).value_or(fallback); }

int64_t savedInt(const char* key, int64_t fallback, int64_t low, int64_t high) {
    // The fallback is clamped too. For storyPhase, a stored 13 becomes 12 and 0 becomes 1.
    return std::clamp(savedInt(key, fallback), low, high);
}

// Clamping happens on the 64-bit value, so the cast to int can't cut off digits.
int storyPhase() { return static_cast<int>(savedInt("storyPhase", kFirstPhase, kFirstPhase, kFinishedPhase)); }
int shortStory() { return static_cast<int>(savedInt("shortStory", kFirstStep, kFirstStep, kLastStep)); }
int tutorial() { return static_cast<int>(savedInt("tutorial", 0, 0, kTutorialDone)); }
bool prologueRead() { return savedInt("prologue", 0) != 0; }

}  // namespace progress
