// The banner network's desktop stand-in: a banner strip and a full-screen interstitial.
#include "ads/stand_ins.h"
#include "eng/log.h"
#include "native_ui/widget_parts.h"

namespace eng::adStandIn {

namespace {
// Used both to draw the banner and to report its size in shown(), so the two agree.
const float kBannerWidth = 640, kBannerHeight = 100;
AdvertLook bannerLook() { return AdvertLook{"花园物语 · 免费下载", "在小小的花园里种出四季的花。", Color{224, 96, 126, 255}}; }
} // namespace

void BannerStandIn::init(const std::string& provider, const std::string& appId, AdListener listener) {
    provider_ = provider;
    appId_ = appId;
    listener_ = std::move(listener);
}

// The listener is read when the event goes out, so a load begun before a second init() reports to
// the newer listener. Without a listener the event is dropped.
void BannerStandIn::emit(const std::string& phase, const std::string& kind, bool isError) {
    if (!listener_) return;
    AdEvent event{"adsRequest", Json{{"provider", provider_}, {"phase", phase}, {"isError", isError}, {"type", kind}}};
    listener_(event);
}

void BannerStandIn::load(const std::string& kind, const std::string& unitId, bool testMode) {
    (void)unitId;
    (void)testMode;
    if (kind != "banner" && kind != "interstitial") {
        emit("loaded", kind, true);
        return;
    }
    // The outcome is settled when load() is called, so owed failures are spent in the order of the
    // calls.
    const bool fails = nextLoadFails();
    // The handle is kept because the callback captures this; reset() cancels it through loads_.
    loads_.push_back(timers().performWithDelay(settings().loadDelayMs, [this, kind, fails](const TimerEvent&) {
        // The flag is set before the event, so a listener may call show() straight from "loaded".
        // A failed load leaves an earlier success in place.
        if (!fails) (kind == "banner" ? bannerLoaded_ : interstitialLoaded_) = true;
        emit("loaded", kind, fails);
    }));
}

// An unknown kind counts as not loaded, which makes show() report it as an error.
bool BannerStandIn::isLoaded(const std::string& kind) const {
    return kind == "banner" ? bannerLoaded_ : kind == "interstitial" ? interstitialLoaded_ : false;
}

void BannerStandIn::show(const std::string& kind, float x, float y, const std::string& unitId, bool testMode) {
    (void)unitId;
    (void)testMode;
    if (!isLoaded(kind)) {
        emit("shown", kind, true);
        return;
    }
    if (kind == "banner") {
        bannerLoaded_ = false;  // each load serves one impression
        if (banner_) banner_->removeSelf();
        bannerX_ = x;
        bannerY_ = y;
        banner_ = bannerView(x, y, kBannerWidth, kBannerHeight, bannerLook(), [] { logInfo("banner advert tapped"); });
        place(banner_);
    } else {
        // Cleared before the old interstitial closes: a listener that calls show() from that
        // "closed" event then finds nothing loaded and cannot re-enter this branch.
        interstitialLoaded_ = false;
        closeInterstitial();
        interstitial_ = std::make_unique<FullScreenAdvert>(bannerLook(), [] { logInfo("interstitial advert tapped"); },
                                                           [this] { close(); });
        place(interstitial_->view());
        interstitial_->showClose();
    }
    // As a network SDK does, the impression is reported from the next frame, not inside show().
    loads_.push_back(timers().performWithDelay(0, [this, kind](const TimerEvent&) { emit("shown", kind, false); }));
}

// Takes down both kinds, but only an interstitial produces a "closed" event. Loaded flags stay, so
// an advert not yet shown can still be.
void BannerStandIn::hide() {
    if (banner_) banner_->removeSelf();
    banner_.reset();
    closeInterstitial();
}

void BannerStandIn::closeInterstitial() {
    if (!interstitial_) return;
    // The move empties interstitial_ before "closed" goes out, so the listener already sees the
    // advert as gone.
    discardLater(std::move(interstitial_));
    emit("closed", "interstitial", false);
}

void BannerStandIn::shown(std::vector<ShownAdvert>& out) const {
    if (banner_) out.push_back(ShownAdvert{"banner", "banner", bannerX_, bannerY_, kBannerWidth, kBannerHeight, 0});
    if (interstitial_)
        out.push_back(ShownAdvert{"banner", "interstitial", 0, 0, widget::contentWidth(), widget::contentHeight(), 0});
}

bool BannerStandIn::close() {
    // Only the interstitial can be closed this way; a banner stays until hide() or reset().
    if (!interstitial_) return false;
    closeInterstitial();
    return true;
}

bool BannerStandIn::click() { return interstitial_ || banner_; }

// Timers go first, since a late one would set a loaded flag again. No "closed" event is sent, and
// the interstitial is destroyed directly instead of through discardLater().
void BannerStandIn::reset() {
    for (auto handle : loads_) timers().cancel(handle);
    loads_.clear();
    if (banner_) banner_->removeSelf();
    banner_.reset();
    if (interstitial_) interstitial_->view()->removeSelf();
    interstitial_.reset();
    bannerLoaded_ = interstitialLoaded_ = false;
    listener_ = {};
}

} // namespace eng::adStandIn
