#pragma once
// The story, home and album scenes on the headless screen: the shipped assets, a fresh save file
// per test, the scenes registered (with stand-ins for the gathering screen and the shop), and a
// recording ads hub so a test can see which adverts were asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Controller/album.h"
#include "Controller/director.h"
#include "Controller/play.h"
#include "Controller/playerInfo.h"
#include "Controller/point.h"
#include "Controller/screen.h"
#include "Controller/watch.h"
#include "Model/screen_model.h"
#include "Model/user_model.h"
#include "View/album_view.h"
#include "View/play_view.h"
#include "View/prologue_view.h"
#include "View/screen_view.h"
#include "View/tutorial_view.h"
#include "eng/random.h"
#include "eng/scenes.h"
#include "ui_fixture.h"

// A scene that only records that it was reached (the gathering screen and the shop).
struct ProbeScene : eng::Scene {};

// The story, home and album screens on the headless screen with fresh app-wide objects.

class StoryTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        eng::clock().useVirtual(kStart * 1000);
        setenv("TZ", "UTC", 1);
        tzset();
        eng::random().seed(7);
        g::urlBase = "http://127.0.0.1:9/side/bloomreap/";
        g::isDeveloped = false;
        g::HitTestAlpha = 0;
        registerScreenScene();
        registerPlayScene();
        registerAlbumScene();
        for (const char* name : {"charge", "shop"})
            eng::scenes().registerScene(name, [] { return std::make_unique<ProbeScene>(); });
        AdsHubLink hub;
        hub.show = [this](const std::string& slot) { interstitials.push_back(slot); };
        director().setAdsHub(hub);
    }
    // A save file with these keys (the rest at their defaults), then the start scene's boot steps.
    void startWith(const eng::Json& save) {
        playerInfoData = eng::Json::object();
        playerInfo().setAll(save);
        bootProgression();
    }
    void go(const std::string& scene, const eng::Json& params = nullptr) {
        eng::scenes().removeAll();
        eng::scenes().gotoScene(scene, params);
        advance(50);
    }
    std::string scene() const { return eng::scenes().currentName(); }
    int64_t saved(const char* key) const { return playerInfoData.value(key, eng::Json(0)).get<int64_t>(); }
    void tap(float x, float y) { eng::driver().tap(x, y); }
    bool tapImage(const std::string& path) { return eng::driver().tapImage(path); }
    // The raise area of the home screen's footer.
    void raise() { tap(70, PlayView::footerCentre()); }
    std::vector<eng::AlertInfo> alerts() const { return eng::nativeUi().alerts(); }
    bool shows(const std::string& image) const { return !eng::driver().findByImage(image).empty(); }

    // 2026-01-01 00:00 UTC
    static constexpr int64_t kStart = 1'767'225'600;
    std::vector<std::string> interstitials;
};
