#pragma once
// The shop's popup card: a dim layer, the card, a content layer with the reward offer's row, and
// a back area. Reports "shop_view-tapEventListener" (value "back" or "reward") and
// "shop_view-create-finish" once the card has popped in.
#include <memory>

#include "Module/object/scene_base.h"
#include "eng/display_object.h"
#include "eng/json.h"

class ShopView : public ViewBase {
public:
    static constexpr const char* kTapEvent = "shop_view-tapEventListener";  // value "back" or "reward"
    static constexpr const char* kCreateFinish = "shop_view-create-finish";
    static constexpr int64_t kPopTime = 300;
    static constexpr float kDimAlpha = 200.0f / 255.0f;
    // The promoted app's title when the offer names none, and where its icon is fetched from
    // (under the server's base address).
    static constexpr const char* kDefaultTitle = "花园物语";
    static constexpr const char* kDefaultPrice = "ねこ缶１個";
    static constexpr const char* kIconPath = "assets/offer_icon.png";

    std::shared_ptr<eng::Group> create();
    // Builds the reward row for an offer record (name, price, url, product_id).
    void createReward(const eng::Json& reward);
    // Fades the card out over 300 ms and removes it.
    void destroy();

    std::shared_ptr<eng::Group> content() const { return content_.lock(); }

private:
    std::shared_ptr<eng::DisplayObject> tapArea(const std::shared_ptr<eng::Group>& parent, const char* value, float cx,
                                                float cy, float w, float h);
    std::weak_ptr<eng::Group> card_, content_;
    float cardWidth_ = 0, cardHeight_ = 0;
};

ShopView& shop_view();
