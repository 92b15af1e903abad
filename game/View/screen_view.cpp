/*
 * Shows story chapters, the closing credits and a popup for short stories, mostly in answer to
 * events from the screen model. onModel turns those events into a new chapter, an opened popup, a
 * changed text or a closed popup, while taps go out as kTapEvent for others to act on. init has to
 * run first, since it makes the group that create and showPopup draw into and subscribes to the
 * model. The popup and the white-out go into the current screen's group instead, so they can
 * appear over other screens. StoryPopupPager holds the popup's page number and drives the model
 * from the taps.
 */
#include "View/screen_view.h"

#include "Controller/sound.h"
#include "Controller/game_services.h"
#include "Model/screen_model.h"
#include "Module/display/display.h"
#include "Module/library/tween.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "View/view_parts.h"
#include "eng/text_object.h"
#include "eng/transition.h"

const char* const ScreenView::kCredits =
    "〜Fin〜\n\n爱读   \n\n感谢您！！                     \n\n「月影花环（。。。。）」制作委员会";

namespace {
const eng::Color kDarkGrey{60, 60, 60, 255};
const char* const kPopupImage = "Images/story/popup.png";
const char* const kNextButton = "Images/story/next.jpg";
constexpr float kCreditsBelowMiddle = 40;
constexpr float kPopupRise = 30;       // the popup sits this far above the screen's centre
constexpr float kDetailLeft = 100;
constexpr float kDetailTop = 120;      // below the popup's top edge
// With the left edge at 100 this leaves 140 on the right: at a width of 640 the text runs from 100
// to 500.
constexpr float kDetailMargin = 240;   // the detail is the screen's width minus this wide
constexpr float kDetailSize = 26;
constexpr float kCreditsSize = 31;
constexpr float kCreditsMargin = 50;

}  // namespace

ScreenView& screen_view() { return AppObject<ScreenView>::get(); }

// May be called again while the view is up: the group is reused and the subscription count
// prevents a second listener, which would handle each model event twice. The story pages and the
// credits flag start over on each call.
std::shared_ptr<eng::Group> ScreenView::init() {
    auto shown = group();
    if (!shown) shown = beginGroup("screen_view");
    if (model_.subscriptionCount() == 0) model_.listen(screen_model(), [this](const Event& event) { onModel(event); });
    pages_.reset();
    creditsShown_ = false;
    return shown;
}

void ScreenView::tap(const std::string& value, const eng::Json& params) { reportTap(*this, kTapEvent, value, params); }

void ScreenView::onModel(const Event& event) {
    const ScreenModel& model = screen_model();
    // A missing id counts as 0, which the branches below treat as no chapter and no page.
    const int id = event["id"].is_number() ? event["id"].get<int>() : 0;
    if (event.name == screen_model_events::kSetFinish) {
        if (id > 0) {
            create(id);
            moveStory();
        }
    } else if (event.name == screen_model_events::kSetSSFinish) {
        // Opens with the first page and no close control; an empty story opens the popup with
        // empty text.
        showStoryPopup(model.short_story.empty() ? std::string() : model.short_story.front(), false);
    } else if (event.name == screen_model_events::kNextFinish) {
        // Ids count from 1, so id 2 shows short_story[1]; an id past the last page is ignored.
        if (id >= 1 && static_cast<size_t>(id) <= model.short_story.size()) reloadStoryPopup(model.short_story[id - 1]);
    } else if (event.name == screen_model_events::kEndFinish) {
        hideStoryPopup();
    }
}

void ScreenView::create(int chapter) {
    auto group = this->group();
    if (!group) return;
    // A chapter replaces the one before it, inside the same view group.
    if (auto old = chapterGroup_.lock()) old->removeSelf();
    auto page = eng::Group::create();
    page->name = "chapter";
    auto background = newImage(page, "Images/story/bg/" + std::to_string(chapter) + ".jpg");
    onTap(background, [this] { tap("popup", pages_.pageOnScreen() > 0 ? eng::Json(pages_.pageOnScreen()) : eng::Json()); });
    auto textLayer = eng::Group::create();
    page->insert(textLayer);
    auto next = centredImage(page, kNextButton, g::W / 2, StoryPages::kNextButtonY);
    next->isVisible = false;
    onTap(next, [this] { tap("next"); });
    group->insert(page);
    chapterGroup_ = page;
    // The pages must be tied to the new layer and button before moveStory runs, because the old
    // ones went away with the previous chapter.
    pages_.attach(textLayer, next, StoryPages::Placement::BelowMiddle);
    pages_.reset();
}

