// The lifetime tools every scene, view and popup is built on.
#include <gtest/gtest.h>

#include "Module/object/lifetime.h"
#include "Module/object/scene_base.h"
#include "eng/scenes.h"
#include "game_fixture.h"

namespace {

class LifetimeTest : public GameTest {};

TEST_F(LifetimeTest, EndStopsEverythingItHolds) {
    auto source = object::create();
    auto box = eng::RectShape::create(0, 0, 10, 10);
    eng::stage()->insert(box);
    // The counters live outside the inner block because they are read after the Lifetime in it has
    // ended.
    int heard = 0, delayed = 0, ticks = 0, completed = 0, frames = 0, guarded = 0;
    std::function<void()> callLater;
    {
        Lifetime life;
        EXPECT_EQ(life.listen(*source, [&](const Event&) { ++heard; }), 1);
        life.after(100, [&] { ++delayed; });
        life.every(50, [&](const eng::TimerEvent&) { ++ticks; });
        eng::TransitionParams move;
        move.values = {{eng::Prop::X, 100}};
        move.time = 200;
        move.onComplete = [&] { ++completed; };
        life.to(box, move);
        life.onFrame([&](const eng::FrameEvent&) { ++frames; });
        // The wrapped function outlives the Lifetime and may still be called; after the end it
        // does nothing.
        callLater = life.guard([&] { ++guarded; });

        source->dispatchEvent(Event("x"));
        callLater();
        // 60 ms is past the 50 ms tick but short of the 100 ms delay and the 200 ms transition, so
        // those two are still pending when the block ends.
        runFrames(60);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(guarded, 1);
        EXPECT_GT(ticks, 0);
        EXPECT_GT(frames, 0);
        EXPECT_EQ(delayed, 0);
    }
    // How many ticks and frames fit in 60 ms depends on the frame step, so the counts are saved
    // and compared, not written as numbers.
    const int ticksAtEnd = ticks, framesAtEnd = frames;
    source->dispatchEvent(Event("x"));
    callLater();
    runFrames(500);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(guarded, 1);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(ticks, ticksAtEnd);
    EXPECT_EQ(frames, framesAtEnd);
    EXPECT_EQ(completed, 0);
    EXPECT_LT(box->x, 100);  // the transition stopped where it was
    // The source outlives the Lifetime, so its table must not keep an entry for the listener that
    // ended.
    EXPECT_TRUE(source->listnersTable().empty());
}

TEST_F(LifetimeTest, ALifetimeCanBeUsedAgainAfterItsEnd) {
    Lifetime life;
    int calls = 0;
    life.after(10, [&] { ++calls; });
    // Cancels the first delayed call but leaves the object usable. The guarded call and the second
    // delayed one make the 2 expected below.
    life.cancelAll();
    auto again = life.guard([&] { ++calls; });
    life.after(10, [&] { ++calls; });
    again();
    runFrames(100);
    EXPECT_EQ(calls, 2);
}

// A scene that registers one listener while on screen and one for its whole life.
struct Probe {
    int onScreenEvents = 0, lifeEvents = 0, hooks = 0;
};
// The scene is built by a factory without arguments, so its counters and event source are reached
// through globals.
Probe gProbe;
// Does not own the source. The test that sets it keeps the source alive and clears the pointer at
// the end.
EventObject* gSource = nullptr;

struct ProbeScene : SceneBase {
    void willShow(const eng::SceneEvent&) override {
        ++gProbe.hooks;
        // Ends when the scene leaves the screen, but not before willHide has returned.
        onScreen().listen(*gSource, [](const Event&) { ++gProbe.onScreenEvents; });
        // Ends when the scene is destroyed, so it goes on hearing events while the scene is
        // hidden.
        life().listen(*gSource, [](const Event&) { ++gProbe.lifeEvents; });
    }
    void willHide(const eng::SceneEvent&) override {
        ++gProbe.hooks;
        // Still registered while the scene's own willHide runs.
        gSource->dispatchEvent(Event("leaving"));
    }
};

TEST_F(LifetimeTest, ASceneEndsItsRegistrationsWhenItLeavesAndWhenItIsDestroyed) {
    auto source = object::create();
    gSource = source.get();
    gProbe = {};
    eng::scenes().registerScene("probe", [] { return std::make_unique<ProbeScene>(); });
    eng::scenes().registerScene("other", [] { return std::make_unique<eng::Scene>(); });
    eng::scenes().gotoScene("probe");
    runFrames(50);
    source->dispatchEvent(Event("x"));
    EXPECT_EQ(gProbe.onScreenEvents, 1);

    eng::scenes().gotoScene("other");
    runFrames(50);
    EXPECT_EQ(gProbe.hooks, 2);
    // One for "x" and one for "leaving", which the scene sends from its own willHide.
    EXPECT_EQ(gProbe.onScreenEvents, 2);  // "leaving"
    source->dispatchEvent(Event("y"));
    EXPECT_EQ(gProbe.onScreenEvents, 2);
    // Counts "x", "leaving" and "y".
    EXPECT_EQ(gProbe.lifeEvents, 3);  // the hidden, cached scene still lives

    // Destroys the cached scene too, which ends its whole-life listener; "z" is not heard.
    eng::scenes().removeAll();
    source->dispatchEvent(Event("z"));
    EXPECT_EQ(gProbe.lifeEvents, 3);
    EXPECT_TRUE(source->listnersTable().empty());
    gSource = nullptr;
}

// Opens the ViewBase helpers to the tests: one removal with a 200 ms fade, one without.
struct PanelView : ViewBase {
    std::shared_ptr<eng::Group> create() { return beginGroup("panel"); }
    void destroy() { fadeOutGroup(200); }
    void close() { removeGroup(); }
    Lifetime& callbacks() { return life(); }
};

TEST_F(LifetimeTest, AViewOnlyRefersToTheGroupTheTreeOwns) {
    PanelView view;
    auto group = view.create();
    ASSERT_TRUE(group);
    EXPECT_FALSE(view.create()) << "a second create builds nothing";
    eng::stage()->insert(group);
    // From here on the stage alone owns the group, and the view must still find it.
    group.reset();
    EXPECT_TRUE(view.isShown());

    // The tree dropping the group is the view's group going.
    eng::stage()->removeAll();
    EXPECT_FALSE(view.isShown());
    EXPECT_TRUE(view.create());
}

TEST_F(LifetimeTest, AViewEndsItsCallbacksAndFadesOut) {
    PanelView view;
    eng::stage()->insert(view.create());
    int calls = 0;
    // Due at 100 ms, in the middle of the 200 ms fade, so it would fire if destroy waited for the
    // fade before ending callbacks.
    view.callbacks().after(100, [&] { ++calls; });
    // A weak pointer, so the test itself does not keep the group alive and its release can be
    // seen.
    std::weak_ptr<eng::Group> fading = view.group();
    view.destroy();
    EXPECT_FALSE(view.isShown());
    ASSERT_TRUE(fading.lock());
    runFrames(300);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(fading.expired());

    auto group = view.create();
    eng::stage()->insert(group);
    view.close();
    EXPECT_FALSE(view.isShown());
    // No frame has run since close, so the removal is immediate.
    EXPECT_TRUE(group->isRemoved());
}

} // namespace
