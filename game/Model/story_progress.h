#pragma once
// The story's place in the save file, read the one way every story screen needs it: converted with
// the save file's number rule and clamped into its range, so a hand-edited or damaged value (0, 13,
// -1, a text) never sends a screen past its tables. Reading never writes anything back.
#include <cstdint>

namespace progress {

inline constexpr int kFirstPhase = 1;
inline constexpr int kFinishedPhase = 12;  // every chapter has been read
inline constexpr int kFirstStep = 1;
inline constexpr int kLastStep = 10;
inline constexpr int kTutorialDone = 4;

// A save key as a whole number under the save file's number rule (its table default, else the
// fallback, when absent or not a number), clamped to [low, high].
int64_t savedInt(const char* key, int64_t fallback, int64_t low, int64_t high);
int64_t savedInt(const char* key, int64_t fallback);

int storyPhase();  // 1-12
int shortStory();  // 1-10
int tutorial();    // 0-4
bool prologueRead();

}  // namespace progress
