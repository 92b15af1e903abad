/*
 * Drives the scene manager through scene changes, overlays and cache clearing, and checks the
 * exact order in which scenes hear about it. Scenes built by the registered factories append a
 * string for each step to one shared list, so the interleaving of two scenes can be compared as a
 * single sequence. Tests clear that list after their preparatory calls, so that a comparison
 * covers just the call under test. Timed effects are moved along with app().advance() instead of
 * real waiting, and taps are injected through the driver to see whether input gets through.
 */
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

// Kept outside the scenes because the manager owns them and may destroy one before its steps are
// checked. SetUp empties it so nothing carries over from the previous test.
std::vector<std::string> events;

// Records every lifecycle step as "name:step".
class RecordingScene : public eng::Scene {
public:
    void create(const eng::SceneEvent& e) override {
        events.push_back(e.sceneName + ":create");
        params = e.params;
        // A rectangle over the whole 640 x 1136 content gives taps something to land on; tests
        // reach it as the view's first child.
        view()->insert(eng::RectShape::create(0, 0, 640, 1136));
    }
    void show(eng::ScenePhase p, const eng::SceneEvent& e) override {
        events.push_back(e.sceneName + (p == eng::ScenePhase::Will ? ":will-show" : ":did-show"));
    }
    void hide(eng::ScenePhase p, const eng::SceneEvent& e) override {
        events.push_back(e.sceneName + (p == eng::ScenePhase::Will ? ":will-hide" : ":did-hide"));
    }
    void destroy(const eng::SceneEvent& e) override { events.push_back(e.sceneName + ":destroy"); }
    // The overlay calls go to the scene underneath: sceneName is the host and overlayName the
    // overlay, as in "play:overlay-began:shop".
    void overlayBegan(const eng::SceneEvent& e) override {
        events.push_back(e.sceneName + ":overlay-began:" + e.overlayName);
    }
    void overlayEnded(const eng::SceneEvent& e) override {
        events.push_back(e.sceneName + ":overlay-ended:" + e.overlayName);
    }
    eng::Json params;
};

class ScenesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        events.clear();
        // One factory serves four names, since a recorded step takes its name from the event. Each
        // call makes a new object, so a destroyed scene comes back with nothing of its old state.
        for (const char* name : {"start", "play", "charge", "shop"})
            eng::scenes().registerScene(name, [] { return std::make_unique<RecordingScene>(); });
    }
};

TEST_F(ScenesTest, ChangeRunsTheLifecycleInOrderAndDiscardDestroysCachedScenes) {
    ASSERT_TRUE(eng::scenes().gotoScene("start"));
    EXPECT_EQ(events, (std::vector<std::string>{"start:create", "start:will-show", "start:did-show"}));
    events.clear();

    ASSERT_TRUE(eng::scenes().gotoScene("play", eng::Json{{"new_stage", true}}));
    // The new scene is created before the old one is told to hide, and the Did steps follow once
    // both Will steps have run. No start:destroy appears, because the scene left behind stays
    // cached.
    EXPECT_EQ(events, (std::vector<std::string>{"play:create", "start:will-hide", "play:will-show", "start:did-hide",
                                                "play:did-show"}));
    auto* play = dynamic_cast<RecordingScene*>(eng::scenes().currentScene());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->params["new_stage"], true);
    EXPECT_EQ(eng::scenes().currentName(), "play");
    EXPECT_EQ(eng::scenes().getPrevious(), "start");
    ASSERT_NE(eng::scenes().find("start"), nullptr);
    EXPECT_FALSE(eng::scenes().find("start")->view()->isVisible);  // hidden, still cached

    events.clear();
    eng::scenes().removeAll();  // the current scene stays
    EXPECT_EQ(events, (std::vector<std::string>{"start:destroy"}));
    EXPECT_EQ(eng::scenes().find("start"), nullptr);

    // Going back builds it afresh.
    events.clear();
    eng::scenes().gotoScene("start");
    EXPECT_EQ(events.front(), "start:create");
}

TEST_F(ScenesTest, TimedTransitionDelaysTheDidStepsAndBlocksTaps) {
    eng::scenes().gotoScene("start");
    events.clear();
    // With 400 ms of fade, advancing 300 stops inside the effect and 150 more reaches 450, past
    // its end. Until the end the Did steps are withheld.
    eng::scenes().gotoScene("charge", nullptr, {eng::SceneEffect::Fade, 400});
    EXPECT_EQ(events, (std::vector<std::string>{"charge:create", "start:will-hide", "charge:will-show"}));
    EXPECT_TRUE(eng::scenes().isTransitioning());
    auto view = eng::scenes().find("charge")->view();
    int taps = 0;
    eng::input().addTapListener(view->children().front(), [&](const eng::TapEvent&) { return ++taps, true; });
    eng::driver().tap(10, 10);
    EXPECT_EQ(taps, 0);
    eng::app().advance(300);
    EXPECT_GT(view->alpha, 0.0f);
    EXPECT_LT(view->alpha, 1.0f);
    eng::app().advance(150);
    EXPECT_EQ(events.back(), "charge:did-show");
    EXPECT_EQ(view->alpha, 1.0f);
    EXPECT_FALSE(eng::scenes().isTransitioning());
    eng::driver().tap(10, 10);
    EXPECT_EQ(taps, 1);
}

