/*
 * Runs the headless engine frame by frame and checks frame times, the order of work within a
 * frame, timers, listeners and quitting. app().advance(ms) moves the virtual clock through the
 * frames that fall due, while driver().frame() runs one frame at a time. EngineTest resets the
 * engine first, so times count from 0.
 */
#include <string>
#include <vector>

#include "eng/http.h"
#include "eng/physics.h"
#include "engine_fixture.h"
#include "loopback_server.h"

namespace {

class AppLoopTest : public EngineTest {};

TEST_F(AppLoopTest, HeadlessRunsSixtyFramesASecondOnExactTimes) {
    std::vector<int64_t> times;
    eng::app().addFrameListener([&](const eng::FrameEvent& e) { times.push_back(e.time); });
    eng::app().advance(1000);
    // Frame n falls at n * 1000 / 60 ms, rounded down: 16, 33, and exactly 1000 for n = 60, so the
    // lost fractions do not add up.
    ASSERT_EQ(times.size(), 60u);
    EXPECT_EQ(times.front(), 16);
    EXPECT_EQ(times[1], 33);
    EXPECT_EQ(times.back(), 1000);
    EXPECT_EQ(eng::clock().millis(), 1000);
    // Short waits add up: 100 waits of 10 ms are 60 frames too.
    times.clear();
    for (int i = 0; i < 100; ++i) eng::app().advance(10);
    EXPECT_EQ(times.size(), 60u);
    EXPECT_EQ(eng::clock().millis(), 2000);
}

TEST_F(AppLoopTest, StepsRunInTheFixedOrderEveryFrame) {
    std::vector<std::string> order;
    auto r = rect(0, 0, 10, 10);
    eng::input().addTouchListener(r, [&](const eng::TouchEvent&) {
        order.push_back("input");
        return true;
    });
    eng::timers().performWithDelay(0, [&](const eng::TimerEvent&) { order.push_back("timer"); });
    eng::transitions().to(r, eng::TransitionParams{{{eng::Prop::X, 1}}, 0, 0, eng::Easing::Linear, "", {},
                                                   [&] { order.push_back("transition"); }, {}});
    // Physics and the network show their place through a falling body: per-frame listeners see it
    // where the last frame left it, a reply's listener sees it already moved by this frame's step.
    eng::physics().start();
    // Without gravity the speed stays at 600 units/s, so the step measured below is the same
    // whichever frame the reply arrives in.
    eng::physics().setGravity(0, 0);
    auto falling = rect(100, 0, 10, 10);
    eng::physics().setLinearVelocity(eng::physics().addBody(falling, {}), {0, 600});
    float listenerSaw = -1, replySaw = -1, listenerSawInReplyFrame = -1;
    eng::app().addFrameListener([&](const eng::FrameEvent&) {
        if (order.size() < 4) order.push_back("frame");
        listenerSaw = falling->y;
    });
    loopback::Server server;
    eng::HttpRequest request;
    request.url = server.url("/ping");
    bool replied = false;
    eng::http().request(request, [&](const eng::HttpResponse&) {
        replied = true;
        replySaw = falling->y;
        // listenerSaw was written earlier in this same frame, before the physics step, so replySaw
        // is ahead of it by that one step.
        listenerSawInReplyFrame = listenerSaw;
    });

    // The point lies inside r, which spans 0 to 10 both ways. The touch waits in the queue until
    // the next frame hands it to the listener.
    eng::input().queueTouch(eng::TouchPhase::Began, 5, 5);
    eng::driver().frame();
    EXPECT_EQ(order, (std::vector<std::string>{"input", "timer", "transition", "frame"}));
    // The reply travels over a real socket, so the number of frames it needs varies; the limit of
    // 600 keeps a lost reply from hanging the test.
    for (int frame = 0; frame < 600 && !replied; ++frame) eng::driver().frame();
    ASSERT_TRUE(replied);
    EXPECT_NEAR(replySaw - listenerSawInReplyFrame, 10, 0.5);  // one step of 1/60 s at 600 units/s
    eng::physics().stop();
}

TEST_F(AppLoopTest, TimersFireInDueOrderOnTheFramesThatReachThem) {
    std::vector<std::pair<std::string, int64_t>> fired;
    auto note = [&](const char* name) {
        return [&fired, name](const eng::TimerEvent& e) { fired.emplace_back(name, e.time); };
    };
    eng::timers().performWithDelay(500, note("half"));
    eng::timers().performWithDelay(100, note("a"));
    eng::timers().performWithDelay(100, note("b"));
    // Three firings, at 1000, 2000 and 3000 ms; with a, b and half they make the six entries
    // expected below.
    eng::timers().performWithDelay(1000, note("tick"), 3);
    // The last frame within 99 ms is the one at 83 ms, so the timers due at 100 must still be
    // waiting.
    eng::app().advance(99);
    EXPECT_TRUE(fired.empty());
    eng::app().advance(3000);
    ASSERT_EQ(fired.size(), 6u);
    EXPECT_EQ(fired[0], std::make_pair(std::string("a"), int64_t{100}));  // the frame at 100 ms
    EXPECT_EQ(fired[1].first, "b");
    EXPECT_EQ(fired[2], std::make_pair(std::string("half"), int64_t{500}));
    EXPECT_EQ(fired[3], std::make_pair(std::string("tick"), int64_t{1000}));
    EXPECT_EQ(fired[5], std::make_pair(std::string("tick"), int64_t{3000}));
}

TEST_F(AppLoopTest, FrameListenersAreRemovableAlsoFromInsideAFrame) {
    int a = 0, b = 0;
    eng::FrameHandle hb;
    eng::app().addFrameListener([&](const eng::FrameEvent&) {
        ++a;
        eng::app().removeFrameListener(hb);
    });
    hb = eng::app().addFrameListener([&](const eng::FrameEvent&) { ++b; });
    eng::app().advance(100);
    // Six frames fit into 100 ms: 16, 33, 50, 66, 83 and 100.
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 0);  // removed before its turn in the first frame
}

TEST_F(AppLoopTest, BeforeAdvanceHookSeesEachFrameStep) {
    int64_t total = 0;
    eng::app().addBeforeAdvanceHook([&](int64_t ms) { total += ms; });
    eng::app().advance(500);
    // The steps handed to the hook must add up to the whole wait, with nothing lost to rounding.
    EXPECT_EQ(total, 500);
}

TEST_F(AppLoopTest, QuitStopsTheClockWhereItWas) {
    eng::app().addFrameListener([&](const eng::FrameEvent& e) {
        // Frame 12 falls exactly at 200 ms. It must be the last one, with the remaining 800 ms of
        // the wait dropped.
        if (e.time >= 200) eng::app().quit(3);
    });
    eng::app().advance(1000);
    EXPECT_TRUE(eng::app().quitRequested());
    EXPECT_EQ(eng::app().exitCode(), 3);
    EXPECT_EQ(eng::clock().millis(), 200);
}

} // namespace
