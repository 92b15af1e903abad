#pragma once
// Advert networks, as a phone's network SDKs offer them. Two kinds:
//  - BannerAdNetwork: banners placed at a point and full-screen interstitials that are loaded
//    ahead ("adsRequest" events with phase "loaded" and "shown", an error flag on failure);
//  - VideoAdNetwork: interstitials, rewarded videos and a more-apps page ("cached", "willDisplay",
//    "didDisplay", "clicked", "reward", "closed", "failed").
// A phone build installs its SDK's implementation with setBannerAdNetwork / setVideoAdNetwork.
// Without one, the desktop stand-ins draw adverts a player recognises (a framed "广告" panel with a
// countdown and a close control) on the engine's top layer. Ids and signatures come from the caller;
// the stand-ins' load delays and failures can be set so tests reach every branch.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/json.h"

namespace eng {

// One network event: `name` plus the fields of its kind (provider, phase, isError, type ...).
struct AdEvent {
    std::string name;
    Json fields = Json::object();
};
using AdListener = std::function<void(const AdEvent&)>;

class BannerAdNetwork {
public:
    virtual ~BannerAdNetwork() = default;
    // Starts the network for the provider ("admob") with its application id.
    virtual void init(const std::string& provider, const std::string& appId, AdListener listener) = 0;
    // Loads an advert of the kind ("banner" or "interstitial") for the unit; "adsRequest" phase
    // "loaded" follows (isError true when it failed).
    virtual void load(const std::string& kind, const std::string& unitId, bool testMode) = 0;
    virtual bool isLoaded(const std::string& kind) const = 0;
    // Shows a loaded advert: a banner with its top-left corner at (x, y), an interstitial over the
    // whole screen. "adsRequest" phase "shown" follows; an interstitial reports phase "closed" when
    // the player closes it.
    virtual void show(const std::string& kind, float x, float y, const std::string& unitId, bool testMode) = 0;
    // Takes the advert on screen away.
    virtual void hide() = 0;
};

class VideoAdNetwork {
public:
    virtual ~VideoAdNetwork() = default;
    virtual void start(const std::string& appId, const std::string& appSignature, AdListener listener) = 0;
    // Kinds: "interstitial", "rewardedVideo", "moreApps".
    virtual void cache(const std::string& kind) = 0;
    virtual bool isCached(const std::string& kind) const = 0;
    // Shows the kind, loading it first when it is not cached.
    virtual void show(const std::string& kind) = 0;
    // Closes the impression on screen (no reward for a video cut short).
    virtual void closeImpression() = 0;
};

// What the desktop stand-ins can be told to do (tests, and the demo on the desktop).
struct AdStandInSettings {
    int64_t loadDelayMs = 300;    // from load/cache to "loaded"/"cached"
    int failLoads = 0;            // the next n loads fail
    // The share of the other loads that find an advert; the rest fail with no fill, as a real
    // network's often do. Drawn from the stand-ins' own sequence (the same after every reset), so
    // the game's random draws are not moved. 1 fills every load.
    double fillRate = 0.7;
    int64_t videoLengthMs = 15000;  // a rewarded video's length; its countdown
    int64_t closeAfterMs = 5000;    // when an interstitial's close control appears
};

// The stand-ins' adverts on screen, as a test sees them.
struct ShownAdvert {
    std::string network;  // "banner" or "video"
    std::string kind;
    float x = 0, y = 0, width = 0, height = 0;
    int64_t remainingMs = 0;  // a video's countdown
};

BannerAdNetwork& bannerAdNetwork();
VideoAdNetwork& videoAdNetwork();
void setBannerAdNetwork(std::unique_ptr<BannerAdNetwork> network);
void setVideoAdNetwork(std::unique_ptr<VideoAdNetwork> network);

// The desktop stand-ins (the installed networks unless a platform set its own).
namespace adStandIn {
AdStandInSettings& settings();
std::vector<ShownAdvert> shown();
// Taps the close control of the advert on top (a video cut short gives no reward); false when none.
bool close();
// Runs the video on screen to its end at once (the clock need not move); false when none plays.
bool finishVideo();
// Taps the advert itself ("clicked"; the stand-in opens nothing).
bool click();
// Back to a fresh state: nothing shown, nothing cached, default settings (tests).
void reset();
} // namespace adStandIn

} // namespace eng
