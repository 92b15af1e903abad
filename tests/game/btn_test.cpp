/*
 * Presses the buttons made by btn::newPushImage and btn::newRect with simulated touches and
 * compares the resulting colours, sizes and tap counts. Where a case touches a button, it first
 * puts it on the stage, directly or through a group, and then mixes touch phases with advance,
 * because the pressed look can end by a timer as well as by a touch. The parts of a button are
 * looked up by their names, "picture", "touchArea", "rect" and "caption", so renaming one breaks
 * these cases.
 */
#include "Module/btn/btn.h"
#include "ui_fixture.h"

namespace {

using BtnTest = UiTest;

// Looks at direct children only and returns the first match. The callers use the result without a
// null check, so a missing part crashes the case instead of failing it.
std::shared_ptr<eng::DisplayObject> part(const eng::Group& group, const std::string& name) {
    for (const auto& child : group.children())
        if (child->name == name) return child;
    return nullptr;
}

eng::Color tintOf(const std::shared_ptr<eng::DisplayObject>& picture) {
    return std::static_pointer_cast<eng::ImageObject>(picture)->tint;
}

TEST_F(BtnTest, PushImageDarkensForItsFullTimeAndTapsReachTheCaller) {
    int actions = 0, callerTaps = 0;
    btn::PushImageOptions o;
    o.image = "Images/play/share.png";
    o.x = 100;
    o.y = 100;
    o.action = [&] { ++actions; };
    auto button = btn::newPushImage(o);
    eng::stage()->insert(button);
    eng::input().addTapListener(button, [&](const eng::TapEvent&) { return ++callerTaps, true; });
    auto picture = part(*button, "picture");

    // The picture is 34 wide, so with its corner at 100 the centre is 100 + 17 = 117.
    eng::input().touch(eng::TouchPhase::Began, 117, 117);
    EXPECT_EQ(tintOf(picture).r, 180);
    eng::input().touch(eng::TouchPhase::Moved, 300, 300);  // dragged off: stays dark
    // The two waits bracket the restore: still dark after 200 ms, back to 255 after 260.
    advance(200);
    EXPECT_EQ(tintOf(picture).r, 180);
    advance(60);
    EXPECT_EQ(tintOf(picture).r, 255);
    eng::input().touch(eng::TouchPhase::Ended, 300, 300);

    eng::input().touch(eng::TouchPhase::Began, 117, 117);
    // Unlike the drag, a tap ends the dark look at once. Both counts are 1 below, so the earlier
    // press that was lifted outside counted as no tap.
    eng::input().tap(117, 117);
    EXPECT_EQ(tintOf(picture).r, 255);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(callerTaps, 1);
}

TEST_F(BtnTest, RestoreAfterTheScreenWasRemoved) {
    auto screen = eng::Group::create();
    eng::stage()->insert(screen);
    btn::PushImageOptions o;
    o.image = "Images/play/share.png";
    o.group = screen;
    btn::newPushImage(o);
    btn::RectOptions r;
    r.x = 300;
    r.y = 300;
    r.group = screen;
    btn::newRect(r);
    eng::input().touch(eng::TouchPhase::Began, 17, 17);
    eng::input().touch(eng::TouchPhase::Began, 300, 300);
    std::weak_ptr<eng::Group> weak = screen;
    screen->removeSelf();
    screen.reset();
    // The options hold their own reference to the screen. Without these resets the weak pointer
    // could not expire, and the check that the pending restores do not keep the screen alive would
    // fail.
    o.group.reset();
    r.group.reset();
    EXPECT_TRUE(weak.expired());
    advance(500);  // both restores fire on objects that are gone: nothing happens
    EXPECT_EQ(eng::timers().activeCount(), 0u);
}

TEST_F(BtnTest, TouchAreaAndMirroring) {
    btn::PushImageOptions o;
    o.image = "Images/play/share.png";
    o.str = "分享";
    o.horizontal = 1;
    o.fillter = btn::Area{0, 0, 10, 10};
    o.filter = btn::Area{0, 0, 300, 300};
    auto button = btn::newPushImage(o);
    auto area = part(*button, "touchArea");
    EXPECT_FLOAT_EQ(area->width(), 10);  // fillter wins
    EXPECT_LT(part(*button, "picture")->xScale, 0);
    EXPECT_GT(part(*button, "caption")->xScale, 0);

    o.fillter.reset();
    o.filter.reset();
    o.horizontal = 0;
    button = btn::newPushImage(o);
    area = part(*button, "touchArea");
    // Without an explicit area the touch area reaches 10 beyond the picture on each side: it
    // starts at -10 and is 34 + 20 = 54 wide.
    EXPECT_FLOAT_EQ(area->x, -10);
    EXPECT_FLOAT_EQ(area->width(), 34 + 20);
}

// Pressed means 80 % of the colour: 100, 200, 50 becomes 80, 160, 40. An alpha that was given is
// scaled too (100 to 80), one left out stays 255, and a single number is a grey. With no colour at
// all, white is scaled together with its alpha, 255 to 204.
TEST_F(BtnTest, RectPressedColours) {
    struct Case {
        eng::Json color;
        eng::Color pressed;
    } cases[] = {
        {{100, 200, 50}, {80, 160, 40, 255}},
        {nullptr, {204, 204, 204, 204}},
        {{100, 200, 50, 100}, {80, 160, 40, 80}},
        {150, {120, 120, 120, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color.dump());
        eng::stage()->removeAll();
        btn::RectOptions o;
        o.color = c.color;
        o.width = 100;
        o.height = 40;
        o.x = 200;
        o.y = 200;
        auto button = btn::newRect(o);
        eng::stage()->insert(button);
        auto rect = std::static_pointer_cast<eng::RoundedRect>(part(*button, "rect"));
        // The corner at 200 plus half the size gives the centre: 200 + 50 = 250 across and 200 +
        // 20 = 220 down.
        EXPECT_FLOAT_EQ(button->x, 250);  // placed by its corner, then anchored at its centre
        EXPECT_FLOAT_EQ(button->y, 220);
        eng::input().touch(eng::TouchPhase::Began, 210, 210);
        EXPECT_EQ(rect->fill, c.pressed);
        eng::input().touch(eng::TouchPhase::Moved, 212, 212);
        // A coloured button restores at the first move; a plain one waits for its timer.
        EXPECT_EQ(rect->fill == c.pressed, c.color.is_null());
        advance(250);
        EXPECT_EQ(rect->fill, btn::toColor(c.color, {255, 255, 255, 255}));
        eng::input().touch(eng::TouchPhase::Ended, 212, 212);
    }
}

TEST_F(BtnTest, RectWithPushedColourAndLips) {
    eng::TapEvent seen;
    int taps = 0;
    btn::RectOptions o;
    o.str = "开始";
    o.pushedColor = {10, 20, 30};
    o.edgeColor = {200, 0, 0};
    o.shadowColor = 90;
    o.rounded = 8;
    o.x = 100;
    o.y = 100;
    o.action = [&](const eng::TapEvent& e) { seen = e, ++taps; };
    auto button = btn::newRect(o);
    eng::stage()->insert(button);
    ASSERT_EQ(button->numChildren(), 4u);  // edge lip, shadow lip, rect, caption
    auto rect = std::static_pointer_cast<eng::RoundedRect>(part(*button, "rect"));
    auto caption = std::static_pointer_cast<eng::TextObject>(part(*button, "caption"));
    EXPECT_FLOAT_EQ(button->children()[0]->height(), rect->height() + 3);
    EXPECT_FLOAT_EQ(rect->strokeWidth, 1.5f);
    // No width was given, so the rect takes its width from the caption plus 20.
    EXPECT_EQ(rect->width(), caption->width() + 20);

    eng::input().touch(eng::TouchPhase::Began, 105, 105);
    EXPECT_EQ(rect->fill, (eng::Color{10, 20, 30, 255}));
    EXPECT_EQ(caption->color, (eng::Color{255, 255, 255, 255}));
    eng::input().touch(eng::TouchPhase::Ended, 105, 105);  // restores at once, and taps
    EXPECT_EQ(rect->fill, (eng::Color{255, 255, 255, 255}));
    EXPECT_EQ(caption->color, (eng::Color{0, 0, 0, 255}));
    EXPECT_EQ(taps, 1);
    EXPECT_FLOAT_EQ(seen.x, 105);
}

} // namespace
