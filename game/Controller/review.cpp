/*
 * Puts a modal prompt on the stage: a dimmed backdrop and a card holding the picture, a close
 * button and a tap area. show prepares first if needed, builds the group and animates it in. Taps
 * are only announced, and closing is left to whoever listens and calls remove. The stage holds the
 * group while this object keeps a weak pointer, which also serves as the test for being shown.
 */
#include "Controller/review.h"

#include "Controller/sound.h"
#include "Module/btn/btn.h"
#include "Module/display/display.h"
#include "Module/library/library.h"
#include "Module/library/tween.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "eng/input.h"
#include "eng/transition.h"

bool is_review = false;

namespace {
const char* const kCloseButton = "Images/ads/close.png";
constexpr float kDimAlpha = 200.0f / 255.0f;
constexpr float kCloseInset = 80, kTapHeight = 120, kTapAboveBottom = 110;
} // namespace

Review& review() { return AppObject<Review>::get(); }

std::string Review::pictureUrl() { return g::urlBase + "/assets/review.jpg"; }

void Review::prepare(std::function<void()> callback) {
    // The download's callback is empty: the prompt counts as prepared without waiting for the
    // picture, which may arrive after the card is up.
    if (pictureUrl().starts_with(display::kWebPrefix)) checkDownload(pictureUrl(), [] {});
    prepared_ = true;
    if (callback) callback();
}

void Review::reset() {
    life_.cancelAll();
    if (auto group = group_.lock()) group->removeSelf();
    group_.reset();
    prepared_ = false;
}

void Review::show() {
    if (isShown()) return;
    if (!prepared_) {
        // prepare sets its flag before running the callback, so this second show passes the check
        // and the nesting ends after one level.
        prepare([this] { show(); });
        return;
    }
    if (g::isDeveloped) return;

    const float W = g::W, H = g::H;
    auto group = eng::Group::create();
    auto dim = eng::RectShape::create(0, 0, W, H);
    dim->fill = {0, 0, 0, 255};
    dim->alpha = 0;
    // Returning true marks touches and taps as handled, which keeps them from the screen under the
    // prompt.
    eng::input().addTouchListener(dim, [](const eng::TouchEvent&) { return true; });
    eng::input().addTapListener(dim, [](const eng::TapEvent&) { return true; });
    group->insert(dim);
    eng::TransitionParams fade;
    fade.values = {{eng::Prop::Alpha, kDimAlpha}};
    fade.time = kShowTime;
    life_.to(dim, fade);

    // The picture with its controls, laid out around the card's origin, the screen's centre, so
    // the card grows from there.
    auto card = eng::Group::create();
    card->x = W / 2;
    card->y = H / 2;
    group->insert(card);
    NewImageOptions image;
    image.image = pictureUrl();
    image.group = card;
    image.x = image.y = -1;  // moved below: a picture that arrives later is centred on (0, 0)
    auto picture = newImage(image);
    picture->x = picture->y = 0;
    // A picture that is already there has a width, so it is shifted by half its size: 560 x 640
    // goes to (-280, -320). Otherwise it stays at the origin until it arrives.
    if (picture->width() > 0) {
        picture->x = -picture->width() / 2;
        picture->y = -picture->height() / 2;
    }
    // The controls are placed from the fixed picture height, here -320 and 320, so they do not
    // depend on the download.
    const float top = -kPictureHeight / 2, bottom = kPictureHeight / 2;

    btn::PushImageOptions close;
    close.image = kCloseButton;
    close.focusX = W / 2 - kCloseInset;
    close.focusY = top - kCloseInset;
    close.group = card;
    auto closeButton = btn::newPushImage(close);
    eng::input().addTapListener(closeButton, [this](const eng::TapEvent&) {
        tapped("close");
        return true;
    });

    // Coordinates are relative to the card's centre. The area is centred 110 above the picture's
    // bottom edge, so it spans y from 150 to 270.
    auto area = eng::RectShape::create(-(W - 100) / 2, bottom - kTapAboveBottom - kTapHeight / 2, W - 100, kTapHeight);
    area->alpha = g::HitTestAlpha;
    area->isHitTestable = true;
    area->userData["value"] = "review";
    card->insert(area);
    eng::input().addTapListener(area, [this](const eng::TapEvent&) {
        tapped("review");
        return true;
    });

    eng::TransitionParams grow;
    // These are the starting scales; the card grows from a tenth to its full size.
    grow.values = {{eng::Prop::XScale, 0.1f}, {eng::Prop::YScale, 0.1f}};
    grow.time = kShowTime;
    grow.easing = eng::Easing::OutBack;
    grow.onComplete = [this] { dispatchEvent(Event(Review::kShow)); };
    life_.from(card, grow);

    eng::stage()->insert(group);
    group_ = group;
}

void Review::tapped(const char* value) {
    sound().play(sound().push);
    dispatchEvent(Event(Review::kTapEvent, {{"value", value}}));
}

bool Review::remove() {
    auto group = group_.lock();
    if (!group) return true;
    // Cleared before the event and the fade, so isShown() is already false for listeners and a
    // second remove does not announce again. The local pointer keeps the group alive for the
    // transition call.
    group_.reset();
    dispatchEvent(Event(Review::kRemove));
    life_.to(group, fadeOutAndRemove(group, kRemoveTime, eng::Easing::InQuad));
    return true;
}
