/*
 * Exercises the event object's table of listeners. Adding a listener yields a Subscription that
 * owns the registration and takes it out on destruction, and dispatchEvent calls the registered
 * listeners in the order they were added. The tests also pin down the harder cases: a listener
 * that dispatches or changes the table while a dispatch is running, and a subscription that
 * outlives its event object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Module/object/object.h"

TEST(EventObject, AddingTheSameListenerTwiceKeepsOneRegistration) {
    auto events = object::create();
    int calls = 0;
    // Kept in a variable because identity goes by the handle: passing this same handle twice is
    // what makes the second registration a duplicate.
    Listener listener = makeListener([&](const Event&) { ++calls; });
    Subscription first = events->addEventListener(listener);
    EXPECT_EQ(first.result(), 1);
    {
        Subscription again = events->addEventListener(listener);
        // result() is 1 for an accepted registration and -1 for a refused duplicate.
        EXPECT_EQ(again.result(), -1);
    }
    // The refused second registration removes nothing when it goes.
    events->dispatchEvent(Event("x"));
    EXPECT_EQ(calls, 1);
    // A second handle around an equal function is a different listener.
    Subscription other = events->addEventListener(makeListener([&](const Event&) { ++calls; }));
    EXPECT_EQ(other.result(), 1);
}

TEST(EventObject, ASubscriptionRemovesItsListenerWhenItGoes) {
    auto events = object::create();
    int calls = 0;
    Listener listener = makeListener([&](const Event&) { ++calls; });
    {
        Subscription listening = events->addEventListener(listener);
        EXPECT_TRUE(listening.active());
        events->dispatchEvent(Event("x"));
    }
    EXPECT_TRUE(events->listnersTable().empty());
    events->dispatchEvent(Event("x"));
    EXPECT_EQ(calls, 1);

    // Moved subscriptions keep the registration; reset removes it early; release keeps it for good.
    Subscription moved = events->addEventListener(listener);
    Subscription target = std::move(moved);
    EXPECT_FALSE(moved.active());
    EXPECT_TRUE(target.active());
    target.reset();
    EXPECT_TRUE(events->listnersTable().empty());
    // Without release the temporary subscription would end with this statement and the table would
    // be empty again on the next line.
    events->addEventListener(listener).release();
    EXPECT_EQ(events->listnersTable().size(), 1u);

    // A subscription that outlives its event object does nothing when it goes.
    Subscription orphan = events->addEventListener([](const Event&) {});
    // Drops the event object while orphan still refers to it. The subscription notices this and
    // turns inactive, so its own destruction has no table to touch.
    events.reset();
    EXPECT_FALSE(orphan.active());
}

TEST(EventObject, ListenersRunInOrderWithTheRecord) {
    auto events = object::create();
    std::vector<std::string> seen;
    auto first = makeListener([&](const Event& e) { seen.push_back("first:" + e["value"].get<std::string>()); });
    auto second = makeListener([&](const Event& e) { seen.push_back("second:" + e.name); });
    Subscription a = events->addEventListener(first);
    Subscription b = events->addEventListener(second);
    events->dispatchEvent(Event("play_view-tapEventListener", {{"value", "growth"}}));
    EXPECT_EQ(seen, (std::vector<std::string>{"first:growth", "second:play_view-tapEventListener"}));

    events->removeEventListener(first);
    events->removeEventListener(first);  // not registered any more: harmless
    seen.clear();
    events->dispatchEvent(Event("y"));
    EXPECT_EQ(seen, (std::vector<std::string>{"second:y"}));
}

TEST(EventObject, DispatchWithoutListenersDoesNothing) {
    auto events = object::create();
    events->dispatchEvent(Event("nobody"));
    EXPECT_TRUE(events->listnersTable().empty());
}

TEST(EventObject, InnerDispatchCompletesBeforeTheNextListener) {
    auto events = object::create();
    std::vector<std::string> seen;
    auto first = makeListener([&](const Event& e) {
        seen.push_back("first:" + e.name);
        // The name check ends the recursion: "inner" passes through the same listener but
        // dispatches nothing further.
        if (e.name == "outer") events->dispatchEvent(Event("inner"));
    });
    auto second = makeListener([&](const Event& e) { seen.push_back("second:" + e.name); });
    Subscription a = events->addEventListener(first);
    Subscription b = events->addEventListener(second);
    events->dispatchEvent(Event("outer"));
    EXPECT_EQ(seen, (std::vector<std::string>{"first:outer", "first:inner", "second:inner", "second:outer"}));
}

TEST(EventObject, ListenerRemovedDuringDispatchIsNotCalledAndAddedOneWaits) {
    auto events = object::create();
    std::vector<std::string> seen;
    // Declared ahead of the first listener because its lambda captures both by reference; they
    // must be assigned before the dispatch.
    Listener second, third;
    third = makeListener([&](const Event&) { seen.push_back("third"); });
    auto first = makeListener([&](const Event&) {
        seen.push_back("first");
        events->removeEventListener(second);
        // Released so that the new registration stays after this statement. Otherwise the test
        // would pass merely because the listener had already been removed.
        events->addEventListener(third).release();
    });
    second = makeListener([&](const Event&) { seen.push_back("second"); });
    Subscription a = events->addEventListener(first);
    Subscription b = events->addEventListener(second);
    events->dispatchEvent(Event("x"));
    // The second listener was removed before its turn, and the third, added during this dispatch,
    // would first be called by the next one.
    EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
}

TEST(EventObject, RecordCarriesAWeakTarget) {
    auto flower = eng::RectShape::create(0, 0, 10, 10);
    Event event("charge_view-touchEventListener", {{"value", "potion"}}, flower);
    EXPECT_EQ(event.target.lock(), flower);
    EXPECT_TRUE(event["missing"].is_null());
    // Drops the last strong reference. The event holds its target weakly, so it doesn't keep the
    // shape alive.
    flower.reset();
    EXPECT_TRUE(event.target.expired());
}

TEST(EventObjectDeathTest, MissingListenerIsAProgrammingError) {
    auto events = object::create();
    EXPECT_DEATH((void)events->addEventListener(nullptr), "ERROR : not found listener!");
    // A handle around an empty function is refused just like a null handle, when it is added and
    // not at the first dispatch.
    EXPECT_DEATH((void)events->addEventListener(makeListener(nullptr)), "ERROR : not found listener!");
}
