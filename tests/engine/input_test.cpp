/*
 * Taps and touches are sent through eng::input() to objects on the stage, and the order in which
 * listeners hear them is compared with an expected list. Objects inserted later lie on top and are
 * asked first. A listener's return value says whether it handled the event, which ends delivery of
 * a tap. Most cases feed the input directly, while the last goes through the driver and so also
 * runs a frame.
 */
#include <string>
#include <vector>

#include "engine_fixture.h"

using eng::TouchEvent;
using eng::TouchPhase;
using eng::TapEvent;

namespace {

class InputTest : public EngineTest {
protected:
    // Tap listeners append their name here in the order they are called. Tests clear it between
    // taps, or the next comparison would include old names.
    std::vector<std::string> log;
    void listen(const std::shared_ptr<eng::DisplayObject>& o, const std::string& name, bool handled) {
        // The name and result are captured by value because the listener outlives this call.
        eng::input().addTapListener(o, [this, name, handled](const TapEvent&) {
            log.push_back(name);
            return handled;
        });
    }
};

TEST_F(InputTest, TapGoesTopFirstThenAncestorsThenObjectsBelowUntilHandled) {
    auto below = rect(0, 0, 100, 100);
    auto group = eng::Group::create();
    eng::stage()->insert(group);
    auto top = rect(0, 0, 50, 50, group);
    listen(below, "below", false);
    listen(group, "group", false);
    listen(top, "top", false);
    listen(eng::stage(), "stage", false);
    // The stage is an ancestor of both rectangles but is told once, after the topmost branch. The
    // result is false because no listener handled the tap.
    EXPECT_FALSE(eng::input().tap(10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"top", "group", "stage", "below"}));

    log.clear();
    // This is a second listener on the same object. Both run in the order they were added, and the
    // handled result then keeps the tap from the group.
    listen(top, "top-stops", true);
    EXPECT_TRUE(eng::input().tap(10, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"top", "top-stops"}));

    log.clear();
    eng::input().tap(80, 80);  // outside top: only the one below and its ancestor
    EXPECT_EQ(log, (std::vector<std::string>{"below", "stage"}));
}

TEST_F(InputTest, HitTestUsesTheLocalBoxOfTransformedObjects) {
    auto r = rect(100, 100, 100, 20);
    r->setReferencePoint(0.5f, 0.5f);
    r->rotation = 90;  // now 20 wide and 100 tall around (150, 110)
    listen(r, "r", true);
    // Before the turn the box covered x 100 to 200 and y 100 to 120. Turned, it covers x 140 to
    // 160 and y 60 to 160, so (190, 110) now misses and (150, 150) now hits.
    EXPECT_FALSE(eng::input().tap(190, 110));
    EXPECT_TRUE(eng::input().tap(150, 150));
    auto g = eng::Group::create();
    eng::stage()->insert(g);
    g->x = 300;
    g->xScale = 2;
    auto child = rect(0, 0, 10, 10, g);
    listen(child, "child", true);
    // The child covers x 300 to 320 on the stage: 318 maps back to (318 - 300) / 2 = 9, inside its
    // width of 10, while 322 maps to 11.
    EXPECT_TRUE(eng::input().tap(318, 5));
    EXPECT_FALSE(eng::input().tap(322, 5));
}

TEST_F(InputTest, InvisibleObjectsTakePartOnlyWhenHitTestable) {
    auto below = rect(0, 0, 100, 100);
    auto hidden = rect(0, 0, 100, 100);
    auto clear = rect(0, 0, 100, 100);
    listen(below, "below", true);
    listen(hidden, "hidden", true);
    listen(clear, "clear", true);
    hidden->isVisible = false;
    clear->alpha = 0;
    // The two upper rectangles would handle the tap if they took part, so reaching "below" proves
    // that both were passed over.
    eng::input().tap(50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"below"}));

    log.clear();
    hidden->isHitTestable = true;  // the invisible tap area over a painted button
    eng::input().tap(50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"hidden"}));

    log.clear();
    auto group = eng::Group::create();
    eng::stage()->insert(group);
    listen(rect(0, 0, 100, 100, group), "in-hidden-group", true);
    // The child is itself visible and topmost, yet hiding its group takes it out, and the tap
    // falls through to the rectangle marked hit-testable.
    group->isVisible = false;
    eng::input().tap(50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"hidden"}));
}

