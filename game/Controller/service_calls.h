#pragma once
// The calls the story, home and album screens make into the game's services (analytics, adverts,
// sharing, the item model and the shop), gathered in one place so each screen names what it asks
// for and not how a service is reached.
#include <functional>
#include <string>

#include "Module/object/object.h"
#include "eng/json.h"

namespace services {

// Records a named usage event with its parameters.
void logEvent(const std::string& name, const eng::Json& params = eng::Json::object());

// Shows an advert slot in a rectangle {x, y, width, height, service}; removes one.
void showAd(const std::string& slot, const eng::Json& options = eng::Json::object());
void removeAd(const std::string& slot);

// A share's completion: the popup's result ("sent", "cancelled", "failed"), whatever it was.
using ShareListener = std::function<void(const std::string& action)>;
// Posts a share options record straight to Twitter; through the service-choice dialog; to LINE.
void shareTwitter(const eng::Json& options, ShareListener listener);
void sharePost(const eng::Json& options, ShareListener listener);
void shareLine(const eng::Json& options, ShareListener listener);
// Closes today's photo-share chance (is_share 0, share_date today).
void shareSave();

// Asks the server for the heart of a share incentive ("avatar3", "login_share20270101").
void requestShareIncentive(const std::string& type);
// The item model, which announces that request's reply as "shop_model-share".
EventObject& itemModel();
inline constexpr const char* kShareRewardEvent = "shop_model-share";

// Opens the shop above the current scene.
void openShop();

}  // namespace services
