#include "Controller/game_services.h"

#include "Module/main_config/main_config.h"
#include "Plugin/ads/ads.h"
#include "Plugin/analytics/analytics.h"
#include "Plugin/notification/notification.h"
#include "Plugin/share/share.h"
#include "View/tutorial_view.h"

namespace game_services {

namespace {

eng::Json& log() {
    static eng::Json calls = eng::Json::array();
    return calls;
}

void record(const std::string& call, eng::Json arguments = eng::Json::object()) {
    arguments["call"] = call;
    log().push_back(std::move(arguments));
}

} // namespace

void showAdvert(const std::string& slot, const eng::Json& options) {
    record("showAdvert", {{"slot", slot}, {"options", options}});
    ads().show(slot, options);
}
void removeAdvert(const std::string& slot) {
    record("removeAdvert", {{"slot", slot}});
    ads().remove(slot);
}
void hideAdverts() {
    record("hideAdverts");
    ads().hide("interstitial");
}
void displayAdverts() {
    record("displayAdverts");
    ads().display("interstitial");
}
void showRewardedVideo() {
    record("showRewardedVideo");
    ads().show("rewardedVideo");
}
void prepareRewardedVideo() {
    record("prepareRewardedVideo");
    ads().prepare("rewardedVideo");
}

eng::Json shareRecord(const std::string& type, int stage, const std::string& page) {
    return {{"type", type},
            {"message", g::default_message},
            {"stage", stage},
            {"image", {{"filename", "Images/share/banner/" + std::to_string(stage) + ".jpg"}, {"dir", "resource"}}},
            {"url", g::urlBase + page}};
}

void post(const eng::Json& option, std::function<void()> onComplete) {
    record("post", {{"option", option}});
    share().post(option, [onComplete](const Event&) {
        if (onComplete) onComplete();
    });
}
void twitter(const eng::Json& option, std::function<void()> onComplete) {
    record("twitter", {{"option", option}});
    share().twitter(option, [onComplete](const Event&) {
        if (onComplete) onComplete();
    });
}
void saveDailyShare() {
    record("saveDailyShare");
    share().save();
}
void line(const eng::Json& option) {
    record("line", {{"option", option}});
    share().line(option);
}

void scheduleReminder(const std::string& name, int seconds) {
    record("scheduleReminder", {{"name", name}, {"seconds", seconds}});
    notification().set(name, seconds);
}
void logEvent(const std::string& name, const eng::Json& fields) {
    record("logEvent", {{"name", name}, {"fields", fields}});
    analytics().logEvent(name, fields);
}

void showTutorialChargePage1() {
    record("showTutorialChargePage1");
    tutorial_view().showTutorialChargePage1();
}
void showTutorialChargePage2() {
    record("showTutorialChargePage2");
    tutorial_view().showTutorialChargePage2();
}
void hideTutorial() {
    record("hideTutorial");
    tutorial_view().hideTutorial();
}

EventObject& tutorialEvents() { return tutorial_view(); }
EventObject& adsEvents() { return ads(); }

const eng::Json& requests() { return log(); }
void clearRequests() { log() = eng::Json::array(); }

} // namespace game_services
