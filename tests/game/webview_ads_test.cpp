// Web-view adverts (banners and icons from the server's advert pages) and the rewarded video through
// the browser, against the real server.
#include "Plugin/ads/ads.h"
#include "Plugin/ads/webviewAds.h"
#include "eng/ad_networks.h"
#include "eng/app_events.h"
#include "eng/crypto.h"
#include "eng/social.h"
#include "eng/storage.h"
#include "services_fixture.h"

namespace {

// Keeps the web-view adverts' events out of all that ads() dispatches. Display events bear the
// name webviewAds, while video results are named reward, failed or closed and have webviewAds as
// their type, so the filter looks at both.
class WebviewAdsTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Releasing the returned handle keeps the listener registered; otherwise the temporary
        // would end the subscription with this statement.
        ads().addEventListener([this](const Event& e) {
            if (e.name == "webviewAds" || e["type"] == "webviewAds") events.push_back(e);
        }).release();
        ads().init();
        // The tests show adverts straight away, so initialization has to be complete before they
        // start.
        ASSERT_TRUE(advanceUntil([] { return ads().isInitialized(); }));
    }
    // A page that fails also stops loading, but with a content height of 0, so both conditions are
    // needed to tell that something was painted.
    bool loaded(const std::shared_ptr<eng::WebView>& view) {
        return advanceUntil([&] { return view && !view->isLoading() && view->contentHeight() > 0; });
    }
    std::vector<Event> events;
};

TEST_F(WebviewAdsTest, FooterTapOpensOutsideAndAFreshAdvertTakesItsPlace) {
    eng::Json rect{{"x", 0}, {"y", g::H - 100}, {"width", g::W}, {"height", 100}, {"service", "nend"}};
    ads().show("footer", rect);
    auto footer = webviewAds().viewOf("footer");
    ASSERT_TRUE(footer);
    ASSERT_TRUE(loaded(footer));
    EXPECT_EQ(events.back().name, "webviewAds");
    EXPECT_EQ(events.back()["phase"], "showed");
    EXPECT_EQ(events.back()["ads_type"], "footer");
    EXPECT_FLOAT_EQ(footer->y, g::H - 100);
    screenshot("footer_banner");

    // A finger on the banner follows its link.
    std::string target = footer->linkAt(g::W / 2, 50);
    ASSERT_NE(target.find("offer.php"), std::string::npos) << target;
    // The same spot as in linkAt above, which counts from the view's own top: the banner starts at
    // g::H - 100, so 50 down is g::H - 50 on the screen.
    eng::driver().tap(g::W / 2, g::H - 50);
    EXPECT_EQ(eng::driver().openedUrls(), std::vector<std::string>{target});
    EXPECT_TRUE(footer->isRemoved());
    // The tapped view is removed at once, but its replacement is looked for only after a moment
    // has passed.
    advance(50);
    auto fresh = webviewAds().viewOf("footer");
    ASSERT_TRUE(fresh);
    // It must be another view, in the same rectangle as the one that was tapped.
    EXPECT_NE(fresh, footer);
    EXPECT_FLOAT_EQ(fresh->y, g::H - 100);
    EXPECT_FLOAT_EQ(fresh->width(), g::W);
    EXPECT_TRUE(loaded(fresh));
}

TEST_F(WebviewAdsTest, APageThatFailsToLoadShowsNothingAndIsTriedAgainAtTheNextShow) {
    // The server answers 404 for this page.
    ads().handleConfiguration(decoded(
        eng::Json{{"ads", {{{"type", "header"}, {"service", "nend"}, {"url", base() + "ads/demo/missing"}}}}}.dump()));
    ads().show("header");
    auto first = webviewAds().viewOf("header");
    ASSERT_TRUE(first);
    // Loading ends for a failed page too, so this waits for the 404 without calling loaded(),
    // which would never come true.
    ASSERT_TRUE(advanceUntil([&] { return !first->isLoading(); }));
    EXPECT_EQ(first->contentHeight(), 0);  // nothing painted
    ads().show("header");
    auto second = webviewAds().viewOf("header");
    // The failed view is not reused: the second show removes it and starts a new request.
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isRemoved());
    EXPECT_TRUE(second->isLoading());  // asked again
}

TEST_F(WebviewAdsTest, IconWithoutOptionsUsesItsDefaultRectangleAndUnrevealHidesIt) {
    ads().show("icon");
    auto icon = webviewAds().viewOf("icon");
    ASSERT_TRUE(icon);
    EXPECT_FLOAT_EQ(icon->x, 0);
    // The default rectangle spans the full width, starts 10 below the middle of the screen and is
    // 120 high.
    EXPECT_FLOAT_EQ(icon->y, g::H / 2 + 10);
    EXPECT_FLOAT_EQ(icon->width(), g::W);
    EXPECT_FLOAT_EQ(icon->height(), 120);
    // Unreveal and reveal only switch visibility on the same view; remove takes the view down and
    // drops its entry from showing_ads.
    ads().unreveal("icon");
    EXPECT_FALSE(icon->isVisible);
    ads().reveal("icon");
    EXPECT_TRUE(icon->isVisible);
    ads().remove("icon");
    EXPECT_TRUE(icon->isRemoved());
    EXPECT_FALSE(ads().showing_ads().contains("icon"));
}

