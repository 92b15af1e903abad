#pragma once
// Recovery timers: a waiting period of `recover_time` seconds from a reference moment
// (`boarder_time`), counted down on screen once a second. The game has two: `share_timer` (1800 s,
// the wait before a share can bring fever back) and `fever_timer` (3600 s, the wait before fever can
// be started again, which also gives the fever's own 120 seconds through getDiff).
//
// States: idle -> startTimer -> started (no tick yet) -> first tick -> running -> either stopTimer ->
// idle, or the period's end -> ended: the engine timer stops but the countdown still counts as
// running, so startTimer does nothing until stopTimer was called.
#include <cstdint>
#include <optional>
#include <string>

#include "Module/object/app_object.h"
#include "Module/object/object.h"
#include "eng/timers.h"

class Watch : public EventObject {
public:
    // `new` of `watch`.
    static std::shared_ptr<Watch> create(const std::string& name);
    explicit Watch(std::string timerName);
    ~Watch() override;

    // What follows the timer's name in its events' names (eventName).
    static constexpr const char* kInitProcess = "-init-process";
    static constexpr const char* kInitFinish = "-init-finish";
    static constexpr const char* kCounting = "-startTimerListener-counting";  // time = the clock text
    static constexpr const char* kUpdate = "-startTimerListener-update";

    std::string name;
    // The name of this timer's event: "fever_timer-init-finish" for fever_timer and kInitFinish.
    std::string eventName(const char* suffix) const { return name + suffix; }
    int64_t boarder_time = 0;  // seconds since the epoch
    int64_t recover_time = 3600;
    int64_t diffTime = 0;
    std::optional<eng::TimerEvent> event;  // the latest tick while a countdown runs
    bool is_timer = false;

    void setRecoverTime(int64_t seconds) { recover_time = seconds; }
    // The time left in the period, at most recover_time.
    int64_t getRecoverTime() const;
    // Seconds of a 120-second fever left since boarder_time: 120 at most, nothing once it is over.
    std::optional<int64_t> getDiff() const;
    // 0 (and diffTime = the time left) while the period runs, -1 once it has ended.
    int getDiffTime();
    // "-init-process" while the period runs, "-init-finish" otherwise; then getDiffTime.
    int init();
    void startTimer();
    void stopTimer();

    static constexpr int64_t kFeverLength = 120;

private:
    int64_t timeLeft() const;
    void tick(const eng::TimerEvent& tick);
    eng::TimerHandle engineTimer_;
};

// The two timers of the game with their recovery times: "share_timer" 1800 s, "fever_timer" 3600 s.
struct ShareTimerTag {
    static Watch* make();
};
struct FeverTimerTag {
    static Watch* make();
};
using ShareTimer = AppObject<Watch, ShareTimerTag>;
using FeverTimer = AppObject<Watch, FeverTimerTag>;
Watch& share_timer();
Watch& fever_timer();
