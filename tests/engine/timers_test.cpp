/*
 * Checks when timers fire, in which order, and what happens when listeners create or cancel
 * timers. Time is virtual: run moves the clock in frame-sized steps and calls update after each,
 * so nothing fires between updates. The timer list is shared by the whole process, so each test
 * starts by emptying it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "eng/clock.h"
#include "eng/timers.h"

namespace {

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::clock().useVirtual(1'700'000'000'000);
        eng::timers().cancelAll();
    }
    // The last step is shortened to end exactly on time: 100 ms is six steps of 16 and one of 4.
    void run(int64_t ms) {
        // One update per 1/60 s frame, as the loop does.
        for (int64_t end = eng::clock().millis() + ms; eng::clock().millis() < end;) {
            eng::clock().advance(std::min<int64_t>(16, end - eng::clock().millis()));
            eng::timers().update(eng::clock().millis());
        }
    }
};

TEST_F(TimersTest, FireInDueOrderThenCreationOrder) {
    std::vector<std::string> fired;
    // Created first but due last, so creation order alone would give the wrong result.
    eng::timers().performWithDelay(300, [&](const eng::TimerEvent&) { fired.push_back("late"); });
    eng::timers().performWithDelay(100, [&](const eng::TimerEvent&) { fired.push_back("a"); });
    eng::timers().performWithDelay(100, [&](const eng::TimerEvent&) { fired.push_back("b"); });
    run(1000);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "late"}));
    EXPECT_EQ(eng::timers().activeCount(), 0u);
}

TEST_F(TimersTest, RepeatingTimerCountsTicksUntilCancelled) {
    std::vector<int> counts;
    // An iteration count of 0 repeats without end. In 3500 ms it ticks at about 1000, 2000 and
    // 3000, and e.count starts at 1.
    eng::TimerHandle handle = eng::timers().performWithDelay(
        1000, [&](const eng::TimerEvent& e) { counts.push_back(e.count); }, 0);
    run(3500);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(eng::timers().cancel(handle));
    run(2000);
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_FALSE(eng::timers().cancel(handle));
}

TEST_F(TimersTest, LimitedIterationsAndCancelFromListener) {
    int limited = 0;
    eng::timers().performWithDelay(10, [&](const eng::TimerEvent&) { ++limited; }, 3);
    // Declared before the listener that captures it by reference and filled in afterwards. That
    // works because no listener runs before run is called.
    eng::TimerHandle second;
    int cancelled = 0;
    // Both timers fall due in the same update. The first cancels the second, which must then not
    // fire although it was already due.
    eng::timers().performWithDelay(50, [&](const eng::TimerEvent&) { eng::timers().cancel(second); });
    second = eng::timers().performWithDelay(50, [&](const eng::TimerEvent&) { ++cancelled; });
    run(500);
    EXPECT_EQ(limited, 3);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(TimersTest, TimerCreatedInsideListenerWaitsForTheNextFrame) {
    int inner = 0;
    eng::timers().performWithDelay(16, [&](const eng::TimerEvent&) {
        // Due after 1 ms, but the update that is running must not pick it up, or a listener that
        // keeps creating short timers could hold up the frame.
        eng::timers().performWithDelay(1, [&](const eng::TimerEvent&) { ++inner; });
        EXPECT_EQ(inner, 0);
    });
    run(16);
    EXPECT_EQ(inner, 0);
    run(16);
    EXPECT_EQ(inner, 1);
}

} // namespace

namespace {

// A capture whose destructor cancels another timer, as a request object that stops its watchdog does.
struct CancelsOnDestruction {
    eng::TimerHandle other;
    ~CancelsOnDestruction() { eng::timers().cancel(other); }
};

TEST_F(TimersTest, ListenerWhoseCapturesCancelTimersCanBeCancelled) {
    eng::TimerHandle watchdog = eng::timers().performWithDelay(5000, [](const eng::TimerEvent&) {});
    auto guard = std::make_shared<CancelsOnDestruction>(CancelsOnDestruction{watchdog});
    eng::TimerHandle retry = eng::timers().performWithDelay(50, [guard](const eng::TimerEvent&) {});
    // With this reference dropped, the listener owns the last one. Cancelling retry then destroys
    // the guard, whose destructor calls cancel while the outer cancel is still running.
    guard.reset();
    EXPECT_TRUE(eng::timers().cancel(retry));
    EXPECT_FALSE(eng::timers().isActive(watchdog));
    // The same re-entry through cancelAll: the capture is destroyed, and calls cancel, while the
    // list is being emptied.
    eng::timers().performWithDelay(50, [g = std::make_shared<CancelsOnDestruction>()](const eng::TimerEvent&) {});
    eng::timers().cancelAll();
    EXPECT_EQ(eng::timers().activeCount(), 0u);
}

} // namespace
