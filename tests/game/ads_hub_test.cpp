// The ads hub: its configuration, the retries before it, routing to the adapters, hide and display,
// and the two advert networks behind the AdMob and Chartboost adapters (the engine's stand-ins).
#include "Controller/director.h"
#include "Module/library/library.h"
#include "Plugin/ads/admob.h"
#include "Plugin/ads/ads.h"
#include "Plugin/ads/chartboost.h"
#include "Plugin/ads/marloAds.h"
#include "Plugin/ads/webviewAds.h"
#include "Plugin/services.h"
#include "eng/ad_networks.h"
#include "services_fixture.h"

namespace {

// Rests on the foot of the 1136 high screen: 1036 + 100 = 1136.
const eng::Json kFooter{{"x", 0}, {"y", 1036}, {"width", 640}, {"height", 100}};

// Builds a reply body with the slot entries under "ads". The fields of extra are merged in beside
// it at the top level, and would replace "ads" if they had that key.
std::string config(const eng::Json& entries, const eng::Json& extra = eng::Json::object()) {
    eng::Json reply{{"ads", entries}};
    reply.update(extra);
    return reply.dump();
}

class AdsHub : public ServicesTest {
protected:
    // The server's addresses come absolute; a relative page name would be a shipped file.
    static std::string footerPage() { return base() + "ads/demo/footer.html"; }
    // Listens to the hub from the start, so events holds everything it sends in order of arrival.
    // Several tests compare that order or look at the last entry.
    void SetUp() override {
        ServicesTest::SetUp();
        ads().addEventListener([this](const Event& e) { events.push_back(e); }).release();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.name);
        return out;
    }
    std::vector<Event> events;
};

TEST_F(AdsHub, ConfigurationFromTheServerMapsSlotsAndSendsHiddenWall) {
    ads().init();
    // init() only asks for the configuration. The slots can be read once the reply has been
    // handled, so time is moved on until then.
    ASSERT_TRUE(advanceUntil([] { return ads().isInitialized(); }));
    EXPECT_EQ(ads().serviceOf("footer"), "nend");
    EXPECT_EQ(ads().serviceOf("interstitial"), "marlo");
    EXPECT_EQ(ads().serviceOf("wall"), "marlo");  // the server's entry replaces the default
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].name, "hidden_wall");
    EXPECT_EQ(events[0]["result"], false);
    // Every default share text names the game by the title its players know.
    const eng::Json& share = events[0]["share"];
    ASSERT_TRUE(share.contains("std"));
    for (const auto& [type, entry] : share.items()) {
        // A share comment is either one text or a list of texts. Wrapping the single one lets the
        // loop below treat both alike.
        eng::Json comments = entry["comment"].is_array() ? entry["comment"] : eng::Json::array({entry["comment"]});
        for (const auto& comment : comments) {
            EXPECT_NE(comment.get<std::string>().find("《月影花环》"), std::string::npos) << type;
            EXPECT_EQ(comment.get<std::string>().find("Bloomreap"), std::string::npos) << type;
        }
    }
}

TEST_F(AdsHub, AReplyThatIsNotJsonOrLacksAdsKeepsTheDefaults) {
    // Three ways for a reply to be useless: not JSON, a map without "ads", and JSON that is no
    // map.
    for (const std::string body : {"<html>busy</html>", "{\"ads_stage\":\"3\"}", "[1,2]"}) {
        ads().handleConfiguration(decoded(body));
        // A bad reply still counts as an answer: the hub works on with its default slots, and
        // hidden_wall goes out as false.
        EXPECT_TRUE(ads().isInitialized());
        EXPECT_EQ(ads().serviceOf("footer"), "nend") << body;
        EXPECT_EQ(ads().serviceOf("wall"), "applipromotion") << body;
        EXPECT_EQ(ads().switchValue(), "banner");
        EXPECT_EQ(events.back().name, "hidden_wall");
        EXPECT_EQ(events.back()["result"], false);
    }
    // The second body carried a stage of 3, so a 0 here also shows that a value from an earlier
    // reply does not linger.
    EXPECT_EQ(ads().ads_stage(), 0);  // the last reply was not a map
    // Stages are taken as text or as a number.
    ads().handleConfiguration(decoded("{\"ads_stage\":\"3\",\"interstitial_stage\":2}"));
    EXPECT_EQ(ads().ads_stage(), 3);
    EXPECT_EQ(ads().interstitial_stage(), 2);
}

