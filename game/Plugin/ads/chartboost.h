#pragma once
// The Chartboost adapter: interstitials, rewarded videos and the more-apps page ("wall") of the
// video network, behind the ads hub's slot interface. Network events reach the hub as events named
// after the network's response ("cached", "didDisplay", "reward", "closed", "failed" ...).
#include <string>

#include "Module/object/lifetime.h"
#include "Module/object/object.h"
#include "eng/ad_networks.h"
#include "eng/json.h"

class Chartboost : public EventObject {
public:
    // credentials: chartboost_appID, chartboost_appSignature (the empty text when absent)
    void init(const eng::Json& credentials);
    void prepare(const std::string& slot);
    void show(const std::string& slot);
    void remove();

    bool isInitialized() const { return initialized_; }
    // "wall" -> "moreApps"; "interstitial" and "rewardedVideo" stay; other slots: empty.
    static std::string kindOf(const std::string& slot);
    const std::string& appId() const { return appId_; }
    const std::string& appSignature() const { return appSignature_; }

private:
    std::string checkedKind(const std::string& slot) const;
    void onNetworkEvent(const eng::AdEvent& event);

    Lifetime life_;  // the network calls back only while the adapter exists
    bool initialized_ = false;
    std::string appId_, appSignature_;
};

Chartboost& chartboost();
