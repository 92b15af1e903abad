// Analytics: the key for the platform, and events reaching the engine's JSON-lines file.
#include <fstream>

#include "Plugin/analytics/analytics.h"
#include "Plugin/service_settings.h"
#include "eng/analytics.h"
#include "eng/device.h"
#include "eng/storage.h"
#include "game_fixture.h"

namespace {

class AnalyticsTest : public GameTest {};

TEST_F(AnalyticsTest, TheKeyFollowsThePlatform) {
    for (auto [platform, key] : {std::pair{"Android", service_settings::analytics_key_android},
                                 std::pair{"iPhone OS", service_settings::analytics_key_ios}, std::pair{"Linux", ""}}) {
        game::resetForTesting();
        // The name has to be set before init and the key check, as the key depends on the platform
        // current at that time.
        eng::device().setPlatformName(platform);
        analytics().init();
        EXPECT_EQ(analytics().key(), key) << platform;
        EXPECT_EQ(eng::analyticsStandIn::apiKey(), key);
    }
    // The device object outlives this test, so the last name is put back to Linux explicitly for
    // whatever runs next.
    eng::device().setPlatformName("Linux");
}

TEST_F(AnalyticsTest, LoggedEventsAreWrittenOneALine) {
    analytics().logEvent("clear", {{"stage", 3}});
    analytics().logEvent("consumeUnmanaged", {{"result", "success"}, {"reason", ""}});
    analytics().logEvent("play");
    eng::app().advance(20);
    std::ifstream in(eng::storage().path("analytics.jsonl"));
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        auto event = eng::parseJson(line);
        // A line that does not parse ends the test here and is printed, since the lookups below
        // need a parsed event.
        ASSERT_TRUE(event) << line;
        names.push_back((*event)["name"].get<std::string>());
        if (names.back() == "clear") {
            EXPECT_EQ((*event)["params"]["stage"], 3);
        }
    }
    // Comparing the whole list checks order and number together: an event lost, doubled or left
    // over from elsewhere in the file would fail.
    EXPECT_EQ(names, (std::vector<std::string>{"clear", "consumeUnmanaged", "play"}));
}

} // namespace
