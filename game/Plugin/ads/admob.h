#pragma once
// The AdMob adapter: banners ("header", "footer") and the interstitial of the banner network,
// behind the ads hub's slot interface. Shows what is loaded, loads first what is not, and loads the
// next advert as soon as one is shown. Every network event is passed on to the hub.
#include <string>

#include "Module/object/lifetime.h"
#include "Module/object/object.h"
#include "eng/ad_networks.h"
#include "eng/json.h"

class AdMob : public EventObject {
public:
    // A network's answer to an advert request, passed on with its phase.
    static constexpr const char* kAdsRequest = "adsRequest";
    // slots: slot -> {appId, testMode}
    void init(const std::string& appId, const eng::Json& slots);
    void prepare(const std::string& slot);
    void show(const std::string& slot, const eng::Json& options = eng::Json::object());
    void remove();

    bool isInitialized() const { return initialized_; }
    const eng::Json& slots() const { return slots_; }
    bool isPendingShow() const { return pendingShow_; }
    // "banner" for "header" and "footer", "interstitial" for itself, nothing else.
    static std::string kindOf(const std::string& slot);

private:
    bool check(const std::string& slot) const;
    void onNetworkEvent(const eng::AdEvent& event);

    Lifetime life_;  // the network calls back only while the adapter exists
    bool initialized_ = false;
    eng::Json slots_ = eng::Json::object();
    std::string lastSlot_;
    eng::Json lastOptions_ = eng::Json::object();
    bool pendingShow_ = false;
};

AdMob& admob();
