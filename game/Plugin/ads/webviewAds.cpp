/*
 * Shows advert pages in web views, one per slot, at a rectangle made of the slot's defaults and
 * the caller's options. onRequest judges the addresses a view asks for and may open one outside
 * the app, remove the view and show the slot afresh. On phones a rewarded video runs outside the
 * app: a session id is saved and sent with the page address, and endedRewardedVideo checks the
 * returning address against it, then sends reward or failed. init supplies the pages, and a slot
 * without one shows nothing.
 */
#include "Plugin/ads/webviewAds.h"

#include <cstring>

#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "Module/print/print.h"
#include "Plugin/ads/ad_page.h"
#include "eng/ad_networks.h"
#include "eng/app_events.h"
#include "eng/crypto.h"
#include "eng/device.h"
#include "eng/log.h"
#include "eng/native_ui.h"
#include "eng/scenes.h"
#include "eng/timers.h"

namespace {
const char* const kNoSlot = "ERROR : ads_type请指定               ";
const char* const kNoSlotPrepare = "ERROR : ads_typeを指定してください";
const char* const kNoRect = "ERROR : 座標、サイズが指定されていません";
const char* const kEvent = "webviewAds";
const char* const kRewardedVideo = "rewardedVideo";
// The AppliPromotion ad host: its wall pages open and close the wall by turns.
const char* const kAppliPromotionHost = "applipromotion.jp";
constexpr int kSessionLength = 7;

using ad_page::holds;

bool onAppliPromotionHost(const std::string& url) {
    // Accepts the host itself or a name ending in a dot plus the host, so a longer name that
    // merely ends in the same letters does not match. The length test also keeps the start
    // position, size - 17 - 1, from going below zero.
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    size_t start = scheme + 3, end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return host == kAppliPromotionHost || (host.size() > std::strlen(kAppliPromotionHost) &&
                                           host.compare(host.size() - std::strlen(kAppliPromotionHost) - 1,
                                                        std::string::npos,
                                                        std::string(".") + kAppliPromotionHost) == 0);
}

// A fresh rewarded-video session id from the secure generator: guessing it would forge a reward.
std::string sessionId() {
    static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string id;
    // Each round draws 16 bytes for 7 characters, and another round runs only if too many were
    // dropped. Byte 37 gives 37 % 36 = 1, the letter b.
    while (id.size() < static_cast<size_t>(kSessionLength)) {
        for (unsigned char byte : eng::secureRandomBytes(16)) {
            // 252 = 7 * 36: bytes above it are dropped so every character is equally likely.
            if (byte >= 252 || id.size() == static_cast<size_t>(kSessionLength)) continue;
            id += kAlphabet[byte % kAlphabet.size()];
        }
    }
    return id;
}

struct Rect {
    // Empty means not given, which differs from 0, a valid position.
    std::optional<float> x, y, width, height;
};

Rect defaultRect(const std::string& slot) {
    if (slot == "icon") return {0.0f, g::H / 2 + 10, g::W, 120.0f};
    if (slot == "header") return {0.0f, 0.0f, g::W, 100.0f};
    if (slot == "footer") return {0.0f, g::H - 100, g::W, 100.0f};
    if (slot == "wall" || slot == "interstitial") return {0.0f, 0.0f, g::W, g::H};
    // Other placed slots have no default, so their caller must give all four values or show
    // refuses them.
    return {};
}

void take(const eng::Json& options, const char* key, std::optional<float>& into) {
    if (auto n = ad_page::number(options, key)) into = *n;
}

// The run of letters and digits after `key` in the address; empty when the key is not there.
std::string valueAfter(const std::string& url, const std::string& key) {
    // Uses the first place where key occurs: solt= in "solt=ab12&hash=9f" gives ab12, ended by the
    // ampersand.
    size_t p = url.find(key);
    if (p == std::string::npos) return {};
    p += key.size();
    size_t e = p;
    while (e < url.size() && std::isalnum(static_cast<unsigned char>(url[e]))) ++e;
    return url.substr(p, e - p);
}

} // namespace

