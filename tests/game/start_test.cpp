// The start scene's boot, run in-process on the headless loop against a loopback stub server.
#include <gtest/gtest.h>

#include "Controller/playerInfo.h"
#include "Controller/start.h"
#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "View/start_view.h"
#include "eng/driver.h"
#include "eng/native_ui.h"
#include "eng/scenes.h"
#include "eng/transition.h"
#include "game_fixture.h"

namespace {

// Stands in for the story scene so the test can see the move and its parameters.
struct Arrivals {
    int count = 0;
    eng::Json params;
};
Arrivals gArrivals;

// Counts arrivals and keeps the last event's parameters, so a test can tell whether, how often and
// with what the start scene moved on.
struct StoryProbe : eng::Scene {
    void show(eng::ScenePhase phase, const eng::SceneEvent& event) override {
        // A visit can bring more than one phase; counting Will alone keeps one visit at one
        // arrival.
        if (phase != eng::ScenePhase::Will) return;
        ++gArrivals.count;
        gArrivals.params = event.params;
    }
};

class StartScene : public GameTest {
protected:
    StartScene() : GameTest(1'767'225'600'000) {}  // 2026-01-01 00:00 UTC
    // The zone is set before the base set-up because local dates depend on it: the start time must
    // read as 20260101 for the daily share cases. tzset() makes the C library pick up the changed
    // variable.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        GameTest::SetUp();
        g::urlBase = server.base();
        g::userInfoDataFile = "userInfo.text";
        // The record is global, so arrivals left by an earlier test would otherwise satisfy the
        // wait in boot().
        gArrivals = {};
        registerStartScene();
        eng::scenes().registerScene(start::kNextScene, [] { return std::make_unique<StoryProbe>(); });
    }
    // Runs until the story scene was reached and the server was asked, then 1000 more so that a
    // late reply or a second move shows in the counts. Running out of the 3000 is no failure here;
    // the expectations of the calling test decide.
    void boot() {
        eng::scenes().gotoScene(start::kName);
        runFrames(3000, [&] { return gArrivals.count > 0 && server.requests().size() > 0; });
        runFrames(1000);
    }
    // Answers by path: a sign-up gets type "register", any other request "init", both with the
    // same uid and token.
    StubServer server{[](const SeenRequest& seen, int, httplib::Response& res) {
        eng::Json reply = {{"result", true},
                           {"type", seen.path.ends_with("register.php") ? "register" : "init"},
                           {"profile", {{"uid", 9}, {"token", "tk"}}}};
        res.set_content(reply.dump(), "application/json");
    }};
};

} // namespace

TEST_F(StartScene, FirstStartRegistersAndMovesOnWithoutParameters) {
    boot();
    EXPECT_TRUE(existsDirectory("deal"));
    EXPECT_EQ(server.count("/side/bloomreap/user/register.php"), 1u);
    EXPECT_EQ(server.count("/side/bloomreap/user/init.php"), 0u);
    EXPECT_EQ(gArrivals.count, 1);
    EXPECT_TRUE(gArrivals.params.is_null());
    EXPECT_EQ(eng::scenes().currentName(), "screen");
    // The launch picture fades out with the start scene, and the start scene no longer listens.
    EXPECT_FALSE(start_view().group());
    EXPECT_TRUE(eng::driver().findByImage("Default-568h@2x.png").empty());
    EXPECT_TRUE(user_model().listnersTable().empty());
}

TEST_F(StartScene, ReturningPlayerMovesOnFromTheCacheOnceAndSignsIn) {
    writeText("userInfo.text", R"({"uid":9,"token":"tk","item":1})");
    eng::scenes().gotoScene(start::kName);
    // The cached account moves on in the next frame, before the server has answered.
    EXPECT_EQ(gArrivals.count, 0);
    // One frame is enough for the cached move, while the zero above shows that gotoScene() does
    // not make it by itself.
    eng::app().step();
    EXPECT_EQ(gArrivals.count, 1);
    EXPECT_EQ(g::userData["uid"], 9);
    runFrames(3000, [&] { return server.requests().size() > 0; });
    runFrames(1000);
    EXPECT_EQ(gArrivals.count, 1);  // the server's answer does not move again
    EXPECT_EQ(server.count("/side/bloomreap/user/init.php"), 1u);
    EXPECT_EQ(server.count("/side/bloomreap/user/register.php"), 0u);
}

TEST_F(StartScene, ACachedAccountWithoutTokenRegistersAgain) {
    // The texts lack a token, are not JSON, and lack a uid. An account needs both values, so all
    // three lead to a new sign-up.
    for (const char* cached : {R"({"uid":9})", "broken", R"({"token":"tk"})"}) {
        // The reset drops the registrations too, so both scenes have to be registered again before
        // boot().
        eng::scenes().resetForTesting();
        registerStartScene();
        eng::scenes().registerScene(start::kNextScene, [] { return std::make_unique<StoryProbe>(); });
        writeText("userInfo.text", cached);
        // The stub keeps counting across the rounds, so the check is on the difference.
        const size_t before = server.count("/side/bloomreap/user/register.php");
        boot();
        EXPECT_EQ(server.count("/side/bloomreap/user/register.php"), before + 1) << cached;
    }
}

