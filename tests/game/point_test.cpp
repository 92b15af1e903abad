/*
 * Runs counters on a virtual clock and compares what a call returns with the counter's value, the
 * events it sends and the entry it leaves in the shared save map. Before a test body starts, that
 * map is emptied and loaded again, so counts do not leak between tests. Listeners turn events into
 * short texts in a log, which lets one comparison cover names, values and order. A listener hears
 * events while its Subscription is in scope, so tests keep it in a named variable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Controller/playerInfo.h"
#include "Controller/point.h"
#include "test_support.h"
#include "virtual_time.h"

namespace {

class PointTest : public ::testing::Test {
protected:
    void SetUp() override {
        startVirtualTime();
        playerInfoData = eng::Json::object();
        playerInfo().init();
    }
    // Records every event of a counter as "name" or "name=value".
    Listener recordInto(std::vector<std::string>& log) {
        // The log is captured by reference, so it must outlive the listener. The tests declare it
        // first, which makes it the last of the three to be destroyed.
        return makeListener([&log](const Event& e) {
            std::string entry = e.name;
            if (e.has("point")) entry += "=" + e["point"].dump();
            if (e.has("time")) entry += "=" + e["time"].get<std::string>();
            log.push_back(entry);
        });
    }
    TempFolders folders;
};

TEST_F(PointTest, InitTakesTheSavedValueOrTheLimit) {
    // Whatever init() stored for growth is removed, so the counter finds no saved value and falls
    // back on its limit of 90.
    playerInfoData.erase("growth");
    auto fresh = Point::create("growth");
    fresh->limit = 90;
    fresh->init();
    EXPECT_EQ(fresh->point, 90);  // absent: the limit, written to the save file
    EXPECT_EQ(playerInfoData["growth"], 90);

    playerInfo().set("melo", 7);
    auto saved = Point::create("melo");
    saved->init();
    EXPECT_EQ(saved->point, 7);

    EXPECT_EQ(Point::create()->name, "point");
}

TEST_F(PointTest, IncrementAndDecrementAtTheEdges) {
    struct Case {
        const char* what;
        bool limited;
        int64_t start, step, expectResult, expectPoint;
        const char* expectEvent;
    } cases[] = {
        {"reaches the limit exactly", true, 87, 3, 90, 90, "growth-over-finish=90"},
        {"stays below the limit", true, 84, 3, 87, 87, "growth-update-finish=87"},
        {"overshoots: capped", true, 88, 6, 90, 90, "growth-over-finish=90"},
        {"at the limit: over again", true, 90, 3, 90, 90, "growth-over-finish=90"},
        {"unlimited grows freely", false, 5, 1, 6, 6, "growth-update-finish=6"},
        {"decrement below zero", false, 0, -1, -1, 0, "growth-update-finish=0"},
        {"decrement to zero", false, 2, -2, 0, 0, "growth-update-finish=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto counter = Point::create("growth");
        counter->limit = 90;
        counter->is_limited = c.limited;
        counter->point = c.start;
        std::vector<std::string> log;
        auto listener = recordInto(log);
        Subscription listening = counter->addEventListener(listener);
        // The sign of step picks the method: a step of -2 becomes decrement(2).
        int64_t result = c.step >= 0 ? counter->increment(c.step) : counter->decrement(-c.step);
        // Result and counter can differ below zero: decrement(1) at 0 returns -1 while the counter
        // stays at 0. At the top both are capped, as 88 + 6 = 94 gives 90 twice.
        EXPECT_EQ(result, c.expectResult);
        EXPECT_EQ(counter->point, c.expectPoint);
        EXPECT_EQ(log, std::vector<std::string>{c.expectEvent});
        EXPECT_EQ(playerInfoData["growth"], c.expectPoint);
    }
}

TEST_F(PointTest, MissingAmountIsAProgrammingError) {
    auto counter = Point::create("melo");
    counter->point = 1;
    // A death test runs its statement in a child process, so this counter is unchanged for the
    // next check.
    EXPECT_DEATH(counter->decrement(std::nullopt), "Fatal Error : not found num");
    EXPECT_DEATH(counter->increment(std::nullopt), "Fatal Error : not found num");
}

TEST_F(PointTest, ThreeSecondFeverTicksAndFinishesOnce) {
    auto counter = Point::create("growth");
    counter->count = 3;
    counter->limit = 90;
    counter->is_limited = true;
    counter->point = 87;
    std::vector<std::string> log;
    auto listener = recordInto(log);
    Subscription listening = counter->addEventListener(listener);

    counter->fever(3);
    counter->fever(3);  // already running: no second doubling
    EXPECT_EQ(counter->count, 6);
    EXPECT_TRUE(counter->is_timer);
    EXPECT_EQ(counter->autoIncrement(), 90);  // a fever tap at 87 of 90 reaches the limit

    // Ten seconds is far longer than the fever, so a surplus tick or a second finish would show up
    // in the log.
    runFor(10'000);
    // The tap comes first because no time had passed yet. Ticks then carry the seconds left, so a
    // fever of 3 starts at 0:02, and the finish follows 0:00.
    EXPECT_EQ(log, (std::vector<std::string>{"growth-over-finish=90", "growth-fever-counting=0:02",
                                             "growth-fever-counting=0:01", "growth-fever-counting=0:00",
                                             "growth-fever-finish"}));
    EXPECT_EQ(counter->count, 3);
    EXPECT_FALSE(counter->is_timer);
    EXPECT_EQ(eng::timers().activeCount(), 0u);

    // A new fever after the first one doubles again.
    counter->fever();
    EXPECT_EQ(counter->count, 6);
}

TEST_F(PointTest, FeverWithoutADurationLastsTwoMinutes) {
    auto counter = Point::create("growth");
    counter->count = 3;
    int finishes = 0;
    auto listener = makeListener([&](const Event& e) { finishes += e.name == "growth-fever-finish"; });
    Subscription listening = counter->addEventListener(listener);
    // NaN counts as no duration given. The two runs below stop at 119.5 and 120.5 seconds, on
    // either side of the two-minute end.
    counter->fever(std::nan(""));
    runFor(119'500, 250);
    EXPECT_EQ(finishes, 0);
    EXPECT_EQ(counter->count, 6);
    runFor(1'000, 250);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(counter->count, 3);
}

TEST_F(PointTest, TheGameCountersAreSavedUnderTheirNames) {
    EXPECT_EQ(melo().name, "melo");
    EXPECT_EQ(growth().name, "growth");
    // Comparing addresses shows that repeated calls return the same counter, not a copy.
    EXPECT_EQ(&melo(), &melo());
}

} // namespace
