// The flower stock: the catch-up at entry, the 8-second regrowth tick and the refill.
#include <gtest/gtest.h>

#include "Controller/playerInfo.h"
#include "Model/charge_model.h"
#include "eng/clock.h"
#include "test_support.h"
#include "virtual_time.h"

namespace {

// Runs the shared flower model on a virtual clock with a fresh save for each test. The model
// outlives the tests, so SetUp puts back its timer state and limit by hand, and TearDown cancels
// the timers before the real clock returns.
class FlowerStock : public ::testing::Test {
protected:
    void SetUp() override {
        startVirtualTime();
        playerInfoData = eng::Json::object();
        playerInfo().init();
        model().stopTimer();
        // stopTimer leaves this flag true, and startTimer does nothing while it is, so it has to
        // be cleared separately.
        model().timer = false;
        model().potionLimit = ChargeModel::kDefaultLimit;
        subscription = model().addEventListener(recorder);
    }
    void TearDown() override {
        subscription.reset();
        model().stopTimer();
        eng::timers().cancelAll();
        eng::clock().useReal();
    }
    static ChargeModel& model() { return charge_model(); }
    int64_t now() const { return eng::clock().epochSeconds(); }
    int count(const std::string& name) const {
        int n = 0;
        for (auto& e : events) n += e.name == name;
        return n;
    }

    TempFolders folders;
    std::vector<Event> events;
    Listener recorder = makeListener([this](const Event& e) { events.push_back(e); });
    // Declared last so that it is destroyed first, before the recorder and the event list it
    // feeds.
    Subscription subscription;
};

} // namespace

// One flower is granted for each full 8 seconds, up to the limit: 100 s gives 12, so 5 becomes 17;
// 7 s gives none; 200 s gives 25 under a limit of 30; a day would give 10800 and stops at 20. A
// negative age puts the last collection in the future.
TEST_F(FlowerStock, CatchUpAtEntry) {
    struct Case {
        const char* what;
        eng::Json save;  // save keys; recoveryTime as seconds before now
        std::optional<int64_t> ago;  // the last collection, seconds before now
        int expected;
    } cases[] = {
        {"first start", eng::Json::object(), std::nullopt, 20},
        {"5 of 20, 100 s ago", {{"potion", 5}}, 100, 17},
        {"5 of 20, 7 s ago", {{"potion", 5}}, 7, 5},
        {"0 of 20, a day ago", {{"potion", 0}}, 86400, 20},
        {"0 of 30, 200 s ago", {{"potion", 0}, {"potionLimit", 30}}, 200, 25},
        {"a clock set back takes nothing", {{"potion", 5}}, -3600, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        playerInfoData = eng::Json::object();
        playerInfo().setAll(c.save);
        if (c.ago) playerInfo().set("recoveryTime", now() - *c.ago);
        events.clear();
        model().potionLimit = ChargeModel::kDefaultLimit;
        model().init();
        EXPECT_EQ(model().potionNum, c.expected);
        EXPECT_EQ(playerInfoData["potion"], c.expected);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "charge_model-init-finish");
        EXPECT_EQ(events[0]["potionNum"], c.expected);
        EXPECT_FALSE(model().timer);
    }
}

TEST_F(FlowerStock, EveryEntryGrantsTheWholeTimeSinceTheLastCollectionAgain) {
    playerInfo().set("potion", 5);
    playerInfo().set("recoveryTime", now() - 40);
    model().init();
    EXPECT_EQ(model().potionNum, 10);
    // init reads recoveryTime but does not move it, so the 40 s are worth 5 flowers at each call:
    // 5, 10, 15.
    model().init();  // left and entered again: the same 40 s counted once more
    EXPECT_EQ(model().potionNum, 15);
}

TEST_F(FlowerStock, TheTickAddsAFlowerEveryEightSecondsAndStopsAtTheCap) {
    // With no recoveryTime in the save there is no catch-up, and the 18 flowers stay 18 through
    // init. That leaves room for exactly two ticks below the cap of 20.
    playerInfo().set("potion", 18);
    model().init();
    model().startTimer();
    runFor(7900);
    EXPECT_EQ(model().potionNum, 18);
    runFor(200);
    EXPECT_EQ(model().potionNum, 19);
    EXPECT_EQ(playerInfoData["potion"], 19);
    EXPECT_EQ(count("charge_model-startTimerListener-finish"), 1);
    runFor(8000);
    EXPECT_EQ(model().potionNum, 20);
    EXPECT_TRUE(model().event);
    // Reaching the cap does not itself end the tick. The check a second later does, and it sends
    // no further finish event, so the count stays at 2.
    runFor(1000);  // the next second finds the field full
    EXPECT_FALSE(model().event);
    EXPECT_FALSE(model().timer);
    EXPECT_EQ(count("charge_model-startTimerListener-finish"), 2);
}

TEST_F(FlowerStock, AFullFieldStopsTheTickAtItsFirstSecond) {
    playerInfo().set("potion", 0);
    playerInfo().set("recoveryTime", now() - 86400);
    model().init();
    model().startTimer();
    runFor(1000);
    EXPECT_FALSE(model().event);
    EXPECT_FALSE(model().timer);
    EXPECT_EQ(model().potionNum, 20);
}

TEST_F(FlowerStock, AfterStopTimerNoTickStartsUntilInit) {
    playerInfo().set("potion", 3);
    model().init();
    model().startTimer();
    model().stopTimer();
    EXPECT_TRUE(model().timer);
    model().startTimer();
    // 16 seconds would have been worth two flowers had the timer started. Only init, which clears
    // the flag, makes startTimer work again.
    runFor(16000);
    EXPECT_EQ(model().potionNum, 3);
    model().init();
    model().startTimer();
    runFor(8000);
    EXPECT_EQ(model().potionNum, 4);
}

TEST_F(FlowerStock, RecoverTimeAndFullCharge) {
    playerInfo().setAll({{"potion", 5}, {"potionLimit", 30}});
    model().init();
    // The missing flowers times 8 seconds: (30 - 5) * 8 = 200.
    EXPECT_EQ(model().getRecoverTime(), 200);
    playerInfo().set("potionLimit", 25);
    // The model keeps its own copy of the limit, so a changed save has to be reloaded before
    // fullCharge can fill up to the new 25.
    model().reload();
    model().fullCharge();
    EXPECT_EQ(model().potionNum, 25);
    EXPECT_EQ(playerInfoData["potion"], 25);
    ASSERT_EQ(count("charge_model-fullCharge-finish"), 1);
    EXPECT_EQ(events.back()["potionNum"], 25);
}
