// The album: which chapters open, what their popup shows, the locked alert, and the tutorial
// overlay's pages over the screens.
#include "story_fixture.h"

namespace {

// Drives the album through its real scenes and views. A test enters with a chosen save, opens a
// cell, then reads the popup or the cell's record. The helpers depend on how a cell is built: its
// first child takes the tap and its second is the picture, so a change in that order breaks them.
class Album : public StoryTest {
protected:
    void enterAlbum(const eng::Json& save) {
        startWith(save);
        go("play");
        go("album");
    }
    // The asserts in this helper return only from the helper. After a missing cell or a missed tap
    // the calling test still goes on, so look at the first reported failure.
    void openCell(int id) {
        auto cell = album_view().cell(id);
        ASSERT_TRUE(cell);
        // The scroll target is the negated offset: a cell at 1000 gives -(1000 - 300) = -700,
        // which leaves it 300 below the top, where the tap can reach it.
        album_view().scrollView()->scrollTo(-(AlbumView::cellY(id) - 300));
        ASSERT_TRUE(eng::driver().tapObject(cell->children().front()));
        advance(ScreenView::kPopupFadeIn + 50);
    }
    bool pictureShown(int id) { return album_view().cell(id)->children()[1]->isVisible; }
    // Goes by the record and not by what is drawn: the mere presence of the "unlock" key means
    // locked, whatever its value.
    bool locked(int id) { return album_view().cell(id)->userData["record"].contains("unlock"); }
    // Joins the popup's text from its single-character objects, which are numbered from 1. No
    // popup and an empty page both give "", so a test that expects empty text has to check
    // separately that the popup is open.
    std::string popupText() {
        auto detail = screen_view().detail();
        std::string out;
        for (size_t i = 1; detail && i <= detail->characterCount(); ++i) out += detail->character(i)->text();
        return out;
    }
};

// The chapter equal to storyPhase is open but still lacks its picture, and the later ones up to 11
// are locked.
TEST_F(Album, PhaseOneOpensOnlyTheFirstChapterWithoutItsPicture) {
    enterAlbum({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 1}});
    EXPECT_FALSE(locked(1));
    EXPECT_FALSE(pictureShown(1));
    for (int id = 2; id <= 11; ++id) EXPECT_TRUE(locked(id)) << id;
    // Nothing revealed yet: one empty page, whose next control closes the popup.
    openCell(1);
    ASSERT_TRUE(screen_view().isStoryPopupOpen());
    EXPECT_TRUE(screen_view().popupClose()->isVisible);
    EXPECT_EQ(popupText(), "");
    ASSERT_TRUE(tapImage("Images/story/popup_next.png"));
    EXPECT_FALSE(screen_view().isStoryPopupOpen());
}

TEST_F(Album, TheCurrentChapterShowsItsRevealedSideStoriesAndAnEarlierOneEverything) {
    enterAlbum({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 4}, {"shortStory", 3}});
    EXPECT_TRUE(pictureShown(3));
    EXPECT_FALSE(pictureShown(4));
    EXPECT_TRUE(locked(5));
    openCell(4);
    std::vector<std::string> firstTwo;
    // The bound is strict: with shortStory at 3, parts 1 and 2 are revealed and part 3 is still to
    // come. The size check below keeps the comparison from passing on two empty lists.
    for (const auto& row : screen_model().rows())
        if (row.chapter == 4 && row.part < 3) firstTwo.push_back(row.text);
    EXPECT_EQ(screen_model().short_story, firstTwo);
    EXPECT_EQ(firstTwo.size(), 2u);
    // Page through with the next control, then close.
    screen_view().revealStoryPopup();
    advance(400);
    ASSERT_TRUE(tapImage("Images/story/popup_next.png"));
    advance(400);
    EXPECT_EQ(dynamic_cast<album*>(eng::scenes().currentScene())->pageNumber(), 2);
    ASSERT_TRUE(tapImage("Images/story/close.png"));
    EXPECT_FALSE(screen_view().isStoryPopupOpen());
    openCell(3);
    size_t chapterThree = 0;
    // Each comparison adds 0 or 1, so this counts all of chapter 3's rows. Unlike chapter 4 above,
    // no part is left out, because the chapter lies before the current phase.
    for (const auto& row : screen_model().rows()) chapterThree += row.chapter == 3;
    EXPECT_EQ(screen_model().short_story.size(), chapterThree) << "every page, the chapter story included";
}

