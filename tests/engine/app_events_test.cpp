/*
 * Checks the shared object behind eng::appEvents(): the order in which listeners run, their
 * removal during a dispatch, and the record of opened addresses. Both tests use the same instance,
 * so the first takes all its listeners out again and the second counts from the size it finds.
 */
#include <gtest/gtest.h>

#include "eng/app_events.h"

namespace {

using eng::AppEvent;

TEST(AppEvents, ListenersRunInOrderAndCanRemoveThemselvesOrOthers) {
    auto& events = eng::appEvents();
    std::vector<std::string> calls;
    int second = 0;
    int first = events.addListener([&](const AppEvent& e) {
        calls.push_back("first:" + std::to_string(static_cast<int>(e.type)));
        // second is captured by reference because its id is assigned only after this listener is
        // registered. The Resume event removes the same id again, which must do no harm.
        events.removeListener(second);  // taken out before its turn
    });
    second = events.addListener([&](const AppEvent&) { calls.push_back("second"); });
    int third = 0;
    third = events.addListener([&](const AppEvent& e) {
        calls.push_back("third:" + e.url);
        events.removeListener(third);
    });

    events.dispatch({AppEvent::Type::OpenUrl, "bloomreap://x"});
    events.dispatch({AppEvent::Type::Resume, ""});
    events.removeListener(first);
    events.dispatch({AppEvent::Type::Suspend, ""});

    EXPECT_EQ(calls, (std::vector<std::string>{"first:3", "third:bloomreap://x", "first:1"}));
}

TEST(AppEvents, OpenUrlRecordsEveryAddress) {
    auto& events = eng::appEvents();
    size_t before = events.openedUrls().size();
    events.openUrl("http://example.test/store.php");
    events.openUrl("line://msg/text/hello?session=abc");
    ASSERT_EQ(events.openedUrls().size(), before + 2);
    EXPECT_EQ(events.openedUrls().back(), "line://msg/text/hello?session=abc");
}

} // namespace
