#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Module/object/object.h"

TEST(EventObject, AddingTheSameListenerTwiceKeepsOneRegistration) {
    auto events = object::create();
    int calls = 0;
    Listener listener = makeListener([&](const Event&) { ++calls; });
    EXPECT_EQ(events->addEventListener(listener), 1);
    EXPECT_EQ(events->addEventListener(listener), -1);
    events->dispatchEvent(Event("x"));
    EXPECT_EQ(calls, 1);
    // A second handle around an equal function is a different listener.
    EXPECT_EQ(events->addEventListener(makeListener([&](const Event&) { ++calls; })), 1);
}

TEST(EventObject, ListenersRunInOrderWithTheRecord) {
    auto events = object::create();
    std::vector<std::string> seen;
    auto first = makeListener([&](const Event& e) { seen.push_back("first:" + e["value"].get<std::string>()); });
    auto second = makeListener([&](const Event& e) { seen.push_back("second:" + e.name); });
    events->addEventListener(first);
    events->addEventListener(second);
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
        if (e.name == "outer") events->dispatchEvent(Event("inner"));
    });
    auto second = makeListener([&](const Event& e) { seen.push_back("second:" + e.name); });
    events->addEventListener(first);
    events->addEventListener(second);
    events->dispatchEvent(Event("outer"));
    EXPECT_EQ(seen, (std::vector<std::string>{"first:outer", "first:inner", "second:inner", "second:outer"}));
}

TEST(EventObject, ListenerRemovedDuringDispatchIsNotCalledAndAddedOneWaits) {
    auto events = object::create();
    std::vector<std::string> seen;
    Listener second, third;
    third = makeListener([&](const Event&) { seen.push_back("third"); });
    auto first = makeListener([&](const Event&) {
        seen.push_back("first");
        events->removeEventListener(second);
        events->addEventListener(third);
    });
    second = makeListener([&](const Event&) { seen.push_back("second"); });
    events->addEventListener(first);
    events->addEventListener(second);
    events->dispatchEvent(Event("x"));
    EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
}

TEST(EventObject, RecordCarriesAWeakTarget) {
    auto flower = eng::RectShape::create(0, 0, 10, 10);
    Event event("charge_view-touchEventListener", {{"value", "potion"}}, flower);
    EXPECT_EQ(event.target.lock(), flower);
    EXPECT_TRUE(event["missing"].is_null());
    flower.reset();
    EXPECT_TRUE(event.target.expired());
}

TEST(EventObjectDeathTest, MissingListenerIsAProgrammingError) {
    auto events = object::create();
    EXPECT_DEATH(events->addEventListener(nullptr), "ERROR : not found listener!");
    EXPECT_DEATH(events->addEventListener(makeListener(nullptr)), "ERROR : not found listener!");
}
