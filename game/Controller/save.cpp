/*
 * Gives the rest of the game typed access to the save map. Reads pass through savedInteger, or the
 * raw reader where a missing value matters, and are then clamped or tested as flags. Writes go
 * through PlayerInfo::set, which also saves and announces, with one quiet exception. No state is
 * kept here, so a read reflects the map as it stands.
 */
#include "Controller/save.h"

#include <algorithm>
#include <limits>

#include "Controller/playerInfo.h"

namespace save {

namespace {

constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();

// A key as a whole number (its default when absent or no number), clamped to [low, high].
int64_t integer(const char* key, int64_t low = 0, int64_t high = kNoLimit) {
    // A stored storyPhase of 13 reads as 12, and 0 reads as 1. The zero covers keys with neither a
    // number nor a default, and it is clamped as well.
    return std::clamp<int64_t>(savedInteger(key).value_or(0), low, high);
}
int ranged(const char* key, int low, int high) { return static_cast<int>(integer(key, low, high)); }
// An empty optional does not equal 1, so an absent value is false, and so is 2. nonZero differs:
// there 2 or -1 counts as true.
bool isOne(const char* key) { return savedInteger(key) == 1; }
bool nonZero(const char* key) { return savedInteger(key).value_or(0) != 0; }

void set(const char* key, int64_t value) { playerInfo().set(key, value); }
// Flags are stored as 1 and 0 because PlayerInfo::set treats false as a missing value and stops
// with a fatal error.
void setFlag(const char* key, bool on) { set(key, on ? 1 : 0); }

} // namespace

int storyPhase() { return ranged("storyPhase", kFirstPhase, kFinishedPhase); }
void setStoryPhase(int phase) { set("storyPhase", phase); }
int storyView() { return ranged("storyView", kFirstPhase, kFinishedPhase); }
void setStoryView(int phase) { set("storyView", phase); }
int shortStory() { return ranged("shortStory", kFirstStep, kLastStep); }
void setShortStory(int step) { set("shortStory", step); }
bool prologueRead() { return nonZero("prologue"); }
void setPrologueRead() { set("prologue", 1); }
int tutorial() { return ranged("tutorial", 0, kTutorialDone); }
void setTutorial(int page) { set("tutorial", page); }
bool stageShared() { return nonZero("stage_share"); }
void setStageShared(bool shared) { setFlag("stage_share", shared); }

std::optional<int64_t> points(const std::string& counter) {
    // Without this check an absent key would come back as its table default, and Point::load could
    // not tell that it has to start from its limit.
    if (!saved().has(counter)) return std::nullopt;
    return savedInteger(counter);
}
void setPoints(const std::string& counter, int64_t value) { playerInfo().set(counter, value); }
int64_t melo() { return points("melo").value_or(0); }
int64_t growth() { return points("growth").value_or(0); }

std::optional<int> potion() {
    // Reads the map directly and so bypasses the default of 20: a stored "abc" gives nothing here,
    // where savedInteger would give 20.
    auto stored = saved().integer("potion");
    if (!stored) return std::nullopt;
    return static_cast<int>(std::clamp<int64_t>(*stored, 0, std::numeric_limits<int>::max()));
}
void setPotion(int flowers) { set("potion", flowers); }
int potionLimit() { return ranged("potionLimit", 0, std::numeric_limits<int>::max()); }
void setPotionLimit(int cap) { set("potionLimit", cap); }
std::optional<int64_t> recoveryTime() { return savedInteger("recoveryTime"); }
void setRecoveryTime(int64_t seconds) { set("recoveryTime", seconds); }
bool twitterBonus() { return isOne("twitter"); }
void setTwitterBonus() { set("twitter", 1); }
// Out-of-range answers are pulled to the nearest end: -15 reads as -12, 5 as 1.
int review() { return ranged("review", -kFinishedPhase, 1); }
void setReview(int answer) { set("review", answer); }
void setReviewQuietly(int answer) {
    // Written straight into the map to skip the reload that set would trigger. The map now has at
    // least this key, so save only writes the file and does not take its announcing path for an
    // empty map.
    playerInfoData["review"] = answer;
    playerInfo().save();
}
// A text reads as the default 3600, while a negative number is clamped to 0.
int64_t chargeDiff() { return integer("charge_diff"); }
int64_t chargeShare() { return integer("chargeShare"); }
void setChargeShare(int64_t seconds) { set("chargeShare", seconds); }

int64_t feverTime() { return integer("feverTime"); }
void setFeverTime(int64_t seconds) { set("feverTime", seconds); }
int64_t feverShare() { return integer("feverShare"); }
void setFeverShare(int64_t seconds) { set("feverShare", seconds); }
bool feverRecovering() { return isOne("is_fever"); }
void setFeverRecovering(bool recovering) { setFlag("is_fever", recovering); }
bool fevering() { return isOne("fevering"); }
void setFevering(bool running) { setFlag("fevering", running); }

int64_t beganTime() { return integer("beganTime"); }
void setBeganTime(int64_t date) { set("beganTime", date); }
int64_t shareDate() { return integer("share_date"); }
void setShareDate(int64_t date) { set("share_date", date); }
int isShare() { return ranged("is_share", 0, 1); }
void setIsShare(int open) { set("is_share", open); }

} // namespace save
