#pragma once
// The ads hub `ads`: the one place through which screens show, hide and remove adverts.
// A screen names a slot ("footer", "icon_top_left", "interstitial", "rewardedVideo" ...) and, for
// placed slots, a rectangle in the options; the hub looks up the slot's service (as the server
// configured it at start-up) and hands the request to that service's adapter. Every adapter event
// is passed on to the hub's listeners; "hidden_wall" is sent once the configuration is handled.
#include <map>
#include <optional>
#include <string>

#include "Module/object/lifetime.h"
#include "Module/object/object.h"
#include "Plugin/ads/ad_page.h"
#include "eng/json.h"
#include "eng/timers.h"

class Ads : public EventObject {
public:
    // The configuration's answer, with result = whether incentives are hidden, and share.
    static constexpr const char* kHiddenWall = "hidden_wall";
    // A rewarded video's outcome, passed on from its network.
    static constexpr const char* kReward = ad_page::kReward;
    static constexpr const char* kClosed = ad_page::kClosed;
    static constexpr const char* kFailed = ad_page::kFailed;
    static constexpr int kMaxAttempts = 10;
    static constexpr int64_t kRetryMs = 100;
    static constexpr int64_t kHouseDelayMs = 800;
    static constexpr int64_t kRedisplayMs = 500;

    Ads();

    // Sends the configuration request ("ads/init.php"); the reply configures the adapters.
    void init();
    // Shows the slot through its service's adapter; options carry x, y, width, height and keys for
    // the adapter. Before the configuration arrives the request is retried every 100 ms, 10 times.
    void show(const std::string& slot, const eng::Json& options = eng::Json::object());
    void remove(const std::string& slot);
    // Makes a web-view slot invisible without removing it, and visible again.
    void unreveal(const std::string& slot);
    void reveal(const std::string& slot);
    // Asks the slot's adapter to load ahead.
    void prepare(const std::string& slot);
    // Removes every shown slot but `spare` and remembers them; display shows them again (all but
    // `skip` and "rewardedVideo").
    void hide(const std::string& spare);
    void display(const std::string& skip);

    // slot -> the options it was last shown with; a slot is here from show until remove.
    const eng::Json& showing_ads() const { return showing_ads_; }

    // The configuration as handled (tests and the debug dump read it).
    bool isInitialized() const { return initialized_; }
    const eng::Json& option() const { return option_; }  // service map, chartboost credentials
    std::string serviceOf(const std::string& slot) const;
    int ads_stage() const { return ads_stage_; }
    int interstitial_stage() const { return interstitial_stage_; }
    const std::string& switchValue() const { return switch_; }
    bool hidden_wall() const { return hidden_wall_; }
    const std::string& admobAppId() const { return admobAppId_; }
    // Attempts made for a slot still waiting for the configuration (0 when none).
    int pendingAttempts(const std::string& slot) const;

    // Handles a decoded configuration reply (the request's listener calls it; tests may too); one
    // that is not a map leaves the defaults.
    void handleConfiguration(const eng::Json& reply);

private:
    struct Pending {
        int attempts = 0;
        eng::TimerHandle retry;
        bool gaveUp = false;
    };
    void route(const std::string& slot, const eng::Json& options);
    void onAdapterEvent(const Event& event);
    void clearPending(const std::string& slot);

    bool initialized_ = false;
    eng::Json option_;
    eng::Json showing_ads_ = eng::Json::object();
    eng::Json hidden_ = eng::Json::object();
    std::map<std::string, Pending> pending_;
    int ads_stage_ = 0;
    int interstitial_stage_ = 0;
    std::string switch_ = "banner";
    bool hidden_wall_ = true;
    std::string admobAppId_;
    Lifetime life_;  // adapter subscriptions, retry and delay timers
};

// The app-wide ads hub.
Ads& ads();