TEST_F(AdsHub, FooterAskedForBeforeALateReplyShowsWithin100MsOfIt) {
    advance(250);
    ads().show("footer", kFooter);
    // The call itself is the first attempt. With no configuration yet the hub keeps the request
    // and tries again by itself.
    EXPECT_EQ(ads().pendingAttempts("footer"), 1);
    advance(350);  // the reply comes at about 600 ms
    ads().handleConfiguration(decoded(config({{{"type", "footer"}, {"service", "nend"}, {"url", footerPage()}}})));
    // The reply does not show the waiting slot directly. The next retry does, which is why another
    // 100 ms have to pass.
    EXPECT_FALSE(webviewAds().viewOf("footer"));
    advance(100);
    auto footer = webviewAds().viewOf("footer");
    ASSERT_TRUE(footer);
    EXPECT_FLOAT_EQ(footer->y, 1036);
    // A successful show sets the count back to 0, and the rectangle given at the start is the one
    // recorded.
    EXPECT_EQ(ads().pendingAttempts("footer"), 0);
    EXPECT_EQ(ads().showing_ads()["footer"], kFooter);
}

TEST_F(AdsHub, AReplyThatNeverComesDropsTheSlotAfterTenTries) {
    ads().show("footer", kFooter);
    advance(2000);
    // Two seconds are enough to use up all ten tries, after which the count stands still.
    EXPECT_EQ(ads().pendingAttempts("footer"), 10);
    // A new call does not start the count again. While there is no configuration it is dropped
    // without being recorded as showing.
    ads().show("footer", kFooter);  // dropped at once
    advance(500);
    EXPECT_EQ(ads().pendingAttempts("footer"), 10);
    EXPECT_FALSE(ads().showing_ads().contains("footer"));
    // Once the configuration is there, the next call shows normally.
    ads().handleConfiguration(decoded(config({{{"type", "footer"}, {"service", "nend"}, {"url", footerPage()}}})));
    ads().show("footer", kFooter);
    // With a configuration present the used-up count no longer blocks the slot, and showing clears
    // it.
    EXPECT_EQ(ads().pendingAttempts("footer"), 0);
    EXPECT_TRUE(webviewAds().viewOf("footer"));
}

TEST_F(AdsHub, HideAndDisplayAroundAPopupBringBackAllButTheRewardedVideo) {
    ads().handleConfiguration(decoded(config({{{"type", "footer"}, {"service", "nend"}, {"url", footerPage()}},
                                      {{"type", "rewardedVideo"}, {"service", "chartboost"}}})));
    ads().show("footer", kFooter);
    ads().show("rewardedVideo");
    // The slot named here is not showing, yet every shown advert goes down: the list is emptied
    // and the footer's view is gone.
    ads().hide("interstitial");
    EXPECT_TRUE(ads().showing_ads().empty());
    EXPECT_FALSE(webviewAds().viewOf("footer"));
    // The footer returns with the rectangle it was first given, so the hub has to remember it
    // while the advert is hidden.
    ads().display("interstitial");
    EXPECT_TRUE(ads().showing_ads().contains("footer"));
    EXPECT_FALSE(ads().showing_ads().contains("rewardedVideo"));
    EXPECT_EQ(ads().showing_ads()["footer"], kFooter);
}

