/*
 * Routes advert requests by slot name to one of four adapters, using a slot-to-service map that
 * starts from built-in defaults and is changed entry by entry by the server's reply. init fetches
 * that reply; until handleConfiguration has run, show only schedules a limited number of retries
 * per slot. After that, show calls the slot's adapter and records the options in showing_ads_,
 * from where hide moves them to hidden_ for display to use again. Adapter events pass through
 * onAdapterEvent, which may hide or redisplay slots before sending them on.
 */
#include "Plugin/ads/ads.h"

#include "Module/library/reader.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "Module/object/app_object.h"
#include "Module/print/print.h"
#include "Plugin/ads/admob.h"
#include "Plugin/ads/chartboost.h"
#include "Plugin/ads/marloAds.h"
#include "Plugin/ads/webviewAds.h"
#include "eng/device.h"
#include "eng/random.h"

namespace {
const char* const kConfigPath = "ads/init.php";
const char* const kNoSlot = "被指定了   ads_type没有。         ";
const char* const kNoSlotReveal = "ERROR : ads_type请指定               ";
const char* const kInterstitial = "interstitial";
const char* const kRewardedVideo = "rewardedVideo";

// The interstitial and rewardedVideo slots have no default, so route finds no service for them
// until the server names one.
eng::Json defaultServices() {
    return eng::Json{{"banner", "nend"}, {"header", "nend"}, {"footer", "nend"}, {"icon", "nend"},
                     {"wall", "applipromotion"}};
}

// Numbers are turned into their text, so an id sent as 123 is read as "123". A missing key or any
// other type gives the empty text, which makes handleConfiguration skip an entry lacking its type
// or service.
std::string textOf(const eng::Json& entry, const char* key) {
    if (!entry.contains(key)) return {};
    const eng::Json& v = entry[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return v.dump();
    return {};
}
} // namespace

Ads::Ads() {
    option_ = eng::Json{{"service", defaultServices()}};
    Listener adapterListener = makeListener([this](const Event& event) { onAdapterEvent(event); });
    life_.listen(admob(), adapterListener);
    life_.listen(chartboost(), adapterListener);
    life_.listen(webviewAds(), adapterListener);
    life_.listen(marloAds(), adapterListener);
}

void Ads::init() {
    eng::Json fields{{"platform", eng::device().platformName()},
                     {"language", eng::device().localeLanguage()},
                     {"height", g::H},
                     {"ver", 1},
                     {"login_num", eng::random().range(1, 100)}};
    fnetwork().request(g::urlBase + kConfigPath, "POST",
                       life_.guard([this](const ServerReply& reply) { handleConfiguration(reply.body); }),
                       fields);
}

std::string Ads::serviceOf(const std::string& slot) const {
    const eng::Json& services = option_["service"];
    if (services.contains(slot) && services[slot].is_string()) return services[slot].get<std::string>();
    return {};
}

void Ads::handleConfiguration(const eng::Json& body) {
    // A reply that is not a map is replaced by an empty one and handled to the end, so the
    // adapters still start with the services already in place and shows stop being held back.
    if (!body.is_object()) print("ads: the configuration reply is not a JSON map; defaults stay");
    const eng::Json reply = body.is_object() ? body : eng::Json::object();
    Reader fields(reply);

    eng::Json housePages = eng::Json::object(), webPages = eng::Json::object(), admobSlots = eng::Json::object();
    eng::Json& services = option_["service"];
    if (reply.contains("ads") && reply["ads"].is_array()) {
        for (const eng::Json& entry : reply["ads"]) {
            if (!entry.is_object()) continue;
            std::string slot = textOf(entry, "type"), service = textOf(entry, "service");
            if (slot.empty() || service.empty()) continue;
            // Only the slots the reply names change here; the rest keep their earlier service,
            // which is why the scan further down walks services and not the reply.
            services[slot] = service;
            std::string url = textOf(entry, "url");
            if (!url.empty()) (service == "marlo" ? housePages : webPages)[slot] = url;
            if (service == "chartboost") {
                option_["chartboost_appID"] = textOf(entry, "appID");
                option_["chartboost_appSignature"] = textOf(entry, "appSignature");
            } else if (service == "admob") {
                admobAppId_ = textOf(entry, "appID");
                admobSlots[slot] = {{"appId", admobAppId_}, {"testMode", entry.value("testMode", eng::Json(false))}};
            }
        }
    }
    ads_stage_ = static_cast<int>(fields.integer("ads_stage", 0));
    interstitial_stage_ = static_cast<int>(fields.integer("interstitial_stage", 0));
    switch_ = fields.text("ads_switch", "banner");
    hidden_wall_ = fields.has(kHiddenWall) ? fields.truthy(kHiddenWall) : true;

    eng::Json event{{"result", fields.truthy(kHiddenWall)}};
    if (reply.contains("share")) event["share"] = reply["share"];
    // Sent before the adapters start and before initialized_ is set: on the first reply, a
    // listener that calls show from here still goes through the retry path.
    dispatchEvent(Event(kHiddenWall, event));

    bool chartboostNamed = false, admobNamed = false, houseNamed = false;
    for (auto it = services.begin(); it != services.end(); ++it) {
        std::string s = it.value().is_string() ? it.value().get<std::string>() : "";
        chartboostNamed |= s == "chartboost";
        admobNamed |= s == "admob";
        houseNamed |= s == "marlo";
    }
    if (chartboostNamed) chartboost().init(option_);
    if (admobNamed) admob().init(admobAppId_, admobSlots);
    webviewAds().init(webPages);
    if (houseNamed) marloAds().init(housePages);
    // Set last, so that show cannot route to an adapter before its init above. Waiting slots are
    // not started here; one that is still retrying goes through on its next retry.
    initialized_ = true;
}

void Ads::show(const std::string& slot, const eng::Json& options) {
    if (slot.empty()) fatal(kNoSlot);
    eng::Json opts = options.is_object() ? options : eng::Json::object();
    if (!initialized_) {
        // The first call is attempt 1 and each retry adds one, so an undisturbed wait runs at
        // about 0, 100, ... 900 ms and the tenth attempt gives up. Another show of the same slot
        // meanwhile also uses up an attempt.
        Pending& p = pending_[slot];
        if (p.gaveUp) return;  // dropped until the configuration arrives
        ++p.attempts;
        if (p.attempts < kMaxAttempts) {
            // Replacing the earlier timer keeps one retry per slot, carrying the newest options.
            eng::timers().cancel(p.retry);
            p.retry = life_.after(kRetryMs, [this, slot, opts] { show(slot, opts); });
        } else {
            eng::timers().cancel(p.retry);
            p.gaveUp = true;
        }
        return;
    }
    clearPending(slot);
    route(slot, opts);
    showing_ads_[slot] = opts;
}

void Ads::route(const std::string& slot, const eng::Json& options) {
    std::string service = serviceOf(slot);
    if (service == "chartboost") {
        chartboost().show(slot);
    } else if (service == "nend" || service == "applipromotion") {
        webviewAds().show(slot, options);
    } else if (service == "admob") {
        admob().show(slot, options);
    } else if (service == "marlo") {
        life_.after(kHouseDelayMs, [slot, options] { marloAds().show(slot, options); });
    } else {
        print("ads: no service for the slot", slot);
    }
}

void Ads::clearPending(const std::string& slot) {
    auto it = pending_.find(slot);
    if (it == pending_.end()) return;
    eng::timers().cancel(it->second.retry);
    pending_.erase(it);
}

int Ads::pendingAttempts(const std::string& slot) const {
    auto it = pending_.find(slot);
    return it == pending_.end() ? 0 : it->second.attempts;
}

void Ads::remove(const std::string& slot) {
    if (auto it = pending_.find(slot); it != pending_.end()) eng::timers().cancel(it->second.retry);
    std::string service = serviceOf(slot);
    if (service == "chartboost") chartboost().remove();
    else if (service == "nend") webviewAds().remove(slot);
    else if (service == "admob") admob().remove();
    else if (service == "marlo") marloAds().remove(slot);
    showing_ads_.erase(slot);
}

void Ads::unreveal(const std::string& slot) {
    if (slot.empty()) fatal(kNoSlotReveal);
    if (serviceOf(slot) == "nend") webviewAds().unreveal(slot);
}

void Ads::reveal(const std::string& slot) {
    if (slot.empty()) fatal(kNoSlotReveal);
    std::string service = serviceOf(slot);
    if (service == "nend" || service == "applipromotion") webviewAds().reveal(slot);
}

void Ads::prepare(const std::string& slot) {
    std::string service = serviceOf(slot);
    if (service == "chartboost") chartboost().prepare(slot);
    else if (service == "nend") webviewAds().prepare(slot);
    else if (service == "admob") admob().prepare(slot);
}

void Ads::hide(const std::string& spare) {
    // remove erases from showing_ads_, so the loop walks a copy.
    eng::Json shown = showing_ads_;
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        if (it.key() == spare) continue;
        hidden_[it.key()] = it.value();
        remove(it.key());
    }
}

