#include "ads/advert_panel.h"

#include "eng/input.h"
#include "eng/shapes.h"
#include "native_ui/widget_parts.h"

namespace eng::adStandIn {

namespace {
const char* const kAdMark = "广告";

// The small "广告" tag every advert carries, top-left corner at (x, y).
std::shared_ptr<Group> adMark(float x, float y, float size) {
    auto group = Group::create();
    group->x = x;
    group->y = y;
    // All parts scale with the text size: at 20 the tag is 52 by 35, and the label is centred at x
    // 26, half that width.
    group->insert(widget::panel(0, 0, size * 2.6f, size * 1.75f, Color{0, 0, 0, 150}, 4));
    group->insert(widget::label(kAdMark, size * 1.3f, size * 0.2f, size, Color{255, 255, 255, 255}, true, 0,
                                widget::Align::Center));
    return group;
}

// A five-petal flower centred on (cx, cy): the picture of the stand-in adverts.
std::shared_ptr<Group> flower(float cx, float cy, float r, Color petal) {
    auto group = Group::create();
    // Unit offsets of five points 72 degrees apart, starting straight up, since y grows downwards.
    // With r = 60 the petals have radius 37.2 and neighbouring centres are about 70.5 apart, so
    // they overlap slightly.
    static const float kDx[5] = {0.0f, 0.95f, 0.59f, -0.59f, -0.95f};
    static const float kDy[5] = {-1.0f, -0.31f, 0.81f, 0.81f, -0.31f};
    for (int i = 0; i < 5; ++i) {
        auto c = Circle::create(cx + kDx[i] * r, cy + kDy[i] * r, r * 0.62f);
        c->fill = petal;
        group->insert(c);
    }
    // Inserted after the petals so that it covers their inner edges: at r = 60 it reaches 27 from
    // the centre, where the petals begin at 22.8.
    auto heart = Circle::create(cx, cy, r * 0.45f);
    heart->fill = Color{255, 214, 102, 255};
    group->insert(heart);
    return group;
}

// Both listeners return true even when the action is empty, so an object without a callback still
// answers the touch and the tap.
void onTap(const std::shared_ptr<DisplayObject>& object, std::function<void()> action) {
    object->isHitTestable = true;
    input().addTouchListener(object, [](const TouchEvent&) { return true; });
    input().addTapListener(object, [action = std::move(action)](const TapEvent&) {
        if (action) action();
        return true;
    });
}
} // namespace

std::shared_ptr<Group> bannerView(float x, float y, float w, float h, const AdvertLook& look,
                                  std::function<void()> onClick) {
    auto view = Group::create();
    view->name = "advert-banner";
    view->x = x;
    view->y = y;
    auto face = RectShape::create(0, 0, w, h);
    face->fill = look.accent;
    face->stroke = Color{255, 255, 255, 200};
    face->strokeWidth = 2;
    view->insert(face);
    // Low strips shrink the text with their height: 100 high gives 28, 50 high gives 18.
    float size = h >= 80 ? 28 : h * 0.36f;
    view->insert(widget::label(look.headline, w / 2, h / 2 - size * 0.75f, size, Color{255, 255, 255, 255}, true,
                               w - 80, widget::Align::Center));
    view->insert(adMark(6, 6, 14));
    onTap(face, std::move(onClick));
    return view;
}

FullScreenAdvert::FullScreenAdvert(const AdvertLook& look, std::function<void()> onClick,
                                   std::function<void()> onClose)
    : onClose_(std::move(onClose)) {
    const float w = widget::contentWidth(), h = widget::contentHeight();
    // Leaves 30 on either side and centres the panel vertically. On 640 by 1136 content the panel
    // is 580 by 760 at (30, 188).
    panelW_ = w - 60;
    panelH_ = 760;
    panelX_ = 30;
    panelY_ = (h - panelH_) / 2;
    view_ = Group::create();
    view_->name = "advert-fullscreen";
    view_->insert(widget::modalBackdrop(Color{0, 0, 0, 200}));
    // Six larger than the face on each side and inserted before it, so it shows as a white border.
    auto frame = widget::panel(panelX_ - 6, panelY_ - 6, panelW_ + 12, panelH_ + 12, Color{255, 255, 255, 255}, 18);
    view_->insert(frame);
    auto face = widget::panel(panelX_, panelY_, panelW_, panelH_, look.accent, 14);
    view_->insert(face);
    // A picture area in a lighter tone, the headline and the detail line, a call to action.
    view_->insert(widget::panel(panelX_ + 30, panelY_ + 90, panelW_ - 60, 330, Color{255, 240, 244, 255}, 12));
    view_->insert(flower(w / 2, panelY_ + 255, 60, look.accent));
    view_->insert(widget::label(look.headline, w / 2, panelY_ + 450, 44, Color{255, 255, 255, 255}, true, panelW_ - 60,
                                widget::Align::Center));
    view_->insert(widget::label(look.detail, w / 2, panelY_ + 520, 26, Color{255, 244, 248, 255}, false, panelW_ - 60,
                                widget::Align::Center));
    auto cta = widget::panel(w / 2 - 150, panelY_ + 600, 300, 80, Color{255, 255, 255, 255}, 40);
    view_->insert(cta);
    view_->insert(widget::label("免费下载", w / 2, panelY_ + 620, 32, look.accent, true, 0, widget::Align::Center));
    // The face gets a copy and the button the original. Moving first would leave the face without
    // a dependable callback.
    onTap(face, onClick);
    onTap(cta, std::move(onClick));
    view_->insert(adMark(panelX_ + 16, panelY_ + 16, 20));
    // An empty holder that setCountdown() refills, so that changing the text leaves the rest of
    // the view alone.
    countdown_ = Group::create();
    view_->insert(countdown_);
}

void FullScreenAdvert::setCountdown(const std::string& text) {
    // Each call replaces the previous text and its backing; an empty string just removes them.
    countdown_->removeAll();
    if (text.empty()) return;
    const float w = widget::contentWidth();
    countdown_->insert(widget::panel(w / 2 - 150, panelY_ + panelH_ + 24, 300, 56, Color{255, 255, 255, 60}, 28));
    countdown_->insert(widget::label(text, w / 2, panelY_ + panelH_ + 36, 26, Color{255, 255, 255, 255}, false, 0,
                                     widget::Align::Center));
}

void FullScreenAdvert::showClose() {
    // A repeated call must not stack a second control on the first.
    if (closeShown_) return;
    closeShown_ = true;
    auto close = Group::create();
    close->name = "advert-close";
    // The disc is 56 across, so an offset of 70 from the right edge leaves a gap of 14, the same
    // as at the top.
    close->x = panelX_ + panelW_ - 70;
    close->y = panelY_ + 14;
    auto disc = Circle::create(28, 28, 28);
    disc->fill = Color{0, 0, 0, 170};
    disc->stroke = Color{255, 255, 255, 255};
    disc->strokeWidth = 3;
    close->insert(disc);
    for (float angle : {45.0f, -45.0f}) {
        auto bar = RectShape::create(0, 0, 30, 5);
        // Anchored at the middle, both bars turn about the disc's centre (28, 28) and form the
        // cross.
        bar->setAnchor(0.5f, 0.5f);
        bar->x = 28;
        bar->y = 28;
        bar->rotation = angle;
        bar->fill = Color{255, 255, 255, 255};
        close->insert(bar);
    }
    // Captures its own copy of the callback instead of this, so the handler does not reach into
    // the advert that the callback gives up.
    onTap(disc, [onClose = onClose_] {
        if (onClose) onClose();
    });
    view_->insert(close);
}

} // namespace eng::adStandIn
