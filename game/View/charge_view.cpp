/*
 * Shows a field of flowers that drift between four invisible walls until the player collects them,
 * framed by buttons and two numbers. create() starts the physics, registers the tappable objects
 * by name in controls_ and then listens to the models, whose events add flowers or refresh the
 * numbers. A completed touch on a flower is only announced as an event; remove() is the separate
 * call that takes the flower out of the field and plays its burst. potion_ finds the flowers still
 * in the field by their id.
 */
#include "View/charge_view.h"

#include "Controller/point.h"
#include "Controller/save.h"
#include "Controller/sound.h"
#include "Controller/status.h"
#include "Model/account.h"
#include "Model/charge_model.h"
#include "Model/shop_model.h"
#include "Module/display/display.h"
#include "Module/ksutil/ksutil.h"
#include "Module/library/library.h"
#include "Module/library/reader.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "eng/image_object.h"
#include "eng/input.h"
#include "eng/physics.h"
#include "eng/random.h"
#include "eng/transition.h"

namespace {

const char* const kBackground = "Images/charge/bg.jpg";
const char* const kReviewButtons = "Images/charge/review.png";
// Used for both the "share" and the "review" control.
const char* const kLimit = "Images/charge/limit.png";
const char* const kRecover = "Images/charge/recover.png";
const char* const kShareButtons = "Images/share/btn.png";
const char* const kFooter = "Images/charge/footer.png";
const char* const kDigits = "Images/number";
const char* const kRose = "Images/emitter/rose1.png";
const char* const kTransitionTag = "charge";

constexpr float kButtonRowY = 160, kCapButtonY = 380;
constexpr int64_t kRoseTime = 180, kGrowTime = 100, kSpinTime = 500;
// In playing order: upper left, upper right, lower left, lower right.
constexpr float kRoseOffsets[4][2] = {{-100, -100}, {100, -100}, {-100, 100}, {100, 100}};


// Returning true marks the touch as handled, so it goes no further to objects beneath.
bool swallowTouch(const eng::TouchEvent&) { return true; }
bool swallowTap(const eng::TapEvent&) { return true; }

// One rose of the burst: opaque at the flower, then over 180 ms half a turn out to its corner,
// fading; when it ends it is removed and the next one starts.
void burstRose(std::weak_ptr<eng::Group> burst, eng::Vec2 at, int index) {
    // The group is held weakly, so the chain ends by itself when nothing keeps the burst alive, or
    // after the fourth rose.
    auto group = burst.lock();
    if (!group || index >= 4) return;
    auto rose = eng::ImageObject::create(kRose);
    rose->setAnchor(0.5f, 0.5f);
    rose->x = at.x;
    rose->y = at.y;
    rose->alpha = 1;
    group->insert(rose);
    std::weak_ptr<eng::DisplayObject> weakRose = rose;
    eng::TransitionParams params;
    // These are end values, not steps: the first rose of a burst at (300, 400) travels to (200,
    // 300).
    params.values = {{eng::Prop::Rotation, 180},
                     {eng::Prop::Alpha, 0},
                     {eng::Prop::X, at.x + kRoseOffsets[index][0]},
                     {eng::Prop::Y, at.y + kRoseOffsets[index][1]}};
    params.time = kRoseTime;
    params.onComplete = [burst, at, index, weakRose] {
        if (auto done = weakRose.lock()) done->removeSelf();
        burstRose(burst, at, index + 1);
    };
    eng::transitions().to(rose, params);
}

} // namespace

ChargeView& charge_view() { return AppObject<ChargeView>::get(); }

// The footer picture is loaded once just to measure it, and the height is kept for the run. With a
// screen height of 1136 and a footer 120 high, the centre line is 1136 - 100 - 60 = 976.
float ChargeView::footerY() const {
    static const float footerHeight = [] {
        auto footer = eng::ImageObject::create(kFooter);
        return footer->height();
    }();
    return g::H - 100 - footerHeight / 2;
}

