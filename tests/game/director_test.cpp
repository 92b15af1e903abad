/*
 * Drives the director() object through its stage look-ups, story tables, advert odds, advert
 * hiding, chapter event and test mode. The fixture swaps the advert hub for lambdas that write
 * each request as a line of text into `calls`, so the tests can compare what was asked and in
 * which order. Player and user data are globals that the fixture empties before each test. The
 * values under g:: and growth() are globals too, but the test that changes them sets them again
 * itself.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Controller/director.h"
#include "Controller/playerInfo.h"
#include "Controller/point.h"
#include "Model/user_model.h"
#include "Module/main_config/main_config.h"
#include "eng/random.h"
#include "test_support.h"

namespace {

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        playerInfoData = eng::Json::object();
        playerInfo().init();
        userInfoData = eng::Json::object();
        AdsHubLink hub;
        hub.show = [this](const std::string& slot) { calls.push_back("show " + slot); };
        // Read at the moment of the call, so a test can change `showing` between two director
        // calls without installing a new hub.
        hub.showingAds = [this] { return showing; };
        hub.unreveal = [this](const std::string& slot) { calls.push_back("unreveal " + slot); };
        hub.reveal = [this](const std::string& slot, const eng::Json& options) {
            calls.push_back("reveal " + slot + " " + options.dump());
        };
        director().setAdsHub(hub);
    }
    // The hub's lambdas capture this fixture, which is destroyed after each test. Replacing the
    // hub here keeps the director from calling into a dead object.
    void TearDown() override { director().setAdsHub({}); }

    TempFolders folders;
    std::vector<std::string> calls;
    eng::Json showing = eng::Json::object();
};

TEST_F(DirectorTest, StageIsCappedForLookUps) {
    EXPECT_EQ(director().getStage(), 1);  // default
    playerInfoData.erase("storyPhase");
    EXPECT_EQ(director().getStage(), 1);  // absent
    playerInfo().set("storyPhase", 12);
    EXPECT_EQ(director().getStage(), 11);
    playerInfo().set("storyPhase", 7);
    EXPECT_EQ(director().getStage(), 7);
}

TEST_F(DirectorTest, StoryTimeRows) {
    // Each row is its first entry times the step, except the end of phase 10.
    for (int phase = 1; phase <= Director::kPhases; ++phase)
        for (int step = 1; step <= Director::kSteps; ++step) {
            // Phases and steps count from 1, the table from 0. For phase 10 the first entry is
            // 162, so step 9 gives 1458, but step 10 is 1680 instead of 1620.
            int expected = Director::storyTime[phase - 1][0] * step;
            if (phase == 10 && step == 10) expected = 1680;
            EXPECT_EQ(Director::storyTimeAt(phase, step), expected) << phase << "/" << step;
        }
    EXPECT_EQ(Director::storyTimeAt(10, 9), 1458);
    EXPECT_EQ(Director::growthLimit(10), 1680);
    EXPECT_EQ(Director::growthLimit(3), 90);
    EXPECT_EQ(Director::growthLimit(12), 1800);
    // A step or phase outside the table gives no value, whereas growthLimit(12) above still
    // answers with a number.
    EXPECT_EQ(Director::storyTimeAt(3, 11), std::nullopt);
    EXPECT_EQ(Director::storyTimeAt(0, 1), std::nullopt);
}

TEST_F(DirectorTest, EveryPhaseRevealsEveryCellOnce) {
    for (int phase = 1; phase <= Director::kPhases; ++phase) {
        // The set drops repeats, so in a row of nine entries a cell listed twice would leave
        // another one missing and fail the comparison.
        std::set<int> cells(Director::puzzlePosition[phase - 1].begin(), Director::puzzlePosition[phase - 1].end());
        EXPECT_EQ(cells, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << "phase " << phase;
    }
    // The two mended steps; their neighbours stay as they were.
    EXPECT_EQ(Director::puzzlePositionAt(3, 6), 8);
    EXPECT_EQ(Director::puzzlePositionAt(3, 3), 2);
    EXPECT_EQ(Director::puzzlePositionAt(10, 5), 4);
    EXPECT_EQ(Director::puzzlePositionAt(10, 1), 9);
    EXPECT_EQ(Director::puzzlePositionAt(1, 1), 9);
    EXPECT_EQ(Director::puzzlePositionAt(11, 9), 5);
    EXPECT_EQ(Director::puzzlePositionAt(1, 10), std::nullopt);
}

TEST_F(DirectorTest, CreateAdsOddsUnderASeed) {
    struct Case {
        int n;
        eng::Json interstitial;
        int storyPhase;
        // Both bounds are inclusive. The random rows allow 50 either side of the expected count:
        // 25 in 100 over 1000 calls is 250, hence 200 to 300.
        int lowest, highest;  // shows expected out of 1000
        // Rows that leave this out run with 4, a value at which adverts may show.
        int tutorial = 4;
    } cases[] = {
        {1, 0, 1, 1000, 1000},          // always
        {1, 0, 2, 0, 0, 3},             // never while the tutorial runs: it would cover page 4
        {1, 0, 1, 0, 0, 0},
        {1, 1, 1, 0, 0},                // never: interstitial not below the phase
        {4, 0, 1, 200, 300},            // 25 in 100
        {3, 0, 2, 280, 380},            // 33 in 100
        {3, 2, 2, 0, 0},
        {1, nullptr, 5, 0, 0},          // an account without the field
        {0, 0, 1, 0, 0},                // no multiple of 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Seeding again for each row keeps its count independent of how many draws the earlier
        // rows used.
        eng::random().seed(42);
        userInfoData["interstitial"] = c.interstitial;
        // The assignment above stores a null under the key; erasing it makes the field truly
        // absent.
        if (c.interstitial.is_null()) userInfoData.erase("interstitial");
        playerInfo().set("storyPhase", c.storyPhase);
        playerInfo().set("tutorial", c.tutorial);
        calls.clear();
        for (int i = 0; i < 1000; ++i) director().createAds(c.n);
        EXPECT_GE(static_cast<int>(calls.size()), c.lowest);
        EXPECT_LE(static_cast<int>(calls.size()), c.highest);
        for (const auto& call : calls) EXPECT_EQ(call, "show interstitial");
    }
    // The same seed gives the same draws.
    auto countWithSeed = [&] {
        // The story phase isn't set here: it is still 1 from the last row, which is above the
        // interstitial value of 0, so adverts can show.
        eng::random().seed(7);
        calls.clear();
        userInfoData["interstitial"] = 0;
        playerInfo().set("tutorial", 4);
        for (int i = 0; i < 100; ++i) director().createAds(4);
        return calls.size();
    };
    EXPECT_EQ(countWithSeed(), countWithSeed());
    // The death check runs the call in a child process, so the abort doesn't end this test run.
    EXPECT_DEATH(director().createAds(std::nullopt), "Fatal error : not found num");
}

TEST_F(DirectorTest, AdvertsHiddenAndShownAgainWithTheirOptions) {
    director().adsReveal();  // nothing remembered: nothing happens
    EXPECT_TRUE(calls.empty());

    showing = {{"footer", {{"x", 0}, {"y", 1036}}}};
    director().adsUnreveal();
    showing = {{"icon_home", eng::Json::object()}};
    director().adsUnreveal();  // adds to the same memory
    EXPECT_EQ(calls, (std::vector<std::string>{"unreveal footer", "unreveal icon_home"}));
    calls.clear();
    director().adsReveal();
    EXPECT_EQ(calls, (std::vector<std::string>{"reveal footer {\"x\":0,\"y\":1036}", "reveal icon_home {}"}));
    calls.clear();
    // The first reveal emptied the memory, so a second one has nothing left to ask of the hub.
    director().adsReveal();
    EXPECT_TRUE(calls.empty());
}

TEST_F(DirectorTest, NextAnnouncesTheChapter) {
    playerInfo().set("storyPhase", 4);
    // Starts as null, so the check at the end fails if the event never arrives.
    eng::Json id;
    auto listener = makeListener([&](const Event& e) {
        if (e.name == "director-next-finish") id = e["id"];
    });
    {
        // The inner block limits the subscription to this single next() call. The id is checked
        // without running any frames, so the event has to be sent during the call.
        Subscription listening = director().addEventListener(listener);
        director().next();
    }
    EXPECT_EQ(id, 4);
}

TEST_F(DirectorTest, TestModeOnlyWhenSwitchedOn) {
    g::isTested = false;
    g::HitTestAlpha = 0;
    // A value other than 500, so that an init() which wrongly applied the test mode would be
    // noticed.
    growth().count = 3;
    director().init();
    EXPECT_EQ(g::HitTestAlpha, 0);
    EXPECT_EQ(growth().count, 3);

    g::isTested = true;
    director().init();
    EXPECT_FLOAT_EQ(g::HitTestAlpha, 0.3f);
    EXPECT_EQ(growth().count, 500);
    // These globals outlive the test; left as they are, test mode would stay on for whatever runs
    // next in the same process.
    g::isTested = false;
    g::HitTestAlpha = 0;
    growth().count = 3;
}

} // namespace
