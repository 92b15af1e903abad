// Hostile server data against the real request client, account and advert adapters: replies that
// never end or are wrong-typed, advert slots no adapter can place, panels opened twice. The game
// goes on, the player's account stays as it was, and nothing a tap needs is left swallowing taps.
#include <cstdio>
#include <regex>

#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/network/fnetwork.h"
#include "Plugin/ads/ads.h"
#include "Plugin/ads/marloAds.h"
#include "Plugin/ads/webviewAds.h"
#include "eng/random.h"
#include "eng/storage.h"
#include "loopback_server.h"
#include "services_fixture.h"

namespace {

const eng::Json kStored{{"uid", 77}, {"token", "tok-abc"}, {"item", 3}};

loopback::Reply json(const std::string& body) { return loopback::Reply::answer(200, body); }

// A reply that goes on for ever (chunked), or one that announces 200 MB and then sends them.
loopback::Reply endless() {
    loopback::Reply reply;
    reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    reply.repeat = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    return reply;
}
loopback::Reply twoHundredMegabytes() {
    loopback::Reply reply;
    reply.raw = "HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n{\"result\":true,\"profile\":{\"uid\":1,\"token\":\"";
    reply.repeat = std::string(0x10000, 'a');
    return reply;
}

class HostileAccount : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        g::urlBase = server.url("/side/bloomreap/");
        g::app_ver = 1;
        g::userInfoDataFile = "userInfo.text";
        writeText(g::userInfoDataFile, kStored.dump());
        stored = *readText(g::userInfoDataFile);
    }
    loopback::Server server;
    std::string stored;
};