TEST_F(InputTest, FocusSendsTheRestOfTheTouchToOneObjectUntilReleasedOrRemoved) {
    auto button = rect(0, 0, 50, 50);
    auto other = rect(100, 0, 50, 50);
    std::vector<std::string> phases;
    eng::input().addTouchListener(button, [&](const TouchEvent& e) {
        phases.push_back(std::string("button:") + eng::touchPhaseName(e.phase));
        // Focus is tied to the touch id, so it holds for this touch alone.
        if (e.phase == TouchPhase::Began) eng::input().setFocus(button, e.id);
        return true;
    });
    eng::input().addTouchListener(other, [&](const TouchEvent& e) {
        phases.push_back(std::string("other:") + eng::touchPhaseName(e.phase));
        return true;
    });
    eng::input().touch(TouchPhase::Began, 10, 10);
    // The point now lies over the other rectangle, but the focused button still gets the event.
    eng::input().touch(TouchPhase::Moved, 120, 10);
    eng::input().touch(TouchPhase::Ended, 120, 10);
    EXPECT_EQ(phases, (std::vector<std::string>{"button:began", "button:moved", "button:ended"}));

    // The touch ended: focus is gone with it.
    phases.clear();
    eng::input().touch(TouchPhase::Began, 120, 10);
    EXPECT_EQ(phases, (std::vector<std::string>{"other:began"}));
    eng::input().touch(TouchPhase::Ended, 120, 10);

    // A focused object that is removed no longer gets the touch.
    phases.clear();
    eng::input().touch(TouchPhase::Began, 10, 10);
    // Removal in the middle of a touch must clear the focus as well. The next move is then
    // hit-tested afresh and finds the other rectangle.
    button->removeSelf();
    eng::input().touch(TouchPhase::Moved, 120, 10);
    EXPECT_EQ(phases, (std::vector<std::string>{"button:began", "other:moved"}));
    EXPECT_EQ(eng::input().focus(0), nullptr);
}

TEST_F(InputTest, TapFollowsATouchThatStaysInPlaceOnly) {
    auto r = rect(0, 0, 200, 200);
    listen(r, "tap", true);
    eng::input().touch(TouchPhase::Began, 10, 10);
    // A shift of (2, 1) between press and release still counts as staying in place.
    eng::input().touch(TouchPhase::Ended, 12, 11);
    EXPECT_EQ(log.size(), 1u);
    eng::input().touch(TouchPhase::Began, 10, 10);
    // The move alone rules out the tap, although the release is just 2 units from the press.
    eng::input().touch(TouchPhase::Moved, 150, 10);
    eng::input().touch(TouchPhase::Ended, 12, 10);  // came back, but it was a drag
    EXPECT_EQ(log.size(), 1u);
    eng::input().touch(TouchPhase::Began, 10, 10);
    eng::input().touch(TouchPhase::Cancelled, 10, 10);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(InputTest, ListenerRemovingObjectsBelowStopsDeliveryToThem) {
    auto below = rect(0, 0, 100, 100);
    auto top = rect(0, 0, 100, 100);
    listen(below, "below", true);
    eng::input().addTapListener(top, [&](const TapEvent&) {
        below->removeSelf();
        // Returning false lets delivery go on, so the removal is the one thing that keeps "below"
        // silent.
        return false;
    });
    eng::input().tap(50, 50);
    EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, DriverTapRunsBeganEndedAndTapInOneFrame) {
    auto r = rect(0, 0, 100, 100);
    std::vector<std::string> seen;
    eng::input().addTouchListener(r, [&](const TouchEvent& e) {
        seen.push_back(eng::touchPhaseName(e.phase));
        return false;
    });
    eng::input().addTapListener(r, [&](const TapEvent&) {
        seen.push_back("tap");
        return true;
    });
    int64_t frames = eng::app().frameCount();
    eng::driver().tap(50, 50);
    EXPECT_EQ(eng::app().frameCount(), frames + 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"began", "ended", "tap"}));
    EXPECT_TRUE(eng::driver().tapObject(r));
    // tapObject() goes through the same three steps, which brings the list from 3 to 6.
    EXPECT_EQ(seen.size(), 6u);
}

} // namespace
