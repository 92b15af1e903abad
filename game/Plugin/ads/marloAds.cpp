/*
 * Builds three kinds of house advert from the page addresses given to init: a sliding wall,
 * affiliate panels and one interstitial at a time. show picks the builder, which places the views,
 * requests the page, starts the opening animation and sends a showed event. Closing is mostly
 * driven by the page's own links, which reach the request handlers, or by a close button, and
 * closed is sent without waiting for the closing animation. The adapter keeps only weak pointers,
 * so the stage insert is what keeps an advert alive.
 */
#include "Plugin/ads/marloAds.h"

#include <algorithm>

#include "Module/btn/btn.h"
#include "Module/library/tween.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "Module/print/print.h"
#include "Plugin/ads/ad_page.h"
#include "eng/device.h"
#include "eng/image_object.h"
#include "eng/input.h"
#include "eng/native_ui.h"
#include "eng/scenes.h"
#include "eng/shapes.h"
#include "eng/timers.h"
#include "eng/transition.h"

namespace {
const char* const kNoKind = "ads_type请指定               ";
const char* const kUnsupported = "ads_typeが対応していません";
const char* const kCloseIcon = "Plugin/ads/Images/closeIcon.png";
const char* const kFrame = "ads/popup.jpg";
const char* const kCloseButton = "ads/close.png";
constexpr int64_t kSlideMs = 200;
constexpr int64_t kGrowMs = 230;

bool supported(const std::string& kind) { return kind == "wall" || kind == "affiliate" || kind == "interstitial"; }

using ad_page::holds;
using ad_page::number;

// A full-screen rectangle that takes every touch and tap.
std::shared_ptr<eng::RectShape> backdrop(uint8_t alpha) {
    auto rect = eng::RectShape::create(0, 0, g::W, g::H);
    rect->fill = eng::Color{0, 0, 0, alpha};
    // Opacity comes in two parts: fill holds the final darkness (200 of 255 is about 78 percent),
    // and alpha, starting at 0, is what growIn raises to 1.
    rect->alpha = 0;
    rect->isHitTestable = true;
    eng::input().addTouchListener(rect, [](const eng::TouchEvent&) { return true; });
    eng::input().addTapListener(rect, [](const eng::TapEvent&) { return true; });
    return rect;
}

// Adverts are drawn above the scenes, below the engine's alerts.
void place(const std::shared_ptr<eng::DisplayObject>& object) { eng::stage()->insert(object); }

// The panel grows from a tenth of its size while its backdrop fades in, both in 230 ms.
void growIn(const std::shared_ptr<eng::DisplayObject>& panel, const std::shared_ptr<eng::DisplayObject>& shade) {
    // Sets only the end values: callers must first put the panel at scale 0.1 and take the shade
    // from backdrop, where alpha is 0.
    eng::TransitionParams grow;
    grow.values = {{eng::Prop::XScale, 1}, {eng::Prop::YScale, 1}};
    grow.time = kGrowMs;
    grow.easing = eng::Easing::OutBack;
    eng::transitions().to(panel, grow);
    eng::TransitionParams fade;
    fade.values = {{eng::Prop::Alpha, 1}};
    fade.time = kGrowMs;
    eng::transitions().to(shade, fade);
}
} // namespace

void MarloAds::init(const eng::Json& pages) { pages_ = pages.is_object() ? pages : eng::Json::object(); }

std::string MarloAds::pageOf(const std::string& kind) const {
    if (pages_.contains(kind) && pages_[kind].is_string()) return pages_[kind].get<std::string>();
    return {};
}

void MarloAds::dispatchPhase(const char* phase, const std::string& kind) {
    // The hub acts on exactly these words: showed makes it hide the other slots and closed makes
    // it show them again, so an opened advert needs its closed event.
    dispatchEvent(Event(kind, {{"type", "marloAds"}, {"phase", phase}}));
}

void MarloAds::show(const std::string& kind, const eng::Json& options) {
    if (kind.empty()) fatal(kNoKind);
    if (!supported(kind)) return ad_page::refuse(kUnsupported, kind);
    if (kind == "wall") showWall(options);
    else if (kind == "affiliate") showAffiliate(options);
    else showInterstitial(options);
}

void MarloAds::remove(const std::string& kind) {
    if (kind.empty()) fatal(kNoKind);
    if (!supported(kind)) return ad_page::refuse(kUnsupported, kind);
    if (kind == "interstitial") removeInterstitial();
}