void Ads::display(const std::string& skip) {
    // Taken out and emptied first, so slots hidden while these shows run are collected for the
    // next display and do not disturb the map being walked. Skipped slots are forgotten, not kept.
    eng::Json hidden = std::move(hidden_);
    hidden_ = eng::Json::object();
    for (auto it = hidden.begin(); it != hidden.end(); ++it)
        if (it.key() != skip && it.key() != kRewardedVideo) show(it.key(), it.value());
}

void Ads::onAdapterEvent(const Event& event) {
    // On iPhone OS a shown AdMob advert clears the other slots and brings them back 500 ms later;
    // the interstitial slot is left out of both steps.
    if (event.name == AdMob::kAdsRequest && !truthy(event["isError"]) && event["phase"] == "shown" &&
        eng::device().platformName() == "iPhone OS") {
        hide(kInterstitial);
        life_.after(kRedisplayMs, [this] { display(kInterstitial); });
    }
    // A house advert wants the screen to itself: its showed event removes the other slots and its
    // closed event shows them again. The closed kind then leaves showing_ads_, since an advert can
    // close without the hub's remove.
    if (event["type"] == "marloAds") {
        std::string kind = event.name;
        if (event["phase"] == "showed") {
            hide(kind);
        } else if (event["phase"] == "closed") {
            display(kind);
            showing_ads_.erase(kind);
        }
    }
    dispatchEvent(event);
}

Ads& ads() { return AppObject<Ads>::get(); }
