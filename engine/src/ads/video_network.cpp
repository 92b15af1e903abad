// The video network's desktop stand-in: interstitials, rewarded videos with a countdown and the
// more-apps page, each a full-screen advert with a close control.
#include <algorithm>

#include "ads/stand_ins.h"
#include "eng/log.h"

namespace eng::adStandIn {

namespace {
bool knownKind(const std::string& kind) {
    return kind == "interstitial" || kind == "rewardedVideo" || kind == "moreApps";
}
AdvertLook lookOf(const std::string& kind) {
    if (kind == "moreApps") return AdvertLook{"更多游戏", "花园物语 · 星空邮局", Color{96, 140, 224, 255}};
    if (kind == "rewardedVideo") return AdvertLook{"星空邮局", "看完视频就能获得奖励", Color{120, 96, 200, 255}};
    return AdvertLook{"星空邮局", "替星星们送信的温柔小游戏。", Color{96, 140, 224, 255}};
}
// Rounds up to whole seconds: 1001 ms reads 2, 1000 ms reads 1 and 1 ms still reads 1, so 0
// appears only when no time is left.
std::string secondsText(int64_t ms) { return std::to_string((ms + 999) / 1000); }
} // namespace

void VideoStandIn::start(const std::string& appId, const std::string& appSignature, AdListener listener) {
    appId_ = appId;
    appSignature_ = appSignature;
    listener_ = std::move(listener);
}

void VideoStandIn::emit(const std::string& name, const std::string& kind, const std::string& error) {
    if (!listener_) return;
    Json fields{{"type", kind}};
    // The field exists only on failures, so a listener can test for its presence.
    if (!error.empty()) fields["error"] = error;
    listener_(AdEvent{name, fields});
}

void VideoStandIn::cache(const std::string& kind) {
    if (!knownKind(kind)) {
        emit("failed", kind, "unknown location");
        return;
    }
    // A kind is held at most once: asking again while it is cached only repeats the event and
    // starts no load.
    if (isCached(kind)) {
        emit("cached", kind);
        return;
    }
    // A load already under way will send the event itself, so this call stays silent.
    for (auto& [k, handle] : loading_)
        if (k == kind && timers().isActive(handle)) return;
    // Drawn after the early returns, so calls that start no load do not spend an owed failure.
    const bool fails = nextLoadFails();
    TimerHandle handle = timers().performWithDelay(settings().loadDelayMs, [this, kind, fails](const TimerEvent&) {
        // Removed before any event, so a listener that calls cache() again from "failed" is not
        // held back by this finished load.
        std::erase_if(loading_, [&](const auto& entry) { return entry.first == kind; });
        // The waiting show is taken off the list whatever the outcome. If a failure left it there,
        // a later cache() would display an advert nobody had just asked for.
        bool wanted = std::erase(showWhenCached_, kind) > 0;
        if (fails) {
            emit("failed", kind, "no ad found");
            return;
        }
        cached_.push_back(kind);
        emit("cached", kind);
        if (wanted) display(kind);
    });
    loading_.emplace_back(kind, handle);
}

bool VideoStandIn::isCached(const std::string& kind) const {
    return std::find(cached_.begin(), cached_.end(), kind) != cached_.end();
}

void VideoStandIn::show(const std::string& kind) {
    if (!knownKind(kind)) {
        emit("failed", kind, "unknown location");
        return;
    }
    if (isCached(kind)) {
        display(kind);
        return;
    }
    // Noted before cache() runs, so the load's timer finds the request even if that load was
    // already under way. Repeated calls leave one entry and thus one display.
    if (std::find(showWhenCached_.begin(), showWhenCached_.end(), kind) == showWhenCached_.end())
        showWhenCached_.push_back(kind);
    cache(kind);
}

void VideoStandIn::display(const std::string& kind) {
    // Refused before the cached advert is used up, so it stays available for a later show().
    if (impression_) {
        emit("failed", kind, "impression already visible");
        return;
    }
    std::erase(cached_, kind);
    emit("willDisplay", kind);
    impressionKind_ = kind;
    impression_ = std::make_unique<FullScreenAdvert>(
        lookOf(kind), [this] { click(); }, [this] { close(); });
    place(impression_->view());
    if (kind == "rewardedVideo") {
        remainingMs_ = settings().videoLengthMs;
        impression_->setCountdown("视频播放中 " + secondsText(remainingMs_) + " 秒");
        // The interval matches the 100 ms that tick() subtracts; change the two together.
        ticker_ = timers().performWithDelay(100, [this](const TimerEvent&) { tick(); }, 0);
        // A player can always leave a video early, and gets no reward for it.
        impression_->showClose();
    } else {
        impression_->showClose();
    }
    emit("didDisplay", kind);
}

void VideoStandIn::tick() {
    if (!impression_) return;
    remainingMs_ -= 100;
    if (remainingMs_ <= 0) {
        finishVideo();
        return;
    }
    impression_->setCountdown("视频播放中 " + secondsText(remainingMs_) + " 秒");
}

bool VideoStandIn::finishVideo() {
    // Only a rewarded video that has not yet paid out gets past here. The -1 set below makes a
    // second call return false, so the reward is sent once per impression.
    if (!impression_ || impressionKind_ != "rewardedVideo" || remainingMs_ < 0) return false;
    timers().cancel(ticker_);
    remainingMs_ = -1;  // watched to the end
    // The advert stays up with this message until it is closed; finishing does not close it.
    impression_->setCountdown("播放完毕，获得奖励！");
    emit("reward", impressionKind_);
    return true;
}

void VideoStandIn::endImpression(bool rewarded) {
    (void)rewarded;
    timers().cancel(ticker_);
    // Copied because the member is cleared before the event needs it. All impression state is
    // reset before "closed" goes out, so a listener may show the next advert from there.
    std::string kind = impressionKind_;
    discardLater(std::move(impression_));
    impressionKind_.clear();
    remainingMs_ = 0;
    emit("closed", kind);
}

void VideoStandIn::closeImpression() {
    if (impression_) endImpression(false);
}

void VideoStandIn::shown(std::vector<ShownAdvert>& out) const {
    if (!impression_) return;
    // The -1 that marks a finished video is reported as 0 remaining.
    out.push_back(ShownAdvert{"video", impressionKind_, impression_->panelX(), impression_->panelY(),
                              impression_->panelW(), impression_->panelH(), std::max<int64_t>(remainingMs_, 0)});
}

bool VideoStandIn::close() {
    if (!impression_) return false;
    endImpression(remainingMs_ < 0);
    return true;
}

// Reports the tap and leaves the advert open.
bool VideoStandIn::click() {
    if (!impression_) return false;
    emit("clicked", impressionKind_);
    return true;
}

void VideoStandIn::reset() {
    // These callbacks capture this and would refill cached_ after the reset, so they are cancelled
    // first. The reset sends no events.
    for (auto& [kind, handle] : loading_) timers().cancel(handle);
    loading_.clear();
    timers().cancel(ticker_);
    if (impression_) impression_->view()->removeSelf();
    impression_.reset();
    cached_.clear();
    showWhenCached_.clear();
    impressionKind_.clear();
    remainingMs_ = 0;
    listener_ = {};
}

} // namespace eng::adStandIn
