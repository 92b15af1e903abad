#pragma once
// The desktop stand-ins of the two advert networks (shared by their files and the accessors).
#include <memory>
#include <string>
#include <vector>

#include "ads/advert_panel.h"
#include "eng/ad_networks.h"
#include "eng/timers.h"

namespace eng::adStandIn {

// Whether the next load fails: one of the `failLoads` still owed, or no fill at `fillRate`.
bool nextLoadFails();
// Puts an advert on the engine's top layer, below any open alert.
void place(const std::shared_ptr<Group>& view);
// Drops a full-screen advert after the current event: its own close control may be what runs.
void discardLater(std::unique_ptr<FullScreenAdvert> advert);

class BannerStandIn : public BannerAdNetwork {
public:
    void init(const std::string& provider, const std::string& appId, AdListener listener) override;
    void load(const std::string& kind, const std::string& unitId, bool testMode) override;
    bool isLoaded(const std::string& kind) const override;
    void show(const std::string& kind, float x, float y, const std::string& unitId, bool testMode) override;
    void hide() override;

    void shown(std::vector<ShownAdvert>& out) const;
    bool close();
    bool click();
    void reset();

private:
    void emit(const std::string& phase, const std::string& kind, bool isError);
    void closeInterstitial();

    std::string provider_, appId_;
    AdListener listener_;
    bool bannerLoaded_ = false, interstitialLoaded_ = false;
    std::vector<TimerHandle> loads_;
    std::shared_ptr<Group> banner_;
    float bannerX_ = 0, bannerY_ = 0;
    std::unique_ptr<FullScreenAdvert> interstitial_;
    TimerHandle closeTimer_;
};

class VideoStandIn : public VideoAdNetwork {
public:
    void start(const std::string& appId, const std::string& appSignature, AdListener listener) override;
    void cache(const std::string& kind) override;
    bool isCached(const std::string& kind) const override;
    void show(const std::string& kind) override;
    void closeImpression() override;

    void shown(std::vector<ShownAdvert>& out) const;
    bool close();
    bool finishVideo();
    bool click();
    void reset();

private:
    void emit(const std::string& name, const std::string& kind, const std::string& error = {});
    void display(const std::string& kind);
    void tick();
    void endImpression(bool rewarded);

    std::string appId_, appSignature_;
    AdListener listener_;
    std::vector<std::string> cached_;
    std::vector<std::pair<std::string, TimerHandle>> loading_;
    std::vector<std::string> showWhenCached_;
    std::unique_ptr<FullScreenAdvert> impression_;
    std::string impressionKind_;
    int64_t remainingMs_ = 0;
    TimerHandle ticker_;
};

BannerStandIn* bannerStandIn();
VideoStandIn* videoStandIn();

} // namespace eng::adStandIn
