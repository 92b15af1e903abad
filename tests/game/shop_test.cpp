// The shop overlay and the review prompt: the offer row from the real server and its claim, the
// offer's defaults, the loading layer when the offer list cannot be had, and the prompt's rules.
#include "Model/account.h"
#include "View/shop_view.h"
#include "eng/driver.h"
#include "field_fixture.h"

namespace {

// Drives the shop as an overlay above the "play" scene, tapping and reading what is on screen and
// comparing it with the account's hearts and the requests sent. A test that swaps the server for a
// stub sets g::urlBase before openShop(), because the offer list is requested while the overlay
// comes up.
class ShopTest : public FieldTest {
protected:
    void openShop() {
        eng::scenes().gotoScene("play");
        runFrames(100);
        eng::scenes().showOverlay(shop::kName);
        EXPECT_TRUE(isModalShown());
        // Both conditions matter: the loading layer must be down and no request in flight,
        // otherwise a test could look at the card before the reply has filled it. The wait ends
        // early once both hold, and after 10000 ms at the latest.
        runFrames(10000, [] { return !isModalShown() && fnetwork().inFlight() == 0; });
        runFrames(100);
    }
    // Null when no overlay of that name is up, so tests assert it before reading the offer.
    shop* overlay() const { return dynamic_cast<shop*>(eng::scenes().find(shop::kName)); }
    bool tapNamed(const std::string& name) {
        // The loop returns in its first pass: the first match is tapped, and false means nothing
        // on screen has that name.
        for (auto& object : eng::driver().findByName(name)) return eng::driver().tapObject(object);
        return false;
    }
};

} // namespace

TEST_F(ShopTest, TheOfferRowOpensItsPageAndClaimsItsHeartOnce) {
    openShop();
    ASSERT_TRUE(overlay());
    const eng::Json offer = overlay()->offer();
    ASSERT_TRUE(offer.is_object());
    EXPECT_FALSE(eng::driver().findByText(offer["name"].get<std::string>()).empty());
    EXPECT_FALSE(eng::driver().findByText(offer["price"].get<std::string>()).empty());
    screenshot("shop");

    // The heart checks are relative to this count, so they hold whatever the account starts with.
    const double before = account::hearts();
    ASSERT_TRUE(tapNamed("reward"));
    runFrames(5000, [] { return fnetwork().inFlight() == 0; });
    EXPECT_EQ(eng::driver().openedUrls().back(), offer["url"]);
    EXPECT_EQ(account::hearts(), before + 1);
    ASSERT_TRUE(tapNamed("reward"));  // a second claim: the page again, no second heart
    runFrames(5000, [] { return fnetwork().inFlight() == 0; });
    EXPECT_EQ(account::hearts(), before + 1);
    EXPECT_EQ(eng::scenes().overlayName(), shop::kName) << "the shop stays open";

    ASSERT_TRUE(tapNamed("back"));
    runFrames(100);
    // The overlay's name clears before its view does: the name is gone after 100 ms, the view's
    // objects within another 400 ms.
    EXPECT_EQ(eng::scenes().overlayName(), "");
    screenshot("shop-closing");
    runFrames(400);
    EXPECT_TRUE(eng::driver().findByName("shop_view").empty());
}

TEST_F(ShopTest, AnOfferWithoutNamePriceOrProductShowsTheDefaultsAndClaimsNothing) {
    // The stub gives this same successful reply on every path, so a claim would succeed too; the
    // recorded paths below are what show that none was sent.
    StubServer stub([](const SeenRequest&, int, httplib::Response& res) {
        res.set_content(R"({"result":true,"reward":{"url":"http://127.0.0.1:9/offer"}})", "application/json");
    });
    g::urlBase = stub.base();
    openShop();
    EXPECT_FALSE(eng::driver().findByText(ShopView::kDefaultTitle).empty());
    EXPECT_FALSE(eng::driver().findByText(ShopView::kDefaultPrice).empty());
    screenshot("shop-defaults");
    ASSERT_TRUE(tapNamed("reward"));
    runFrames(500);
    EXPECT_EQ(eng::driver().openedUrls().back(), "http://127.0.0.1:9/offer");
    for (auto& request : stub.requests()) EXPECT_NE(request.path, "/side/bloomreap/incentive/reward.php");
    auto list = stub.requests().front();
    EXPECT_EQ(list.path, "/side/bloomreap/store/list.php");
    EXPECT_TRUE(list.fields.count("uid") && list.fields.count("token") && list.fields.count("platform"));
}

TEST_F(ShopTest, AReplyWithoutAnOfferLeavesTheCardEmptyAndAFailedListTakesTheLoadingLayerDown) {
    StubServer stub([](const SeenRequest&, int, httplib::Response& res) {
        res.set_content(R"({"result":true})", "application/json");
    });
    g::urlBase = stub.base();
    openShop();
    EXPECT_TRUE(eng::driver().findByName("reward").empty());
    EXPECT_FALSE(isModalShown());
    eng::scenes().hideOverlay();
    runFrames(400);

    // The stub stays and just its reply changes; the overlay was hidden first so that showing it
    // again requests the list anew.
    stub.setReply([](const SeenRequest&, int, httplib::Response& res) { res.status = 500; });
    eng::scenes().showOverlay(shop::kName);
    runFrames(2000);
    // The failure is not reported at once: two seconds in, the loading layer still covers the
    // shop, and it comes down with the alert.
    EXPECT_TRUE(isModalShown());
    runFrames(60000, [] { return !eng::nativeUi().alerts().empty(); });
    runFrames(400);
    EXPECT_EQ(alerts().size(), 1u) << "the connection-error alert";
    EXPECT_FALSE(isModalShown());
}

TEST_F(ShopTest, TheReviewPromptShowsOnceAndNeverWhileIncentivesAreHidden) {
    int shows = 0, removes = 0;
    auto subscription = review().addEventListener([&](const Event& e) {
        shows += e.name == "review-show";
        removes += e.name == "review-remove";
    });
    // Removing a prompt that is not up succeeds but sends no event.
    EXPECT_TRUE(review().remove());
    EXPECT_EQ(removes, 0);
    review().show();
    review().show();
    runFrames(500);
    EXPECT_TRUE(review().isShown());
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(review().remove());
    EXPECT_EQ(removes, 1);
    runFrames(300);
    EXPECT_FALSE(review().isShown());

    g::isDeveloped = true;
    review().show();
    runFrames(500);
    EXPECT_FALSE(review().isShown());
    EXPECT_EQ(shows, 1);
}

TEST_F(ShopTest, WhileIncentivesAreHiddenTheStoreButtonOpensThePageAndTheCapRewardsComeAtOnce) {
    g::isDeveloped = true;
    playerInfo().set("storyPhase", 3);
    enter();
    tapControl("store");
    runFrames(500);
    EXPECT_FALSE(review().isShown());
    EXPECT_EQ(eng::driver().openedUrls().back(), g::urlBase + "sc.php");
    EXPECT_FALSE(charge_view().control("review")->isVisible);
    EXPECT_FALSE(charge_view().control("share")->isVisible);
    scene()->raiseFlowerLimit(25, charge::Bonus::Review);
    EXPECT_EQ(charge_model().potionLimit, 25);
    scene()->raiseFlowerLimit(30, charge::Bonus::Share);
    scene()->raiseFlowerLimit(25, charge::Bonus::Review);
    // The cap went 25, 30, then a reward of 25 arrived late and left it at 30.
    EXPECT_EQ(charge_model().potionLimit, 30) << "a cap reward never lowers the cap";
}
