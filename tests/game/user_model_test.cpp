/*
 * Drives the account model against a stub HTTP server and a cache file on disk, covering sign-up,
 * a returning player's start, profile conversion, retries, alerts and logout. The fixture points
 * the app's globals at the stub and records the events the model dispatches. A test typically
 * calls the model, runs frames until the reply has been handled, then compares the recorded
 * events, the requests the stub saw, the cache file and userInfoData. The last test uses no
 * fixture and expects the process to die.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "Module/print/print.h"
#include "eng/device.h"
#include "eng/native_ui.h"
#include "game_fixture.h"

namespace {

// Keys in extra overwrite the defaults or are added to them: profile({{"item", 9}}) keeps uid 77
// and token tok-abc but carries item 9.
eng::Json profile(eng::Json extra = eng::Json::object()) {
    eng::Json p = {{"uid", 77}, {"token", "tok-abc"}, {"item", 3}};
    for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
}

class Account : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The stub is a member, so it already exists when SetUp runs and can give its address. The
        // globals must be in place before a test body makes its first request.
        g::urlBase = server.base();
        g::app_ver = 1;
        g::userInfoDataFile = "userInfo.text";
        g::device_id = "dev-1";
        recording = user_model().addEventListener(recorder);
    }
    void TearDown() override {
        // The subscription ends before the base teardown, so whatever that dispatches no longer
        // lands in events.
        recording.reset();
        GameTest::TearDown();
    }
    // The recorder also keeps the setCache, getCache and logout events; this picks out the ones
    // that announce an account.
    std::vector<Event> initEvents() const {
        std::vector<Event> out;
        for (auto& e : events)
            if (e.name == "user_model-initListener") out.push_back(e);
        return out;
    }
    // A missing file and one that does not parse both give an empty Json value, so a comparison
    // with a profile simply fails instead of throwing.
    eng::Json cacheFile() const {
        auto text = readText("userInfo.text");
        return text ? eng::parseJson(*text).value_or(eng::Json()) : eng::Json();
    }

    // The default server: the path decides the reply's type, "register" for register.php and
    // "init" for anything else. Its profile has item 3, so a test that caches another item can
    // tell which profile was applied. Tests that need failures replace it with setReply.
    StubServer server{[](const SeenRequest& seen, int, httplib::Response& res) {
        eng::Json reply = {{"result", true}, {"type", seen.path.ends_with("register.php") ? "register" : "init"},
                           {"profile", profile()}};
        res.set_content(reply.dump(), "application/json");
    }};
    // Declared before the recorder and the subscription: members are destroyed in reverse order,
    // so the vector outlives the listener that writes to it.
    std::vector<Event> events;
    Listener recorder = makeListener([this](const Event& e) { events.push_back(e); });
    Subscription recording;
};

} // namespace

TEST_F(Account, FirstStartRegistersOnce) {
    user_model().register_();
    runFrames(5000, [&] { return !initEvents().empty(); });
    // The first run stops at the init event; the extra second gives a second request or event time
    // to show up.
    runFrames(1000);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/side/bloomreap/user/register.php");
    const auto& fields = requests[0].fields;
    EXPECT_EQ(fields.find("app_ver")->second, "1");
    EXPECT_EQ(fields.find("platform")->second, eng::device().platformName());
    EXPECT_TRUE(fields.count("model"));
    EXPECT_TRUE(fields.count("platform_ver"));
    // Registration sends the device id as __device_id, while init sends it as device_id. No uid
    // goes along, since the server has yet to assign one.
    EXPECT_EQ(fields.find("__device_id")->second, "dev-1");
    EXPECT_FALSE(fields.count("uid"));

    auto inits = initEvents();
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0]["type"], "register");
    // The event and the cache file carry the profile as the server sent it; only userInfoData
    // renames uid to id.
    EXPECT_EQ(inits[0]["data"], profile());
    EXPECT_EQ(cacheFile(), profile());
    EXPECT_EQ(userInfoData["id"], 77);
    EXPECT_EQ(userInfoData["token"], "tok-abc");

    // setCache, getCache, then initListener.
    std::vector<std::string> names;
    for (auto& e : events) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"user_model-setCache", "user_model-getCache", "user_model-initListener"}));

    struct stat info {};
    ASSERT_EQ(::stat((folders.documents() / "userInfo.text").c_str(), &info), 0);
    // The mask drops the file type bits. 0600 lets the owner alone read and write the file, which
    // holds the account token.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Account, ReturningPlayerHearsTheCacheAtOnceThenTheServer) {
    // The cached item 9 differs from the server's 3, so the two checks of userInfoData below show
    // which profile is in force at each point.
    writeText("userInfo.text", profile({{"item", 9}, {"uid", 77}}).dump());
    user_model().init("77", "tok-abc");
    // The cached profile is announced before init returns.
    auto inits = initEvents();
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0]["type"], "cacheData");
    EXPECT_EQ(userInfoData["item"], 9);

    runFrames(5000, [&] { return initEvents().size() == 2; });
    inits = initEvents();
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[1]["type"], "init");
    EXPECT_EQ(userInfoData["item"], 3);  // the server's profile replaces the cached one
    EXPECT_EQ(cacheFile(), profile());

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/side/bloomreap/user/init.php");
    EXPECT_EQ(requests[0].fields.find("token")->second, "tok-abc");
    EXPECT_EQ(requests[0].fields.find("uid")->second, "77");
    EXPECT_EQ(requests[0].fields.find("device_id")->second, "dev-1");
    EXPECT_FALSE(requests[0].fields.count("__device_id"));
}

// The first case shows the defaults for absent fields. In the second, numeric strings become
// numbers ("3" to 3, "12" to 12) and an ads_stage that is no number falls back to 0. In the third,
// an item that is no number is left out altogether, not set to 0.
TEST_F(Account, ProfileConversions) {
    struct Case {
        eng::Json profile;
        eng::Json expected;  // fields of userInfoData
    } cases[] = {
        {{{"uid", 1}, {"token", "t"}},
         {{"id", 1}, {"token", "t"}, {"ads_type", "banner"}, {"interstitial", 0}, {"ads_stage", 0}, {"recover_type", "reward"}}},
        {{{"uid", "u"}, {"token", "t"}, {"interstitial", "3"}, {"ads_stage", "x"}, {"item", "12"}, {"ads_type", "icon"},
          {"recover_type", "share"}, {"is_incentive", true}, {"is_block", 0}},
         {{"id", "u"}, {"token", "t"}, {"interstitial", 3}, {"ads_stage", 0}, {"item", 12}, {"ads_type", "icon"},
          {"recover_type", "share"}, {"is_incentive", true}, {"is_block", 0}}},
        {{{"uid", 2}, {"token", "t"}, {"item", "lots"}},
         {{"id", 2}, {"token", "t"}, {"ads_type", "banner"}, {"interstitial", 0}, {"ads_stage", 0}, {"recover_type", "reward"}}},
    };
    for (const Case& c : cases) {
        // The whole object is compared, so a field left from the case before, such as
        // is_incentive, must not linger.
        userInfoData = eng::Json::object();
        writeText("userInfo.text", c.profile.dump());
        user_model().getCache();
        EXPECT_EQ(userInfoData, c.expected) << c.profile.dump();
    }
}

// A profile reaches the globals in two steps, setCache to store it and getCache to apply it. A
// later false does not clear g::isTested.
TEST_F(Account, TestModeStaysOnOnceTheServerSwitchesItOn) {
    user_model().setCache(profile({{"is_tested", true}}));
    user_model().getCache();
    EXPECT_TRUE(g::isTested);
    user_model().setCache(profile({{"is_tested", false}}));
    user_model().getCache();
    EXPECT_TRUE(g::isTested);
}

TEST_F(Account, RefusedOrBrokenRepliesChangeNothing) {
    writeText("userInfo.text", profile().dump());
    user_model().getCache();
    const eng::Json before = userInfoData;
    // Five ways to be unusable: refused, not JSON, no result, no profile, and not an object. The
    // refused reply carries uid 1 and token x, so applying it by mistake would show in both
    // comparisons.
    for (const char* body : {R"({"result":false,"profile":{"uid":1,"token":"x"}})", "not json", R"({"profile":{"uid":1}})",
                             R"({"result":true})", "[1,2]"}) {
        // The replies skip the network. Text that does not parse arrives here as an empty Json
        // value.
        user_model().handleReply(eng::parseJson(body).value_or(eng::Json()));
        EXPECT_EQ(cacheFile(), profile()) << body;
        EXPECT_EQ(userInfoData, before) << body;
    }
    EXPECT_TRUE(initEvents().empty());
}

TEST_F(Account, TheTokenNeverReachesTheDebugOutput) {
    std::vector<std::string> lines;
    auto saved = g::print;
    g::print = [&](const std::vector<std::string>& values) {
        for (auto& v : values) lines.push_back(v);
    };
    g::isDebug = true;
    // Called again after each change of g::isDebug, here and at the end, so that print follows the
    // flag.
    loadPrintModule(g::isDebug);
    // The cached token differs from the server's tok-abc, so the search below covers both sources.
    writeText("userInfo.text", profile({{"token", "secret-from-cache"}}).dump());
    user_model().init("77", "secret-from-cache");
    runFrames(5000, [&] { return initEvents().size() == 2; });
    // The token is offered both inside dumped text and as a field of an object, since print has to
    // hide it in either form.
    print("profile", cacheFile().dump(), userInfoData);
    print(userInfoData);
    // Put back before the assertions: the replacement refers to the local lines, and a failing
    // ASSERT would return with it still installed.
    g::print = saved;
    g::isDebug = false;
    loadPrintModule(g::isDebug);
    // Without any output the loop below would pass without checking a thing.
    ASSERT_FALSE(lines.empty());
    for (auto& line : lines) {
        EXPECT_EQ(line.find("secret-from-cache"), std::string::npos) << line;
        EXPECT_EQ(line.find("tok-abc"), std::string::npos) << line;
    }
}

TEST_F(Account, ForcedLogoutKeepsThePlayersFiles) {
    writeText("userInfo.text", profile().dump());
    writeText("playerInfo.txt", R"({"melo":4})");
    writeText("deal/abc.json", "{}");
    // Logout announces itself through an event and leaves the account cache, the save file and the
    // deal folder as they were.
    user_model().logout();
    EXPECT_EQ(cacheFile(), profile());
    EXPECT_EQ(readText("playerInfo.txt"), std::string(R"({"melo":4})"));
    EXPECT_TRUE(readText("deal/abc.json").has_value());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "user_model-logout");
}

TEST_F(Account, ASignUpReplyWithoutAUsableProfileIsTriedAgain) {
    server.setReply([](const SeenRequest&, int n, httplib::Response& res) {
        // n counts requests from 0, so the first three get a page of HTML, a reply without a
        // profile and one whose profile is an array. No error status is set, so the content alone
        // must cause the retry; the fourth request succeeds.
        const char* bodies[] = {"<html>busy</html>", R"({"result":true,"type":"register"})",
                                R"({"result":true,"type":"register","profile":[1]})"};
        if (n < 3)
            res.set_content(bodies[n], "text/html");
        else
            res.set_content(eng::Json{{"result", true}, {"type", "register"}, {"profile", profile()}}.dump(),
                            "application/json");
    });
    const int64_t start = eng::clock().millis();
    user_model().register_();
    runFrames(30'000, [&] { return !initEvents().empty(); });
    EXPECT_EQ(initEvents().size(), 1u);
    EXPECT_EQ(server.count("/side/bloomreap/user/register.php"), 4u);
    EXPECT_EQ(cacheFile(), profile());
    // Three failures mean three waits of at least 6 s each, 18 s in all on the engine's clock.
    EXPECT_GE(eng::clock().millis() - start, 3 * 6'000);  // retried like a bad status
}

TEST_F(Account, ARefusalIsNotRetried) {
    server.setReply([](const SeenRequest&, int, httplib::Response& res) {
        res.set_content(R"({"result":false})", "application/json");
    });
    user_model().register_();
    // Longer than the 6 s wait between tries, so a retry would have reached the server by now.
    runFrames(20'000);
    EXPECT_EQ(server.count("/side/bloomreap/user/register.php"), 1u);
    EXPECT_TRUE(initEvents().empty());
}

TEST_F(Account, TheConnectionErrorAlertsButtonSignsUpAgain) {
    server.setReply([](const SeenRequest&, int n, httplib::Response& res) {
        // Requests 0 to 9 fail, which uses up the tries and brings the alert. The eleventh is the
        // one the alert's button sends, and it succeeds.
        if (n < 10)
            res.status = 500;
        else
            res.set_content(eng::Json{{"result", true}, {"type", "register"}, {"profile", profile()}}.dump(),
                            "application/json");
    });
    user_model().register_();
    runFrames(120'000, [&] { return !eng::nativeUi().alerts().empty(); });
    ASSERT_EQ(eng::nativeUi().alerts().size(), 1u);
    EXPECT_EQ(eng::nativeUi().alerts()[0].message, kConnectionErrorMessage);
    EXPECT_TRUE(initEvents().empty());
    EXPECT_TRUE(eng::nativeUi().pressAlertButton(1));
    runFrames(5'000, [&] { return !initEvents().empty(); });
    EXPECT_EQ(initEvents().size(), 1u);
    EXPECT_EQ(server.count("/side/bloomreap/user/register.php"), 11u);
}

TEST_F(Account, AReturningPlayersAlertOnlyInforms) {
    server.setReply([](const SeenRequest&, int, httplib::Response& res) { res.status = 500; });
    writeText("userInfo.text", profile().dump());
    user_model().init("77", "tok-abc");
    ASSERT_EQ(initEvents().size(), 1u);  // the cached account goes on without the server
    runFrames(120'000, [&] { return !eng::nativeUi().alerts().empty(); });
    ASSERT_EQ(eng::nativeUi().alerts().size(), 1u);
    EXPECT_TRUE(eng::nativeUi().pressAlertButton(1));
    // Pressing the button only closes the alert here: after another 20 s the count is still the
    // ten requests made before it.
    runFrames(20'000);
    EXPECT_EQ(server.count("/side/bloomreap/user/init.php"), 10u);
    EXPECT_TRUE(eng::nativeUi().alerts().empty());
}

TEST_F(Account, ACacheFileThatDoesNotParseIsKeptAside) {
    // The text breaks off inside the token, as after an interrupted write.
    writeText("userInfo.text", R"({"uid":77,"token":"tok-a)");
    EXPECT_FALSE(user_model().readCache());
    EXPECT_FALSE(readText("userInfo.text"));
    // The damaged text is kept whole under a new name. The suffix is the clock in whole seconds:
    // 1'700'000'000'000 ms gives 1700000000.
    EXPECT_EQ(readText("userInfo.text.damaged-1700000000"), std::string(R"({"uid":77,"token":"tok-a)"));
}

TEST(AccountDeathTest, SetCacheNeedsAProfile) {
    // The statement runs in a child process, and the text is matched against what that process
    // writes to stderr.
    EXPECT_DEATH(user_model().setCache(nullptr), "Fatal Error : not found data");
}
