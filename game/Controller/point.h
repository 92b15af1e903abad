#pragma once
// Point counters: a named, saved number with an optional upper limit and a temporary doubling of its
// step ("fever"). The game has two, `melo` (flowers held) and `growth` (growth points of the phase).
// A counter saves itself in the save file under its own name and announces every change with its
// name followed by "-update-finish", "-over-finish", "-fever-counting" or "-fever-finish".
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Module/object/app_object.h"
#include "Module/object/object.h"
#include "eng/timers.h"

class Point : public EventObject {
public:
    // What follows the counter's name in its events' names (eventName).
    static constexpr const char* kUpdateFinish = "-update-finish";
    static constexpr const char* kOverFinish = "-over-finish";
    static constexpr const char* kFeverCounting = "-fever-counting";
    static constexpr const char* kFeverFinish = "-fever-finish";
    // `new` of `point`: a counter saved under the name ("point" when the name is empty).
    static std::shared_ptr<Point> create(const std::string& name = {});
    explicit Point(std::string counterName);
    ~Point() override;

    std::string name;
    // The name of this counter's event: "growth-update-finish" for growth and kUpdateFinish.
    std::string eventName(const char* suffix) const { return name + suffix; }
    std::optional<int64_t> point;  // nothing until init
    int64_t limit = 0;
    bool is_limited = false;
    int64_t count = 1;  // added by one automatic step; doubled while a fever runs
    bool is_timer = false;

    // point = the saved value when there is one, else limit; then load.
    void init();
    // point = the saved value; when there is none, limit, written to the save file.
    void load();
    // Writes point under the counter's name (when point is set).
    void save();
    void update();
    void over();
    // The new point, or -1 when n was more than the counter held (point then stays at 0).
    int64_t decrement(std::optional<int64_t> n);
    // The new point (capped at limit when limited).
    int64_t increment(std::optional<int64_t> n);
    int64_t autoIncrement() { return increment(count); }
    // Doubles count for `duration` seconds (120 when not given), ticking once a second.
    // Does nothing while a fever runs.
    void fever(std::optional<double> duration = std::nullopt);

private:
    void feverTick(int tick, double duration);
    eng::TimerHandle feverTimer_;
};

// The two counters of the game.
struct MeloTag {
    static Point* make() { return new Point("melo"); }
};
struct GrowthTag {
    static Point* make() { return new Point("growth"); }
};
using MeloCounter = AppObject<Point, MeloTag>;
using GrowthCounter = AppObject<Point, GrowthTag>;
Point& melo();
Point& growth();

namespace point {
// Asks the notification service for its "fever" reminder an hour ahead (kFeverReminderDelay), through
// what the service installed at boot; without one it only writes a debug line.
void requestFeverReminder();
void setFeverReminder(std::function<void()> reminder);
inline constexpr int64_t kFeverReminderDelay = 3600;
inline constexpr double kDefaultFeverDuration = 120;
} // namespace point
