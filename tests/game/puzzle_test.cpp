/*
 * Follows a card from release to disappearance by advancing time in steps and looking at the board
 * in between. A release saves the cell in the shared puzzle model at once, then the card's
 * animation runs for about two seconds, and at its end piece-unlock-finish is sent with the cell
 * number. A board reads the model when it is created, so tests set the phase and unlock cells
 * before calling Puzzle::create(). The fixture covers all cells first and gathers the finished
 * cell numbers.
 */
#include "Controller/director.h"
#include "Controller/piece.h"
#include "Controller/puzzle.h"
#include "Model/puzzle_model.h"
#include "Module/library/library.h"
#include "eng/particles.h"
#include "ui_fixture.h"

namespace {

class PuzzleTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        puzzle_model().reset();
        finished.clear();
        listener = makeListener([this](const Event& e) {
            if (e.name == "piece-unlock-finish") finished.push_back(e["id"].get<int>());
        });
        listening = pieceModule().addEventListener(listener);
    }
    void TearDown() override {
        // Unsubscribing first keeps events sent during the base teardown out of this fixture.
        listening.reset();
        UiTest::TearDown();
    }
    Listener listener;
    Subscription listening;
    std::vector<int> finished;
};

TEST_F(PuzzleTest, BoardShowsTheStagesPictureUnderCheckerboardCards) {
    playerInfo().set("storyPhase", 4);
    puzzle_model().unlock(2);
    auto board = Puzzle::create();
    EXPECT_EQ(std::static_pointer_cast<eng::ImageObject>(board->picture())->path(), "Images/play/puzzle/4.png");
    EXPECT_FLOAT_EQ(board->picture()->x, 320);
    EXPECT_FLOAT_EQ(board->picture()->y, 535);
    for (int cell = 1; cell <= 9; ++cell) {
        auto p = board->piece(cell);
        ASSERT_TRUE(p);
        // In rows of three, odd and even cell numbers alternate both across and down, which gives
        // the checkerboard.
        EXPECT_EQ(p->card()->path(), cell % 2 ? "Images/play/card/1.png" : "Images/play/card/0.png");
        EXPECT_EQ(p->isVisible, cell != 2);
    }
    // Cell 9 lies 200 right of and 250 below the picture's centre at (320, 535).
    EXPECT_FLOAT_EQ(board->piece(9)->x, 520);
    EXPECT_FLOAT_EQ(board->piece(9)->y, 785);

    playerInfo().set("storyPhase", 12);
    auto last = Puzzle::create();
    last->removeAll();
    // Phase 12 has no picture of its own here and shows the one numbered 11.
    EXPECT_EQ(std::static_pointer_cast<eng::ImageObject>(last->picture())->path(), "Images/play/puzzle/11.png");
    EXPECT_FALSE(last->piece(1));
}

TEST_F(PuzzleTest, RevealSequence) {
    auto board = Puzzle::create();
    eng::stage()->insert(board);
    // Keeps hold of the card so that its parts can be inspected while the animation runs.
    auto card = board->piece(9);
    board->release(9);
    EXPECT_EQ(board->children().back(), card);  // brought to the front
    EXPECT_FLOAT_EQ(card->cover()->alpha, 1);
    EXPECT_EQ(readText(PuzzleModel::kFileName), "[0,0,0,0,0,0,0,0,1]");  // saved at once

    advance(400);
    EXPECT_LT(card->xScale, 0.95f);  // shrinking
    EXPECT_LE(card->petals()->numChildren(), 2u);
    advance(500);  // 900 ms: the stars burst, the cover is clear
    EXPECT_FLOAT_EQ(card->cover()->alpha, 0);
    ASSERT_EQ(card->stars()->numChildren(), 1u);
    auto emitter = std::static_pointer_cast<eng::ParticleEmitter>(card->stars()->children()[0]);
    EXPECT_TRUE(emitter->isValid());
    EXPECT_GT(emitter->aliveCount(), 0u);
    EXPECT_EQ(card->petals()->numChildren(), 0u);  // all eight flown and removed
    screenshot("piece_mid_reveal");
    advance(1100);
    // 400 + 500 + 1100 = 2000 ms have passed and the finish is still to come. The next 200 ms
    // bring it.
    EXPECT_TRUE(finished.empty());
    advance(200);  // about 2.1 s in all
    EXPECT_EQ(finished, std::vector<int>{9});
    EXPECT_FALSE(board->piece(9));
}

TEST_F(PuzzleTest, ReleaseOfARevealedCellStillFinishes) {
    puzzle_model().unlock(5);
    auto board = Puzzle::create();
    eng::stage()->insert(board);
    board->release(5);  // the card is hidden since the board was built
    advance(2300);
    board->release(5);  // and again, after its card has gone
    advance(1500);
    // The second release has no card left to animate but still takes its time: nothing new after
    // 1500 ms, a second finish by 2300 ms.
    EXPECT_EQ(finished, std::vector<int>{5});
    advance(800);
    EXPECT_EQ(finished, (std::vector<int>{5, 5}));
    EXPECT_TRUE(puzzle_model().isRevealed(5));
}

TEST_F(PuzzleTest, StateSurvivesARestartAndAResetCoversAll) {
    playerInfo().set("storyPhase", 1);
    auto board = Puzzle::create();
    eng::stage()->insert(board);
    // The three releases start at the same moment, so their animations overlap and one wait covers
    // them all.
    for (int step = 1; step <= 3; ++step) board->release(*Director::puzzlePositionAt(1, step));
    advance(2500);
    EXPECT_EQ(finished.size(), 3u);

    PuzzleModel restarted;
    restarted.init();
    EXPECT_EQ(restarted.dataJson().dump(), "[0,0,1,0,0,1,0,0,1]");  // cells 9, 6 and 3
    // Loads the shared model from the file again, as a restart would, before the new board reads
    // it.
    puzzle_model().init();
    auto rebuilt = Puzzle::create();
    for (int cell : {3, 6, 9}) EXPECT_FALSE(rebuilt->piece(cell)->isVisible);
    EXPECT_TRUE(rebuilt->piece(1)->isVisible);

    puzzle_model().reset();
    EXPECT_EQ(readText(PuzzleModel::kFileName), "[0,0,0,0,0,0,0,0,0]");
}

TEST_F(PuzzleTest, BoardGoneMidRevealIsQuiet) {
    auto board = Puzzle::create();
    eng::stage()->insert(board);
    board->release(1);
    advance(1000);
    board->removeSelf();
    // Drops the test's own reference too, one second into the reveal. The finish event then never
    // arrives, but the cell stays revealed because it was saved on release.
    board.reset();
    advance(3000);
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(puzzle_model().isRevealed(1));
}

} // namespace
