#pragma once
// The story scene's view: the chapter pages, stepped with the typewriter text, and the credits card
// after the last chapter. It also supplies two things other screens use: the story popup, in which
// the home screen and the album show side stories page by page, and the white fade that ends a
// phase on the home screen.
//
// While initialised it follows screen_model: a chapter selection builds and starts the chapter, a
// side-story selection opens the popup, "next" turns the popup's page and the end closes it.
// Taps become "screen_view-tapEventListener" with value "popup" (params: the page on screen),
// "next", "share", "close" or "ended".
#include <functional>
#include <memory>
#include <string>

#include "Module/display/newSentence.h"
#include "Module/object/scene_base.h"
#include "View/story_pages.h"
#include "eng/display_object.h"

class ScreenView : public ViewBase {
public:
    static constexpr const char* kTapEvent = "screen_view-tapEventListener";
    static constexpr const char* kGotoStoryFinished = "screen_view-gotoStory-finished";
    static constexpr const char* kShowStoryPopupFinish = "screen_view-showStoryPopup-finish";
    static constexpr const char* kReloadStoryPopupFinish = "screen_view-reloadStoryPopup-finish";
    static constexpr const char* kHideStoryPopupFinish = "screen_view-hideStoryPopup-finish";
    // The credits card's text.
    static const char* const kCredits;
    static constexpr int64_t kWhiteOutTime = 500;
    static constexpr int64_t kPopupFadeIn = 300;
    static constexpr int64_t kCreditsFadeIn = 500;
    static constexpr float kDimAlpha = 200.0f / 255.0f;

    // Creates the view's group (the caller inserts it), listens to screen_model and starts again
    // from page 1. Returns the group.
    std::shared_ptr<eng::Group> init();
    // Builds the chapter page: its background, a text layer and the next button.
    void create(int chapter);
    // Shows the next chapter page, or announces "screen_view-gotoStory-finished" after the last.
    void moveStory();
    // Shows the page of that number at once, when it is on screen.
    void revealPage(int page);
    // The credits card (once).
    void showPopup();

    // Opens the story popup on a page above the current screen; nothing while one is open.
    void showStoryPopup(const std::string& text, bool withCloseControl);
    // Replaces the popup's page; nothing while none is open.
    void reloadStoryPopup(const std::string& text);
    // Announces "screen_view-hideStoryPopup-finish", then removes the popup; nothing when none is open.
    void hideStoryPopup();
    // Shows the whole popup page at once.
    void revealStoryPopup();
    bool isStoryPopupOpen() const;
    // The popup's page text and its controls (tests look at them).
    std::shared_ptr<Sentence> detail() const { return detail_.lock(); }
    std::shared_ptr<eng::DisplayObject> popupNext() const { return popupNext_.lock(); }
    std::shared_ptr<eng::DisplayObject> popupClose() const { return popupClose_.lock(); }

    // Fades the current screen to white over 500 ms, then runs the callback; one fade at a time.
    void showWhiteOut(std::function<void()> callback);

    // Stops following the model, stops the view's animations and removes it.
    void destroy();

    const StoryPages& pages() const { return pages_; }

private:
    void onModel(const Event& event);
    void tap(const std::string& value, const eng::Json& params = nullptr);
    std::shared_ptr<Sentence> makeDetail(const std::string& text, const std::shared_ptr<eng::Group>& parent);

    std::weak_ptr<eng::Group> chapterGroup_, credits_;
    std::weak_ptr<eng::Group> popup_;
    std::weak_ptr<Sentence> detail_;
    std::weak_ptr<eng::DisplayObject> popupNext_, popupClose_;
    std::weak_ptr<eng::DisplayObject> whiteOut_;
    StoryPages pages_;
    // Follows the story model from init to destroy (the group may go with a scene before that).
    Lifetime model_;
    bool creditsShown_ = false;
};

ScreenView& screen_view();

// The host screen's side of the story popup (the home screen and the album): it keeps the popup's
// page number, 1 when a popup has opened, and turns the popup's taps into the story model's paging
// ("next"), an at-once reveal ("popup") and the side story's share ("share").
class StoryPopupPager {
public:
    // Handles the story view's event; true when it was one of the above.
    bool handle(const Event& event, const eng::Json& shareOption);
    // Nothing once the last page has been turned, until the next popup opens.
    std::optional<int> page() const { return page_; }
    void reset() { page_ = 1; }

private:
    std::optional<int> page_ = 1;
};
