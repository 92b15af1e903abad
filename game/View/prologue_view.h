#pragma once
// The prologue: its pages one after another on the prologue's background, with the typewriter text
// centred vertically, the first page a second after the view appears. Taps become
// "prologue_view-tapEventListener" ("popup" with the page on screen as params, or "next"); after the
// last page "prologue_view-gotoStory-finished".
#include <memory>

#include "Module/object/scene_base.h"
#include "View/story_pages.h"
#include "eng/display_object.h"

class PrologueView : public ViewBase {
public:
    static constexpr const char* kTapEvent = "prologue_view-tapEventListener";
    static constexpr const char* kGotoStoryFinished = "prologue_view-gotoStory-finished";
    static constexpr int64_t kFirstPageDelay = 1000;

    // Builds the view and returns its group (nothing when it exists already).
    std::shared_ptr<eng::Group> create();
    void moveStory();
    void revealPage(int page) { pages_.reveal(page); }
    void destroy();

    const StoryPages& pages() const { return pages_; }

private:
    void tap(const std::string& value, const eng::Json& params = nullptr);
    StoryPages pages_;
};

PrologueView& prologue_view();