void ScreenView::moveStory() {
    if (!pages_.moveStory(screen_model().story)) dispatchEvent(Event(kGotoStoryFinished));
}

void ScreenView::revealPage(int page) { pages_.reveal(page); }

void ScreenView::showPopup() {
    auto group = this->group();
    // The flag stays set until the next init, so the credits appear once per run of the view.
    if (!group || creditsShown_) return;
    creditsShown_ = true;
    auto card = eng::Group::create();
    card->name = "credits";
    auto background = newImage(card, "Images/story/bg/11.jpg");
    onTap(background, [this] { tap("ended"); });
    eng::TextStyle style;
    style.font = eng::FontFace::Bold;
    style.size = kCreditsSize;
    // Half of the margin is used as the left position below, which leaves 25 on either side.
    style.wrapWidth = g::W - kCreditsMargin;
    style.align = eng::TextAlign::Center;
    // Below the panel's name ribbon (which ends 12 below the middle of the panel's screen).
    auto text = eng::TextObject::create(kCredits, kCreditsMargin / 2, StoryPages::kPanelScreenHeight / 2 + kCreditsBelowMiddle,
                                        style, kDarkGrey);
    text->alpha = 0;
    card->insert(text);
    group->insert(card);
    credits_ = card;
    life().to(text, tween({{eng::Prop::Alpha, 1}}, kCreditsFadeIn));
}

// A removed popup can still be held by someone, so a live pointer alone does not prove that it is
// on screen.
bool ScreenView::isStoryPopupOpen() const {
    auto popup = popup_.lock();
    return popup && !popup->isRemoved();
}

std::shared_ptr<Sentence> ScreenView::makeDetail(const std::string& text, const std::shared_ptr<eng::Group>& parent) {
    // The top edge is taken as 280 above the popup's centre, not measured from the picture. For
    // g::H = 1136 it is 568 - 30 - 280 = 258, and the text starts at 378.
    const float top = g::H / 2 - kPopupRise - 280;
    SentenceOptions options;
    options.text = text;
    options.group = parent;
    options.x = kDetailLeft;
    options.y = top + kDetailTop;
    options.width = g::W - kDetailMargin;
    options.fontSize = kDetailSize;
    // Held weakly, so the sentence's listener does not keep the button alive after the popup is
    // gone.
    std::weak_ptr<eng::DisplayObject> next = popupNext_;
    options.listener = [next] { fadeControlIn(next.lock(), kPopupFadeIn); };
    // Hidden before the sentence is made: its listener fades the button in, and hiding it
    // afterwards could undo that.
    hideControl(popupNext_.lock());
    auto sentence = newSentence(options);
    sentence->setFillColor(kDarkGrey);
    return sentence;
}

void ScreenView::showStoryPopup(const std::string& text, bool withCloseControl) {
    if (isStoryPopupOpen()) return;
    auto host = currentScreenGroup();
    auto popup = eng::Group::create();
    popup->name = "story_popup";
    auto dim = eng::RectShape::create(0, 0, g::W, g::H);
    dim->fill = {0, 0, 0, 255};
    dim->alpha = kDimAlpha;
    // Keeps touches beside the popup from reaching the screen behind it.
    swallowTouches(dim);
    popup->insert(dim);

    const float centreY = g::H / 2 - kPopupRise;
    auto image = centredImage(popup, kPopupImage, g::W / 2, centreY);
    onTap(image, [this] { tap("popup"); });
    const float top = centreY - image->height() / 2, bottom = centreY + image->height() / 2;
    const float right = g::W / 2 + image->width() / 2;

    auto next = centredImage(popup, "Images/story/popup_next.png", g::W / 2 + 130, bottom - 55);
    next->isVisible = false;
    onTap(next, [this] { tap("next"); });
    // Must be set before makeDetail, which hides this button and later fades it in.
    popupNext_ = next;
    auto share = centredImage(popup, "Images/story/share.png", g::W / 2 - 130, bottom - 55);
    onTap(share, [this] { tap("share"); });
    auto close = centredImage(popup, "Images/story/close.png", right - 16, top + 16);
    close->isVisible = withCloseControl;
    onTap(close, [this] { tap("close"); });
    popupClose_ = close;

    auto textLayer = eng::Group::create();
    textLayer->name = "detail";
    popup->insert(textLayer);
    detail_ = makeDetail(text, textLayer);

    host->insert(popup);
    popup_ = popup;
    // Puts the origin in the middle, so the growth from 0.9 to 1 spreads evenly to all sides.
    popup->setReferencePoint(0.5f, 0.5f);
    popup->alpha = 0;
    popup->xScale = popup->yScale = 0.9f;
    // The finish event waits for the end of the animation; StoryPopupPager sets its page to 1 on
    // it.
    life().to(popup, tween({{eng::Prop::Alpha, 1}, {eng::Prop::XScale, 1}, {eng::Prop::YScale, 1}},
                                       kPopupFadeIn, eng::Easing::OutBack,
                                       [this] { dispatchEvent(Event(kShowStoryPopupFinish)); }));
}

