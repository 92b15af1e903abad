#pragma once
// The first-time tutorial: four painted pages shown one at a time above whatever screen is up, each
// reporting taps as "tutorial_view-tapEventListener" with its page's value. The overlay only shows
// pages; the screens decide when a page appears and move the save key `tutorial` on.
//
//   page 1  showTutorialCharge       home screen, tutorial 0   taps: "tutorial1"
//   page 2  showTutorialChargePage1  gathering screen, 1       lets every touch through
//   page 3  showTutorialChargePage2  gathering screen, 2       taps: "tutorial3"
//   page 4  showTutorialGrowth       home screen, 3            taps: "tutorial4"
//
// A page is not part of any scene: it stays on top across a scene change until hideTutorial.
#include <memory>
#include <string>

#include "Module/object/scene_base.h"
#include "eng/display_object.h"

class TutorialView : public ViewBase {
public:
    static constexpr const char* kTapEvent = "tutorial_view-tapEventListener";
    static constexpr const char* kTag = "tutorial";
    // The veil leaves the bottom of the screen (the footer) undarkened.
    static constexpr float kUndimmedBottom = 208;
    static constexpr float kVeilAlpha = 200.0f / 255.0f;
    static constexpr int64_t kPopTime = 300;

    // Each shows its page; nothing happens while a page is shown.
    void showTutorialCharge();       // page 1
    void showTutorialChargePage1();  // page 2
    void showTutorialChargePage2();  // page 3
    void showTutorialGrowth();       // page 4
    // Cancels the page's animation and removes it; nothing when no page is shown.
    void hideTutorial();

    // The page on screen (the stage owns it).
    std::shared_ptr<eng::Group> tutorialGroup() const { return group(); }

private:
    struct Page {
        int number;
        float centreX, centreY;  // offsets from (W / 2, H)
        bool catchesTaps;
        const char* value;
    };
    void show(const Page& page);
};

TutorialView& tutorial_view();