// Null both for a name that was never registered and for an object that has since been removed.
std::shared_ptr<eng::DisplayObject> ChargeView::control(const std::string& name) const {
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second.lock();
}

std::shared_ptr<eng::DisplayObject> ChargeView::picture(const std::string& path, float cx, float cy) {
    auto image = newImage(group(), path);
    image->setAnchor(0.5f, 0.5f);
    image->x = cx;
    image->y = cy;
    return image;
}

// Takes the centre of the area, while the rectangle wants its corner. The area is also registered
// in controls_ under its value, which is how create() finds it again to attach the tap listener.
std::shared_ptr<eng::DisplayObject> ChargeView::tapArea(const std::string& value, float cx, float cy, float w, float h) {
    auto area = eng::RectShape::create(cx - w / 2, cy - h / 2, w, h);
    area->alpha = g::HitTestAlpha;
    area->isHitTestable = true;
    area->userData["value"] = value;
    area->name = value;
    group()->insert(area);
    controls_[value] = area;
    return area;
}

// A wall is a static body with full bounce, so flowers are thrown back instead of slowing to rest
// against it. It is not drawn, but takes part in the physics.
void ChargeView::addWall(float x, float y, float w, float h) {
    auto wall = eng::RectShape::create(x, y, w, h);
    wall->isVisible = false;
    wall->isHitTestable = true;
    wall->name = "wall";
    group()->insert(wall);
    eng::BodyOptions body;
    body.type = eng::BodyType::Static;
    body.friction = 0.5f;
    body.bounce = 1;
    eng::physics().addBody(wall, body);
}

std::shared_ptr<eng::Group> ChargeView::create() {
    auto group = beginGroup("charge_view");
    if (!group) return nullptr;
    const float W = g::W, H = g::H, F = footerY();
    eng::physics().start();
    // Without gravity, flowers move only by the push they get in createPotion() and by their
    // collisions.
    eng::physics().setGravity(0, 0);
    controls_.clear();
    potion_.clear();

    auto bg = newImage(group, kBackground);
    // The background takes touches and taps that nothing above it handled, so whatever lies under
    // this screen does not react.
    eng::input().addTouchListener(bg, swallowTouch);
    eng::input().addTapListener(bg, swallowTap);
    StatusOptions status;
    status.group = group;
    StatusBar::create(status);
    // Inserted after the background but before the buttons and footer, so the flowers drift behind
    // the controls.
    auto contents = eng::Group::create();
    group->insert(contents);
    contents_ = contents;

    // The walls enclose the field: 50 in from either side, from 250 below the top to 280 above the
    // bottom, clear of the button row and footer.
    addWall(50, 0, kWallThickness, H);
    addWall(W - 50, 0, kWallThickness, H);
    addWall(0, 250, W, kWallThickness);
    addWall(0, H - 280, W, kWallThickness);

    // picture() does not register what it creates, unlike tapArea(), so the name has to be entered
    // in controls_ by hand.
    auto share = picture(kLimit, W - 120, kCapButtonY);
    share->userData["value"] = "share";
    controls_["share"] = share;
    auto reviewButtons = newImage(group, kReviewButtons);
    reviewButtons->setAnchor(0, 0.5f);
    reviewButtons->x = 20;
    reviewButtons->y = kButtonRowY;
    // The picture is anchored at its left edge, so its centre is half a width further right. A
    // quarter width to either side of that is the middle of each half: "play" on the left, "store"
    // on the right.
    const float reviewCentre = reviewButtons->x + reviewButtons->width() / 2;
    tapArea("play", reviewCentre - reviewButtons->width() / 4, kButtonRowY, 250, 100);
    tapArea("store", reviewCentre + reviewButtons->width() / 4, kButtonRowY, 250, 100);
    // Lies on the same spot as "share" and above it, being inserted later. When changeStatus()
    // hides this one, "share" comes into view unless it is hidden too.
    auto review = picture(kLimit, W - 120, kCapButtonY);
    review->userData["value"] = "review";
    controls_["review"] = review;
    // Stays in force for the life of the screen, since changeStatus() only hides controls and
    // never shows one.
    if (g::isDeveloped) review->isVisible = share->isVisible = false;

    auto shareButtons = picture(kShareButtons, W - 120, H - 380);
    // One picture carries both services: "twitter" is its right half, "line" its left.
    tapArea("twitter", shareButtons->x + shareButtons->width() / 4, H - 380, 100, 100);
    tapArea("line", shareButtons->x - shareButtons->width() / 4, H - 380, 100, 100);

    auto footer = newImage(group, kFooter);
    footer->setAnchor(0, 0.5f);
    footer->y = F;
    // An account without a point value yet shows 0. The position must match the one in update(),
    // and that of item_ the one in updateItem().
    point_ = number::newImage(group, static_cast<double>(melo().point.value_or(0)), kDigits, W - 85, F);
    item_ = number::newImage(group, account::hearts(), kDigits, W / 2 + 35, F);
    tapArea("consume", W / 2, F, W / 3, 100);
    auto charge = picture(kRecover, 120, kCapButtonY);
    charge->userData["value"] = "charge";
    controls_["charge"] = charge;
    tapArea("back", W / 6, F, W / 3, 100);

    // Each of the nine names must be in controls_ by now, because control() gives null for an
    // unknown one. A new button therefore needs an entry above as well as in this list.
    for (const char* name : {"consume", "store", "play", "back", "review", "share", "charge", "twitter", "line"}) {
        auto object = control(name);
        std::string value = name;
        eng::input().addTapListener(object, [this, value](const eng::TapEvent&) { return tapEventListener(value); });
    }
    // Flowers react to touches, not taps, so swallowing the tap alone would let a press on one of
    // these controls also reach a flower drifting behind it.
    for (const char* name : {"line", "review", "share", "charge", "twitter"})
        eng::input().addTouchListener(control(name), swallowTouch);

    // Runs after the controls are registered, since it looks them up by name to hide them.
    changeStatus();
    dispatchEvent(Event(ChargeView::kCreateFinish));
    // One listener serves three models; modelHandler() tells their events apart by name.
    Listener modelHandlerListener = makeListener([this](const Event& e) { modelHandler(e); });
    life().listen(melo(), modelHandlerListener);
    life().listen(charge_model(), modelHandlerListener);
    life().listen(shop_model(), modelHandlerListener);
    return group;
}