TEST_F(AdsHub, UnrevealReachesOnlyWebViewSlots) {
    ads().handleConfiguration(decoded(config({{{"type", "interstitial"}, {"service", "chartboost"}},
                                      {{"type", "footer"}, {"service", "nend"}, {"url", footerPage()}}})));
    ads().show("interstitial");
    // A Chartboost advert loads before it appears, so the test waits for it before trying to cover
    // it.
    ASSERT_TRUE(advanceUntil([] { return !eng::adStandIn::shown().empty(); }));
    ads().unreveal("interstitial");  // a Chartboost slot: nothing happens
    ASSERT_EQ(eng::adStandIn::shown().size(), 1u);
    EXPECT_EQ(eng::adStandIn::shown()[0].kind, "interstitial");
    ads().show("footer", kFooter);
    ads().unreveal("footer");
    // The view still exists and is only invisible, unlike after hide(), which removes it. reveal()
    // can therefore switch the same view back on.
    EXPECT_FALSE(webviewAds().viewOf("footer")->isVisible);
    // The director hides and restores every shown advert through the hub.
    ads().reveal("footer");
    EXPECT_TRUE(webviewAds().viewOf("footer")->isVisible);
}

TEST_F(AdsHub, TheDirectorAndServerRepliesReachTheHub) {
    services::startAds();  // connects the hub to the director and the library
    ASSERT_TRUE(advanceUntil([] { return ads().isInitialized(); }));
    // No rectangle is passed along this way, so the hub supplies its own: the bottom 100 of the
    // screen.
    showRemoteAds("footer");  // a reply's ads_type
    auto footer = webviewAds().viewOf("footer");
    ASSERT_TRUE(footer);  // the default rectangle: the screen's foot
    EXPECT_FLOAT_EQ(footer->y, g::H - 100);
    director().adsUnreveal();  // a tutorial page or a story popup covers the screen
    EXPECT_FALSE(footer->isVisible);
    // A covered footer still counts as showing, and the pointer taken above stays good through
    // both calls.
    EXPECT_TRUE(ads().showing_ads().contains("footer"));
    director().adsReveal();
    EXPECT_TRUE(footer->isVisible);
}

TEST_F(AdsHub, AnAdmobImpressionOnIosTakesTheOtherAdvertsDownForHalfASecond) {
    // Set before the configuration and the shows, so the hub runs the whole test as on iOS.
    eng::device().setPlatformName("iPhone OS");
    ads().handleConfiguration(decoded(config({{{"type", "interstitial"}, {"service", "admob"}, {"appID", "ca-app"}},
                                      {{"type", "footer"}, {"service", "nend"}, {"url", footerPage()}}})));
    ads().show("footer", kFooter);
    ads().show("interstitial");
    // 300 ms for the load and a frame for the report fit into 340, and the half second has only
    // just begun.
    advance(340);  // loaded at 300 ms, shown, reported a frame later
    EXPECT_FALSE(webviewAds().viewOf("footer"));
    EXPECT_TRUE(ads().showing_ads().contains("interstitial"));
    // Brings the total to 860 ms, past the report plus 500 ms, so the footer is back in its old
    // place.
    advance(520);
    ASSERT_TRUE(webviewAds().viewOf("footer"));
    EXPECT_FLOAT_EQ(webviewAds().viewOf("footer")->y, 1036);
}

TEST_F(AdsHub, TwoAdmobEntriesTheSecondsIdWins) {
    ads().handleConfiguration(decoded(config({{{"type", "header"}, {"service", "admob"}, {"appID", "first-id"}},
                                      {{"type", "footer"}, {"service", "admob"}, {"appID", "second-id"}, {"testMode", true}}})));
    // There is one app id for the whole network. Entries are taken in order, so the later one
    // replaces it, while each slot keeps its own settings such as testMode.
    EXPECT_EQ(ads().admobAppId(), "second-id");
    EXPECT_TRUE(admob().isInitialized());
    EXPECT_EQ(admob().slots()["footer"]["appId"], "second-id");
    EXPECT_EQ(admob().slots()["footer"]["testMode"], true);
    EXPECT_FALSE(chartboost().isInitialized());  // no slot names it
}

