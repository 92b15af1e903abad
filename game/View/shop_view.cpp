/*
 * Builds the shop card as one group: a dim layer that takes the input, a card on the screen's
 * centre, and a content layer that starts empty. create has to run before createReward, because
 * the reward row is placed from the card size create measures and goes into the content layer
 * create leaves behind. Taps on the two hit areas leave as events whose value names the area, so
 * what a tap does is decided by whoever listens.
 */
#include "View/shop_view.h"

#include "Module/display/display.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "eng/image_object.h"
#include "eng/input.h"
#include "eng/shapes.h"
#include "eng/text_object.h"
#include "eng/transition.h"

namespace {
const char* const kCard = "Images/shop/popup.png";
const char* const kRow = "Images/shop/reward.jpg";
constexpr float kBackWidth = 150, kBackHeight = 80, kBackInset = 110, kBackUp = 90;
constexpr float kRowUp = 240;  // the row's centre above the card's bottom edge
constexpr float kTitleWidth = 160, kLabelTapWidth = 160, kLabelTapHeight = 80;
const eng::Color kTitleColor{90, 60, 40, 255};
const eng::Color kLabelColor{255, 255, 255, 255};

bool swallowTouch(const eng::TouchEvent&) { return true; }
bool swallowTap(const eng::TapEvent&) { return true; }
} // namespace

ShopView& shop_view() { return AppObject<ShopView>::get(); }

// cx and cy are the middle of the area in the parent's coordinates, while the shape is created
// from its top-left corner: a 160 wide area with cx 200 starts at 120.
std::shared_ptr<eng::DisplayObject> ShopView::tapArea(const std::shared_ptr<eng::Group>& parent, const char* value,
                                                      float cx, float cy, float w, float h) {
    auto area = eng::RectShape::create(cx - w / 2, cy - h / 2, w, h);
    area->alpha = g::HitTestAlpha;
    area->isHitTestable = true;
    area->userData["value"] = value;
    area->name = value;
    parent->insert(area);
    // The listener keeps its own copy of the text, so it does not depend on the caller's pointer
    // once this method has returned.
    std::string name = value;
    // The view's life token is held weakly and checked before this is used. Once the token has
    // expired, a tap is still consumed but no event goes out.
    eng::input().addTapListener(area, [this, name, open = std::weak_ptr<const bool>(life().token())](const eng::TapEvent&) {
        if (open.lock()) dispatchEvent(Event(ShopView::kTapEvent, {{"value", name}}));
        return true;
    });
    return area;
}

std::shared_ptr<eng::Group> ShopView::create() {
    auto group = beginGroup("shop_view");
    if (!group) return nullptr;
    const float W = g::W, H = g::H;
    auto dim = eng::RectShape::create(0, 0, W, H);
    dim->fill = {0, 0, 0, 255};
    dim->alpha = kDimAlpha;
    eng::input().addTouchListener(dim, swallowTouch);
    eng::input().addTapListener(dim, swallowTap);
    group->insert(dim);

    // The card and its layers are laid out around the card's origin, the screen's centre.
    auto card = eng::Group::create();
    card->x = W / 2;
    card->y = H / 2;
    group->insert(card);
    auto picture = eng::ImageObject::create(kCard);
    // Kept in members because createReward runs later and measures the row's position from the
    // card's bottom edge.
    cardWidth_ = picture->width();
    cardHeight_ = picture->height();
    // Shifting the picture by half its size puts its middle on the card's origin, which is the
    // point the card scales around when it pops in.
    picture->x = -cardWidth_ / 2;
    picture->y = -cardHeight_ / 2;
    card->insert(picture);
    auto content = eng::Group::create();
    card->insert(content);
    // The area's centre lies 110 in from the card's right edge and 90 above its bottom. On a card
    // of 600 by 800 that is (190, 310) from the centre.
    tapArea(card, "back", cardWidth_ / 2 - kBackInset, cardHeight_ / 2 - kBackUp, kBackWidth, kBackHeight);
    card_ = card;
    content_ = content;

    eng::TransitionParams pop;
    // These are starting values: the card grows from a fifth of its size to the scale it already
    // has, so everything above is laid out at full size.
    pop.values = {{eng::Prop::XScale, 0.2f}, {eng::Prop::YScale, 0.2f}};
    pop.time = kPopTime;
    pop.easing = eng::Easing::OutBack;
    pop.onComplete = [this] { dispatchEvent(Event(ShopView::kCreateFinish)); };
    life().from(card, pop);
    return group;
}

// Does nothing when the content layer is gone or the offer is not a JSON object, so it can't add a
// row without a card.
void ShopView::createReward(const eng::Json& reward) {
    auto content = content_.lock();
    if (!content || !reward.is_object()) return;
    auto text = [&](const char* member, const char* fallback) {
        // A member that is missing or not a string gives the fallback. A numeric price of 120, for
        // example, shows the default price text instead of throwing.
        auto it = reward.find(member);
        return it != reward.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
    };
    auto row = eng::Group::create();
    // The row's origin is its middle, so its children use offsets to both sides of 0. With a card
    // 800 high, the row sits at 400 - 240 = 160 below the card's centre.
    row->y = cardHeight_ / 2 - kRowUp;
    content->insert(row);
    auto background = eng::ImageObject::create(kRow);
    const float rowWidth = background->width(), rowHeight = background->height();
    background->x = -rowWidth / 2;
    background->y = -rowHeight / 2;
    row->insert(background);

    const float left = -rowWidth / 2;
    NewImageOptions icon;
    icon.image = g::urlBase + kIconPath;
    icon.group = row;
    icon.x = left + 15;
    icon.y = -50;
    newImage(icon);

    eng::TextStyle titleStyle;
    titleStyle.font = eng::FontFace::Bold;
    titleStyle.size = 30;
    titleStyle.wrapWidth = kTitleWidth;
    titleStyle.align = eng::TextAlign::Left;
    auto title = eng::TextObject::create(text("name", kDefaultTitle), left + 130, 0, titleStyle, kTitleColor);
    // Centred only after creation, because the height depends on how many lines the name wraps to.
    title->y = -title->height() / 2;
    row->insert(title);

    eng::TextStyle labelStyle;
    labelStyle.font = eng::FontFace::Bold;
    labelStyle.size = 38;
    auto label = eng::TextObject::create(text("price", kDefaultPrice), 0, 0, labelStyle, kLabelColor);
    label->setAnchor(0.5f, 0.5f);
    // A long offer text is shrunk onto the row's button rather than running off the card.
    if (label->width() > kLabelTapWidth) label->xScale = label->yScale = kLabelTapWidth / label->width();
    // The label and its tap area share this centre. In a row 500 wide it is 250 - 20 - 80 = 150,
    // so the area runs from 70 to 230 and ends 20 short of the row's edge.
    label->x = rowWidth / 2 - 20 - kLabelTapWidth / 2;
    label->y = 0;
    row->insert(label);
    tapArea(row, "reward", label->x, 0, kLabelTapWidth, kLabelTapHeight);
}

void ShopView::destroy() {
    // Onto the stage first, so the fade outlives the overlay scene's own group.
    if (auto closing = group()) eng::stage()->insert(closing);
    fadeOutGroup(kPopTime);
}
