#pragma once
// Page stepping shared by the chapter pages and the prologue: one typewriter page at a time on a
// text layer, with a typing sound, the next button hidden until the page has fully shown, and the
// previous page fading out. Pages are numbered from 1; the pager keeps the number of the next one.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Module/display/newSentence.h"
#include "Module/object/lifetime.h"
#include "eng/display_object.h"

class StoryPages {
public:
    static constexpr const char* kTypingSound = "Audio/text.mp3";
    static constexpr float kFontSize = 28;
    static constexpr float kLeft = 80;
    static constexpr float kMarginWidth = 200;  // the text is the screen's width minus this wide
    static constexpr int64_t kButtonFadeIn = 200;
    static constexpr int64_t kPageFadeOut = 300;
    // The story backgrounds paint their paper panels for a 640 x 1136 screen, placed from the top:
    // a taller screen shows more of the picture below them. So the pages, the next button and the
    // credits are placed by that height on every screen, and stay on their panels.
    static constexpr float kPanelScreenHeight = 1136;
    static constexpr float kChapterTextTop = kPanelScreenHeight / 2 + 50;  // 50 below the middle
    static constexpr float kNextButtonY = kPanelScreenHeight - 100;        // the button's centre

    // Where a page's text goes: top-left at (kLeft, kChapterTextTop), or centred vertically on the
    // panel's screen height.
    enum class Placement { BelowMiddle, CentredVertically };

    // The layer the pages go on and the next button they show and hide.
    void attach(const std::shared_ptr<eng::Group>& textLayer, const std::shared_ptr<eng::DisplayObject>& nextButton,
                Placement placement);
    // Back to page 1 with nothing on screen.
    void reset();
    // Shows the next page of `pages`; false (after removing the last page) when there is none left.
    bool moveStory(const std::vector<std::string>& pages);
    // Shows a page on screen at once (its listener fades the next button in); nothing when that page
    // is not on screen.
    void reveal(int page);

    int nextPage() const { return next_; }
    int pageOnScreen() const { return onScreen_; }
    std::shared_ptr<Sentence> page(int number) const;

private:
    void fadeOut(int page);
    std::weak_ptr<eng::Group> layer_;
    std::weak_ptr<eng::DisplayObject> nextButton_;
    Placement placement_ = Placement::BelowMiddle;
    std::map<int, std::weak_ptr<Sentence>> shown_;
    int next_ = 1;
    int onScreen_ = 0;
    Lifetime fades_;
};

// Fades a hidden control in (it becomes visible at once, transparent, and turns opaque).
void fadeControlIn(const std::shared_ptr<eng::DisplayObject>& control, int64_t timeMs);
// Hides a control and stops any fade it has running.
void hideControl(const std::shared_ptr<eng::DisplayObject>& control);
