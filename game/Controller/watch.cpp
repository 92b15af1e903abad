/*
 * Measures a waiting period against the wall clock and reports it through events named after the
 * timer. The remaining time is always worked out from boarder_time, so the one-second engine timer
 * only triggers announcements and carries no time itself.
 */
#include "Controller/watch.h"

#include <algorithm>

#include "Module/library/library.h"
#include "eng/clock.h"

namespace {
int64_t now() { return eng::clock().epochSeconds(); }
} // namespace

std::shared_ptr<Watch> Watch::create(const std::string& name) { return std::make_shared<Watch>(name); }

Watch::Watch(std::string timerName) : name(std::move(timerName)) {}

// The engine timer's callback holds a bare this, so it must not outlive the object.
Watch::~Watch() { eng::timers().cancel(engineTimer_); }

int64_t Watch::timeLeft() const { return boarder_time + recover_time - now(); }

// Caps only the top, for a clock set back before boarder_time; after the period's end the result
// is zero or negative.
int64_t Watch::getRecoverTime() const { return std::min(timeLeft(), recover_time); }

std::optional<int64_t> Watch::getDiff() const {
    // Independent of recover_time: with boarder_time 1000, 70 is left at 1050 and nothing from
    // 1120 on.
    int64_t r = boarder_time + kFeverLength - now();
    if (r > kFeverLength) return kFeverLength;
    if (r <= 0) return std::nullopt;
    return r;
}

int Watch::getDiffTime() {
    int64_t left = timeLeft();
    if (left > 0) {
        diffTime = left;
        return 0;
    }
    return -1;
}

int Watch::init() {
    dispatchEvent(Event(eventName(timeLeft() > 0 ? kInitProcess : kInitFinish)));
    return getDiffTime();
}

void Watch::startTimer() {
    // is_timer covers the second before the first tick, while event is still empty.
    if (event || is_timer) return;
    is_timer = true;
    engineTimer_ = eng::timers().performWithDelay(1000, [this](const eng::TimerEvent& t) { tick(t); }, 0);
}

void Watch::stopTimer() {
    // Since only tick sets event, a stop before the first tick does nothing.
    if (!event) return;
    is_timer = false;
    eng::timers().cancel(engineTimer_);
    engineTimer_ = {};
    event.reset();
}

void Watch::tick(const eng::TimerEvent& t) {
    event = t;
    // Taken from the clock at every tick, so a countdown held up in the background still ends on time.
    int64_t left = timeLeft();
    dispatchEvent(Event(eventName(kCounting),
                        {{"time", changeSeconds(static_cast<double>(std::max<int64_t>(left, 0)))}, {"count", t.count}}));
    // A counting listener may have stopped the countdown already.
    if (!event || left > 0) return;
    // Cancelled before kUpdate goes out, so a listener that calls stopTimer and startTimer keeps
    // its new timer.
    eng::timers().cancel(engineTimer_);
    engineTimer_ = {};
    dispatchEvent(Event(eventName(kUpdate)));
}

Watch* ShareTimerTag::make() {
    auto* timer = new Watch("share_timer");
    timer->setRecoverTime(1800);
    return timer;
}

Watch* FeverTimerTag::make() {
    auto* timer = new Watch("fever_timer");
    timer->setRecoverTime(3600);
    return timer;
}

Watch& share_timer() { return ShareTimer::get(); }
Watch& fever_timer() { return FeverTimer::get(); }