TEST_F(ScenesTest, OverlayShowsAboveTheSceneAndIsDiscardedWhenHidden) {
    eng::scenes().gotoScene("play");
    events.clear();
    ASSERT_TRUE(eng::scenes().showOverlay("shop", eng::Json{{"from", "play"}}, {}, true));
    EXPECT_EQ(events, (std::vector<std::string>{"shop:create", "shop:will-show", "play:overlay-began:shop",
                                                "shop:did-show"}));
    EXPECT_EQ(eng::scenes().overlayName(), "shop");
    EXPECT_EQ(eng::scenes().currentName(), "play");

    // Modal: the scene below does not get the tap.
    int belowTaps = 0;
    eng::input().addTapListener(eng::scenes().find("play")->view()->children().front(),
                                [&](const eng::TapEvent&) { return ++belowTaps, true; });
    eng::scenes().find("shop")->view()->removeAll();  // an empty overlay covers nothing itself
    eng::driver().tap(10, 10);
    EXPECT_EQ(belowTaps, 0);

    events.clear();
    eng::scenes().hideOverlay();
    EXPECT_EQ(events, (std::vector<std::string>{"shop:will-hide", "shop:did-hide", "play:overlay-ended:shop",
                                                "shop:destroy"}));
    EXPECT_EQ(eng::scenes().overlayName(), "");
    eng::driver().tap(10, 10);
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(ScenesTest, SceneChangeWhileAnOverlayIsShownHidesItFirst) {
    eng::scenes().gotoScene("play");
    eng::scenes().showOverlay("shop");
    events.clear();
    eng::scenes().gotoScene("charge");
    // The overlay goes through its whole hide and destroy sequence before charge is even created,
    // so play hears overlay-ended before its own will-hide.
    EXPECT_EQ(events, (std::vector<std::string>{"shop:will-hide", "shop:did-hide", "play:overlay-ended:shop",
                                                "shop:destroy", "charge:create", "play:will-hide",
                                                "charge:will-show", "play:did-hide", "charge:did-show"}));
}

TEST_F(ScenesTest, UnknownSceneIsRefusedAndNothingChanges) {
    eng::scenes().gotoScene("play");
    events.clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(eng::scenes().gotoScene("nowhere"));
    EXPECT_FALSE(eng::scenes().showOverlay("nowhere"));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("nowhere"), std::string::npos);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(eng::scenes().currentName(), "play");
}

TEST_F(ScenesTest, GoingToTheCurrentSceneRebuildsIt) {
    eng::scenes().gotoScene("play");
    events.clear();
    eng::scenes().gotoScene("play", eng::Json{{"id", 2}});
    // The old instance is hidden and destroyed before the new one is created, the reverse of a
    // change between two names, where create comes first. The lookup below therefore reaches the
    // fresh object, with id 2.
    EXPECT_EQ(events, (std::vector<std::string>{"play:will-hide", "play:did-hide", "play:destroy", "play:create",
                                                "play:will-show", "play:did-show"}));
    auto* play = dynamic_cast<RecordingScene*>(eng::scenes().currentScene());
    EXPECT_EQ(play->params["id"], 2);
}

TEST_F(ScenesTest, SlideMovesBothViewsAndEndsInPlace) {
    eng::scenes().gotoScene("start");
    eng::scenes().gotoScene("play", nullptr, {eng::SceneEffect::SlideLeft, 300});
    auto incoming = eng::scenes().find("play")->view();
    auto outgoing = eng::scenes().find("start")->view();
    // Halfway through the 300 ms the new view is still right of its place and the old one has
    // moved left. At 350 ms both are at x 0: the old view is hidden rather than left displaced.
    eng::app().advance(150);
    EXPECT_GT(incoming->x, 0.0f);
    EXPECT_LT(outgoing->x, 0.0f);
    eng::app().advance(200);
    EXPECT_EQ(incoming->x, 0.0f);
    EXPECT_EQ(outgoing->x, 0.0f);
    EXPECT_FALSE(outgoing->isVisible);
}

} // namespace

namespace {

// A scene that moves on to "play" while it is still appearing, as a boot screen with a cached
// account does.
class RedirectingScene : public RecordingScene {
public:
    void show(eng::ScenePhase p, const eng::SceneEvent& e) override {
        RecordingScene::show(p, e);
        if (p == eng::ScenePhase::Will) {
            // This runs in the middle of the change, yet the expected list holds no
            // redirect:destroy, so the scene being shown must survive it.
            eng::scenes().removeAll();
            eng::scenes().gotoScene("play", eng::Json{{"id", 3}});
            // Logged right after gotoScene returns. Its place before play:create shows that the
            // request was queued, not carried out inside the call.
            events.push_back("redirect:asked");
        }
    }
};

TEST_F(ScenesTest, ChangeAskedForDuringAChangeRunsWhenThatOneIsDone) {
    eng::scenes().registerScene("redirect", [] { return std::make_unique<RedirectingScene>(); });
    ASSERT_TRUE(eng::scenes().gotoScene("redirect"));
    EXPECT_EQ(events, (std::vector<std::string>{"redirect:create", "redirect:will-show", "redirect:asked",
                                                "redirect:did-show", "play:create", "redirect:will-hide",
                                                "play:will-show", "redirect:did-hide", "play:did-show"}));
    EXPECT_EQ(eng::scenes().currentName(), "play");
    auto* play = dynamic_cast<RecordingScene*>(eng::scenes().currentScene());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->params["id"], 3);
}

} // namespace
