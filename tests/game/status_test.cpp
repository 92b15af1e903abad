/*
 * Checks the chapter gauge, the number badge and the looping music by the positions, widths, image
 * paths and play log they leave behind. For the status bar, atStage() first puts progress and
 * points into the app-wide playerInfo() and growth(), which StatusBar::create() draws from;
 * markerOffset() and filled() then read the result as lengths on a track 200 wide. The sound test
 * works on the shared table from sound(), so it drops the loop player before and after its steps.
 */
#include "Controller/badge.h"
#include "Controller/director.h"
#include "Controller/point.h"
#include "Controller/sound.h"
#include "Controller/status.h"
#include "eng/image_object.h"
#include "ui_fixture.h"

namespace {

class StatusTest : public UiTest {
protected:
    void atStage(int phase, int shortStory, int64_t points) {
        playerInfo().set("storyPhase", phase);
        playerInfo().set("shortStory", shortStory);
        // The limit depends on the current stage, so phase and step are stored before the director
        // is asked.
        growth().limit = Director::growthLimit(director().getStage());
        growth().is_limited = true;
        growth().point = points;
    }
    // Taking off the gauge's x and the width of its left cap makes 0 the start of the track and
    // 200 its end.
    static float markerOffset(const StatusBar& bar) {
        return bar.marker()->x - bar.gauge()->x - bar.loading().progressbarMeterLeft.lock()->width();
    }
    static float filled(const StatusBar& bar) { return bar.loading().progressbarMeterCentar.lock()->width(); }
};

TEST_F(StatusTest, MarkerSitsAtTheNextStepsThreshold) {
    atStage(3, 4, 45);
    auto bar = StatusBar::create({});
    eng::stage()->insert(bar);
    EXPECT_FLOAT_EQ(markerOffset(*bar), 80);  // 200 x 36 / 90
    EXPECT_EQ(bar->label()->text(), "第3章");
    EXPECT_FLOAT_EQ(bar->gauge()->x, 55);
    EXPECT_FLOAT_EQ(filled(*bar), 100);  // 45 of 90
    EXPECT_TRUE(bar->gauge()->isVisible);
    EXPECT_FLOAT_EQ(bar->loading().progressbarMeterRight.lock()->x, 108);
    auto file = screenshot("status_bar_phase3_step4");
    EXPECT_TRUE(std::filesystem::exists(file));

    bar->reload(0);
    EXPECT_FALSE(bar->gauge()->isVisible);
}

TEST_F(StatusTest, AfterTheLastChapterTheMarkerSitsAtTheEnd) {
    // Phase 12 lies beyond the last chapter, so the label stays at 11 and the marker has no
    // further threshold to point to.
    atStage(12, 1, 30);
    auto bar = StatusBar::create({});
    EXPECT_FLOAT_EQ(markerOffset(*bar), 200);
    EXPECT_EQ(bar->label()->text(), "第11章");
}

TEST_F(StatusTest, GaugeNeverOverflowsNorDividesByZero) {
    Loading gauge;
    auto group = gauge.createProgressBar({});
    // Unclamped, 120 of 90 would be about 267 wide; the bar stops at its full 200.
    gauge.reloadProgressBar(120, 90);
    EXPECT_FLOAT_EQ(gauge.progressbarMeterCentar.lock()->width(), 200);
    gauge.reloadProgressBar(5, 0);
    EXPECT_FLOAT_EQ(gauge.progressbarMeterCentar.lock()->width(), 0);
    EXPECT_FLOAT_EQ(gauge.group()->x, 20);  // 120 - 200 / 2
}

TEST_F(StatusTest, BadgeShowsAndReplacesItsNumber) {
    auto badge = badge::newImage({.x = 0, .y = 0, .str = 1, .image = std::nullopt});
    badge->x = 320;
    badge->y = 200;
    eng::stage()->insert(badge);
    auto digits = badge->number()->digits();
    ASSERT_EQ(digits->numChildren(), 1u);
    EXPECT_EQ(std::static_pointer_cast<eng::ImageObject>(digits->children()[0])->path(), "Images/badge/1.png");
    auto shared = badge::newImage({.x = 8, .y = -8, .str = 7, .image = "Images/play/share.png"});
    shared->x = 400;
    shared->y = 200;
    eng::stage()->insert(shared);
    screenshot("badge");

    badge->text(0);
    digits = badge->number()->digits();
    ASSERT_EQ(digits->numChildren(), 1u);
    EXPECT_EQ(std::static_pointer_cast<eng::ImageObject>(digits->children()[0])->path(), "Images/badge/0.png");
    EXPECT_EQ(badge->numChildren(), 2u);  // the dot and one number
    // Without an argument the badge shows 100, hence three digit images.
    badge->text();
    EXPECT_EQ(badge->number()->digits()->numChildren(), 3u);  // 100
}

TEST_F(StatusTest, OneLoopingTrackAtATime) {
    SoundTable& table = sound();
    table.stop(std::nullopt);  // nothing to stop
    table.stop(table.loopPlayer);
    table.loopPlayer.reset();
    // Emptied so that the counts below cover this test's tracks alone.
    eng::audio().clearPlayed();
    table.loopPlay(table.home);
    // Asking again for the track that is already looping must not start a second copy, so the log
    // stays at one entry.
    table.loopPlay(table.home);
    ASSERT_EQ(eng::audio().played().size(), 1u);
    EXPECT_EQ(eng::audio().played()[0].path, "Audio/home.ogg");
    EXPECT_EQ(eng::audio().played()[0].loops, eng::kLoopForever);

    table.switchLoop(table.story);
    ASSERT_EQ(eng::audio().played().size(), 2u);
    EXPECT_TRUE(eng::audio().played()[0].stoppedMs.has_value());
    EXPECT_EQ(eng::audio().played()[1].path, "Audio/story.ogg");
    table.stop(table.loopPlayer);
    table.loopPlayer.reset();
}

} // namespace
