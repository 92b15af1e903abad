/*
 * Forwards requests from the screens to the ads, share, notification, analytics and tutorial
 * objects, so callers need only plain functions. It keeps no state: the service is looked up on
 * each call, and outcomes return through a completion callback or as events on the two objects
 * handed out at the end.
 */
#include "Controller/game_services.h"

#include "Module/main_config/main_config.h"
#include "Plugin/ads/ads.h"
#include "Plugin/analytics/analytics.h"
#include "Plugin/notification/notification.h"
#include "Plugin/share/share.h"
#include "View/tutorial_view.h"

namespace game_services {

void showAdvert(const std::string& slot, const eng::Json& options) {
    ads().show(slot, options);
}
void removeAdvert(const std::string& slot) {
    ads().remove(slot);
}
void hideAdverts() {
    // The slot named here is the one left alone, not the one hidden; displayAdverts passes the
    // same name.
    ads().hide("interstitial");
}
void displayAdverts() {
    ads().display("interstitial");
}
void showRewardedVideo() {
    ads().show("rewardedVideo");
}
void prepareRewardedVideo() {
    ads().prepare("rewardedVideo");
}

// Stage 3 gives "Images/share/banner/3.jpg". The number is not clamped, and page joins the base
// address without an added separator.
eng::Json shareRecord(const std::string& type, int stage, const std::string& page) {
    return {{"type", type},
            {"message", g::default_message},
            {"stage", stage},
            {"image", {{"filename", "Images/share/banner/" + std::to_string(stage) + ".jpg"}, {"dir", "resource"}}},
            {"url", g::urlBase + page}};
}

void post(const eng::Json& option, std::function<void()> onComplete) {
    share().post(option, [onComplete](const Event&) {
        // The event is dropped, so callers cannot tell how the share ended; calling an empty
        // std::function would throw, hence the test.
        if (onComplete) onComplete();
    });
}
void twitter(const eng::Json& option, std::function<void()> onComplete) {
    share().twitter(option, [onComplete](const Event&) {
        if (onComplete) onComplete();
    });
}
void saveDailyShare() {
    share().save();
}
void line(const eng::Json& option) {
    share().line(option);
}

void scheduleReminder(const std::string& name, int seconds) {
    notification().set(name, seconds);
}
void logEvent(const std::string& name, const eng::Json& fields) {
    analytics().logEvent(name, fields);
}

void showTutorialChargePage1() {
    tutorial_view().showTutorialChargePage1();
}
void showTutorialChargePage2() {
    tutorial_view().showTutorialChargePage2();
}
void hideTutorial() {
    tutorial_view().hideTutorial();
}

EventObject& tutorialEvents() { return tutorial_view(); }
EventObject& adsEvents() { return ads(); }

} // namespace game_services
