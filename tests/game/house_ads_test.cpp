// House adverts (the wall, the affiliate panel, the interstitial) on the real server's pages.
#include "Plugin/ads/ads.h"
#include "Plugin/ads/marloAds.h"
#include "eng/app_events.h"
#include "eng/input.h"
#include "services_fixture.h"

namespace {

class HouseAds : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ads().addEventListener([this](const Event& e) {
            if (e["type"] == "marloAds") seen.push_back(e["phase"].get<std::string>() + ":" + e.name);
        }).release();
        ads().init();
        ASSERT_TRUE(advanceUntil([] { return ads().isInitialized(); }));
    }
    // Runs frames until the view's page is on screen.
    bool loaded(const std::shared_ptr<eng::WebView>& view) {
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
    advance(250);
    EXPECT_FLOAT_EQ(wall->y, g::H / 2);
    EXPECT_EQ(wall->title(), "house wall");
    screenshot("house_wall");

    std::string close;
    for (const auto& link : wall->links())
        if (link.find("close") != std::string::npos) close = link;
    ASSERT_FALSE(close.empty());
    wall->followLink(close);
    EXPECT_EQ(seen.back(), "closed:wall");
    advance(250);
    EXPECT_FLOAT_EQ(wall->y, 1.5f * g::H);
    EXPECT_TRUE(wall->isRemoved());
}

} // namespace