void MarloAds::showWall(const eng::Json& options) {
    std::string direction = options.is_object() ? options.value("direction", std::string("right")) : "right";
    // Starting centre, a whole screen away on the side named by direction; an unknown word means
    // right. On a screen 640 wide, right gives sx = 960, and the view's left edge starts at 960 -
    // 320 = 640, just outside.
    float sx = 1.5f * g::W, sy = g::H / 2;
    if (direction == "left") sx = -g::W / 2;
    else if (direction == "top") sx = g::W / 2, sy = -g::H / 2;
    else if (direction == "bottom") sx = g::W / 2, sy = 1.5f * g::H;
    auto view = eng::WebView::create(sx - g::W / 2, sy - g::H / 2, g::W, g::H, true);
    view->setReferencePoint(0.5f, 0.5f);  // x and y are its centre from here on
    view->name = "marlo-wall";
    // The view stores the handler below, so a strong pointer captured in it would make the view
    // keep itself alive.
    std::weak_ptr<eng::WebView> weak = view;
    view->setRequestHandler([this, weak, sx, sy](const eng::WebViewEvent& e) {
        auto self = weak.lock();
        if (!self || !e.isLink) return true;
        // The handler answers false for addresses it deals with itself. An address holding both
        // store and close is opened outside the app, because store is tested first.
        if (holds(e.url, "store")) {
            eng::nativeUi().openUrl(e.url);
            self->removeSelf();
            dispatchPhase("closed", "wall");
            return false;
        }
        if (holds(e.url, "close")) {
            eng::TransitionParams slide;
            slide.values = {{eng::Prop::X, sx}, {eng::Prop::Y, sy}};
            slide.time = kSlideMs;
            slide.easing = eng::Easing::InQuad;
            slide.onComplete = [weak] {
                if (auto v = weak.lock()) v->removeSelf();
            };
            eng::transitions().to(self, slide);
            // Sent as the slide starts, so the hub brings the other slots back during its 200 ms.
            dispatchPhase("closed", "wall");
            return false;
        }
        return true;
    });
    place(view);
    wall_ = view;
    view->request(pageOf("wall"));
    eng::TransitionParams in;
    in.values = {{eng::Prop::X, g::W / 2}, {eng::Prop::Y, g::H / 2}};
    in.time = kSlideMs;
    in.easing = eng::Easing::InQuad;
    eng::transitions().to(view, in);
    dispatchPhase("showed", "wall");
}

void MarloAds::showAffiliate(const eng::Json& options) {
    // x and y are the centre. On a 640 by 960 screen without options the panel is 540 by 760 about
    // (320, 530), so create gets the corner (50, 150).
    float cx = number(options, "x").value_or(g::W / 2), cy = number(options, "y").value_or(g::H / 2 + 50);
    float w = number(options, "width").value_or(g::W - 100), h = number(options, "height").value_or(g::H - 200);
    auto group = eng::Group::create();
    group->name = "marlo-affiliate";
    auto shade = backdrop(220);
    group->insert(shade);
    auto web = eng::WebView::create(cx - w / 2, cy - h / 2, w, h, false);
    web->setReferencePoint(0.5f, 0.5f);
    web->xScale = web->yScale = 0.1f;
    group->insert(web);
    // Each panel's close icon and links close that panel, whichever others are open.
    std::weak_ptr<eng::Group> panel = group;
    btn::PushImageOptions close;
    close.image = kCloseIcon;
    close.x = g::W - 90;
    close.y = 60;
    close.action = [this, panel] { closeAffiliate(panel); };
    group->insert(btn::newPushImage(close));
    web->setRequestHandler([this, panel](const eng::WebViewEvent& e) {
        if (!e.isLink) return true;
        if (holds(e.url, "product")) {
            eng::nativeUi().openUrl(e.url);
            closeAffiliate(panel);
            return false;
        }
        if (holds(e.url, "close")) {
            closeAffiliate(panel);
            return false;
        }
        return true;
    });
    place(group);
    std::erase_if(affiliates_, [](const Affiliate& a) { return a.group.expired(); });
    // Listed before the page is requested, because closeAffiliate ignores a panel that is not in
    // the list.
    affiliates_.push_back(Affiliate{group, web});
    web->request(pageOf("affiliate"));
    growIn(web, shade);
    dispatchPhase("showed", "affiliate");
}

std::shared_ptr<eng::WebView> MarloAds::affiliateView() const {
    return affiliates_.empty() ? nullptr : affiliates_.back().web.lock();
}

std::shared_ptr<eng::Group> MarloAds::affiliateGroup() const {
    return affiliates_.empty() ? nullptr : affiliates_.back().group.lock();
}

void MarloAds::removeAffiliate() {
    std::erase_if(affiliates_, [](const Affiliate& a) { return a.group.expired(); });
    if (!affiliates_.empty()) closeAffiliate(affiliates_.back().group);
}