TEST_F(AdsHub, AdmobInterstitialShownBeforeItLoadedShowsOnceLoadedAndLoadsTheNext) {
    ads().handleConfiguration(decoded(config({{{"type", "interstitial"}, {"service", "admob"}, {"appID", "ca-app"}}})));
    ads().show("interstitial", {{"x", 5}, {"y", 7}});
    // A show that comes before the load is remembered, not refused, and is carried out when the
    // load arrives.
    EXPECT_TRUE(admob().isPendingShow());
    EXPECT_TRUE(eng::adStandIn::shown().empty());
    advance(400);  // the stand-in loads in 300 ms
    EXPECT_FALSE(admob().isPendingShow());
    ASSERT_EQ(eng::adStandIn::shown().size(), 1u);
    EXPECT_EQ(eng::adStandIn::shown()[0].kind, "interstitial");
    // Picks out the network's own reports, leaving aside hidden_wall. They are gathered before
    // time moves on, so the load of the next advert is not yet among them.
    std::vector<std::string> phases;
    for (const auto& e : events)
        if (e.name == "adsRequest") phases.push_back(e["phase"].get<std::string>());
    EXPECT_EQ(phases, (std::vector<std::string>{"loaded", "shown"}));
    // Another 300 ms load has had time to finish, so the next show would not have to wait.
    advance(400);  // the next one was asked for when this one showed
    EXPECT_TRUE(eng::bannerAdNetwork().isLoaded("interstitial"));
    screenshot("network_interstitial");
    EXPECT_TRUE(eng::adStandIn::close());
    EXPECT_TRUE(eng::adStandIn::shown().empty());
}

TEST_F(AdsHub, TheDesktopStandInFillsAtItsRateAndTheSameWayAfterAReset) {
    // Asks for 100 banners and returns, in order, which of them were filled. Time is moved past
    // the load delay before returning, because the callback writes into the local list.
    auto fills = [this] {
        std::vector<bool> out;
        eng::bannerAdNetwork().init("admob", "ca-app", [&out](const eng::AdEvent& e) {
            // A report without isError is counted as a failure, so a missing field cannot pass for
            // a fill.
            if (e.fields.value("phase", "") == "loaded") out.push_back(!e.fields.value("isError", true));
        });
        for (int i = 0; i < 100; ++i) eng::bannerAdNetwork().load("banner", "unit", false);
        advance(eng::adStandIn::settings().loadDelayMs + 50);
        return out;
    };
    eng::adStandIn::reset();  // the desktop's own rate
    const double rate = eng::adStandIn::settings().fillRate;
    EXPECT_GT(rate, 0.3);
    EXPECT_LT(rate, 1.0);
    const std::vector<bool> first = fills();
    ASSERT_EQ(first.size(), 100u);
    const auto filled = std::count(first.begin(), first.end(), true);
    // For 100 independent draws the standard deviation is at most 5, so a margin of 20 is at least
    // four of them.
    EXPECT_GT(filled, 100 * rate - 20);
    EXPECT_LT(filled, 100 * rate + 20);
    // The reset starts the sequence of fills again, and the second run must match entry by entry,
    // not just in its total.
    eng::adStandIn::reset();
    EXPECT_EQ(fills(), first);
    eng::adStandIn::settings().fillRate = 1;
    const std::vector<bool> all = fills();
    EXPECT_EQ(std::count(all.begin(), all.end(), true), 100);
}

TEST_F(AdsHub, AdmobBannerFailsToLoadAndIsAskedForAgainAtTheNextShow) {
    ads().handleConfiguration(decoded(config({{{"type", "footer"}, {"service", "admob"}, {"appID", "ca-app"}}})));
    // Makes the next load fail and lets later ones through.
    eng::adStandIn::settings().failLoads = 1;
    ads().show("footer", kFooter);
    advance(400);
    EXPECT_TRUE(eng::adStandIn::shown().empty());
    EXPECT_TRUE(events.back()["isError"].get<bool>());
    // A failed load is not tried again by itself in this test. The second show asks anew, and the
    // banner appears once that load is done.
    ads().show("footer", kFooter);
    advance(400);
    ASSERT_EQ(eng::adStandIn::shown().size(), 1u);
    EXPECT_FLOAT_EQ(eng::adStandIn::shown()[0].y, 1036);
    ads().remove("footer");
    EXPECT_TRUE(eng::adStandIn::shown().empty());
}