// Bursts started by remove() hang on the stage, not in this group, and play on to their end. With
// point_ and item_ reset, a late update() or updateItem() returns without effect.
void ChargeView::destroy() {
    eng::transitions().cancelTag(kTransitionTag);
    eng::physics().stop();
    removeGroup();
    point_.reset();
    item_.reset();
    potion_.clear();
    controls_.clear();
}

bool ChargeView::tapEventListener(const std::string& value) {
    sound().play(sound().push);
    dispatchEvent(Event(ChargeView::kTapEvent, {{"value", value}}));
    return true;
}

// Anything that is not a number is shown as 0, whereas updateItem() keeps the old figure in that
// case.
void ChargeView::update(const eng::Json& n) {
    if (!point_) return;
    point_->text(n.is_number() ? n : eng::Json(0));
    point_->x = g::W - 85;
    point_->y = footerY();
}

void ChargeView::updateItem(const eng::Json& n) {
    // modelHandler() passes null when a shop event carries no "my_item"; the number on screen then
    // stays as it was.
    if (!item_ || n.is_null()) return;
    auto number = toNumber(n);
    if (!number) return;
    item_->text(*number);
    item_->x = g::W / 2 + 35;
    item_->y = footerY();
}

// Hides the controls whose bonus is used up and reports them in the event. The record holds only
// hidden entries, and its key "twitter" stands for the "share" control, not for the "twitter" tap
// area, which stays.
void ChargeView::changeStatus() {
    eng::Json hidden = eng::Json::object();
    if (save::twitterBonus()) {
        if (auto share = control("share")) share->isVisible = false;
        hidden["twitter"] = true;
    }
    if (save::review() == 1) {
        if (auto review = control("review")) review->isVisible = false;
        hidden["review"] = true;
    }
    // Hidden here without an entry in the event's record, so listeners hear only of a review that
    // the save file marks as done.
    if (g::isDeveloped)
        if (auto review = control("review")) review->isVisible = false;
    dispatchEvent(Event(ChargeView::kChangeStatusFinish, hidden));
}

