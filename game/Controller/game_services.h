#pragma once
// What the screens ask of the services around them: advert slots, the rewarded video,
// sharing, the "charge" reminder, analytics and the tutorial pages. Each request goes to its
// service (or to the tutorial overlay) through here.
#include <functional>
#include <string>

#include "Module/object/object.h"
#include "eng/json.h"

namespace game_services {

// An advert slot with its rectangle {x, y, width, height} and service.
void showAdvert(const std::string& slot, const eng::Json& options);
void removeAdvert(const std::string& slot);
// Takes every advert but the interstitial off the screen (remembering them) and puts them back.
void hideAdverts();
void displayAdverts();
void showRewardedVideo();
void prepareRewardedVideo();

// A share record for a phase: the type, the default message, the stage, the phase's banner and a
// page of the game server ("sc.php"). Callers add the service and the dialog's flags.
eng::Json shareRecord(const std::string& type, int stage, const std::string& page = "sc.php");
// A share record (type, service, message, stage, image, url) through the service-choice dialog;
// onComplete runs when the share reports back, whatever its result.
void post(const eng::Json& option, std::function<void()> onComplete = {});
void twitter(const eng::Json& option, std::function<void()> onComplete = {});
void line(const eng::Json& option);
// Today's photo-share chance is used: share_date today, is_share 0.
void saveDailyShare();

// Schedules the named local notification that many seconds ahead.
void scheduleReminder(const std::string& name, int seconds);
void logEvent(const std::string& name, const eng::Json& fields = eng::Json::object());

// Tutorial pages 2 and 3 and their removal (the overlay tutorial_view); its
// "tutorial_view-tapEventListener" arrives on tutorialEvents().
void showTutorialChargePage1();
void showTutorialChargePage2();
void hideTutorial();
EventObject& tutorialEvents();
// The ads hub's rewarded-video events ("reward", "closed").
EventObject& adsEvents();

} // namespace game_services
