// The story scene: the prologue for a new player, chapter pages with the typewriter, the chapter's
// end acted on once, the credits card, and the story popup of the other screens.
#include "Model/prologue_model.h"
#include "Model/puzzle_model.h"
#include "story_fixture.h"

namespace {

class StoryScene : public StoryTest {
protected:
    // Reads every page: reveals it, then presses the next button.
    void readAllPages(int limit = 40) {
        for (int i = 0; i < limit; ++i) {
            if (scene() != "screen" || !eng::driver().findByName("credits").empty()) return;
            tap(320, 300);  // the background reveals the page
            advance(250);
            if (!tapImage("Images/story/next.jpg")) advance(300);
            advance(50);
        }
    }
    std::shared_ptr<eng::DisplayObject> nextButton() {
        auto found = eng::driver().findByImage("Images/story/next.jpg", true);
        return found.empty() ? nullptr : found.front();
    }
};

TEST_F(StoryScene, ANewPlayerReadsThePrologueThenLandsOnTheHomeScreenWithTheTutorial) {
    startWith({{"storyPhase", 4}, {"growth", 50}, {"tutorial", 4}});
    go("screen");
    ASSERT_TRUE(prologue_view().group());
    EXPECT_EQ(prologue_view().pages().pageOnScreen(), 0) << "the first page waits a second";
    advance(PrologueView::kFirstPageDelay + 20);
    EXPECT_EQ(prologue_view().pages().pageOnScreen(), 1);
    // The next button waits for the page; tapping the background shows all of it at once.
    ASSERT_TRUE(nextButton());
    EXPECT_FALSE(nextButton()->isVisible);
    auto page = prologue_view().pages().page(1);
    EXPECT_FALSE(page->finished());
    tap(320, 300);
    EXPECT_TRUE(page->finished());
    EXPECT_TRUE(nextButton()->isVisible);
    readAllPages();
    advance(100);
    EXPECT_EQ(scene(), "play");
    EXPECT_EQ(saved("prologue"), 1);
    EXPECT_EQ(saved("tutorial"), 0);
    EXPECT_EQ(saved("storyPhase"), 1);
    EXPECT_EQ(saved("growth"), 0);
    EXPECT_EQ(growth().point, 0);
    EXPECT_TRUE(tutorial_view().isShown());
}

TEST_F(StoryScene, AReturningPlayerWithoutAChapterPassesOnToTheHomeScreen) {
    startWith({{"prologue", 1}, {"tutorial", 4}});
    go("screen");
    advance(50);
    EXPECT_EQ(scene(), "play");
    EXPECT_FALSE(prologue_view().group());
}

TEST_F(StoryScene, ReadingChapterTenMovesTheStoryToPhaseElevenOnce) {
    startWith({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 10}, {"storyView", 10}, {"growth", 1680},
               {"shortStory", 10}, {"stage_share", 0}});
    puzzle_model().data = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    puzzle_model().reload();
    go("screen", {{"id", 10}, {"first", true}});
    EXPECT_EQ(screen_view().pages().pageOnScreen(), 1);
    EXPECT_TRUE(shows("Images/story/bg/10.jpg"));
    readAllPages();
    advance(50);
    EXPECT_EQ(scene(), "play");
    EXPECT_EQ(saved("storyPhase"), 11);
    EXPECT_EQ(saved("storyView"), 11);
    EXPECT_EQ(saved("growth"), 0);
    EXPECT_EQ(saved("shortStory"), 1);
    EXPECT_EQ(saved("stage_share"), 1);
    EXPECT_EQ(growth().limit, 1800);
    for (int cell = 1; cell <= 9; ++cell) EXPECT_FALSE(puzzle_model().isRevealed(cell));
}

TEST_F(StoryScene, ReadingChapterElevenShowsTheCreditsCard) {
    startWith({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 11}, {"storyView", 11}, {"growth", 1800}});
    go("screen", {{"id", 11}, {"first", true}});
    readAllPages();
    ASSERT_EQ(eng::driver().findByName("credits").size(), 1u);
    EXPECT_EQ(saved("storyPhase"), 12);
    const auto texts = eng::driver().findByText("〜Fin〜", true);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(eng::driver().textOf(*texts[0]),
              "〜Fin〜\n\n爱读   \n\n感谢您！！                     \n\n「月影花环（。。。。）」制作委员会");
    // The end is acted on once: a second end does not move the phase again.
    screen_view().moveStory();
    EXPECT_EQ(saved("storyPhase"), 12);
    tap(320, 200);  // the card leads home
    advance(100);
    EXPECT_EQ(scene(), "play");
}

TEST_F(StoryScene, AChapterWithoutPagesEndsAtOnce) {
    startWith({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 3}, {"storyView", 3}, {"growth", 90}});
    struct Scoped {
        ~Scoped() { screen_model().reloadForTesting(); }
    } restore;
    auto rows = screen_model().rows();  // the shipped rows without chapter 3's
    std::erase_if(rows, [](const ScreenModel::Row& r) { return r.chapter == 3; });
    screen_model().setRowsForTesting(rows);
    go("screen", {{"id", 3}, {"first", true}});
    advance(50);
    EXPECT_EQ(scene(), "play");
    EXPECT_EQ(saved("storyPhase"), 4);
}

TEST_F(StoryScene, TheWhiteFadeRunsOnceAndThenItsCallback) {
    startWith({{"prologue", 1}, {"tutorial", 4}});
    go("play");
    int calls = 0;
    screen_view().showWhiteOut([&] { ++calls; });
    screen_view().showWhiteOut([&] { calls += 10; });
    advance(ScreenView::kWhiteOutTime / 2);
    auto white = eng::driver().findByName("white_out");
    ASSERT_EQ(white.size(), 1u);
    EXPECT_GT(white[0]->alpha, 0.3f);
    EXPECT_EQ(calls, 0);
    advance(ScreenView::kWhiteOutTime);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(eng::driver().findByName("white_out").empty());
}

}  // namespace

// The story backgrounds paint their panels for a 1136 screen from the top: on a taller screen the
// page's text and the next button stay where they are on the panel, not lower with the screen.
TEST_F(StoryScene, OnEveryScreenHeightThePageAndItsButtonStayOnThePanel) {
    for (float height : {1136.0f, 1386.0f}) {
        SCOPED_TRACE(height);
        g::H = height;
        startWith({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 2}, {"storyView", 1}, {"growth", 30}});
        go("screen", {{"id", 2}, {"first", true}});
        tap(320, 300);
        advance(300);
        auto next = nextButton();
        ASSERT_TRUE(next);
        const eng::Bounds button = next->contentBounds();
        EXPECT_FLOAT_EQ((button.yMin + button.yMax) / 2, 1036);
        auto found = eng::driver().findByName("chapter");
        ASSERT_EQ(found.size(), 1u);
        auto chapter = std::dynamic_pointer_cast<eng::Group>(found[0]);
        ASSERT_TRUE(chapter);
        auto layer = std::dynamic_pointer_cast<eng::Group>(chapter->children().at(1));
        ASSERT_TRUE(layer && !layer->children().empty());
        EXPECT_FLOAT_EQ(layer->children()[0]->y, 1136 / 2 + 50);
    }
    g::H = 1136;
}