void MarloAds::closeAffiliate(const std::weak_ptr<eng::Group>& panel) {
    // Neither pointer ordering before the other means both share one control block, so panels are
    // told apart without locking them, even when a group is already gone.
    auto open = std::find_if(affiliates_.begin(), affiliates_.end(),
                             [&](const Affiliate& a) { return !a.group.owner_before(panel) && !panel.owner_before(a.group); });
    if (open == affiliates_.end()) return;  // closing already
    Affiliate closing = *open;
    // Leaving the list before the event and the animation makes a second tap on a closing panel
    // find nothing, so closed is sent once per panel.
    affiliates_.erase(open);
    auto group = closing.group.lock();
    if (!group) return;
    dispatchPhase("closed", "affiliate");
    if (auto web = closing.web.lock()) {
        eng::TransitionParams shrink;
        shrink.values = {{eng::Prop::XScale, 0.1f}, {eng::Prop::YScale, 0.1f}};
        shrink.time = kGrowMs;
        shrink.easing = eng::Easing::InBack;
        eng::transitions().to(web, shrink);
    }
    // The backdrop was inserted first, so it is the front child.
    if (!group->children().empty()) {
        eng::TransitionParams fade;
        fade.values = {{eng::Prop::Alpha, 0}};
        fade.time = kGrowMs;
        eng::transitions().to(group->children().front(), fade);
    }
    eng::timers().performWithDelay(kGrowMs, [panel](const eng::TimerEvent&) {
        if (auto g = panel.lock()) g->removeSelf();
    });
}

const MarloAds::Rect& MarloAds::interstitialRect() const {
    auto pick = [&](const char* key, float fallback) {
        return interstitialOverrides_.contains(key) ? interstitialOverrides_[key].get<float>() : fallback;
    };
    interstitialRect_ = Rect{pick("x", g::W / 2), pick("y", g::H / 2 + 75), pick("width", 600), pick("height", 500)};
    return interstitialRect_;
}

void MarloAds::showInterstitial(const eng::Json& options) {
    if (is_shown_interstitial_) return;
    is_shown_interstitial_ = true;
    // Given values outlive their show: after one with height 400, a later show without options
    // still uses 400. Keys never given keep following the defaults in interstitialRect.
    for (const char* key : {"x", "y", "width", "height"})
        if (auto n = number(options, key)) interstitialOverrides_[key] = *n;
    // The shown flag clears when the closing fade begins, so the former group can still be on the
    // stage here.
    if (auto old = interstitialGroup_.lock()) old->removeSelf();
    // Copied, since the next interstitialRect call overwrites the object its result refers to.
    Rect r = interstitialRect();

    auto group = eng::Group::create();
    group->name = "marlo-interstitial";
    auto shade = backdrop(200);
    group->insert(shade);
    auto inner = eng::Group::create();
    auto frame = eng::ImageObject::create(std::string(g::ImgDir) + kFrame);
    frame->setAnchor(0.5f, 0.5f);
    frame->x = g::W / 2;
    frame->y = g::H / 2;
    inner->insert(frame);
    // The frame is anchored at its middle: with a 960 high screen and a 700 high picture its top
    // is at 480 - 350 = 130, which puts the close button at y = 50.
    float frameTop = g::H / 2 - frame->height() / 2;
    btn::PushImageOptions close;
    close.image = std::string(g::ImgDir) + kCloseButton;
    close.x = g::W - 80;
    close.y = frameTop - 80;
    close.action = [this] { removeInterstitial(); };
    auto web = eng::WebView::create(r.x - r.width / 2, r.y - r.height / 2, r.width, r.height, eng::device().isSimulator());
    web->setRequestHandler([this](const eng::WebViewEvent& e) {
        if (!e.isLink) return true;
        // Only links holding html# stay with the view, so close is tested among those alone:
        // page.html#close just shuts the advert, while a link with close but no html# is also
        // opened outside the app.
        if (!holds(e.url, "html#")) {
            eng::nativeUi().openUrl(e.url);
            removeInterstitial();
            return false;
        }
        if (holds(e.url, "close")) {
            removeInterstitial();
            return false;
        }
        return true;
    });
    inner->insert(web);
    inner->insert(btn::newPushImage(close));
    // The inner group grows about the screen's centre.
    inner->setReferencePoint(0.5f, 0.5f);
    inner->xScale = inner->yScale = 0.1f;
    group->insert(inner);
    place(group);
    interstitialGroup_ = group;
    interstitialWeb_ = web;
    web->request(pageOf("interstitial"));
    growIn(inner, shade);
    dispatchPhase("showed", "interstitial");
}

bool MarloAds::removeInterstitial() {
    if (!is_shown_interstitial_) return true;
    // Cleared before the event, so a listener that calls removeInterstitial again returns at the
    // check above instead of sending closed twice. The event goes out even when the group has
    // already gone.
    is_shown_interstitial_ = false;
    dispatchPhase("closed", "interstitial");
    auto group = interstitialGroup_.lock();
    if (!group) return true;
    eng::transitions().to(group, fadeOutAndRemove(group, kGrowMs, eng::Easing::InBack));
    return true;
}

MarloAds& marloAds() { return AppObject<MarloAds>::get(); }
