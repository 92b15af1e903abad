// House adverts (the wall, the affiliate panel, the interstitial) on the real server's pages.
#include "Plugin/ads/ads.h"
#include "Plugin/ads/marloAds.h"
#include "eng/app_events.h"
#include "eng/input.h"
#include "services_fixture.h"

namespace {

// Collects the house adapter's events as "phase:name", for example "showed:wall". Events of other
// types are left out, so a test can compare the whole list even while a footer is also being
// shown.
class HouseAds : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // The listener is added before init so that no event is missed. release() lets go of the
        // temporary subscription without ending it; otherwise listening would stop at the end of
        // this statement.
        ads().addEventListener([this](const Event& e) {
            if (e["type"] == "marloAds") seen.push_back(e["phase"].get<std::string>() + ":" + e.name);
        }).release();
        ads().init();
        ASSERT_TRUE(advanceUntil([] { return ads().isInitialized(); }));
    }
    // Runs frames until the view's page is on screen.
    bool loaded(const std::shared_ptr<eng::WebView>& view) {
        // The null check comes first, so a view that was not created makes this wait out its time
        // and return false instead of crashing. The height is checked as well as the loading flag,
        // because a view that is not loading need not have a page yet.
        return advanceUntil([&] { return view && !view->isLoading() && view->contentHeight() > 0; });
    }
    std::vector<std::string> seen;
};

TEST_F(HouseAds, WallSlidesInFromBelowAndItsCloseLinkSlidesItBack) {
    ads().show("wall", {{"direction", "bottom"}});
    advance(800);
    auto wall = marloAds().wallView();
    ASSERT_TRUE(wall);
    // It waits below the screen, horizontally centred, and slides up to the centre in 200 ms.
    EXPECT_FLOAT_EQ(wall->x, g::W / 2);
    EXPECT_GT(wall->y, g::H);
    EXPECT_EQ(seen, (std::vector<std::string>{"showed:wall"}));
    ASSERT_TRUE(loaded(wall));
    // The 200 ms slide with 50 ms to spare, after which the position is exact and can be compared.
    advance(250);
    EXPECT_FLOAT_EQ(wall->y, g::H / 2);
    EXPECT_EQ(wall->title(), "house wall");
    screenshot("house_wall");

    // The address is taken from the links of the page, so the test follows what the server really
    // sent. With no match the string stays empty and the ASSERT stops the test.
    std::string close;
    for (const auto& link : wall->links())
        if (link.find("close") != std::string::npos) close = link;
    ASSERT_FALSE(close.empty());
    wall->followLink(close);
    // The closing is announced as soon as the link is followed, before the slide back, so no
    // frames are run first.
    EXPECT_EQ(seen.back(), "closed:wall");
    advance(250);
    // y is the view's centre: with H = 1000 it goes from 500 to 1500, and a view no taller than
    // the screen is then wholly below the edge.
    EXPECT_FLOAT_EQ(wall->y, 1.5f * g::H);
    EXPECT_TRUE(wall->isRemoved());
}

TEST_F(HouseAds, AffiliatePanelTakesTheFooterDownUntilItsCloseIconIsTapped) {
    ads().show("footer", {{"x", 0}, {"y", g::H - 100}, {"width", g::W}, {"height", 100}});
    ASSERT_TRUE(ads().showing_ads().contains("footer"));
    ads().show("affiliate");
    // The two checks stand 20 ms either side of 800 ms: no panel at 780, one at 820.
    advance(780);
    EXPECT_FALSE(marloAds().affiliateGroup());
    advance(40);
    auto panel = marloAds().affiliateGroup();
    ASSERT_TRUE(panel);
    EXPECT_EQ(seen, (std::vector<std::string>{"showed:affiliate"}));
    EXPECT_FALSE(ads().showing_ads().contains("footer"));  // taken down while the panel is open
    auto web = marloAds().affiliateView();
    ASSERT_TRUE(loaded(web));
    advance(300);
    // Centred at (W/2, H/2 + 50), W - 100 by H - 200, grown to full size.
    EXPECT_FLOAT_EQ(web->x, g::W / 2);
    EXPECT_FLOAT_EQ(web->y, g::H / 2 + 50);
    EXPECT_FLOAT_EQ(web->width(), g::W - 100);
    EXPECT_FLOAT_EQ(web->xScale, 1);
    screenshot("house_affiliate");

    ASSERT_TRUE(eng::driver().tapImage("Plugin/ads/Images/closeIcon.png"));
    EXPECT_EQ(seen.back(), "closed:affiliate");
    // Read straight after the tap: the footer is listed again at once, while the panel itself
    // needs the 300 ms below to go away.
    EXPECT_TRUE(ads().showing_ads().contains("footer"));  // back with its rectangle
    EXPECT_EQ(ads().showing_ads()["footer"]["y"], g::H - 100);
    advance(300);
    EXPECT_TRUE(panel->isRemoved());
}

