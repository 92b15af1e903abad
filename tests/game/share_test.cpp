// Sharing: message preparation from the server's share texts, the service-choice dialog, Twitter
// through the social popup, LINE by its address and its finish on coming back, the daily chance.
#include "Controller/game_services.h"
#include "Controller/playerInfo.h"
#include "Module/library/library.h"
#include "Plugin/ads/ads.h"
#include "Plugin/share/share.h"
#include "eng/analytics.h"
#include "eng/social.h"
#include "services_fixture.h"

namespace {

class ShareTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        playerInfo().init();
        g::share_data = {{"std", {{"comment", {"one @name", "two @name", "three"}}, {"random", true}}},
                         {"ss", {{"comment", {"first", "second", "third"}}}},
                         {"fever", {{"comment", "fever text"}, {"url", "http://x/fever"}, {"image", true}}}};
        line().addEventListener([this](const Event& e) { lineFinished.push_back(e.name); }).release();
    }
    std::vector<std::string> analyticsTypes() const {
        std::vector<std::string> out;
        for (const auto& e : eng::analyticsStandIn::logged())
            if (e.name == "share") out.push_back(e.params.value("type", "") + "/" + e.params.value("page", ""));
        return out;
    }
    std::vector<std::string> lineFinished;
};

TEST_F(ShareTest, MessagesComeFromTheServersShareTexts) {
    // A list with a stage picks that position, 1 being the first.
    EXPECT_EQ(share().prepareMessage({{"type", "ss"}, {"stage", 2}})["message"], "second");
    EXPECT_EQ(share().prepareMessage({{"type", "ss"}, {"stage", "3"}})["message"], "third");
    // A stage the list does not have keeps the caller's message.
    EXPECT_EQ(share().prepareMessage({{"type", "ss"}, {"stage", 9}, {"message", "mine"}})["message"], "mine");
    // A text replaces the message and the entry's link the caller's.
    eng::Json fever = share().prepareMessage({{"type", "fever"}, {"message", "x"}, {"url", "http://mine"}});
    EXPECT_EQ(fever["message"], "fever text");
    EXPECT_EQ(fever["url"], "http://x/fever");
    // No entry for the type: the caller's message, with the placeholders filled.
    EXPECT_EQ(share().prepareMessage({{"type", "clear"}, {"message", "@name got @rarity!"}, {"name", "Mia"}})["message"],
              "Mia got !");
}

TEST_F(ShareTest, RandomCommentsAreDrawnFromTheWholeListAndNamePlaceholdersGo) {
    std::set<std::string> drawn;
    for (int i = 0; i < 60; ++i) drawn.insert(share().prepareMessage({{"type", "std"}, {"stage", 2}})["message"]);
    EXPECT_EQ(drawn, (std::set<std::string>{"one ", "two ", "three"}));
}

TEST_F(ShareTest, LineAddressesFollowThePlatformAndItsVersion) {
    const std::string message = "花 a", link = "http://x/sc.php";
    struct Case {
        const char* platform;
        const char* version;
        bool serverPage;
    };
    for (const Case& c : {Case{"Android", "12", false}, Case{"iPhone OS", "8.4", false}, Case{"iPhone OS", "9.0", true},
                          Case{"iPhone OS", "12.1", true}}) {
        eng::device().setPlatformName(c.platform);
        eng::device().setOsVersion(c.version);
        std::string expected = c.serverPage
                                   ? g::urlBase + "line.php?line_message=" + *url_encode(message + link)
                                   : "line://msg/text/" + *url_encode(message + "\u3000" + link);
        EXPECT_EQ(Share::lineAddress(message, link), expected) << c.platform << " " << c.version;
    }
}

