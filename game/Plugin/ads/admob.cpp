/*
 * Maps advert slots to the banner network's kinds and remembers one show request until its advert
 * has loaded. init must come first, since check turns away prepare and show until then. When
 * nothing is loaded, show sets pendingShow_ and loads; the "loaded" event then repeats the stored
 * request, and "shown" loads the next advert for the same slot.
 */
#include "Plugin/ads/admob.h"

#include "Module/library/library.h"
#include "Module/object/app_object.h"
#include "Module/print/print.h"

namespace {
const char* const kProvider = "admob";
const char* const kNotInitialised = "ERROR : ads.init() をして下さい";
const char* const kNoSlot = "ERROR : ads_typeが指定されていません";
const char* const kUnknownKind = "ERROR : 存在しないads_typeです";

// A missing or non-numeric coordinate counts as 0.
float coordinate(const eng::Json& options, const char* key) {
    if (!options.is_object() || !options.contains(key) || !options[key].is_number()) return 0;
    return options[key].get<float>();
}
} // namespace

std::string AdMob::kindOf(const std::string& slot) {
    if (slot == "header" || slot == "footer") return "banner";
    if (slot == "interstitial") return "interstitial";
    return {};
}

void AdMob::init(const std::string& appId, const eng::Json& slots) {
    slots_ = slots.is_object() ? slots : eng::Json::object();
    eng::bannerAdNetwork().init(kProvider, appId, life_.guard([this](const eng::AdEvent& event) { onNetworkEvent(event); }));
    initialized_ = true;
}

bool AdMob::check(const std::string& slot) const {
    if (!initialized_) {
        print(kNotInitialised);
        return false;
    }
    if (slot.empty()) {
        print(kNoSlot);
        return false;
    }
    return true;
}

void AdMob::prepare(const std::string& slot) {
    if (!check(slot)) return;
    std::string kind = kindOf(slot);
    const eng::Json& unit = slots_.value(slot, eng::Json::object());
    // A slot of unknown kind is passed to the network under its own name, whereas show refuses it.
    eng::bannerAdNetwork().load(kind.empty() ? slot : kind, unit.value("appId", std::string()),
                                unit.value("testMode", false));
}

void AdMob::show(const std::string& slot, const eng::Json& options) {
    if (!check(slot)) return;
    std::string kind = kindOf(slot);
    if (kind.empty()) {
        print(kUnknownKind);
        return;
    }
    // Only the latest request is remembered, so a newer one replaces a request still waiting. On a
    // repeat from onNetworkEvent the arguments are these members themselves, and assigning them
    // leaves them unchanged.
    lastSlot_ = slot;
    lastOptions_ = options.is_object() ? options : eng::Json::object();
    const eng::Json& unit = slots_.value(slot, eng::Json::object());
    if (eng::bannerAdNetwork().isLoaded(kind)) {
        eng::bannerAdNetwork().show(kind, coordinate(options, "x"), coordinate(options, "y"),
                                    unit.value("appId", std::string()), unit.value("testMode", false));
    } else {
        pendingShow_ = true;
        prepare(slot);
    }
}

void AdMob::remove() { eng::bannerAdNetwork().hide(); }

void AdMob::onNetworkEvent(const eng::AdEvent& network) {
    if (network.name != kAdsRequest) return;
    bool isError = network.fields.value("isError", false);
    std::string phase = network.fields.value("phase", std::string());
    if (!isError && phase == "loaded" && pendingShow_) {
        // Cleared before show, which sets it again if the kind it needs is still not loaded, for
        // example when the event was for the other kind.
        pendingShow_ = false;
        show(lastSlot_, lastOptions_);
    } else if (!isError && phase == "shown") {
        pendingShow_ = false;
        prepare(lastSlot_);
    }
    // Passed on after the adapter's own handling, errors included; events with another name have
    // already been dropped above.
    dispatchEvent(Event(network.name, network.fields));
}

AdMob& admob() { return AppObject<AdMob>::get(); }