WebviewAds::WebviewAds() {
    appListener_ = eng::appEvents().addListener([this](const eng::AppEvent& event) {
        // Every address the app is opened with is checked as the return from a rewarded video.
        if (event.type == eng::AppEvent::Type::OpenUrl) endedRewardedVideo(event.url);
    });
}

WebviewAds::~WebviewAds() {
    // The listener and the views' handlers capture this, so they must go before the adapter does.
    eng::appEvents().removeListener(appListener_);
    for (auto& [slot, weak] : views_)
        if (auto v = weak.lock()) v->removeSelf();
}

void WebviewAds::init(const eng::Json& pages) { pages_ = pages.is_object() ? pages : eng::Json::object(); }

std::shared_ptr<eng::WebView> WebviewAds::viewOf(const std::string& slot) const {
    auto it = views_.find(slot);
    return it == views_.end() ? nullptr : it->second.lock();
}

void WebviewAds::show(const std::string& slot, const eng::Json& options) {
    Rect r = defaultRect(slot);
    take(options, "x", r.x);
    take(options, "y", r.y);
    take(options, "width", r.width);
    take(options, "height", r.height);
    if (slot.empty()) fatal(kNoSlot);
    // Kept even when nothing can be shown below; onRequest reuses it to put a fresh advert where
    // the tapped one was.
    option_[slot] = options.is_object() ? options : eng::Json::object();
    if (!pages_.contains(slot) || !pages_[slot].is_string()) return;
    std::string page = pages_[slot].get<std::string>();
    if (slot == kRewardedVideo) {
        showRewardedVideo(page);
        return;
    }
    if (!r.x || !r.y || !r.width || !r.height) return ad_page::refuse(kNoRect, slot);
    if (onAppliPromotionHost(page) && !wallToggle_) return;
    // Without this, views_ would lose track of the old view while it stayed on the stage.
    removeView(slot);
    auto view = eng::WebView::create(*r.x, *r.y, *r.width, *r.height, eng::device().isSimulator());
    view->name = "webviewAds:" + slot;
    view->userData["ads_type"] = slot;
    view->setRequestHandler([this, slot](const eng::WebViewEvent& e) { return onRequest(slot, e); });
    // A page that fails to load leaves the slot empty (the view shows nothing); the next show
    // tries again.
    view->setListener([this](const eng::WebViewEvent& e) {
        if (e.type != eng::WebViewEvent::Type::Failed) return;
        wallToggle_ = false;
        print("webviewAds: an advert page did not load", e.url, e.errorMessage);
    });
    eng::stage()->insert(view);
    views_[slot] = view;
    view->request(page);
    dispatchEvent(Event(kEvent, {{"phase", "showed"}, {"ads_type", slot}}));
}

bool WebviewAds::onRequest(const std::string& slot, const eng::WebViewEvent& e) {
    if (onAppliPromotionHost(e.url)) {
        bool refused = false;
        bool isIos = eng::device().platformName() == "iPhone OS";
        // On iPhone OS any request for a wall address counts, elsewhere only a link. With the
        // toggle clear, the request is let through and sets it; with the toggle set, the request
        // is refused and clears it.
        if (holds(e.url, "wall") && (isIos || e.isLink)) {
            if (wallToggle_) {
                refused = true;
                wallToggle_ = false;
            } else {
                wallToggle_ = true;
            }
        } else if (holds(e.url, "open")) {
            refused = true;
            wallToggle_ = false;
            eng::nativeUi().openUrl(e.url);
        }
        if (refused) {
            // Both full-screen slots are cleared, whichever slot's view made the request.
            removeView("wall");
            removeView("interstitial");
            wallToggle_ = false;
            return false;
        }
        return true;
    }
    // Requests that are not links, and links holding html#, stay in the view.
    if (e.isLink && !holds(e.url, "html#")) {
        eng::nativeUi().openUrl(e.url);
        removeView(slot);
        wallToggle_ = false;
        // A fresh advert takes the tapped one's place, once this request is done with.
        eng::Json stored = option_.value(slot, eng::Json::object());
        life_.after(0, [this, slot, stored] { show(slot, stored); });
        return false;
    }
    return true;
}

