#pragma once
// One typed reader and writer per save key. Each reads the key under the save file's number rule,
// with the key's default from the save file's table (Controller/playerInfo.cpp), and clamps it into
// the range the game gives it, so a hand-edited or damaged value (0, 13, -1, a text) never sends a
// screen past its tables. Reading never writes anything back.
//
// A writer stores the value and announces "playerInfo-reload" (PlayerInfo::set), except where it
// says it writes quietly (the file is written, nothing is announced).
//
// The keys `rank`, `epilogue`, `share_data` and `shareing` are only carried in the file; nothing
// reads them, so they have no accessor.
#include <cstdint>
#include <optional>
#include <string>

namespace save {

inline constexpr int kFirstPhase = 1;
inline constexpr int kFinishedPhase = 12;  // every chapter has been read
inline constexpr int kFirstStep = 1;
inline constexpr int kLastStep = 10;
inline constexpr int kTutorialDone = 4;

// `storyPhase`: 1-11 while playing, 12 once the last chapter has been read.
int storyPhase();
void setStoryPhase(int phase);
// `storyView`: the highest phase whose chapter has been reached, 1-12.
int storyView();
void setStoryView(int phase);
// `shortStory`: the step within the phase, 1-10.
int shortStory();
void setShortStory(int step);
// `prologue`: the prologue has been read.
bool prologueRead();
void setPrologueRead();
// `tutorial`: tutorial progress, 0-4.
int tutorial();
void setTutorial(int page);
// `stage_share`: 1 after a new phase began or the chapter share was taken, 0 while it is offered.
bool stageShared();
void setStageShared(bool shared);

// The counters' points, saved under the counter's name (`melo`, `growth`): nothing when the file has
// no such key, the key's default when it holds no number.
std::optional<int64_t> points(const std::string& counter);
void setPoints(const std::string& counter, int64_t points);
// `melo`: flowers held (0 when absent).
int64_t melo();
// `growth`: growth points in the current phase (0 when absent).
int64_t growth();

// `potion`: flowers still lying on the gathering field; nothing when the stored value is no number
// (the field then starts full).
std::optional<int> potion();
void setPotion(int flowers);
// `potionLimit`: the field's cap: 20, raised to 25 by the review bonus and to 30 by the share bonus
// (never below 0; a larger stored cap is kept).
int potionLimit();
void setPotionLimit(int cap);
// `recoveryTime`: when the last flower was gathered (seconds since the epoch); nothing before the
// first one.
std::optional<int64_t> recoveryTime();
void setRecoveryTime(int64_t seconds);
// `twitter`: the share bonus raised the flower cap.
bool twitterBonus();
void setTwitterBonus();
// `review`: 0 never asked, 1 the review bonus was given, -N the prompt was declined in phase N
// (-12..1). The quiet writer stores it without announcing a reload.
int review();
void setReview(int answer);
void setReviewQuietly(int answer);
// `charge_diff`: seconds between two share-for-recovery chances (3600, never below 0).
int64_t chargeDiff();
// `chargeShare`: when the last share-for-recovery was taken.
int64_t chargeShare();
void setChargeShare(int64_t seconds);

// `feverTime`: when the latest fever started.
int64_t feverTime();
void setFeverTime(int64_t seconds);
// `feverShare`: when a share last made fever available again.
int64_t feverShare();
void setFeverShare(int64_t seconds);
// `is_fever`: the fever is recovering (it cannot be started).
bool feverRecovering();
void setFeverRecovering(bool recovering);
// `fevering`: a fever runs.
bool fevering();
void setFevering(bool running);

// `beganTime`: the date (YYYYMMDD) of the last daily login share offer.
int64_t beganTime();
void setBeganTime(int64_t date);
// `share_date`: the date (YYYYMMDD) of the latest daily photo share.
int64_t shareDate();
void setShareDate(int64_t date);
// `is_share`: today's photo share chance is still open (1) or used (0).
int isShare();
void setIsShare(int open);

} // namespace save
