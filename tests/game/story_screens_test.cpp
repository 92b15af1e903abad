// Every screen and popup of the story, the home screen and the album drawn on the headless screen,
// written to build/screenshots/ for a look, with what each must show.
#include "Controller/home_dialogs.h"
#include "story_fixture.h"

namespace {

class StoryScreens : public StoryTest {
protected:
    // Checks the images before drawing, then that the picture was written. With an empty list, as
    // for the dialogs and the white-out, the picture itself is the only thing checked.
    void shot(const std::string& name, const std::vector<std::string>& mustShow) {
        for (const auto& image : mustShow) EXPECT_TRUE(shows(image)) << name << ": " << image;
        EXPECT_TRUE(std::filesystem::exists(screenshot(name))) << name;
    }
};

TEST_F(StoryScreens, StoryScene) {
    startWith({{"storyPhase", 1}});
    go("screen");
    advance(PrologueView::kFirstPageDelay + 3000);
    shot("story-prologue", {"Images/story/bg.jpg"});
    go("screen", {{"id", 4}, {"first", true}});
    tap(320, 300);
    advance(300);
    shot("story-chapter4", {"Images/story/bg/4.jpg", "Images/story/next.jpg"});
    playerInfo().set("storyPhase", 11);
    go("screen", {{"id", 11}, {"first", true}});
    // The number of pages is not fixed here, so each round taps the text, then the next button if
    // it is there, until the credits appear. Twenty rounds of 600 bound the loop, and a failed
    // tapImage() is simply passed over.
    for (int i = 0; i < 20 && eng::driver().findByName("credits").empty(); ++i) {
        tap(320, 300);
        advance(250);
        tapImage("Images/story/next.jpg");
        advance(350);
    }
    advance(600);
    shot("story-credits", {"Images/story/bg/11.jpg"});
}

TEST_F(StoryScreens, HomeScreen) {
    startWith({{"prologue", 1}, {"tutorial", 0}, {"melo", 105}, {"storyPhase", 3}, {"shortStory", 4}, {"growth", 30}});
    go("play");
    advance(400);
    shot("home-tutorial1", {"Images/tutorial/1.png"});
    // The later tutorial pages are opened by hand, and the one on show is hidden first so that
    // each picture holds a single page.
    tutorial_view().hideTutorial();
    tutorial_view().showTutorialChargePage1();
    advance(400);
    shot("tutorial2", {"Images/tutorial/2.png"});
    tutorial_view().hideTutorial();
    tutorial_view().showTutorialChargePage2();
    advance(400);
    shot("tutorial3", {"Images/tutorial/3.png"});
    tutorial_view().hideTutorial();
    tutorial_view().showTutorialGrowth();
    advance(400);
    shot("home-tutorial4", {"Images/tutorial/4.png"});
    tutorial_view().hideTutorial();
    tap(640 - 255, 50);  // a fever
    advance(2000);
    raise();
    advance(60);
    shot("home-fever-burst", {"Images/play/fever.png", "Images/emitter/rose1.png"});
    advance(1000);
    shot("home-card-reveal", {"Images/play/puzzle/3.png"});
    advance(Piece::kRevealTime);
    screen_view().revealStoryPopup();
    advance(400);
    shot("home-side-story", {"Images/story/popup.png", "Images/story/popup_next.png", "Images/story/share.png"});
    tapImage("Images/story/popup_next.png");
    advance(400);
    tap(640 - 150, 50);
    shot("home-dialog-share", {});
    eng::nativeUi().pressAlertButton(2);
    // Growth is held both in the save and in the live counter, so both are set. 87 is just under
    // the limit of 90, and the next raise sets off the white-out.
    playerInfo().set("growth", 87);
    growth().point = 87;
    raise();
    // Half the time catches the effect midway; the full time after the shot carries it past its
    // end.
    advance(ScreenView::kWhiteOutTime / 2);
    shot("home-white-out", {});
    advance(ScreenView::kWhiteOutTime);
    go("play", {{"new_stage", true}});
    shot("home-phase-clear-offer", {});
    eng::nativeUi().pressAlertButton(2);
    // Past the last chapter the home screen keeps showing the picture of chapter 11.
    playerInfo().set("storyPhase", 12);
    go("play");
    advance(1200);
    shot("home-story-over", {"Images/play/puzzle/11.png"});
}

TEST_F(StoryScreens, Album) {
    startWith({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 4}, {"shortStory", 3}});
    go("play");
    go("album");
    shot("album-phase4", {"Images/album/bg.jpg", "Images/album/lock_name.jpg", "Images/play/puzzle/1.png"});
    // Cell 1 is within the reached phase 4 and opens the popup, while cell 6 further down is still
    // locked and answers with one alert.
    ASSERT_TRUE(eng::driver().tapObject(album_view().cell(1)->children().front()));
    advance(ScreenView::kPopupFadeIn + 3000);
    shot("album-popup", {"Images/story/popup.png", "Images/story/close.png"});
    tapImage("Images/story/close.png");
    // Scrolled first so that the lower cells are on the screen when cell 6 is tapped.
    album_view().scrollView()->scrollTo(-900);
    advance(50);
    shot("album-scrolled", {"Images/album/cell_bg.png"});
    ASSERT_TRUE(eng::driver().tapObject(album_view().cell(6)->children().front()));
    shot("album-locked-alert", {});
    ASSERT_EQ(alerts().size(), 1u);
}

}  // namespace
