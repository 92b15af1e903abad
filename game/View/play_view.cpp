/*
 * Builds the home screen in one pass and afterwards changes only the parts that move: timer
 * labels, counters, badges and the rose burst. Taps from the controls go through tapEventListener,
 * which plays a sound and dispatches kTapEvent, while changes in melo and growth come back through
 * modelHandler. Display objects are held weakly because their groups own them, so methods called
 * after destroy find nothing and return. The rose burst is the exception to the screen's
 * ownership: it sits above the view's group, with its own Lifetime, and destroy has to stop it
 * separately.
 */
#include "View/play_view.h"

#include "Controller/point.h"
#include "Controller/save.h"
#include "Controller/sound.h"
#include "Module/display/display.h"
#include "Module/library/tween.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "View/view_parts.h"
#include "eng/image_object.h"
#include "eng/random.h"
#include "eng/transition.h"

const char* const PlayView::kFeverAvailable = "经验值2倍";
const char* const PlayView::kFeverRecovering = "经验值回复      \n";
const char* const PlayView::kFeverRunning = "经验值2倍中\n";
// The explicit length of 10 keeps the NUL: three characters of 3 bytes in UTF-8 make 9, plus 1.
// Built from the bare literal, the string would end before it.
const std::string PlayView::kShareAvailable = std::string("发推特\0", 10) + "               ";
const char* const PlayView::kShareCooling = "距离下次发推特   ";
const char* const PlayView::kShareDeveloped = "发推特   ";

namespace {
const char* const kFeverTimeLead = "还有 ";
const eng::Color kLabelColor{117, 93, 67, 255};
const eng::Color kStartLabelColor{50, 50, 50, 255};
constexpr float kButton = 100;           // the fever, twitter and photo areas are this square
constexpr float kButtonY = 50;
constexpr float kLabelWidth = 100;
// 50 + 50 + 26 = 126, the vertical centre of every label that replaceLabel makes.
constexpr float kLabelBelow = kButtonY + kButton / 2 + 26;
const char* const kRose = "Images/emitter/rose1.png";

std::shared_ptr<eng::TextObject> newLabel(const std::string& text, float size, eng::Color color, float x, float y) {
    eng::TextStyle style;
    style.size = size;
    style.wrapWidth = kLabelWidth;
    style.align = eng::TextAlign::Center;
    auto label = eng::TextObject::create(text, 0, 0, style, color);
    label->setAnchor(0.5f, 0.5f);
    label->x = x;
    label->y = y;
    return label;
}

}  // namespace

PlayView& play_view() { return AppObject<PlayView>::get(); }

// The picture is loaded once, just to measure it, and the height is kept for later calls. The
// footer's bottom edge lies 100 above g::H, so a footer 120 high has its centre at g::H - 160.
float PlayView::footerCentre() {
    static const float footerHeight = [] {
        auto footer = eng::ImageObject::create("Images/play/footer.png");
        return footer->height();
    }();
    return g::H - 100 - footerHeight / 2;
}

// Gives null both for an unknown value and for a control that has been destroyed since.
std::shared_ptr<eng::DisplayObject> PlayView::control(const std::string& value) const {
    for (const auto& [name, weak] : controls_)
        if (name == value) return weak.lock();
    return nullptr;
}

// Only the growth button's handle is kept, because lockGrowth needs it to take the listener off
// again.
void PlayView::attachTap(const std::shared_ptr<eng::DisplayObject>& object, const std::string& value) {
    controls_.emplace_back(value, object);
    auto handle = onTap(object, [this, value] { tapEventListener(value); });
    if (value == "growth") growthTap_ = handle;
}