void ChargeView::modelHandler(const Event& event) {
    // Both events replace the whole field with the model's count, while a regrow adds a single
    // flower to those present.
    if (event.name == ChargeModel::kInitFinish || event.name == ChargeModel::kFullChargeFinish) {
        createPotions(charge_model().potionNum);
    } else if (event.name == ChargeModel::kRegrowFinish) {
        createPotion();
        dispatchEvent(Event(ChargeView::kCreatePotion));
    } else if (event.name == melo().eventName(Point::kUpdateFinish)) {
        update(event["point"]);
    } else if (event.name == ShopModel::kConsumeInit || event.name == ShopModel::kConsumeUnmanaged ||
               event.name == ShopModel::kShare || event.name == ShopModel::kReview) {
        const eng::Json& data = event["data"];
        updateItem(data.is_object() && data.contains("my_item") ? data["my_item"] : eng::Json());
    }
}

void ChargeView::clearPotions() {
    // Only the flowers are removed inside the loop; the map is emptied afterwards, so the
    // iteration stays valid. A flower that no longer exists is skipped.
    for (auto& [id, weak] : potion_)
        if (auto flower = weak.lock()) flower->removeSelf();
    potion_.clear();
}

// The old flowers go first, so the field ends with exactly the count asked for. With 0 it is left
// empty, and the event is still sent.
void ChargeView::createPotions(int count) {
    clearPotions();
    for (int i = 0; i < count; ++i) createPotion();
    dispatchEvent(Event(ChargeView::kCreatePotions));
}

void ChargeView::createPotion() {
    auto& random = eng::random();
    const std::string path = "Images/charge/obje/" + std::to_string(random.range(1, kFlowerKinds)) + ".png";
    auto flower = eng::ImageObject::create(path);
    flower->setAnchor(0.5f, 0.5f);
    flower->x = g::W / 2 + static_cast<float>(random.range(-kFlowerSpread, kFlowerSpread));
    flower->y = g::H / 2 + static_cast<float>(random.range(-kFlowerSpread, kFlowerSpread));
    // The id is the flower's key in potion_ and the "value" that its touch event carries.
    const std::string id = ksutil::random(7, "%l%d");
    flower->userData["value"] = id;
    flower->name = "flower";
    auto contents = contents_.lock();
    if (!group() || !contents) return;  // the view is gone: the flower is dropped at once
    potion_[id] = flower;
    // The listener must not own the flower: a strong pointer held by the flower's own listener
    // could keep it alive after its removal.
    std::weak_ptr<eng::DisplayObject> weak = flower;
    auto touch = eng::input().addTouchListener(flower, [this, weak](const eng::TouchEvent& e) {
        auto self = weak.lock();
        return self && touchEventListener(self, static_cast<int>(e.phase));
    });
    // Kept so that remove() can detach this listener alone and leave the tap listener in place.
    flower->userData["touchListener"] = touch.id;
    eng::input().addTapListener(flower, swallowTap);
    contents->insert(flower);
    eng::BodyOptions body;
    body.density = 1;
    body.friction = 0.3f;
    body.bounce = 1;
    body.fixedRotation = true;
    // The half sizes make a collision box 60% of the picture: a flower 100 wide collides as if it
    // were 60 wide, so pictures may overlap a little before they bounce.
    body.shape.halfWidth = 0.3f * flower->width();
    body.shape.halfHeight = 0.3f * flower->height();
    auto handle = eng::physics().addBody(flower, body);
    // Both axes are drawn separately, so direction and strength vary from flower to flower.
    eng::physics().applyForce(handle, static_cast<float>(random.range(-kForceSteps, kForceSteps)) * kForceUnit,
                              static_cast<float>(random.range(-kForceSteps, kForceSteps)) * kForceUnit);
}