void WebviewAds::prepare(const std::string& slot) {
    if (slot.empty()) fatal(kNoSlotPrepare);
    // Nothing is loaded ahead: the answer tells only whether a page is configured for the slot.
    const char* answer = pages_.contains(slot) ? "prepared" : "fail";
    dispatchEvent(Event(kEvent, {{"response", answer}, {"phase", answer}, {"ads_type", slot}}));
}

void WebviewAds::unreveal(const std::string& slot) {
    if (slot.empty()) fatal(kNoSlot);
    if (auto v = viewOf(slot)) v->isVisible = false;
}

void WebviewAds::reveal(const std::string& slot) {
    if (slot.empty()) fatal(kNoSlot);
    if (auto v = viewOf(slot)) v->isVisible = true;
}

void WebviewAds::remove(const std::string& slot) {
    if (slot.empty()) fatal(kNoSlot);
    removeView(slot);
}

void WebviewAds::removeView(const std::string& slot) {
    auto it = views_.find(slot);
    if (it == views_.end()) return;
    if (auto v = it->second.lock()) v->removeSelf();
    else print("webviewAds: the web view of the slot was already closed", slot);
    views_.erase(it);
}

void WebviewAds::showRewardedVideo(const std::string& page) {
    const std::string& platform = eng::device().platformName();
    if (platform != "iPhone OS" && platform != "Android") {
        showVideoWithoutBrowser();
        return;
    }
    std::string session = sessionId();
    // Written to a file before the browser opens, so the id is still there if the app is ended
    // while the video plays. The page address must not carry a query of its own, since one is
    // appended below.
    writeText(kSessionFile, session);
    eng::nativeUi().openUrl(page + "?session=" + session);
}

// Where the video page cannot run (a desktop), the platform's own video network plays the video
// (its desktop stand-in shows a placeholder video with a countdown); its reward and its end are
// announced as this adapter's, so the screen that offered the video refills as on a phone.
void WebviewAds::showVideoWithoutBrowser() {
    eng::videoAdNetwork().start("", "", life_.guard([this](const eng::AdEvent& e) {
        // Only these three are passed on; the network's other events are dropped, and its fields
        // are replaced by this adapter's type.
        if (e.name == "reward" || e.name == "closed" || e.name == "failed") dispatchEvent(Event(e.name, {{"type", kEvent}}));
    }));
    eng::videoAdNetwork().show(kRewardedVideo);
}

void WebviewAds::endedRewardedVideo(const std::string& url) {
    std::string solt = valueAfter(url, "solt="), hash = valueAfter(url, "hash=");
    auto stored = readText(kSessionFile);
    bool matches = false;
    // hash must be the SHA-256 hex of the saved id followed directly by solt: id abc1234 with solt
    // x9 is hashed as abc1234x9. A missing value or session file leaves matches false, which ends
    // in the same failed event as a wrong hash.
    if (!solt.empty() && !hash.empty() && stored && !stored->empty())
        matches = eng::constantTimeEquals(eng::sha256Hex(*stored + solt), hash);
    if (matches) {
        // Deleted before the event, so the session earns one reward and a listener that starts
        // another video keeps its new session file. After a mismatch the file stays, and the right
        // address can still match.
        deleteDocument(kSessionFile);
        dispatchEvent(Event(ad_page::kReward, {{"type", kEvent}}));
    } else {
        // Logged whatever the debug switch: a refused reward is worth knowing about.
        eng::logWarning("webviewAds: a rewarded-video return address did not match its session; no reward");
        dispatchEvent(Event(ad_page::kFailed, {{"type", kEvent}}));
    }
}

WebviewAds& webviewAds() { return AppObject<WebviewAds>::get(); }
