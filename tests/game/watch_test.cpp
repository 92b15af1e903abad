/*
 * Checks a countdown that runs for recover_time seconds from boarder_time, on a virtual clock. A
 * test sets both values, starts the timer, moves time with runFor and reads what the listener
 * collected: event names, remaining times as text and tick counts. Order matters: an ended
 * countdown still counts as running until stopTimer, and stopTimer has no effect before the first
 * tick.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Controller/watch.h"
#include "virtual_time.h"

namespace {

int64_t now() { return eng::clock().epochSeconds(); }

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, as it also cancels engine timers left over from an earlier test.
        startVirtualTime();
        timer = Watch::create("fever_timer");
        listener = makeListener([this](const Event& e) {
            events.push_back(e.name);
            // Only events that carry these fields add to times and counts, so their sizes can
            // differ from that of events.
            if (e.has("time")) times.push_back(e["time"].get<std::string>());
            if (e.has("count")) counts.push_back(e["count"].get<int>());
        });
        listening = timer->addEventListener(listener);
    }
    std::shared_ptr<Watch> timer;
    Listener listener;
    Subscription listening;
    std::vector<std::string> events, times;
    std::vector<int> counts;
};

TEST_F(WatchTest, CountdownOfARunningPeriod) {
    timer->setRecoverTime(3600);
    timer->boarder_time = now() - 1000;
    EXPECT_EQ(timer->getRecoverTime(), 2600);
    // The return value is only a status, 0 while the period runs; the seconds left, 3600 - 1000 =
    // 2600, go into diffTime.
    EXPECT_EQ(timer->getDiffTime(), 0);
    EXPECT_EQ(timer->diffTime, 2600);
    EXPECT_EQ(timer->init(), 0);
    EXPECT_EQ(events, std::vector<std::string>{"fever_timer-init-process"});
    events.clear();

    timer->startTimer();
    runFor(1000);
    ASSERT_EQ(times.size(), 1u);
    // One tick leaves 2599 s, which is 43 * 60 + 19.
    EXPECT_EQ(times[0], "43:19");

    // Stops one second short of the end, after 2599 ticks. Frames of 250 ms still meet each full
    // second exactly.
    runFor(2598'000, 250);
    EXPECT_EQ(events.size(), 2599u);
    EXPECT_EQ(events.back(), "fever_timer-startTimerListener-counting");
    runFor(1000, 250);
    // The update comes with the tick at which 3600 s have passed since boarder_time.
    EXPECT_EQ(now(), timer->boarder_time + 3600);
    EXPECT_EQ(times.back(), "0:00");
    EXPECT_EQ(counts.back(), 2600);
    EXPECT_EQ(events.back(), "fever_timer-startTimerListener-update");

    // Ended: the engine timer stopped, but the countdown still counts as running.
    runFor(5000, 250);
    // The final tick added two events, 2599 + 2, with the update last. The five seconds after it
    // add none.
    EXPECT_EQ(events.size(), 2601u);
    EXPECT_TRUE(timer->is_timer);
    EXPECT_TRUE(timer->event.has_value());
}

TEST_F(WatchTest, EndedCountdownWaitsForStopTimer) {
    timer->setRecoverTime(3);
    timer->boarder_time = now();
    timer->startTimer();
    runFor(3000);
    ASSERT_EQ(events.back(), "fever_timer-startTimerListener-update");

    timer->boarder_time = now();  // a new period, but no stopTimer yet
    // Ignored while is_timer is still set, so no engine timer becomes active.
    timer->startTimer();
    runFor(2000);
    EXPECT_EQ(events.back(), "fever_timer-startTimerListener-update");
    EXPECT_EQ(eng::timers().activeCount(), 0u);

    timer->stopTimer();
    EXPECT_FALSE(timer->is_timer);
    timer->boarder_time = now();
    timer->startTimer();
    runFor(1000);
    EXPECT_EQ(events.back(), "fever_timer-startTimerListener-counting");
    // The tick count starts over with the new run.
    EXPECT_EQ(counts.back(), 1);
}

TEST_F(WatchTest, StopTimerBeforeTheFirstTickDoesNothing) {
    timer->setRecoverTime(60);
    timer->boarder_time = now();
    timer->startTimer();
    runFor(500);
    // No tick has come after 500 ms, so the call is ignored and the tick at 1000 ms still arrives
    // with 0:59.
    timer->stopTimer();
    EXPECT_TRUE(timer->is_timer);
    runFor(600);
    EXPECT_EQ(times, std::vector<std::string>{"0:59"});

    timer->stopTimer();  // after a tick it stops
    runFor(3000);
    EXPECT_EQ(times.size(), 1u);
    EXPECT_FALSE(timer->is_timer);
    EXPECT_FALSE(timer->event.has_value());
}

TEST_F(WatchTest, PeriodOverAtInit) {
    timer->setRecoverTime(3600);
    // Exactly at the end, with 0 s left, the period already counts as over.
    timer->boarder_time = now() - 3600;
    EXPECT_EQ(timer->init(), -1);
    EXPECT_EQ(events, std::vector<std::string>{"fever_timer-init-finish"});
    EXPECT_EQ(timer->diffTime, 0);  // untouched
}

TEST_F(WatchTest, RecoverTimeNeverExceedsThePeriod) {
    timer->setRecoverTime(1800);
    timer->boarder_time = now();
    EXPECT_EQ(timer->getRecoverTime(), 1800);
    // A start 500 s ahead would leave 2300 s; the result is capped at 1800.
    timer->boarder_time = now() + 500;
    EXPECT_EQ(timer->getRecoverTime(), 1800);
}

TEST_F(WatchTest, FeverLengthLeft) {
    struct Case {
        int64_t offset;
        std::optional<int64_t> expected;
    } cases[] = {{-30, 90}, {0, 120}, {10, 120}, {-120, std::nullopt}, {-119, 1}, {-500, std::nullopt}};
    // The fever lasts 120 s, whatever recover_time says: started 30 s ago it has 90 left, and a
    // start in the future is capped at 120. At 0 or below there is no value, so -119 gives 1 and
    // -120 nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        timer->boarder_time = now() + c.offset;
        EXPECT_EQ(timer->getDiff(), c.expected);
    }
}

TEST_F(WatchTest, CountdownStartedLateStillEndsAtThePeriodsEnd) {
    timer->setRecoverTime(10);
    timer->boarder_time = now();
    timer->startTimer();
    // Ticks held up (the app in the background): the next tick reads the clock.
    eng::clock().advance(20'000);
    eng::timers().update(eng::clock().millis());
    // The time left comes from the clock, not from counted ticks, and stops at zero although 20 s
    // passed in a 10 s period.
    EXPECT_EQ(times, std::vector<std::string>{"0:00"});
    EXPECT_EQ(events.back(), "fever_timer-startTimerListener-update");
}

TEST_F(WatchTest, TheGameTimers) {
    EXPECT_EQ(share_timer().recover_time, 1800);
    EXPECT_EQ(fever_timer().recover_time, 3600);
    EXPECT_EQ(share_timer().name, "share_timer");
}

} // namespace
