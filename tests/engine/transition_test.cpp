/*
 * Runs transitions on small rectangles and reads back their properties, with eng::app().advance or
 * eng::driver().frame moving time between the two. A table-driven suite first pins the easing
 * curves that the later tests lean on. The rest start work with to() or from(), let some
 * milliseconds pass, and compare values, completion counts and cancel reports with what the
 * elapsed time allows. A transition shows no progress until a frame runs, so nearly every check
 * follows an advance. Callbacks write into locals of the test, so those locals must outlive the
 * transitions that use them.
 */
#include <cmath>

#include "engine_fixture.h"

using eng::Easing;
using eng::Prop;
using eng::TransitionParams;

namespace {

struct EasingCase {
    // Serves twice: as the text given to easingFromName and as the suffix of the generated test
    // name, so it has to be unique in the table and made of letters and digits.
    const char* name;
    Easing easing;
    float atHalf;  // eased value at t = 0.5
};

class EasingTable : public ::testing::TestWithParam<EasingCase> {};

TEST_P(EasingTable, StartsAtZeroEndsAtOneAndMatchesItsCurve) {
    const EasingCase& c = GetParam();
    // The ends get a strict comparison and the middle a loose one. A bare exponential such as
    // 2^(10(t - 1)) gives about 0.001 at t = 0, which passes a 1e-3 tolerance but fails here, so a
    // curve has to hit its ends properly.
    EXPECT_FLOAT_EQ(eng::ease(c.easing, 0), 0);
    EXPECT_FLOAT_EQ(eng::ease(c.easing, 1), 1);
    EXPECT_NEAR(eng::ease(c.easing, 0.5f), c.atHalf, 1e-3);
    Easing parsed;
    // parsed holds no value until the lookup succeeds, so a failed lookup must end the test before
    // the comparison reads it.
    ASSERT_TRUE(eng::easingFromName(c.name, parsed));
    EXPECT_EQ(parsed, c.easing);
}

// The middles follow from the usual formulas at t = 0.5: inQuad is 0.5^2 = 0.25, outCubic is 1 -
// 0.5^3 = 0.875, inExpo is 2^-5 = 0.03125, and inBack is 0.25 * (2.70158 * 0.5 - 1.70158) =
// -0.0876975. An out curve mirrors its in curve, so the two middles add up to 1. A new curve needs
// a row here to be covered.
INSTANTIATE_TEST_SUITE_P(
    Curves, EasingTable,
    ::testing::Values(EasingCase{"linear", Easing::Linear, 0.5f}, EasingCase{"inQuad", Easing::InQuad, 0.25f},
                      EasingCase{"outQuad", Easing::OutQuad, 0.75f}, EasingCase{"inOutQuad", Easing::InOutQuad, 0.5f},
                      EasingCase{"inCubic", Easing::InCubic, 0.125f}, EasingCase{"outCubic", Easing::OutCubic, 0.875f},
                      EasingCase{"inSine", Easing::InSine, 0.29289f}, EasingCase{"outSine", Easing::OutSine, 0.70711f},
                      EasingCase{"inOutSine", Easing::InOutSine, 0.5f}, EasingCase{"inExpo", Easing::InExpo, 0.03125f},
                      EasingCase{"outExpo", Easing::OutExpo, 0.96875f}, EasingCase{"inOutExpo", Easing::InOutExpo, 0.5f},
                      // The back curves pull back (in) or overshoot (out) by 1.70158.
                      EasingCase{"inBack", Easing::InBack, -0.0876975f},
                      EasingCase{"outBack", Easing::OutBack, 1.0876975f},
                      EasingCase{"inOutBack", Easing::InOutBack, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EasingNames, UnknownNameIsRefused) {
    Easing e;
    EXPECT_FALSE(eng::easingFromName("outBounceish", e));
}

class TransitionTest : public EngineTest {};

TEST_F(TransitionTest, ReachesExactEndValuesOnItsLastFrameWhateverTheCurve) {
    for (Easing easing : {Easing::Linear, Easing::OutBack, Easing::InBack, Easing::OutExpo, Easing::InOutQuad}) {
        auto r = rect(0, 0, 10, 10);
        r->alpha = 0;
        bool done = false;
        eng::transitions().to(r, TransitionParams{{{Prop::X, 123.4f}, {Prop::Alpha, 1}, {Prop::XScale, 0.2f},
                                                   {Prop::Rotation, 900}, {Prop::Width, 40}},
                                                  300, 0, easing, "", {}, [&] { done = true; }, {}});
        // 290 ms is short of the 300 ms length, so completion here would mean the transition ended
        // early. The next 30 ms bring the total to 320.
        eng::app().advance(290);
        EXPECT_FALSE(done) << static_cast<int>(easing);
        eng::app().advance(30);  // the first frame at or after 300 ms
        EXPECT_TRUE(done) << static_cast<int>(easing) << " at " << eng::clock().millis();
        // These are exact comparisons. Working out start + (end - start) * 1 in floats can miss
        // the target by a rounding step, and the back curves run outside the range on the way, so
        // the last frame has to land on the requested value itself.
        EXPECT_EQ(r->x, 123.4f);
        EXPECT_EQ(r->alpha, 1.0f);
        EXPECT_EQ(r->xScale, 0.2f);
        // 900 degrees is two and a half turns and is kept as it is, not folded into 0 to 360.
        EXPECT_EQ(r->rotation, 900.0f);
        EXPECT_EQ(r->width(), 40.0f);
        // Takes the rectangle off before the next curve gets a new one.
        r->removeSelf();
    }
}

TEST_F(TransitionTest, MovesAlongTheCurveAndWaitsForItsDelay) {
    auto r = rect(0, 0, 10, 10);
    eng::transitions().to(r, TransitionParams{{{Prop::Y, 100}}, 1000, 500, Easing::Linear, "", {}, {}, {}});
    eng::app().advance(400);
    EXPECT_EQ(r->y, 0);  // still waiting
    // 1000 ms have passed in all and the first 500 were delay, so half of the 1000 ms run is done
    // and y is near 50. The tolerance of 2 stands for 20 ms of movement, which leaves room for
    // where the frames fall.
    eng::app().advance(600);  // 500 ms into its time
    EXPECT_NEAR(r->y, 50, 2);
    eng::app().advance(600);
    EXPECT_EQ(r->y, 100);
}

TEST_F(TransitionTest, FromSetsTheStartAtOnceAndReturnsToTheOldValues) {
    auto r = rect(7, 0, 10, 10);
    r->xScale = 1;
    // from() takes the present values, xScale 1 and x 7, as the goal and writes the given ones at
    // once. The two checks that follow run before any frame, so an object never shows its old
    // state first.
    eng::transitions().from(r, TransitionParams{{{Prop::XScale, 0.2f}, {Prop::X, -50}}, 300, 0, Easing::OutBack, "", {}, {}, {}});
    EXPECT_EQ(r->xScale, 0.2f);
    EXPECT_EQ(r->x, -50);
    eng::app().advance(400);
    EXPECT_EQ(r->xScale, 1);
    EXPECT_EQ(r->x, 7);
}

TEST_F(TransitionTest, ZeroTimeEndsOnTheNextFrame) {
    auto r = rect(0, 0, 10, 10);
    int completions = 0;
    eng::transitions().to(r, TransitionParams{{{Prop::Alpha, 0.5f}}, 0, 0, Easing::Linear, "", {}, [&] { ++completions; }, {}});
    // Even with no time to run, to() leaves the object alone during the call. The next frame sets
    // the value and reports completion, once.
    EXPECT_EQ(r->alpha, 1);
    eng::driver().frame();
    EXPECT_EQ(r->alpha, 0.5f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TransitionTest, CancelByHandleTagAndObjectStopsWithoutCompletion) {
    auto a = rect(0, 0, 10, 10), b = rect(0, 0, 10, 10), c = rect(0, 0, 10, 10), d = rect(0, 0, 10, 10);
    int completions = 0;
    auto params = [&](const char* tag) {
        return TransitionParams{{{Prop::X, 100}}, 200, 0, Easing::Linear, tag, {}, [&] { ++completions; }, {}};
    };
    auto ha = eng::transitions().to(a, params(""));
    // Two transitions on the same object and property live side by side under one tag: the second
    // does not replace the first, which is why cancelTag returns 2 below.
    eng::transitions().to(b, params("fever"));
    eng::transitions().to(b, params("fever"));
    eng::transitions().to(c, params(""));
    eng::transitions().to(d, params("other"));
    eng::app().advance(100);
    EXPECT_TRUE(eng::transitions().cancel(ha));
    // A handle is spent once its transition has been cancelled, so a second cancel reports false.
    EXPECT_FALSE(eng::transitions().cancel(ha));
    EXPECT_EQ(eng::transitions().cancelTag("fever"), 2u);
    EXPECT_EQ(eng::transitions().cancelObject(c.get()), 1u);
    float stoppedAt = a->x;
    // Five were started and four cancelled, one by handle, two by tag and one by object. 400 ms in
    // total is well past their 200 ms length, so a cancelled one that still ran would raise the
    // count.
    eng::app().advance(300);
    EXPECT_EQ(completions, 1);  // only d's
    EXPECT_EQ(a->x, stoppedAt);
    EXPECT_EQ(d->x, 100);
}

TEST_F(TransitionTest, OnCancelRunsWhenATransitionEndsEarly) {
    auto group = eng::Group::create();
    eng::stage()->insert(group);
    std::vector<std::string> ended;
    auto params = [&](const char* name, int64_t delay = 0, const char* tag = "") {
        TransitionParams p;
        p.values = {{Prop::Alpha, 0}};
        p.time = 200;
        p.delay = delay;
        p.tag = tag;
        // name is captured by value because the lambda's parameter is gone by the time the
        // callback runs. Only the pointer is copied, which suffices as the callers pass string
        // literals. ended is captured by reference and lives to the end of the test.
        p.onComplete = [&ended, name] { ended.push_back(std::string(name) + " completed"); };
        p.onCancel = [&ended, name] { ended.push_back(std::string(name) + " cancelled"); };
        return p;
    };
    auto fading = rect(0, 0, 10, 10, group), paused = rect(0, 0, 10, 10, group);
    // Held weakly so that removing it from the group can destroy it. A transition that kept its
    // target alive would make the expired() check below fail.
    std::weak_ptr<eng::RectShape> waiting = rect(0, 0, 10, 10, group);  // owned by the group alone
    auto byHandle = rect(0, 0, 10, 10), byTag = rect(0, 0, 10, 10), byObject = rect(0, 0, 10, 10), done = rect(0, 0, 10, 10);
    eng::transitions().to(fading, params("removed while running"));
    // The 5000 ms delay is longer than the whole test, so this one is cancelled without having
    // begun to move.
    eng::transitions().to(waiting.lock(), params("destroyed during its delay", 5000));
    eng::transitions().pause(eng::transitions().to(paused, params("removed while paused")));
    auto h = eng::transitions().to(byHandle, params("by handle"));
    eng::transitions().to(byTag, params("by tag", 0, "t"));
    eng::transitions().to(byObject, params("by object"));
    eng::transitions().to(done, params("finished"));
    eng::app().advance(50);
    EXPECT_TRUE(ended.empty());
    eng::transitions().cancel(h);
    eng::transitions().cancelTag("t");
    eng::transitions().cancelObject(byObject.get());
    fading->removeSelf();
    paused->removeSelf();
    group->removeAll();  // destroys the waiting one
    ASSERT_TRUE(waiting.expired());
    // Gives the transitions of removed and destroyed targets frames in which to report, and lets
    // the untouched one finish. The test leaves open whether a removal reports at once or on a
    // later frame.
    eng::app().advance(300);
    // The order of the reports between different targets is not part of the check, so both lists
    // are alphabetical. Comparing whole lists also catches a report that comes twice.
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (std::vector<std::string>{"by handle cancelled", "by object cancelled", "by tag cancelled",
                                               "destroyed during its delay cancelled", "finished completed",
                                               "removed while paused cancelled", "removed while running cancelled"}));
    // A reset runs nothing.
    eng::transitions().to(done, params("reset"));
    // Unlike the three cancels above, cancelAll() runs neither callback, so the list stays at
    // seven entries even after the transition's 200 ms are over.
    eng::transitions().cancelAll();
    eng::app().advance(300);
    EXPECT_EQ(ended.size(), 7u);
}

TEST_F(TransitionTest, RemovedTargetEndsQuietly) {
    auto group = eng::Group::create();
    eng::stage()->insert(group);
    auto held = rect(0, 0, 10, 10, group);  // still held here after removal
    std::weak_ptr<eng::RectShape> dropped = rect(0, 0, 10, 10, group);
    int completions = 0;
    eng::transitions().to(held, TransitionParams{{{Prop::X, 100}}, 200, 0, Easing::Linear, "", {}, [&] { ++completions; }, {}});
    eng::transitions().to(dropped.lock(), TransitionParams{{{Prop::X, 100}}, 200, 0, Easing::Linear, "", {}, [&] { ++completions; }, {}});
    eng::app().advance(50);
    held->removeSelf();
    // Destroys the second target, which only the group still owned, while its transition is
    // running. The first was taken out above but lives on through held, so both kinds of loss are
    // covered.
    group->removeAll();
    EXPECT_TRUE(dropped.expired());
    eng::app().advance(300);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(eng::transitions().activeCount(), 0u);
    // About a quarter of the way had been covered at 50 ms. A target taken off its parent must not
    // be moved on to 100, even though it still exists.
    EXPECT_LT(held->x, 100);
}

TEST_F(TransitionTest, OnCompleteMayStartTheNextStepAndPauseHoldsTime) {
    auto r = rect(0, 0, 10, 10);
    std::vector<int64_t> ends;
    // The callback starts a new transition on the same object while the engine is still inside its
    // update, so the set of running transitions has to stand being added to at that point.
    eng::transitions().to(r, TransitionParams{{{Prop::XScale, 1.2f}}, 100, 0, Easing::InBack, "", {}, [&] {
        ends.push_back(eng::clock().millis());
        eng::transitions().to(r, TransitionParams{{{Prop::XScale, 0.01f}}, 500, 0, Easing::Linear, "", {}, [&] {
            ends.push_back(eng::clock().millis());
        }, {}});
    }, {}});
    eng::app().advance(200);
    ASSERT_EQ(ends.size(), 1u);
    auto second = eng::transitions().to(r, TransitionParams{{{Prop::Y, 10}}, 100, 0, Easing::Linear, "", {}, {}, {}});
    eng::transitions().pause(second);
    // A paused transition gains no time, however long the pause. The chained xScale step is not
    // paused and reaches its end in the same second.
    eng::app().advance(1000);
    EXPECT_EQ(r->y, 0);
    eng::transitions().resume(second);
    // 200 ms cover the full 100 ms that were still left when the pause began.
    eng::app().advance(200);
    EXPECT_EQ(r->y, 10);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(r->xScale, 0.01f);
    // The second step counts its 500 ms from the moment it was started in the callback. The gap
    // may be longer, as an end falls on a frame, but not shorter.
    EXPECT_GE(ends[1] - ends[0], 500);
}

} // namespace