TEST_F(ShareTest, LineCountsAsDoneOnlyWhenThePlayerWasAwayMoreThanTenSeconds) {
    std::vector<eng::Json> results;
    share().line({{"type", "std"}, {"message", "m"}, {"url", "http://x"}},
                 [&](const Event& e) { results.push_back(eng::Json{{"name", e.name}, {"fields", e.fields}}); });
    ASSERT_EQ(eng::driver().openedUrls().size(), 1u);
    EXPECT_EQ(eng::driver().openedUrls()[0].rfind("line://msg/text/", 0), 0u);
    EXPECT_TRUE(share().line_share_tap());
    EXPECT_EQ(analyticsTypes(), std::vector<std::string>{"line/std"});

    eng::driver().suspend();
    advance(5000);
    eng::driver().resume();
    EXPECT_TRUE(lineFinished.empty());
    EXPECT_TRUE(share().line_share_tap());  // still pending
    advance(2100);
    EXPECT_FALSE(share().isWatching());  // two seconds after a resume it stops watching

    share().line({{"type", "std"}, {"message", "m"}});  // watching again
    eng::driver().suspend();
    advance(11000);
    eng::driver().resume();
    EXPECT_EQ(lineFinished, std::vector<std::string>{"line-post-finish"});
    EXPECT_FALSE(share().line_share_tap());
    ASSERT_TRUE(results.empty());  // the second call gave no listener

    // A later Twitter share with a long absence gives no second finish.
    share().twitter({{"type", "std"}});
    eng::driver().suspend();
    advance(60000);
    eng::driver().resume();
    EXPECT_EQ(lineFinished.size(), 1u);
}

TEST_F(ShareTest, AFinishedLineShareLooksLikeASentPostToTheCaller) {
    std::vector<Event> results;
    share().line({{"type", "std"}}, [&](const Event& e) { results.push_back(e); });
    eng::driver().suspend();
    advance(11000);
    eng::driver().resume();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].name, "popup");
    EXPECT_EQ(results[0]["type"], "social");
    EXPECT_EQ(results[0]["action"], "sent");
    EXPECT_EQ(results[0]["limitReached"], "nil");
}

TEST_F(ShareTest, TwitterPostsThroughTheSocialPopupWithoutThePictureTheServerReplaces) {
    eng::device().setPlatformName("iPhone OS");
    std::vector<std::string> actions;
    share().twitter({{"type", "fever"}, {"service", "share"}, {"image", {{"filename", "share.jpg"}, {"dir", "documents"}}}},
                    [&](const Event& e) { actions.push_back(e["action"].get<std::string>()); });
    auto popups = eng::driver().socialPopups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].options.service, "twitter");  // every platform but Android posts to Twitter
    EXPECT_EQ(popups[0].options.message, "fever text");
    EXPECT_EQ(popups[0].options.urls, std::vector<std::string>{"http://x/fever"});
    EXPECT_TRUE(popups[0].options.images.empty());  // the server's entry has a picture of its own
    EXPECT_EQ(popups[0].options.tags, "Kestrel");
    EXPECT_EQ(analyticsTypes(), (std::vector<std::string>{"twitter/", "twitter/fever"}));
    ASSERT_TRUE(eng::driver().answerSocialPopup("sent"));
    EXPECT_EQ(actions, std::vector<std::string>{"sent"});
    ASSERT_EQ(eng::socialStandIn::sent().size(), 1u);  // headless: recorded instead of opened
    EXPECT_EQ(eng::socialStandIn::sent()[0].message, "fever text");

    // On Android the caller's service stands, and a picture without a server image is attached.
    eng::device().setPlatformName("Android");
    share().twitter({{"type", "std"}, {"image", {{"filename", "share/banner/1.jpg"}}}});
    popups = eng::driver().socialPopups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].options.service, "share");
    ASSERT_EQ(popups[0].options.images.size(), 1u);
    EXPECT_NE(popups[0].options.images[0].find("share/banner/1.jpg"), std::string::npos);
    ASSERT_TRUE(eng::driver().answerSocialPopup("cancelled"));
    EXPECT_EQ(eng::socialStandIn::sent().size(), 1u);
}