// Collects on release, and only if the touch also began on this flower. The isFocus flag in
// userData carries that fact from one phase to the next.
bool ChargeView::touchEventListener(const std::shared_ptr<eng::DisplayObject>& flower, int phase) {
    switch (static_cast<eng::TouchPhase>(phase)) {
    case eng::TouchPhase::Began:
        flower->userData["isFocus"] = true;
        return false;
    case eng::TouchPhase::Ended:
        // A finger that came down elsewhere and lifts over this flower collects nothing.
        if (!flower->userData.value("isFocus", false)) return false;
        flower->userData["isFocus"] = false;
        sound().play(sound().heart);
        // The flower itself travels with the event, so a listener can hand it straight to
        // remove(). "params" is null unless something has set it on the flower.
        dispatchEvent(Event(ChargeView::kTouchEvent,
                            {{"value", flower->userData["value"]}, {"params", flower->userData.value("params", eng::Json())}},
                            flower));
        return true;
    case eng::TouchPhase::Cancelled:
        flower->userData["isFocus"] = false;
        return false;
    // The flag is left alone, so a finger that wobbles before lifting still collects the flower.
    case eng::TouchPhase::Moved:
        return false;
    }
    return false;
}

void ChargeView::remove(const std::shared_ptr<eng::DisplayObject>& flower) {
    if (!flower) return;
    // Its touches stop; its taps stay swallowed, so the tap of the collecting touch ends here.
    eng::input().removeListener(flower, eng::ListenerHandle{flower->userData.value("touchListener", uint64_t{0})});
    // Without its body the flower is no longer moved by the physics, which would fight the
    // animation below.
    eng::physics().removeBody(*flower);
    // Out of the map, the flower is beyond the reach of clearPotions(), so a refill during the
    // animation does not cut it short.
    potion_.erase(flower->userData.value("value", std::string()));

    // Above the screen, outside the view's group, so the animation finishes even if the view goes.
    const eng::Vec2 at = flower->localToContent(flower->pivot());
    auto burst = eng::Group::create();
    eng::stage()->insert(burst);
    burst->insert(flower);
    flower->x = at.x;
    flower->y = at.y;
    // Returns at once: the roses play one after another while the flower grows and spins.
    burstRose(burst, at, 0);

    std::weak_ptr<eng::Group> weakBurst = burst;
    std::weak_ptr<eng::DisplayObject> weakFlower = flower;
    eng::TransitionParams grow;
    grow.values = {{eng::Prop::XScale, 1.2f}, {eng::Prop::YScale, 1.2f}};
    grow.time = kGrowTime;
    grow.easing = eng::Easing::InBack;
    // The animation can outlive the view, so the callbacks carry this flag and touch the view only
    // while it still holds.
    std::weak_ptr<bool> alive = alive_;
    grow.onComplete = [this, alive, weakBurst, weakFlower] {
        auto target = weakFlower.lock();
        if (!target) return;
        eng::TransitionParams spin;
        // 900 degrees is two and a half turns, during which the flower shrinks to a hundredth and
        // fades out. It starts after the 100 ms of growing, so the whole takes about 600 ms.
        spin.values = {{eng::Prop::Rotation, 900}, {eng::Prop::XScale, 0.01f}, {eng::Prop::YScale, 0.01f},
                       {eng::Prop::Alpha, 0}};
        spin.time = kSpinTime;
        spin.onComplete = [this, alive, weakBurst] {
            // The burst is removed whether or not the view still exists, and takes the flower with
            // it; only the event needs the view.
            if (auto done = weakBurst.lock()) done->removeSelf();
            if (alive.lock() && *alive.lock()) dispatchEvent(Event(ChargeView::kRemove));
        };
        eng::transitions().to(target, spin);
    };
    eng::transitions().to(flower, grow);
}
