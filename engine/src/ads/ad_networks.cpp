#include "eng/ad_networks.h"

#include <random>

#include "ads/stand_ins.h"
#include "eng/native_ui.h"

namespace eng {

namespace {
std::unique_ptr<BannerAdNetwork>& bannerSlot() {
    static std::unique_ptr<BannerAdNetwork> network = std::make_unique<adStandIn::BannerStandIn>();
    return network;
}
std::unique_ptr<VideoAdNetwork>& videoSlot() {
    static std::unique_ptr<VideoAdNetwork> network = std::make_unique<adStandIn::VideoStandIn>();
    return network;
}
std::vector<std::unique_ptr<adStandIn::FullScreenAdvert>>& discarded() {
    static std::vector<std::unique_ptr<adStandIn::FullScreenAdvert>> list;
    return list;
}
} // namespace

BannerAdNetwork& bannerAdNetwork() { return *bannerSlot(); }
VideoAdNetwork& videoAdNetwork() { return *videoSlot(); }
void setBannerAdNetwork(std::unique_ptr<BannerAdNetwork> network) {
    if (network) bannerSlot() = std::move(network);
}
void setVideoAdNetwork(std::unique_ptr<VideoAdNetwork> network) {
    if (network) videoSlot() = std::move(network);
}

namespace adStandIn {

AdStandInSettings& settings() {
    static AdStandInSettings s;
    return s;
}

namespace {
std::mt19937& fillDraws() {
    static std::mt19937 draws(1);
    return draws;
}
} // namespace

bool nextLoadFails() {
    // Owed failures are used up first, one per load: with failLoads at 2, the next two loads fail
    // before fillRate is looked at.
    if (settings().failLoads > 0) {
        --settings().failLoads;
        return true;
    }
    const double rate = settings().fillRate;
    if (rate >= 1) return false;
    // At a rate of 0.25 a draw of 0.10 fills and a draw of 0.60 fails. Draws lie in [0, 1), so a
    // rate of 0 fails each time.
    return std::uniform_real_distribution<double>(0, 1)(fillDraws()) >= rate;
}

// Null once a network of another type is installed; the helpers below then skip it.
BannerStandIn* bannerStandIn() { return dynamic_cast<BannerStandIn*>(bannerSlot().get()); }
VideoStandIn* videoStandIn() { return dynamic_cast<VideoStandIn*>(videoSlot().get()); }

void place(const std::shared_ptr<Group>& view) {
    nativeUi().ensureTopLayer();
    nativeUi().topLayer()->insert(0, view);
}

void discardLater(std::unique_ptr<FullScreenAdvert> advert) {
    if (!advert) return;
    // The view leaves the screen now, while the object stays parked in discarded() until the
    // zero-delay timer empties the list.
    advert->view()->removeSelf();
    discarded().push_back(std::move(advert));
    timers().performWithDelay(0, [](const TimerEvent&) { discarded().clear(); });
}

std::vector<ShownAdvert> shown() {
    std::vector<ShownAdvert> out;
    if (auto b = bannerStandIn()) b->shown(out);
    if (auto v = videoStandIn()) v->shown(out);
    return out;
}

bool close() {
    auto v = videoStandIn();
    if (v && v->close()) return true;
    auto b = bannerStandIn();
    return b && b->close();
}

bool finishVideo() {
    auto v = videoStandIn();
    return v && v->finishVideo();
}

bool click() {
    auto v = videoStandIn();
    if (v && v->click()) return true;
    auto b = bannerStandIn();
    return b && b->click();
}

void reset() {
    if (auto b = bannerStandIn()) b->reset();
    if (auto v = videoStandIn()) v->reset();
    discarded().clear();
    settings() = AdStandInSettings{};
    // Reseeding makes the fill draws repeat the same sequence after each reset.
    fillDraws().seed(1);
}

} // namespace adStandIn
} // namespace eng