void ScreenView::reloadStoryPopup(const std::string& text) {
    if (!isStoryPopupOpen()) return;
    auto old = detail_.lock();
    // The layer is read from the old sentence before that is removed, as the new text has to go
    // into the same place.
    auto layer = old ? old->parent() : nullptr;
    if (!layer) return;
    old->removeSelf();
    auto sentence = makeDetail(text, layer);
    detail_ = sentence;
    sentence->alpha = 0;
    life().to(sentence, tween({{eng::Prop::Alpha, 1}}, kPopupFadeIn, eng::Easing::Linear,
                                          [this] { dispatchEvent(Event(kReloadStoryPopupFinish)); }));
}

void ScreenView::hideStoryPopup() {
    if (!isStoryPopupOpen()) return;
    auto popup = popup_.lock();
    // Sent while the popup is still in place, so a listener that calls isStoryPopupOpen here gets
    // true.
    dispatchEvent(Event(kHideStoryPopupFinish));
    // Stops the opening animation, so a popup closed early does not report kShowStoryPopupFinish
    // afterwards.
    eng::transitions().cancelObject(popup.get());
    if (auto sentence = detail_.lock()) sentence->show();
    popup->removeSelf();
    popup_.reset();
}

void ScreenView::revealStoryPopup() {
    if (auto sentence = detail_.lock(); sentence && isStoryPopupOpen()) sentence->show();
}

void ScreenView::showWhiteOut(std::function<void()> callback) {
    // While one white-out runs, a further call is dropped together with its callback.
    if (!whiteOut_.expired()) return;
    auto white = eng::RectShape::create(0, 0, g::W, g::H);
    white->name = "white_out";
    white->fill = {255, 255, 255, 255};
    white->alpha = 0;
    swallowTouches(white);
    currentScreenGroup()->insert(white);
    whiteOut_ = white;
    std::weak_ptr<eng::DisplayObject> weak = white;
    life().to(white, tween({{eng::Prop::Alpha, 1}}, kWhiteOutTime, eng::Easing::Linear,
                                       [weak, callback = std::move(callback)] {
                                           // The white sheet goes first, so the callback works on
                                           // an uncovered screen and may start another white-out.
                                           if (auto done = weak.lock()) done->removeSelf();
                                           if (callback) callback();
                                       }));
}

// Returns true when the event was dealt with here. Other taps, such as "close", return false and
// are left to the caller.
bool StoryPopupPager::handle(const Event& event, const eng::Json& shareOption) {
    if (event.name == ScreenView::kShowStoryPopupFinish) {
        page_ = 1;
        return true;
    }
    if (event.name != ScreenView::kTapEvent) return false;
    const eng::Json& value = event["value"];
    if (value == "next") {
        // Without a page number, before the first popup has finished opening, the tap is used up
        // but nothing turns. Otherwise the model's answer becomes the current page, and onModel
        // changes the text on kNextFinish.
        if (page_) page_ = screen_model().next(*page_);
    } else if (value == "popup") {
        screen_view().revealStoryPopup();
    } else if (value == "share") {
        game_services::post(shareOption);
    } else {
        return false;
    }
    return true;
}

void ScreenView::destroy() {
    // Comes first, so no model event can build a chapter during the teardown; the next init
    // subscribes again.
    model_.cancelAll();
    removeGroup();
    pages_.reset();
}