std::shared_ptr<eng::Group> PlayView::create() {
    auto group = beginGroup("play_view");
    // A null group means the screen is already up; returning here leaves its controls_ and weak
    // pointers untouched.
    if (!group) return nullptr;
    const float W = g::W, F = footerCentre();
    controls_.clear();

    auto bg = newImage(group, "Images/play/bg.png");
    // Touches that miss every control end at the background instead of reaching whatever lies
    // below the screen.
    swallowTouches(bg);
    auto puzzle = Puzzle::create();
    group->insert(puzzle);
    puzzle_ = puzzle;
    auto status = StatusBar::create({});
    group->insert(status);
    status_ = status;
    auto footer = newImage(group, "Images/play/footer.png");
    footer->y = F - footer->height() / 2;

    // The footer's areas split its width by fractions of W. For W = 640, growth covers 0 to 148,
    // charge starts at 148, story covers 310 to 470 and ads 470 to 650, slightly past the edge.
    auto ads = newTapArea(W * 0.75f - 10, F - 50, W * 0.25f + 20, 100, "ads");
    auto story = newTapArea(W * 0.5f - 10, F - 50, W * 0.25f, 100, "story");
    group->insert(ads);
    group->insert(story);
    // A top button's tap area; the fever and twitter buttons also get a label plate and its group.
    auto topButton = [&](float x, const char* value, std::weak_ptr<eng::Group>* labelGroup) {
        auto area = newTapArea(x - kButton / 2, kButtonY - kButton / 2, kButton, kButton, value);
        group->insert(area);
        if (labelGroup) {
            centredImage(group, "Images/play/comment.png", x, 120);
            // The label gets a group of its own, so replaceLabel can swap the text later without
            // changing its depth among the screen's other objects.
            auto labels = eng::Group::create();
            group->insert(labels);
            *labelGroup = labels;
        }
        return area;
    };
    auto fever = topButton(W - 255, "fever", &feverTextGroup_);
    auto twitter = topButton(W - 150, "twitter", &twitterTextGroup_);
    auto photo = topButton(W - 50, "photo", nullptr);
    auto shop = centredImage(group, "Images/shop/shop.png", W - 60, 210);
    shop->userData["value"] = "shop";
    auto growthArea = newTapArea(0, F - 50, W * 0.2f + 20, 100, "growth");
    group->insert(growthArea);
    growthArea_ = growthArea;
    auto charge = newTapArea(W * 0.2f + 20, F - 50, W * 0.2f + 35, 100, "charge");
    group->insert(charge);
    growthText_ = newNumberImage(group, save::melo(), "Images/growth", 70, F);

    BadgeOptions badgeOptions;
    badgeOptions.image = "Images/play/share.png";
    badgeOptions.str = save::isShare();
    auto badge = newBadgeImage(badgeOptions);
    badge->x = W - 25;
    badge->y = 25;
    // The badge shows only when there is a number other than 0 to display.
    badge->isVisible = save::isShare() != 0;
    group->insert(badge);
    photoText_ = badge;

    // The labels start as a grey "0:00" and take their own form at once (below).
    auto feverText = newLabel("0:00", 24, kStartLabelColor, W - 255, kButtonY + 75);
    feverTextGroup_.lock()->insert(feverText);
    feverText_ = feverText;
    auto twitterText = newLabel("0:00", 24, kStartLabelColor, W - 150, kButtonY + 75);
    twitterTextGroup_.lock()->insert(twitterText);
    twitterText_ = twitterText;

    // Runs after controls_ was cleared above, so control() finds just the objects of this build.
    // The value given here is what kTapEvent carries.
    for (const auto& [object, value] : std::vector<std::pair<std::shared_ptr<eng::DisplayObject>, std::string>>{
             {story, "story"}, {fever, "fever"}, {twitter, "twitter"}, {photo, "photo"},
             {growthArea, "growth"}, {charge, "charge"}, {ads, "ads"}, {shop, "shop"}})
        attachTap(object, value);

    dispatchEvent(Event(kCreateFinish));
    life().listen(melo(), [this](const Event& e) { modelHandler(e); });
    life().listen(growth(), [this](const Event& e) { modelHandler(e); });
    // The -1 asks for the available form of both labels; the share label takes its developed form
    // instead when g::isDeveloped is set. The label objects must exist by now, since replaceLabel
    // takes the x position from the old one.
    updateTimer(eng::Json(-1), eng::Json(-1));
    return group;
}

