/*
 * Starts the platform's analytics service at most once and forwards events to it; an event logged
 * before start-up triggers the start itself, so callers need no particular order.
 */
#include "Plugin/analytics/analytics.h"

#include "Module/object/app_object.h"
#include "Plugin/service_settings.h"
#include "eng/analytics.h"
#include "eng/device.h"

void Analytics::init() {
    if (started_) return;
    const std::string& platform = eng::device().platformName();
    if (platform == "Android") key_ = service_settings::analytics_key_android;
    else if (platform == "iPhone OS") key_ = service_settings::analytics_key_ios;
    else key_.clear();
    eng::analyticsService().start(key_);
    started_ = true;
}

void Analytics::logEvent(const std::string& name, const eng::Json& params) {
    if (!started_) init();
    // Parameters that are not a JSON object are replaced by an empty one, and the event is still
    // recorded.
    eng::analyticsService().logEvent(name, params.is_object() ? params : eng::Json::object());
}

Analytics& analytics() { return AppObject<Analytics>::get(); }