TEST_F(HouseAds, AffiliateProductLinkOpensOutsideAndCloses) {
    ads().show("affiliate");
    advance(820);
    auto web = marloAds().affiliateView();
    ASSERT_TRUE(loaded(web));
    std::string product;
    for (const auto& link : web->links())
        if (link.find("product") != std::string::npos) product = link;
    ASSERT_FALSE(product.empty());
    web->followLink(product);
    // Following a product link does two things in the same call, opening the address outside and
    // closing the panel, so both are checked without running a frame.
    EXPECT_EQ(eng::driver().openedUrls().back(), product);
    EXPECT_EQ(seen.back(), "closed:affiliate");
}

TEST_F(HouseAds, InterstitialOpensAfter800MsAndBringsBackAllButTheRewardedVideo) {
    eng::device().setPlatformName("Linux");  // the video goes to the browser on phones only
    ads().show("footer", {{"x", 0}, {"y", g::H - 100}, {"width", g::W}, {"height", 100}});
    ads().show("rewardedVideo");
    ads().show("interstitial");
    advance(780);
    EXPECT_FALSE(marloAds().is_shown_interstitial());
    advance(40);
    ASSERT_TRUE(marloAds().is_shown_interstitial());
    EXPECT_EQ(seen, (std::vector<std::string>{"showed:interstitial"}));
    // Opening the interstitial takes down both adverts shown before it. What differs is the way
    // back: after closing, the footer returns and the rewarded video does not.
    EXPECT_FALSE(ads().showing_ads().contains("footer"));
    EXPECT_FALSE(ads().showing_ads().contains("rewardedVideo"));
    auto web = marloAds().interstitialView();
    ASSERT_TRUE(loaded(web));
    advance(300);
    screenshot("house_interstitial");

    // An anchor of the page stays in it; its "close" anchor closes the interstitial.
    std::string details, close;
    for (const auto& link : web->links()) {
        // Anchors within the page are told apart by what follows "html#". Following "details" must
        // leave the interstitial open and open nothing outside.
        if (link.find("html#details") != std::string::npos) details = link;
        if (link.find("html#close") != std::string::npos) close = link;
    }
    ASSERT_FALSE(details.empty());
    ASSERT_FALSE(close.empty());
    web->followLink(details);
    EXPECT_TRUE(marloAds().is_shown_interstitial());
    EXPECT_TRUE(eng::driver().openedUrls().empty());
    web->followLink(close);
    EXPECT_FALSE(marloAds().is_shown_interstitial());
    EXPECT_EQ(seen.back(), "closed:interstitial");
    EXPECT_TRUE(ads().showing_ads().contains("footer"));
    EXPECT_FALSE(ads().showing_ads().contains("rewardedVideo"));
    EXPECT_FALSE(ads().showing_ads().contains("interstitial"));
}

TEST_F(HouseAds, InterstitialRectangleIsRememberedAndOutsideLinksClose) {
    // Called on the adapter directly, which skips the 800 ms wait seen through ads().show, so the
    // view is there on the next line.
    marloAds().showInterstitial({{"width", 500}});
    EXPECT_FLOAT_EQ(marloAds().interstitialView()->width(), 500);
    marloAds().showInterstitial();  // one at a time: nothing happens
    auto web = marloAds().interstitialView();
    ASSERT_TRUE(loaded(web));
    std::string outside;
    for (const auto& link : web->links())
        if (link.find("html#") == std::string::npos) outside = link;
    ASSERT_FALSE(outside.empty());
    web->followLink(outside);
    EXPECT_EQ(eng::driver().openedUrls().back(), outside);
    EXPECT_FALSE(marloAds().is_shown_interstitial());
    advance(300);

    // No rectangle is passed this time, so the width of 500 can only come from the first call.
    marloAds().showInterstitial();
    auto again = marloAds().interstitialView();
    ASSERT_TRUE(again);
    EXPECT_FLOAT_EQ(again->width(), 500);
    EXPECT_FLOAT_EQ(again->height(), 500);
    // Centred on (W/2, H/2 + 75).
    EXPECT_FLOAT_EQ(again->x + again->width() / 2, g::W / 2);
    EXPECT_FLOAT_EQ(again->y + again->height() / 2, g::H / 2 + 75);
    EXPECT_TRUE(marloAds().removeInterstitial());
}

} // namespace