void PlayView::destroy() {
    // Cancelled before the burst is removed, so no rose's end callback can start the next rose
    // during the teardown.
    burst_.cancelAll();
    if (auto burst = emitterGroup_.lock()) burst->removeSelf();
    emitterGroup_.reset();
    removeGroup();
    controls_.clear();
    hideFever();
}

void PlayView::tapEventListener(const std::string& value) {
    SoundTable& table = sound();
    table.play(value == "growth" ? table.heart : value == "photo" ? table.capture : table.push);
    dispatchEvent(Event(kTapEvent, {{"value", value}}));
}

// An empty growthTap_ is the mark of the locked state. It is cleared even when the area is gone,
// and locking twice does nothing more.
void PlayView::lockGrowth() {
    if (auto area = growthArea_.lock(); area && growthTap_) eng::input().removeListener(area, growthTap_);
    growthTap_ = {};
}

void PlayView::unlockGrowth() {
    auto area = growthArea_.lock();
    // A handle still held means taps are already reported; a second listener would send each tap
    // twice.
    if (!area || growthTap_) return;
    growthTap_ = onTap(area, [this] { tapEventListener("growth"); });
}

// Both counters share this handler and are told apart by the event's full name. A point that is
// missing or not a number is drawn as 0.
void PlayView::modelHandler(const Event& event) {
    const eng::Json& point = event["point"];
    if (event.name == melo().eventName(Point::kUpdateFinish)) {
        if (auto counter = growthText_.lock()) counter->text(point.is_number() ? point : eng::Json(0));
    } else if (event.name == growth().eventName(Point::kUpdateFinish)) {
        if (auto bar = status_.lock()) bar->reload(point.is_number() ? point.get<double>() : 0);
    }
}

// Text, size and colour change by making a new object rather than editing the old one. The label
// is passed by reference so that the member follows the new object. With the screen gone nothing
// happens, so a late timer tick is harmless.
void PlayView::replaceLabel(std::weak_ptr<eng::Group> weakGroup, std::weak_ptr<eng::TextObject>& label,
                            const std::string& text, float size) {
    auto group = weakGroup.lock();
    auto current = label.lock();
    if (!group || !current || current->isRemoved()) return;
    const float x = current->x;
    current->removeSelf();
    auto fresh = newLabel(text, size, kLabelColor, x, kLabelBelow);
    group->insert(fresh);
    label = fresh;
}

// An absent argument leaves its label alone. The number -1 selects the available form, a string is
// shown as the time, and any other value gives an empty time. While a fever runs, "0:30" becomes
// kFeverRunning, the lead "还有 " and 0:30 at size 16; otherwise it follows kFeverRecovering at size
// 13. Longer texts get smaller sizes to suit the fixed wrap width.
void PlayView::updateTimer(const std::optional<eng::Json>& fever, const std::optional<eng::Json>& share) {
    auto timeText = [](const eng::Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); };
    auto available = [](const eng::Json& value) { return value.is_number() && value.get<double>() == -1; };
    if (fever) {
        if (available(*fever))
            replaceLabel(feverTextGroup_, feverText_, kFeverAvailable, 20);
        else if (save::fevering())
            replaceLabel(feverTextGroup_, feverText_, std::string(kFeverRunning) + kFeverTimeLead + timeText(*fever), 16);
        else
            replaceLabel(feverTextGroup_, feverText_, kFeverRecovering + timeText(*fever), 13);
    }
    if (share) {
        // Tested first, so a developed share shows no countdown, whatever value was passed.
        if (g::isDeveloped)
            replaceLabel(twitterTextGroup_, twitterText_, kShareDeveloped, 20);
        else if (available(*share))
            replaceLabel(twitterTextGroup_, twitterText_, kShareAvailable, 15);
        else
            replaceLabel(twitterTextGroup_, twitterText_, kShareCooling + timeText(*share), 12);
    }
}

