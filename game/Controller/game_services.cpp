#include "Controller/game_services.h"

#include "Controller/director.h"
#include "Module/print/print.h"

namespace game_services {

namespace {

eng::Json& log() {
    static eng::Json calls = eng::Json::array();
    return calls;
}

void record(const std::string& call, eng::Json arguments = eng::Json::object()) {
    arguments["call"] = call;
    log().push_back(std::move(arguments));
    ksprint("services: " + log().back().dump());
}

} // namespace

void showAdvert(const std::string& slot, const eng::Json& options) {
    record("showAdvert", {{"slot", slot}, {"options", options}});
    if (auto& show = director().adsHub().show) show(slot);
}
void removeAdvert(const std::string& slot) { record("removeAdvert", {{"slot", slot}}); }
void hideAdverts() { record("hideAdverts"); }
void displayAdverts() { record("displayAdverts"); }
void showRewardedVideo() { record("showRewardedVideo"); }
void prepareRewardedVideo() { record("prepareRewardedVideo"); }

void post(const eng::Json& option, std::function<void()> onComplete) {
    record("post", {{"option", option}});
    // Without a sharing service the share reports back at once.
    if (onComplete) onComplete();
}
void twitter(const eng::Json& option) { record("twitter", {{"option", option}}); }
void line(const eng::Json& option) { record("line", {{"option", option}}); }

void scheduleReminder(const std::string& name, int seconds) {
    record("scheduleReminder", {{"name", name}, {"seconds", seconds}});
}
void logEvent(const std::string& name, const eng::Json& fields) { record("logEvent", {{"name", name}, {"fields", fields}}); }

void showTutorialChargePage1() { record("showTutorialChargePage1"); }
void showTutorialChargePage2() { record("showTutorialChargePage2"); }
void hideTutorial() { record("hideTutorial"); }

EventObject& tutorialEvents() {
    static EventObject events;
    return events;
}
EventObject& adsEvents() {
    static EventObject events;
    return events;
}

const eng::Json& requests() { return log(); }
void clearRequests() { log() = eng::Json::array(); }

} // namespace game_services