TEST_F(HostileAccount, ASignInReplyThatIsEndlessHugeOrWrongTypedLeavesTheAccountAsItWas) {
    struct Case {
        const char* name;
        std::function<loopback::Reply()> reply;
    };
    const Case cases[] = {
        {"an endless body", endless},
        {"200 MB announced and sent", twoHundredMegabytes},
        {"uid not a number", [] { return json(R"({"result":true,"profile":{"uid":"abc","token":5}})"); }},
        {"token not a text", [] { return json(R"({"result":true,"profile":{"uid":7,"token":5}})"); }},
        {"uid a list", [] { return json(R"({"result":true,"profile":{"uid":[7],"token":"t"}})"); }},
        {"no identity", [] { return json(R"({"result":true,"profile":{"item":99}})"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game::resetForTesting();
        server.setHandler([&](const loopback::Request&, int) { return c.reply(); });
        ASSERT_TRUE(eng::driver().alerts().empty());
        const int64_t bytesBefore = server.bytesRepeated();
        const int triesBefore = server.requestCount();
        int announced = 0;
        Listener counter = makeListener([&](const Event& e) { announced += e.name == "user_model-initListener"; });
        Subscription counting = user_model().addEventListener(counter);
        user_model().init("77", "tok-abc");
        EXPECT_EQ(announced, 1);  // the cached account, at once
        // The request client tries again and again and ends with its alert; the game goes on.
        runFrames(70'000, [] { return !eng::driver().alerts().empty(); });
        EXPECT_FALSE(eng::driver().alerts().empty());
        EXPECT_EQ(announced, 1);
        EXPECT_EQ(*readText(g::userInfoDataFile), stored);
        EXPECT_EQ(userInfoData["id"], 77);
        EXPECT_EQ(userInfoData["token"], "tok-abc");
        // Each try of an endless reply stopped at the reply cap (beyond it: what the loopback
        // sockets' buffers took).
        const int64_t perTry = static_cast<int64_t>(eng::maxBodyBytes(eng::HttpBodyKind::Reply)) + 8 * 1024 * 1024;
        EXPECT_LT(server.bytesRepeated() - bytesBefore, (server.requestCount() - triesBefore) * perTry);
    }
}

TEST_F(HostileAccount, AUidWrittenAsDigitsIsStillAnAccount) {
    server.setHandler([](const loopback::Request&, int) {
        return json(R"({"result":true,"type":"init","profile":{"uid":"78","token":"tok-new"}})");
    });
    user_model().init("77", "tok-abc");
    runFrames(5'000, [] { return userInfoData["token"] == "tok-new"; });
    EXPECT_EQ(userInfoData["id"], "78");
    EXPECT_EQ(eng::parseJson(*readText(g::userInfoDataFile)).value()["uid"], "78");
}

class HostileAdverts : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ads().init();
        ASSERT_TRUE(advanceUntil([] { return ads().isInitialized(); }));
        // What the server might name besides its own slots: a slot with a page but no place, and a
        // house advert of a kind the house adapter does not have.
        ads().handleConfiguration(eng::Json{{"ads",
                                             {{{"type", "footer"}, {"service", "nend"}, {"url", base() + "ads/demo/footer.html"}},
                                              {{"type", "play_icon_left"}, {"service", "nend"}, {"url", base() + "ads/demo/footer.html"}},
                                              {{"type", "marlo_ads_right"}, {"service", "marlo"}, {"url", base() + "ads/house/wall.html"}},
                                              {{"type", "affiliate"}, {"service", "marlo"}, {"url", base() + "ads/house/affiliate.html"}}}}});
    }
    static bool onStage(const std::string& name) {
        for (const auto& child : eng::stage()->children())
            if (child->name == name) return true;
        return false;
    }
};

TEST_F(HostileAdverts, SlotsNoAdapterCanPlaceAreRefusedAndTheGameGoesOn) {
    // Any reply may carry `ads_type`: here one the request client receives from a stand-in server.
    loopback::Server injector([](const loopback::Request&, int) { return json(R"({"result":true,"ads_type":"play_icon_left"})"); });
    bool heard = false;
    fnetwork().request(injector.url("/side/bloomreap/notification/init.php"), "POST",
                       [&](const ServerReply&) { heard = true; }, eng::Json::object());
    ASSERT_TRUE(advanceUntil([&] { return heard; }));
    advance(100);
    EXPECT_FALSE(webviewAds().viewOf("play_icon_left"));

    ads().show("marlo_ads_right", {{"x", g::W - 135}, {"y", 120}, {"width", 135}, {"height", 135}});
    advance(900);
    EXPECT_FALSE(marloAds().wallView());
    ads().hide("interstitial");  // takes every shown slot down, the refused ones too
    ads().display("interstitial");

    // The game's own adverts still show.
    ads().show("footer", {{"x", 0}, {"y", g::H - 100}, {"width", g::W}, {"height", 100}});
    auto footer = webviewAds().viewOf("footer");
    ASSERT_TRUE(footer);
    EXPECT_TRUE(advanceUntil([&] { return !footer->isLoading() && footer->contentHeight() > 0; }));
}

TEST_F(HostileAdverts, EachOfTwoAffiliatePanelsClosesItself) {
    ads().show("affiliate");
    advance(820);
    auto first = marloAds().affiliateGroup();
    auto firstWeb = marloAds().affiliateView();
    ASSERT_TRUE(first && firstWeb);
    ads().show("affiliate");
    advance(820);
    auto second = marloAds().affiliateGroup();
    ASSERT_TRUE(second);
    ASSERT_NE(first, second);
    ASSERT_TRUE(advanceUntil([&] { return !firstWeb->isLoading() && firstWeb->contentHeight() > 0; }));
    screenshot("two_affiliate_panels");

    std::string close;
    for (const auto& link : firstWeb->links())
        if (link.find("close") != std::string::npos) close = link;
    ASSERT_FALSE(close.empty());
    firstWeb->followLink(close);
    advance(300);
    EXPECT_TRUE(first->isRemoved());  // its backdrop went with it
    EXPECT_FALSE(second->isRemoved());

    screenshot("one_affiliate_panel_left");
    ASSERT_TRUE(eng::driver().tapImage("Plugin/ads/Images/closeIcon.png"));
    advance(300);
    EXPECT_TRUE(second->isRemoved());
    EXPECT_FALSE(onStage("marlo-affiliate"));  // nothing left to swallow taps
}

TEST_F(HostileAdverts, ARewardedVideoSessionIsNotTheSeededGeneratorsToGuess) {
    eng::device().setPlatformName("Android");
    auto session = [] {
        eng::random().seed(42);
        webviewAds().showRewardedVideo(base() + "ads/video.php");
        return eng::readFile(eng::storage().path(WebviewAds::kSessionFile)).value_or("");
    };
    std::string a = session(), b = session();
    EXPECT_TRUE(std::regex_match(a, std::regex("[a-z0-9]{7}"))) << a;
    EXPECT_TRUE(std::regex_match(b, std::regex("[a-z0-9]{7}"))) << b;
    EXPECT_NE(a, b);  // the same seed, yet another session
}

} // namespace