void PlayView::showHeart() {
    // One burst at a time: taps during a running burst, its fade included, add nothing.
    if (!emitterGroup_.expired()) return;
    auto counter = growthText_.lock();
    if (!counter) return;
    auto burst = eng::Group::create();
    burst->name = "heart_burst";
    for (int i = 0; i < kRoses; ++i) {
        auto rose = centredImage(burst, kRose, counter->x, counter->y);
        // All roses wait invisibly on the counter, and startRose shows them one by one.
        rose->alpha = 0;
    }
    insertOnTop(burst);
    emitterGroup_ = burst;
    startRose(0, nullptr);
}

// Plays one rose and calls itself from that rose's end callback with the next index. Indexes 0 to
// 3 each fly for 50 to 150 ms; index 4 removes the last rose and hands over to hideHeart, whose
// fade takes another 300 ms.
void PlayView::startRose(int index, std::shared_ptr<eng::DisplayObject> previous) {
    auto burst = emitterGroup_.lock();
    if (!burst) return;
    auto counter = growthText_.lock();
    // The burst is outside the screen's group, so it can outlast the counter it is centred on; it
    // is then dropped at once.
    if (!counter || counter->isRemoved()) {
        burst->removeSelf();
        emitterGroup_.reset();
        return;
    }
    // Must come before the front child is taken below: with the finished rose gone, the front
    // child is the next one to play.
    if (previous) previous->removeSelf();
    if (index >= kRoses) {
        hideHeart();
        return;
    }
    auto rose = burst->children().empty() ? nullptr : burst->children().front();
    if (!rose) return;
    rose->alpha = 1;
    const float dx = static_cast<float>(eng::random().range(-100, 100));
    const float dy = static_cast<float>(eng::random().range(-100, 100));
    const int64_t time = eng::random().range(50, 150);
    // The rose drifts up to 100 from the counter on each axis while it makes a half turn and fades
    // out.
    burst_.to(rose, tween({{eng::Prop::X, counter->x + dx}, {eng::Prop::Y, counter->y + dy},
                                       {eng::Prop::Rotation, rose->rotation + 180}, {eng::Prop::Alpha, 0}},
                                      time, eng::Easing::Linear, [this, index, rose] { startRose(index + 1, rose); }));
}

void PlayView::hideHeart() {
    auto burst = emitterGroup_.lock();
    if (!burst) return;
    std::weak_ptr<eng::Group> weak = burst;
    burst_.to(burst, tween({{eng::Prop::Alpha, 0}}, kHeartFadeOut, eng::Easing::Linear, [this, weak] {
                              if (auto done = weak.lock()) done->removeSelf();
                              // Forgets the burst only if it is still the current one, so a late
                              // callback cannot drop a newer burst.
                              if (emitterGroup_.lock() == weak.lock()) emitterGroup_.reset();
                          }));
}

void PlayView::showFever() {
    auto group = this->group();
    // Needs a screen to sit on, and a repeated call keeps the badge already there.
    if (!group || !feverGroup_.expired()) return;
    auto badge = eng::Group::create();
    badge->name = "fever_badge";
    centredImage(badge, "Images/play/fever.png", 210, 40);
    group->insert(badge);
    feverGroup_ = badge;
}

void PlayView::hideFever() {
    // Transitions under this tag are stopped before the badge they may be moving is removed.
    eng::transitions().cancelTag(kFeverTag);
    if (auto badge = feverGroup_.lock()) badge->removeSelf();
    feverGroup_.reset();
}

// Within this class the badge becomes visible again only when create builds a new one.
void PlayView::updatePhoto() {
    if (auto badge = photoText_.lock()) {
        badge->text(save::isShare());
        badge->isVisible = false;
    }
}
