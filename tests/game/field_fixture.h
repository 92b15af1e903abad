/*
 * Puts the gathering screen on a 640 by 1136 offscreen stage with a fixed clock and random seed,
 * so a test can touch flowers and buttons and read back alerts and deal records. SetUp resets the
 * app-wide objects, starts the server, registers the account and then fills the scene registry;
 * TearDown takes the same globals down again. A test calls enter() first, since the flower and
 * control helpers read what the open screen has put into charge_view(). Touches go through
 * eng::input(), so whatever lies on top of a target takes them as it would in the game.
 */
#pragma once
// The gathering screen on the headless loop: an offscreen renderer, fresh folders, the real server
// with a freshly registered account, and a probe standing in for the home scene.
#include <gtest/gtest.h>

#include <filesystem>

#include "Controller/charge.h"
#include "Controller/director.h"
#include "Controller/playerInfo.h"
#include "Controller/point.h"
#include "Controller/review.h"
#include "Controller/shop.h"
#include "Model/charge_model.h"
#include "Model/shop_model.h"
#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "Plugin/transaction/transaction.h"
#include "View/charge_view.h"
#include "Plugin/notification/notification.h"
#include "View/shop_view.h"
#include "eng/ad_networks.h"
#include "eng/driver.h"
#include "eng/audio.h"
#include "eng/device.h"
#include "eng/input.h"
#include "eng/native_ui.h"
#include "eng/physics.h"
#include "eng/random.h"
#include "eng/renderer.h"
#include "eng/scenes.h"
#include "eng/transition.h"
#include "main.h"
#include "net_support.h"
#include "real_server.h"
#include "test_support.h"

// The count is static because the factory given to registerScene makes new probes, and a count
// held in one of them would go with it. Counting a single phase keeps one arrival from being
// counted again in another phase.
struct HomeProbe : eng::Scene {
    static inline int arrivals = 0;
    void show(eng::ScenePhase phase, const eng::SceneEvent&) override {
        if (phase == eng::ScenePhase::Will) ++arrivals;
    }
};

class FieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        useHeadlessClock(1'767'225'600'000);
        game::resetForTesting();
        eng::adStandIn::settings().fillRate = 1;  // every advert fills unless a test says otherwise
        eng::random().seed(20261223);
        eng::nativeUi().resetForTesting();
        eng::input().reset();
        eng::stage()->removeAll();
        eng::audio().open(true);
        eng::audio().clearPlayed();
        ASSERT_TRUE(eng::renderer().openOffscreen(640, 1136));
        g::W = 640;
        g::H = 1136;
        g::isDeveloped = false;
        g::HitTestAlpha = 0;
        g::userInfoDataFile = "userInfo.text";
        is_review = false;
        playerInfoData = eng::Json::object();
        playerInfo().init();
        melo().init();
        std::string why;
        // A skip leaves SetUp at this line and the test body does not run, but gtest still calls
        // TearDown, which therefore has to cope with a half-finished set-up.
        if (!server.start(&why)) GTEST_SKIP() << why;
        g::urlBase = server.base();
        userInfoData = eng::Json::object();
        ASSERT_TRUE(registerAccount());
        review().reset();
        // The charge model's timer and limit are put back by hand, so that a countdown or a
        // changed limit from one test does not carry over into the next.
        charge_model().stopTimer();
        charge_model().timer = false;
        charge_model().potionLimit = ChargeModel::kDefaultLimit;
        eng::scenes().resetForTesting();
        registerChargeScene();
        registerShopScene();
        HomeProbe::arrivals = 0;
        eng::scenes().registerScene("play", [] { return std::make_unique<HomeProbe>(); });
        interstitials = 0;
        AdsHubLink link;
        // The comparison adds 1 for the slot "interstitial" and 0 for another such as "footer".
        // The other three handlers are inert: the game is told that no adverts are showing, and
        // hiding or restoring them does nothing.
        link.show = [this](const std::string& slot) { interstitials += slot == "interstitial"; };
        link.showingAds = [] { return eng::Json::object(); };
        link.unreveal = [](const std::string&) {};
        link.reveal = [](const std::string&, const eng::Json&) {};
        director().setAdsHub(link);
    }
    void TearDown() override {
        // The loading layer fades out before it is gone; let it finish so the next test starts without it.
        if (isModalShown()) {
            // No frames run here, so the clock is moved by hand and the transitions are updated
            // once at the new time. This has to come before the cancelAll calls below, which would
            // stop the fade midway.
            hideModal();
            eng::clock().advance(300);
            eng::transitions().update(eng::clock().millis());
        }
        // Scenes and view go while stage and renderer still exist. Requests, timers and
        // transitions are cancelled before the stage is emptied, so that no late callback works on
        // removed objects.
        eng::scenes().resetForTesting();
        charge_view().destroy();
        review().reset();
        fnetwork().cancelAll();
        eng::http().cancelAll();
        eng::timers().cancelAll();
        eng::transitions().cancelAll();
        eng::physics().stop();
        eng::nativeUi().resetForTesting();
        eng::stage()->removeAll();
        eng::renderer().close();
        eng::device().setPlatformName("Linux");
        game::resetForTesting();
        eng::clock().useReal();
    }

    // Opens the gathering screen and waits for the get-item reply.
    void enter() {
        // Waits for both the loading layer to go and the last request to end, for at most ten
        // virtual seconds. The outcome is not checked here, so a screen that stays busy shows up
        // in the test's own expectations.
        eng::scenes().gotoScene(charge::kName);
        runFrames(10000, [] { return !isModalShown() && fnetwork().inFlight() == 0; });
        runFrames(100);
    }
    // Null when what find returns is null or is not a charge, so check it before use.
    charge* scene() const { return dynamic_cast<charge*>(eng::scenes().find(charge::kName)); }
    // potion() holds weak pointers, and entries whose flower is gone are skipped, so the list can
    // be shorter than the map. The returned pointers keep their flowers alive while the caller
    // holds the list.
    std::vector<std::shared_ptr<eng::DisplayObject>> flowers() const {
        std::vector<std::shared_ptr<eng::DisplayObject>> out;
        for (auto& [id, weak] : charge_view().potion())
            if (auto flower = weak.lock()) out.push_back(flower);
        return out;
    }
    // A touch that begins and ends on the flower where it is now.
    void collect(const std::shared_ptr<eng::DisplayObject>& flower) {
        // The centre is worked out at the moment of the call: bounds from 100 to 160 give x = 130.
        // No frame runs between the two touches, so a moving flower cannot slip away from under
        // them.
        auto box = flower->contentBounds();
        const float x = (box.xMin + box.xMax) / 2, y = (box.yMin + box.yMax) / 2;
        eng::input().touch(eng::TouchPhase::Began, x, y);
        eng::input().touch(eng::TouchPhase::Ended, x, y);
    }
    // A flower on the field that a touch at its centre reaches first (not under a button).
    std::shared_ptr<eng::DisplayObject> reachableFlower() const {
        for (auto& flower : flowers()) {
            auto box = flower->contentBounds();
            auto hits = eng::input().hitTest((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
            for (auto& hit : hits) {
                // A hit named "flower" whose value is no longer a key of potion() is looked
                // through. The first other hit decides: the flower itself is returned, while a
                // button above it ends the search and the next flower is tried.
                if (hit->name == "flower" && !charge_view().potion().count(hit->userData.value("value", ""))) continue;
                if (hit == flower) return flower;
                break;
            }
        }
        ADD_FAILURE() << "no flower can be reached";
        return flowers().front();
    }
    void tapControl(const std::string& name) {
        auto control = charge_view().control(name);
        // A failed ASSERT returns from this helper but not from the test that called it, which
        // goes on without the tap.
        ASSERT_TRUE(control) << name;
        auto box = control->contentBounds();
        eng::input().tap((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
    }
    // The texts of the open alerts, bottom first: title | message | buttons joined by "/".
    std::vector<std::string> alerts() const {
        // An alert "Error" with the message "Retry?" and the buttons No and Yes becomes
        // "Error|Retry?|No/Yes"; without buttons the line ends at the second bar.
        std::vector<std::string> out;
        for (auto& a : eng::nativeUi().alerts()) {
            std::string line = a.title + "|" + a.message + "|";
            for (size_t i = 0; i < a.buttons.size(); ++i) line += (i ? "/" : "") + a.buttons[i];
            out.push_back(line);
        }
        return out;
    }
    // Spells out trailing spaces that would be hard to see in a literal: blanks("ab", 2) is "ab"
    // and two spaces. n must not be negative, as it would turn into a huge length and the string
    // constructor would throw.
    static std::string blanks(const char* text, int n) { return std::string(text) + std::string(n, ' '); }
    // Tutorial page n is on screen.
    static bool tutorialPage(int n) {
        return !eng::driver().findByImage("Images/tutorial/" + std::to_string(n) + ".png").empty();
    }
    // Counts the entries of the "deal" folder. The error_code overloads keep a missing folder from
    // throwing: ec is set, the loop does not start and the result is 0.
    size_t records() const {
        size_t n = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folders.documents() / "deal", ec), end; !ec && it != end;
             it.increment(ec))
            ++n;
        return n;
    }
    std::filesystem::path screenshot(const std::string& name) { return writeStageScreenshot(name); }

    // Declared before the server, so it is destroyed after it and the folders outlast the server.
    TempFolders folders;
    RealServer server;
    int interstitials = 0;
};