TEST_F(StartScene, TheDailyShareChanceOpensOnANewDay) {
    // Today is 20260101 by the fixture's clock. An earlier share_date, 0 included, turns is_share
    // from 0 to 1; today's date or a later one leaves it at 0.
    struct Case {
        int shareDate;
        int expected;
    } cases[] = {{20251231, 1}, {20260101, 0}, {20260102, 0}, {0, 1}};
    for (const Case& c : cases) {
        eng::scenes().resetForTesting();
        registerStartScene();
        eng::scenes().registerScene(start::kNextScene, [] { return std::make_unique<StoryProbe>(); });
        writeText("playerInfo.txt", eng::Json{{"share_date", c.shareDate}, {"is_share", 0}}.dump());
        // Emptied so that the share date has to come from the file just written.
        playerInfoData = eng::Json::object();
        boot();
        EXPECT_EQ(playerInfoData["is_share"], c.expected) << c.shareDate;
        // Memory and file are checked separately, since a chance opened in memory alone would be
        // gone at the next start.
        auto onDisk = eng::parseJson(*readText("playerInfo.txt"));
        EXPECT_EQ((*onDisk)["is_share"], c.expected) << c.shareDate;
    }
}

TEST_F(StartScene, AMissingStoryScenePreventsTheMoveButNothingElse) {
    eng::scenes().resetForTesting();
    registerStartScene();  // no "screen"
    // With no story scene there can be no arrival, so the wait in boot() uses up its whole 3000
    // before the checks.
    boot();
    EXPECT_EQ(eng::scenes().currentName(), "start");
    EXPECT_EQ(server.count("/side/bloomreap/user/register.php"), 1u);
    EXPECT_EQ(eng::driver().findByImage("Default-568h@2x.png").size(), 1u);
}

TEST_F(StartScene, ANewlyReachedChapterOpensWithItsParameters) {
    // Parameters are due when storyPhase is ahead of storyView and growth is at least 60: 3/2/60
    // gives id 3, while 3/2/59 falls one short. In 3/3/500 the chapter was already viewed, and
    // 1/0/500 shows that the first chapter gets none whatever the growth.
    struct Case {
        int storyPhase, storyView, growth;
        eng::Json expected;
    } cases[] = {
        {3, 2, 60, {{"id", 3}, {"first", true}}},
        {3, 2, 75, {{"id", 3}, {"first", true}}},
        {3, 2, 59, nullptr},
        {3, 3, 500, nullptr},
        {1, 0, 500, nullptr},
    };
    for (const Case& c : cases) {
        eng::scenes().resetForTesting();
        registerStartScene();
        eng::scenes().registerScene(start::kNextScene, [] { return std::make_unique<StoryProbe>(); });
        writeText("userInfo.text", R"({"uid":9,"token":"tk"})");
        writeText("playerInfo.txt",
                  eng::Json{{"storyPhase", c.storyPhase}, {"storyView", c.storyView}, {"growth", c.growth}}.dump());
        playerInfoData = eng::Json::object();
        // Cleared in every round, or the count of 1 below would fail from the second case on.
        gArrivals = {};
        boot();
        ASSERT_EQ(gArrivals.count, 1);
        EXPECT_EQ(gArrivals.params, c.expected) << c.storyPhase << "/" << c.storyView << "/" << c.growth;
    }
}

TEST_F(StartScene, OnlyTheInitEventRunsTheSignInStep) {
    // A tester's profile: the director's test mode shows "Debug Mode" once per arrival of the init
    // event, and the other events of user_model (setCache, getCache) do not count as arrivals.
    server.setReply([](const SeenRequest&, int, httplib::Response& res) {
        eng::Json reply = {{"result", true}, {"type", "register"}, {"profile", {{"uid", 9}, {"token", "tk"}, {"is_tested", true}}}};
        res.set_content(reply.dump(), "application/json");
    });
    boot();
    size_t debugAlerts = 0;
    // The comparison adds 1 for a matching alert and 0 for another, so unrelated alerts do not
    // disturb the count.
    for (auto& alert : eng::nativeUi().alerts()) debugAlerts += alert.message == "Debug Mode";
    EXPECT_EQ(debugAlerts, 1u);
    EXPECT_EQ(gArrivals.count, 1);
    // The tester's profile changed app-wide switches, which are put back so that later tests do
    // not run in test mode.
    g::isTested = false;
    g::HitTestAlpha = 0;
}

TEST_F(StartScene, ALaunchStuckOnTheConnectionErrorSignsUpAgainFromTheAlert) {
    server.setReply([](const SeenRequest&, int n, httplib::Response& res) {
        // Requests 0 to 9 fail and the next one succeeds, which gives the 11 sign-ups expected at
        // the end: ten before the alert and one after the button.
        if (n < 10) {
            res.status = 500;
            return;
        }
        eng::Json reply = {{"result", true}, {"type", "register"}, {"profile", {{"uid", 9}, {"token", "tk"}}}};
        res.set_content(reply.dump(), "application/json");
    });
    eng::scenes().gotoScene(start::kName);
    // The loading layer shows while the sign-up is being tried, and goes with the alert.
    runFrames(100);
    EXPECT_TRUE(isModalShown());
    // The wait is long because all ten failed tries have to pass before the alert comes up.
    runFrames(70'000, [&] { return !eng::nativeUi().alerts().empty(); });
    ASSERT_EQ(eng::nativeUi().alerts().size(), 1u);
    runFrames(300);
    EXPECT_FALSE(isModalShown());
    EXPECT_EQ(gArrivals.count, 0);
    EXPECT_EQ(eng::scenes().currentName(), "start");
    eng::nativeUi().pressAlertButton(1);
    EXPECT_TRUE(isModalShown());  // trying again
    runFrames(3000, [&] { return gArrivals.count > 0; });
    EXPECT_EQ(gArrivals.count, 1);
    runFrames(300);
    EXPECT_FALSE(isModalShown());
    EXPECT_EQ(server.count("/side/bloomreap/user/register.php"), 11u);
}