TEST_F(Album, AfterTheStoryEveryChapterIsOpenWithItsPicture) {
    // Phase 12 is one past the last chapter, so every chapter from 1 to 11 counts as an earlier
    // one.
    enterAlbum({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 12}});
    for (int id = 1; id <= 11; ++id) {
        EXPECT_FALSE(locked(id)) << id;
        EXPECT_TRUE(pictureShown(id)) << id;
    }
}

TEST_F(Album, ALockedCellShowsItsAlertAndChangesNothing) {
    enterAlbum({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 2}});
    // The whole save is compared as text, so a change to any key shows, not just to the story
    // ones.
    const std::string before = playerInfoData.dump();
    openCell(3);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, "");
    EXPECT_EQ(alerts()[0].message, "未开放的故事               ");
    EXPECT_EQ(alerts()[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(screen_view().isStoryPopupOpen());
    EXPECT_EQ(playerInfoData.dump(), before);
    eng::nativeUi().pressAlertButton(1);
    // The back area leads home.
    tap(60, PlayView::footerCentre());
    advance(50);
    EXPECT_EQ(scene(), "play");
}

class Tutorial : public StoryTest {};

TEST_F(Tutorial, PagesCatchEveryTapExceptTheSecondOne) {
    // A screen whose own taps are counted, under the pages.
    go("charge");
    auto field = eng::RectShape::create(0, 0, g::W, g::H);
    int fieldTaps = 0;
    // The count is already at least 1 when it is compared, so the listener returns true for each
    // tap it gets.
    eng::input().addTapListener(field, [&](const eng::TapEvent&) { return ++fieldTaps > 0; });
    eng::scenes().currentScene()->view()->insert(field);
    std::vector<std::string> taps;
    auto subscription = tutorial_view().addEventListener([&](const Event& e) { taps.push_back(e["value"].get<std::string>()); });
    struct Page {
        // A pointer to the method lets one loop put all four pages through the same steps.
        void (TutorialView::*show)();
        const char* value;  // nullptr: the page lets taps through
    };
    for (const Page& page : {Page{&TutorialView::showTutorialCharge, "tutorial1"},
                             Page{&TutorialView::showTutorialChargePage1, nullptr},
                             Page{&TutorialView::showTutorialChargePage2, "tutorial3"},
                             Page{&TutorialView::showTutorialGrowth, "tutorial4"}}) {
        taps.clear();
        (tutorial_view().*page.show)();
        auto shown = tutorial_view().tutorialGroup();
        (tutorial_view().*page.show)();  // a second page while one is up changes nothing
        EXPECT_EQ(tutorial_view().tutorialGroup(), shown);
        // fieldTaps runs on over all four pages, so each page is judged by the increase from here:
        // 0 for a page that catches taps, 2 for the one that lets them through.
        const int before = fieldTaps;
        tap(320, g::H - 50);  // the footer, below the veil
        tap(320, 300);
        if (page.value) {
            EXPECT_EQ(taps, (std::vector<std::string>{page.value, page.value}));
            EXPECT_EQ(fieldTaps, before);
        } else {
            EXPECT_TRUE(taps.empty());
            EXPECT_EQ(fieldTaps, before + 2) << "page 2 lets every tap through";
        }
        tutorial_view().hideTutorial();
        EXPECT_FALSE(tutorial_view().isShown());
        // Gives the hidden page time to go before the next one is shown, since a show call made
        // while a page is up changes nothing.
        advance(1000);
    }
}

TEST_F(Tutorial, APageStaysAboveTheNextScreenUntilHidden) {
    startWith({{"prologue", 1}, {"tutorial", 4}});
    go("play");
    tutorial_view().showTutorialChargePage2();
    go("album");
    ASSERT_TRUE(tutorial_view().isShown());
    EXPECT_TRUE(shows("Images/tutorial/3.png"));
    tutorial_view().hideTutorial();
    EXPECT_FALSE(shows("Images/tutorial/3.png"));
}

}  // namespace