TEST_F(AdsHub, AdmobRefusesARewardedVideo) {
    ads().handleConfiguration(decoded(config({{{"type", "rewardedVideo"}, {"service", "admob"}, {"appID", "ca-app"}}})));
    ads().show("rewardedVideo");
    advance(400);
    EXPECT_TRUE(eng::adStandIn::shown().empty());
    // Nothing is left waiting either, so no advert can turn up later on.
    EXPECT_FALSE(admob().isPendingShow());
    EXPECT_TRUE(ads().showing_ads().contains("rewardedVideo"));  // the hub still counts it as shown
}

TEST_F(AdsHub, ChartboostWallIsTheMoreAppsPage) {
    ads().handleConfiguration(decoded(config({{{"type", "wall"}, {"service", "chartboost"}, {"appID", "cb"}, {"appSignature", "sig"}}})));
    EXPECT_EQ(chartboost().appId(), "cb");
    EXPECT_EQ(chartboost().appSignature(), "sig");
    ads().show("wall");
    advance(400);
    ASSERT_EQ(eng::adStandIn::shown().size(), 1u);
    EXPECT_EQ(eng::adStandIn::shown()[0].kind, "moreApps");
    // The first entry comes from the configuration. The other three show that the page was loaded
    // by the show itself and reported before and after it appeared.
    EXPECT_EQ(names(), (std::vector<std::string>{"hidden_wall", "cached", "willDisplay", "didDisplay"}));
}

TEST_F(AdsHub, RewardedVideoWatchedToTheEndRewardsAndOneClosedEarlyDoesNot) {
    ads().handleConfiguration(decoded(config({{{"type", "rewardedVideo"}, {"service", "chartboost"}}})));
    // Loads without showing, so the later show() can reach didDisplay within the call, with no
    // time passing.
    ads().prepare("rewardedVideo");
    advance(400);
    EXPECT_EQ(names().back(), "cached");
    ads().show("rewardedVideo");
    EXPECT_EQ(names().back(), "didDisplay");
    advance(6000);
    ASSERT_EQ(eng::adStandIn::shown().size(), 1u);
    // More than 8 s are left after 6, and the reward has come after a further 9.5, so the video
    // runs for over 14 s and at most 15.5.
    EXPECT_GT(eng::adStandIn::shown()[0].remainingMs, 8000);
    screenshot("rewarded_video");
    advance(9500);
    // The reward is given when the time is up, while the video is still on the screen. Closing
    // comes after it as a separate event.
    EXPECT_EQ(names().back(), "reward");
    EXPECT_TRUE(eng::adStandIn::close());
    EXPECT_EQ(names().back(), "closed");

    // Starts the record afresh so that the whole second viewing can be compared. The missing
    // reward is what counts there.
    events.clear();
    ads().show("rewardedVideo");  // not cached: loads, then plays
    advance(400);
    ASSERT_EQ(eng::adStandIn::shown().size(), 1u);
    advance(3000);
    // Only part of the video has played by now, at most about 3.4 s, so removing it leads straight
    // to closed.
    ads().remove("rewardedVideo");  // the player leaves early
    EXPECT_EQ(names(), (std::vector<std::string>{"cached", "willDisplay", "didDisplay", "closed"}));
}

TEST_F(AdsHub, HiddenWallAtStartUpSetsTheSwitchAndTheShareTexts) {
    // The listener has to be in place before the reply comes, as it is what carries hidden_wall
    // into the game's globals.
    services::startAds();  // the start-up listener, then the configuration request
    ASSERT_TRUE(advanceUntil([] { return ads().isInitialized(); }));
    EXPECT_FALSE(g::isDeveloped);  // the server's default hidden_wall is false
    EXPECT_TRUE(g::share_data.contains("std"));
    // With hidden_wall true the incentives go and the interstitial is asked for.
    ads().handleConfiguration(decoded(config(eng::Json::array(), {{"hidden_wall", true}})));
    // This second configuration has an empty list of slots and hidden_wall set to true. It turns
    // the switch on and wipes the share texts that the first reply had filled in.
    EXPECT_TRUE(g::isDeveloped);
    EXPECT_TRUE(g::share_data.is_null());
    EXPECT_TRUE(ads().showing_ads().contains("interstitial"));
}

} // namespace
