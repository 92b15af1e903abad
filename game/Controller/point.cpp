/*
 * Implements a counter whose value is written to the save file before each change is announced.
 * increment and decrement settle the new value and then go through update or over, which save and
 * dispatch. A fever is a repeating one-second timer that doubles the automatic step and halves it
 * again when its time is up.
 */
#include "Controller/point.h"

#include <cmath>

#include "Controller/save.h"
#include "Module/library/library.h"
#include "Module/print/print.h"
#include "eng/device.h"

namespace {
const char* const kNotFoundNum = "Fatal Error : not found num";

bool onPhone() {
    const std::string& platform = eng::device().platformName();
    return platform == "Android" || platform == "iPhone OS";
}
} // namespace

std::shared_ptr<Point> Point::create(const std::string& name) { return std::make_shared<Point>(name); }

Point::Point(std::string counterName) : name(counterName.empty() ? "point" : std::move(counterName)) {}

Point::~Point() { eng::timers().cancel(feverTimer_); }

void Point::init() {
    // limit has to be set before this call, since it becomes the starting value when nothing is
    // saved.
    point = ::save::points(name).value_or(limit);
    load();
}

void Point::load() {
    if (auto saved = ::save::points(name)) {
        point = *saved;
    } else {
        point = limit;
        save();
    }
}

void Point::save() {
    if (point) ::save::setPoints(name, *point);
}

void Point::update() {
    save();
    dispatchEvent(Event(eventName(kUpdateFinish), {{"point", point.value_or(0)}}));
}

void Point::over() {
    save();
    dispatchEvent(Event(eventName(kOverFinish), {{"point", point.value_or(0)}}));
}

int64_t Point::decrement(std::optional<int64_t> n) {
    if (!n) fatal(kNotFoundNum);
    int64_t v = point.value_or(0) - *n;
    // Holding 5, taking 3 leaves and returns 2, while taking 7 stores 0 and returns -1. So -1
    // signals a shortfall and is not a balance.
    if (v >= 0) {
        point = v;
        update();
        return v;
    }
    point = 0;
    update();
    return -1;
}

int64_t Point::increment(std::optional<int64_t> n) {
    if (!n) fatal(kNotFoundNum);
    int64_t v = point.value_or(0) + *n;
    // Reaching the limit exactly counts as over: with a limit of 20, 18 + 1 sends the update
    // event, 19 + 1 the over event.
    if (!is_limited || v < limit) {
        point = v;
        update();
    } else {
        point = limit;
        over();
    }
    return *point;
}

void Point::fever(std::optional<double> duration) {
    if (is_timer) return;
    // An infinite duration would keep the ticks running without end, and a NaN would end the fever
    // on the first one, so both fall back to the default.
    double seconds = duration && std::isfinite(*duration) ? *duration : point::kDefaultFeverDuration;
    count *= 2;
    is_timer = true;
    // The destructor cancels the timer, so the tick never outlives the counter.
    feverTimer_ = eng::timers().performWithDelay(
        1000, [this, seconds](const eng::TimerEvent& tick) { feverTick(tick.count, seconds); }, 0);
}

void Point::feverTick(int tick, double duration) {
    dispatchEvent(Event(eventName(kFeverCounting), {{"time", changeSeconds(duration - tick)}}));
    // With 120 seconds, tick 119 announces one second left and returns; tick 120 announces zero
    // and goes on to finish.
    if (tick < duration) return;
    if (onPhone()) point::requestFeverReminder();
    eng::timers().cancel(feverTimer_);
    feverTimer_ = {};
    // Cleared before the finish event, so a listener that starts another fever from it is not
    // turned away.
    is_timer = false;
    count = count / 2;
    dispatchEvent(Event(eventName(kFeverFinish)));
}

Point& melo() { return MeloCounter::get(); }
Point& growth() { return GrowthCounter::get(); }

namespace point {
namespace {
std::function<void()>& feverReminder() {
    static std::function<void()> reminder;
    return reminder;
}
} // namespace

void setFeverReminder(std::function<void()> reminder) { feverReminder() = std::move(reminder); }

void requestFeverReminder() {
    if (feverReminder())
        feverReminder()();
    else
        ksprint("notification: no notification service installed, the \"fever\" reminder is not scheduled");
}
} // namespace point
