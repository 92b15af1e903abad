#include "Plugin/services.h"

#include "Controller/director.h"
#include "Controller/point.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "Plugin/ads/admob.h"
#include "Plugin/ads/ads.h"
#include "Plugin/ads/chartboost.h"
#include "Plugin/ads/marloAds.h"
#include "Plugin/ads/webviewAds.h"
#include "Plugin/analytics/analytics.h"
#include "Plugin/notification/notification.h"
#include "Plugin/service_settings.h"
#include "Plugin/share/share.h"
#include "eng/ad_networks.h"
#include "eng/analytics.h"
#include "eng/notifications.h"
#include "eng/social.h"

namespace {
const char* const kInterstitial = "interstitial";

// The hub's answer to the server's "hidden_wall": whether incentives are hidden, and the share texts.
void onHiddenWall(const Event& event) {
    if (event.name != Ads::kHiddenWall) return;
    const eng::Json& result = event["result"];
    if (result.is_boolean() && result.get<bool>()) {
        g::isDeveloped = true;
        ads().show(kInterstitial);
    } else {
        // Incentives show; the review prompt's picture is fetched by the listener main.cpp adds
        // to the hub at boot.
        g::isDeveloped = false;
    }
    g::share_data = event.has("share") ? event["share"] : eng::Json();
}
} // namespace

namespace services {

void createObjects() {
    AppObject<AdMob>::create();
    AppObject<Chartboost>::create();
    AppObject<WebviewAds>::create();
    AppObject<MarloAds>::create();
    AppObject<Ads>::create();
    AppObject<Notification>::create();
    AppObject<Analytics>::create();
    AppObject<EventObject, LineObject>::create();
    AppObject<Share>::create();
}

void resetPlatformForTesting() {
    eng::adStandIn::reset();
    eng::notificationStandIn::reset();
    eng::analyticsStandIn::reset();
    eng::socialStandIn::reset();
    eng::browserStandIn::reset();
}

void startAds() {
    Ads& hub = ads();
    // Boot wiring: the listener stays for the life of the hub.
    hub.addEventListener(onHiddenWall).release();

    AdsHubLink link;
    link.show = [](const std::string& slot) { ads().show(slot); };
    link.showingAds = [] { return ads().showing_ads(); };
    link.unreveal = [](const std::string& slot) { ads().unreveal(slot); };
    link.reveal = [](const std::string& slot, const eng::Json&) { ads().reveal(slot); };
    director().setAdsHub(std::move(link));

    LibraryAdsLink library;
    library.show = [](const std::string& slot, const eng::Json& options) { ads().show(slot, options); };
    library.remove = [](const std::string& slot) { ads().remove(slot); };
    library.showing = [] { return ads().showing_ads(); };
    connectLibraryAds(std::move(library));

    hub.init();
}

void startNotifications() {
    // Reminders that fell due while the game was closed fire now; the rest fire when due.
    eng::notificationStandIn::start();
    notification().init({{"one_signal_application_key", service_settings::one_signal_application_key},
                         {"google_product_number", service_settings::google_product_number}});
    // The end of a fever asks for the "fever" reminder an hour ahead.
    point::setFeverReminder([] { notification().set("fever", point::kFeverReminderDelay); });
}

void startAnalyticsAndShare() {
    analytics().init();
    share();
}

} // namespace services