TEST_F(ShareTest, TheServiceChoiceDialogUsesItsExactTexts) {
    struct Case {
        eng::Json options;
        std::string title, message;
    };
    const std::vector<Case> cases = {
        {{{"fever", true}, {"recover", true}}, std::string("☆狂热时间☆") + std::string(12, '\0'),
         "分享进入狂热时间" + std::string(21, ' ')},
        {{{"recover", true}}, "☆狂热回复☆" + std::string(9, ' '), "分享回复狂热时间" + std::string(21, ' ')},
        {eng::Json::object(), "SNS分享" + std::string(3, ' '), "请选择分享的SNS" + std::string(18, ' ')},
    };
    for (const Case& c : cases) {
        share().post(c.options);
        auto alerts = eng::driver().alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, c.title);
        EXPECT_EQ(alerts[0].message, c.message);
        EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"其他的SNS", "LINE", "返回"}));  // Android
        ASSERT_TRUE(eng::driver().pressAlert(3));  // back: nothing happens
        EXPECT_TRUE(eng::driver().socialPopups().empty());
        EXPECT_TRUE(eng::driver().openedUrls().empty());
    }
    eng::device().setPlatformName("iPhone OS");
    eng::device().setOsVersion("12.0");
    share().post({{"type", "std"}});
    EXPECT_EQ(eng::driver().alerts()[0].buttons[0], "Twitter");
    ASSERT_TRUE(eng::driver().pressAlert(2));  // LINE
    ASSERT_EQ(eng::driver().openedUrls().size(), 1u);
    EXPECT_EQ(eng::driver().openedUrls()[0].rfind(g::urlBase + "line.php?line_message=", 0), 0u);
    EXPECT_TRUE(share().line_share_tap());
    share().post({{"type", "std"}});
    ASSERT_TRUE(eng::driver().pressAlert(1));  // Twitter
    ASSERT_EQ(eng::driver().socialPopups().size(), 1u);
    EXPECT_EQ(eng::driver().socialPopups()[0].options.service, "twitter");
    EXPECT_EQ(analyticsTypes(), (std::vector<std::string>{"line/std", "twitter/", "twitter/std"}));
}

TEST_F(ShareTest, TheDailyChanceOpensOncePerDay) {
    EXPECT_EQ(share().check(), 0);  // a first start: share_date 0
    EXPECT_EQ(playerInfoData["is_share"], 1);
    share().save();
    EXPECT_EQ(playerInfoData["share_date"], 20260101);
    EXPECT_EQ(playerInfoData["is_share"], 0);
    EXPECT_EQ(share().check(), -1);
    EXPECT_EQ(playerInfoData["is_share"], 0);
    advance(24 * 3600 * 1000LL);
    EXPECT_EQ(share().check(), 0);
    EXPECT_EQ(playerInfoData["is_share"], 1);
}

} // namespace

// The server's own share texts, as the game picks them: the phase-clear post names the chapter just
// read (the game passes the new phase, so position p of the list is chapter p - 1), and the
// "recover" texts, which both the flower refill and the fever's return post, promise neither.
TEST_F(ShareTest, TheServersDefaultTextsSayWhatThePlayerDid) {
    eng::Json served;
    auto subscription = ads().addEventListener([&](const Event& e) {
        if (e.name == "hidden_wall" && e.has("share")) served = e["share"];
    });
    ads().init();
    ASSERT_TRUE(advanceUntil([&] { return served.is_object(); }));
    g::share_data = served;
    for (int phase = 2; phase <= 12; ++phase) {
        SCOPED_TRACE(phase);
        const std::string message = share().prepareMessage(game_services::shareRecord("clear", phase))["message"];
        const std::string expected = phase == 12 ? "读完了全部11章" : "读完了第" + std::to_string(phase - 1) + "章";
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    for (int i = 0; i < 40; ++i) {
        const std::string message = share().prepareMessage(game_services::shareRecord("recover", 3))["message"];
        for (const char* promise : {"花朵", "花又", "花田", "狂热"}) EXPECT_EQ(message.find(promise), std::string::npos) << message;
    }
}