TEST_F(WebviewAdsTest, PrepareAnswersWhetherTheSlotHasAPage) {
    ads().prepare("footer");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["response"], "prepared");
    // Asks the web-view module directly for a slot it has no page for. The answer is a fail event
    // that names the slot.
    webviewAds().prepare("no_such_slot");
    EXPECT_EQ(events.back()["phase"], "fail");
    EXPECT_EQ(events.back()["ads_type"], "no_such_slot");
}

// The browser stand-in plays the server's video page to its end and hands the return address back.
TEST_F(WebviewAdsTest, RewardedVideoRewardsOnceForItsSession) {
    ads().show("rewardedVideo");
    // Showing the video writes a session of seven lowercase letters or digits to a file, and the
    // same value goes into the page's address.
    auto session = eng::readFile(eng::storage().path(WebviewAds::kSessionFile));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->size(), 7u);
    EXPECT_EQ(session->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    ASSERT_EQ(eng::driver().openedUrls().size(), 1u);
    EXPECT_EQ(eng::driver().openedUrls()[0], base() + "ads/video.php?session=" + *session);

    std::string returned;
    // Catches the address the browser hands back so that it can be replayed below. The listener
    // refers to a local variable, so it is removed as soon as the reward is in.
    int listener = eng::appEvents().addListener([&](const eng::AppEvent& e) {
        if (e.type == eng::AppEvent::Type::OpenUrl) returned = e.url;
    });
    ASSERT_TRUE(advanceUntil([&] { return !events.empty(); }));
    eng::appEvents().removeListener(listener);
    EXPECT_EQ(events.back().name, "reward");
    EXPECT_EQ(events.back()["type"], "webviewAds");
    // The reward deletes the stored session, which is what makes it good for one use.
    EXPECT_FALSE(eng::readFile(eng::storage().path(WebviewAds::kSessionFile)));
    // rfind with position 0 matches only at the start, so this tests for the prefix.
    ASSERT_EQ(returned.rfind("bloomreap://reward?", 0), 0u) << returned;

    // The same address again: the session is spent.
    eng::app().openedThroughUrl(returned);
    EXPECT_EQ(events.back().name, "failed");
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(WebviewAdsTest, ReturnAddressesThatDoNotMatchTheSessionGiveNoReward) {
    eng::browserStandIn::setFollowPages(false);
    ads().show("rewardedVideo");
    std::string session = eng::readFile(eng::storage().path(WebviewAds::kSessionFile)).value_or("");
    ASSERT_EQ(session.size(), 7u);
    const std::string solt = "abc123";
    // The hash is SHA-256 over the session followed directly by the solt, written as 64 hex
    // digits.
    const std::string good = eng::sha256Hex(session + solt);
    // The right hash with its last digit changed (to another digit whatever it was).
    const std::string wrong = good.substr(0, 63) + (good.back() == '0' ? '1' : '0');
    // Correct for the session zzzzzzz, so only the comparison with the stored session can refuse
    // it.
    const std::string otherSession = eng::sha256Hex(std::string("zzzzzzz") + solt);
    for (const std::string& address : {
             "bloomreap://reward?solt=" + solt + "&hash=" + wrong + "&session=" + session,  // wrong hash
             "bloomreap://reward?solt=" + solt + "&hash=" + otherSession + "&session=zzzzzzz",  // another session
             "bloomreap://reward?hash=" + good + "&session=" + session,                          // no solt
             std::string("bloomreap://reward?solt=") + solt + "&session=" + session,              // no hash
         }) {
        eng::app().openedThroughUrl(address);
        EXPECT_EQ(events.back().name, "failed") << address;
    }
    // A refused address must not use up the session, or the good address that follows would fail
    // as well.
    EXPECT_TRUE(eng::readFile(eng::storage().path(WebviewAds::kSessionFile)));  // still open
    // The session value in the address plays no part: the stored one decides.
    eng::app().openedThroughUrl("bloomreap://reward?solt=" + solt + "&hash=" + good + "&session=other");
    EXPECT_EQ(events.back().name, "reward");
}

} // namespace

namespace {

// Where the video page cannot run (the desktop), the video network's stand-in plays the video
// instead: watched to its end it rewards, as the page would; cut short it does not.
TEST_F(WebviewAdsTest, OnTheDesktopTheVideoStandInPlaysAndRewards) {
    eng::device().setPlatformName("Linux");
    ads().show("rewardedVideo");
    EXPECT_TRUE(eng::driver().openedUrls().empty());
    ASSERT_TRUE(advanceUntil([] { return !eng::adStandIn::shown().empty(); }));
    EXPECT_EQ(eng::adStandIn::shown()[0].kind, "rewardedVideo");
    // finishVideo counts as watching to the end and must come before close. The reward is then
    // announced ahead of closed.
    ASSERT_TRUE(eng::adStandIn::finishVideo());
    ASSERT_TRUE(eng::adStandIn::close());
    advance(50);
    std::vector<std::string> names;
    for (const Event& e : events) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"reward", "closed"}));

    // Emptied so that the second round is counted by itself. Without finishVideo, closing gives
    // closed and no reward.
    events.clear();
    ads().show("rewardedVideo");
    ASSERT_TRUE(advanceUntil([] { return !eng::adStandIn::shown().empty(); }));
    ASSERT_TRUE(eng::adStandIn::close());
    advance(50);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "closed");
}

}  // namespace
