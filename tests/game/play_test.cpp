// The home scene: raise taps, thresholds and their cards and side stories, the phase's end, the
// fever cycle across visits, the shares and offers, and its dialogs.
#include "Controller/home_dialogs.h"
#include "Model/shop_model.h"
#include "Module/network/fnetwork.h"
#include "Module/library/library.h"
#include "Model/puzzle_model.h"
#include "story_fixture.h"

namespace {

// Shared steps for the home scene tests. They run on virtual time, so fades, delays and countdowns
// only move on when a test calls advance.
class HomeScreen : public StoryTest {
protected:
    // The save is put in place before the scene is entered, so the scene builds itself from those
    // values. params carries scene arguments such as new_stage.
    void enterHome(const eng::Json& save, const eng::Json& params = nullptr) {
        startWith(save);
        go("play", params);
    }
    // Closes the open side-story popup by turning past its last page.
    void readPopup() {
        // The limit of ten pages keeps a popup that never closes from looping forever; the ASSERT
        // after the loop then reports it.
        for (int i = 0; i < 10 && screen_view().isStoryPopupOpen(); ++i) {
            screen_view().revealStoryPopup();
            advance(350);
            // A failed ASSERT in a helper only leaves the helper, and the calling test runs on.
            ASSERT_TRUE(tapImage("Images/story/popup_next.png"));
            advance(350);
        }
        ASSERT_FALSE(screen_view().isStoryPopupOpen());
    }
    void raiseThroughStep() {
        raise();
        // The popup opens only after the card's reveal has run, so readPopup called earlier would
        // find nothing to close.
        advance(Piece::kRevealTime + 400);
        readPopup();
    }
    std::string feverLabel() { return play_view().feverText()->text(); }
    std::string shareLabel() { return play_view().twitterText()->text(); }
};

TEST_F(HomeScreen, PhaseOneStepsRevealTheirCardsAndTheTenthOpensTheChapter) {
    enterHome({{"prologue", 1}, {"tutorial", 4}, {"melo", 40}});
    // The first tap takes growth from 0 to 3 and releases the first card of the phase's order.
    raise();
    EXPECT_EQ(growth().point, 3);
    EXPECT_EQ(melo().point, 39);
    EXPECT_TRUE(puzzle_model().isRevealed(Director::puzzlePosition[0][0]));
    advance(Piece::kRevealTime + 400);
    ASSERT_TRUE(screen_view().isStoryPopupOpen());
    EXPECT_FALSE(screen_view().popupClose()->isVisible) << "the home screen's popup has no close control";
    EXPECT_EQ(saved("shortStory"), 2);
    // Raise taps do nothing while the popup is up.
    raise();
    EXPECT_EQ(growth().point, 3);
    readPopup();
    // Each step adds 3, so eight more raises take growth from 3 to 27 and shortStory from 2 to 10,
    // one short of the threshold at 30.
    for (int step = 2; step <= 9; ++step) raiseThroughStep();
    for (int cell = 1; cell <= 9; ++cell) EXPECT_TRUE(puzzle_model().isRevealed(cell)) << cell;
    EXPECT_EQ(saved("shortStory"), 10);
    EXPECT_EQ(growth().point, 27);
    // Threshold 30 completes the phase: white fade, then the chapter.
    raise();
    EXPECT_EQ(saved("storyView"), 1);
    advance(ScreenView::kWhiteOutTime + 100);
    EXPECT_EQ(scene(), "screen");
    EXPECT_EQ(screen_model().id, 1);
}

TEST_F(HomeScreen, AFeverStepOfSixJumpsTheNinthCardAndCompletesThePhase) {
    enterHome({{"prologue", 1}, {"tutorial", 4}, {"melo", 10}, {"growth", 24}, {"shortStory", 9}});
    // Cells 1 to 8 are open and the ninth is covered, which fits growth 24. The data is assigned
    // directly, so reload is needed for the model to take it over.
    puzzle_model().data = {1, 1, 1, 1, 1, 1, 1, 1, 0};
    puzzle_model().reload();
    tap(640 - 255, 50);  // the fever button
    EXPECT_EQ(growth().count, 6);
    raise();
    // 24 plus the doubled step of 6 lands on 30 and skips 27, the step that would have opened the
    // ninth card.
    EXPECT_EQ(growth().point, 30);
    advance(ScreenView::kWhiteOutTime + 100);
    EXPECT_EQ(scene(), "screen");
    EXPECT_FALSE(puzzle_model().isRevealed(9)) << "the ninth card stays covered";
}

TEST_F(HomeScreen, NoFlowersShowsItsDialogAndChangesNothing) {
    enterHome({{"prologue", 1}, {"tutorial", 4}, {"melo", 0}, {"growth", 6}, {"shortStory", 3}});
    // A dump of the whole save lets the comparison below catch a change to any key, not just to
    // flowers or growth.
    const std::string before = playerInfoData.dump();
    raise();
    ASSERT_EQ(alerts().size(), 1u);
    const eng::AlertInfo a = alerts()[0];
    EXPECT_EQ(a.title, "花不够。         ");
    EXPECT_EQ(a.message, "在收集页面收集花吧！使用回复收集的心，很快就能收集到花了。                                       ");
    EXPECT_EQ(a.buttons, (std::vector<std::string>{"收集花      ", "打发时间   ", "现在先不   "}));
    EXPECT_EQ(playerInfoData.dump(), before);
    // The second button while the incentives are hidden: the placeholder.
    g::isDeveloped = true;
    // Buttons count from 1, so this is the middle one, "打发时间". The spaces in the expected texts
    // are part of the comparison.
    eng::nativeUi().pressAlertButton(2);
    advance(20);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].message, "预定升级追加               ");
    eng::nativeUi().pressAlertButton(1);
    // The first button of a new no-flowers dialog leads to the gathering screen.
    raise();
    eng::nativeUi().pressAlertButton(1);
    advance(50);
    EXPECT_EQ(scene(), "charge");
}

TEST_F(HomeScreen, AFeverGoesOnAcrossAVisitAndRecoversAfterIt) {
    enterHome({{"prologue", 1}, {"tutorial", 4}, {"melo", 50}});
    tap(640 - 255, 50);
    // The tap's time is saved as the fever's start, and the later times in this test are measured
    // from it.
    EXPECT_EQ(saved("feverTime"), kStart);
    EXPECT_EQ(growth().count, 6);
    ASSERT_TRUE(play_view().feverBadge());
    advance(1000);
    // One second after the tap 1:59 is left, so a fever lasts 120 seconds.
    EXPECT_EQ(feverLabel(), "经验值2倍中\n还有 1:59");
    // A tap during the fever: the fever-running dialog.
    tap(640 - 255, 50);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, "☆经验值2倍☆");
    EXPECT_EQ(alerts()[0].message, "经验值2倍。               ");
    eng::nativeUi().pressAlertButton(1);
    // Away at T + 30, back at T + 60: the same fever, not doubled twice.
    advance(29'000);
    go("album");
    advance(30'000);
    go("play");
    // Entering the scene again during the fever sets the step to 6 once more; doubling the current
    // value would have given 12.
    EXPECT_EQ(growth().count, 6);
    raise();
    EXPECT_EQ(growth().point, 6);
    advance(Piece::kRevealTime + 400);
    readPopup();
    // The scene was entered at T + 60 and the reveal and popup took more time, so another 61
    // seconds lead past the fever's end at T + 120.
    advance(61'000);
    EXPECT_EQ(growth().count, 3);
    EXPECT_EQ(saved("is_fever"), 1);
    EXPECT_FALSE(play_view().feverBadge());
    // Recovering: the dialog, and the label counting down to T + 3600.
    tap(640 - 255, 50);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, "☆回复中☆");
    EXPECT_EQ(alerts()[0].message, "经验值2倍回复中   ");
    eng::nativeUi().pressAlertButton(1);
    // Away again, back at T + 500: recovering, counting towards T + 3600.
    go("album");
    // The time spent so far depends on how long the popup took, so the rest is worked out from the
    // clock. At T + 125, for example, this advances 375,000 ms to reach T + 500.
    advance(500'000 - (eng::clock().epochSeconds() - kStart) * 1000);
    go("play");
    advance(1000);
    EXPECT_EQ(saved("is_fever"), 1);
    EXPECT_EQ(saved("fevering"), 0);
    EXPECT_EQ(feverLabel(), "经验值回复      \n" + changeSeconds(static_cast<double>(kStart + 3600 - eng::clock().epochSeconds())));
}

TEST_F(HomeScreen, AFeverBackShareMakesFeverAvailableAndTheShareLabelCountsDown) {
    // A fever at T, a share that brings it back at T + 2000.
    enterHome({{"prologue", 1}, {"tutorial", 4}, {"feverTime", kStart - 2000}, {"is_fever", 1}});
    // The fever began 2000 seconds ago, so 1600 of its 3600 are still to go. That is why the share
    // button offers to bring the fever back.
    advance(1000);
    EXPECT_EQ(shareLabel(), PlayView::kShareAvailable);
    tap(640 - 150, 50);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, "☆经验值2倍回复☆");
    EXPECT_EQ(alerts()[0].message, "通过SNS分享，回复距离经验值2倍的时间吗？                  ");
    eng::nativeUi().pressAlertButton(1);
    advance(play::kShareDelay + 20);
    ASSERT_EQ(eng::nativeUi().socialPopups().size(), 1u);
    EXPECT_EQ(eng::nativeUi().socialPopups()[0].options.service, "twitter");
    eng::nativeUi().answerSocialPopup("cancelled");  // any result brings the fever back
    advance(20);
    EXPECT_EQ(saved("is_fever"), 0);
    EXPECT_EQ(feverLabel(), PlayView::kFeverAvailable);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].message, "经验值2倍可以使用了                     ");
    eng::nativeUi().pressAlertButton(1);
    // Long enough for the label to tick once: the wait between shares is 30 minutes, so 29:59 is
    // shown.
    advance(1100);
    EXPECT_EQ(shareLabel(), "距离下次发推特   29:59");
    // Leaving and coming back before T + 3600 puts the fever back into recovery.
    go("album");
    go("play");
    // The share had cleared is_fever, but only about 2000 seconds have passed since the saved
    // fever time. Entering the scene therefore marks the fever as recovering again.
    EXPECT_EQ(saved("is_fever"), 1);
    // The share is cooling: the twitter button now offers the plain share.
    tap(640 - 150, 50);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].message, "要将游戏画面通过SNS分享么？            ");
}

TEST_F(HomeScreen, ThePhotoShareStartsAFeverOnceADay) {
    enterHome({{"prologue", 1}, {"tutorial", 4}, {"is_share", 1}});
    ASSERT_TRUE(play_view().photoBadge()->isVisible);
    tap(640 - 50, 50);
    // The dialog opens after a delay of its own; the extra 20 ms carry the clock just beyond it.
    advance(play::kPhotoDialogDelay + 20);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].message, "要分享游戏画面，获得双倍经验值继续游戏吗？                         ");
    eng::nativeUi().pressAlertButton(1);
    advance(play::kShareDelay + 20);
    ASSERT_EQ(eng::nativeUi().socialPopups().size(), 1u);
    eng::nativeUi().answerSocialPopup("sent");
    advance(20);
    // The photo share uses up is_share and starts the fever in one go; the badge disappears with
    // the flag.
    EXPECT_EQ(saved("is_share"), 0);
    EXPECT_EQ(saved("fevering"), 1);
    EXPECT_EQ(growth().count, 6);
    EXPECT_FALSE(play_view().photoBadge()->isVisible);
    // Dates are saved as one number, year, month and day in a row: 1 January 2026 is 20260101.
    EXPECT_EQ(savedInteger("share_date"), 20260101);
    // A second photo share the same day is the plain one.
    tap(640 - 50, 50);
    advance(play::kPhotoDialogDelay + 20);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].message, "要通过SNS分享游戏画面么？               ");
}

TEST_F(HomeScreen, TheDailyOfferComesOnceACalendarDay) {
    userInfoData = {{"is_incentive", 1}};
    enterHome({{"prologue", 1}, {"tutorial", 4}});
    // The event is dispatched by hand, so the offer can be tested without a reply from the server.
    user_model().dispatchEvent(Event("user_model-initListener"));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, "☆1天1次的特别机会哟☆");
    EXPECT_EQ(alerts()[0].buttons, (std::vector<std::string>{"分享         ", "慢慢来            "}));
    EXPECT_EQ(saved("beganTime"), 20260101);
    // Declining counts as well: beganTime was already set when the offer appeared, so the same day
    // brings no second one.
    eng::nativeUi().pressAlertButton(2);
    user_model().dispatchEvent(Event("user_model-initListener"));
    EXPECT_TRUE(alerts().empty()) << "once a day";
    // Hidden incentives still use up the next day's offer.
    advance(24 * 3600 * 1000);
    g::isDeveloped = true;
    user_model().dispatchEvent(Event("user_model-initListener"));
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(saved("beganTime"), 20260102);
}

TEST_F(HomeScreen, ThePhaseClearOfferAsksForItsRewardOnce) {
    // new_stage makes the scene show the phase-clear offer as soon as it is entered, with no tap
    // needed.
    enterHome({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 3}, {"stage_share", 1}}, {{"new_stage", true}});
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, "☆仅限现在的特殊机会☆");
    EXPECT_EQ(alerts()[0].message, home_dialogs::phaseClearOffer().message);
    eng::nativeUi().pressAlertButton(1);
    advance(play::kShareDelay + 20);
    // The service-choice dialog, then the post.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].buttons.size(), 3u);
    eng::nativeUi().pressAlertButton(1);
    advance(20);
    ASSERT_EQ(eng::nativeUi().socialPopups().size(), 1u);
    eng::nativeUi().answerSocialPopup("sent");
    advance(20);
    EXPECT_TRUE(is_published);
    // The reward's reply takes the loading layer down and says what the server decided.
    shop_model().dispatchEvent(Event("shop_model-share", {{"phase", "success"}}));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].message, "回复收集的心                              ");
}

TEST_F(HomeScreen, AHeartRewardThatCannotReachTheServerTakesTheLoadingLayerDown) {
    enterHome({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 2}}, {{"new_stage", true}});
    eng::nativeUi().pressAlertButton(1);  // the phase-clear offer
    advance(play::kShareDelay + 20);
    eng::nativeUi().pressAlertButton(1);  // Twitter
    advance(20);
    eng::nativeUi().answerSocialPopup("sent");
    advance(20);
    EXPECT_TRUE(isModalShown());
    // Waits up to 300 times 100 ms, 30 seconds of virtual time, for the request to fail. The
    // ASSERT that follows reports a wait that ended without an alert.
    for (int i = 0; i < 300 && alerts().empty(); ++i) advance(100);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, kConnectionErrorTitle);
    advance(500);
    // The error alert has not been answered yet, so the loading layer comes down without waiting
    // for its button.
    EXPECT_FALSE(isModalShown());
}

TEST_F(HomeScreen, TheInterstitialHasAChanceOnlyWhenNotComingFromTheStory) {
    userInfoData = {{"interstitial", 0}};
    startWith({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 2}});
    for (int i = 0; i < 40; ++i) {
        // Makes the story scene the one before home, the case in which no interstitial may appear.
        // Forty rounds make a lucky miss unlikely.
        go("screen");  // the story scene passes straight on to the home screen
        advance(50);
        ASSERT_EQ(scene(), "play");
    }
    EXPECT_TRUE(interstitials.empty());
    for (int i = 0; i < 40; ++i) {
        go("album");
        go("play");
    }
    // The outcome is random, so the test allows a wide range, 4 to 29 showings in 40 visits. A
    // changed chance may need new limits.
    EXPECT_GT(interstitials.size(), 3u);
    EXPECT_LT(interstitials.size(), 30u);
}

TEST_F(HomeScreen, AfterTheLastChapterTheWholePictureShowsAndTapsAddNoGrowth) {
    enterHome({{"prologue", 1}, {"tutorial", 4}, {"storyPhase", 12}, {"melo", 5}, {"growth", 0}});
    // In this phase the picture is a single image, so the puzzle holds no pieces at all.
    for (int cell = 1; cell <= 9; ++cell) EXPECT_FALSE(play_view().puzzle()->piece(cell)) << cell;
    EXPECT_TRUE(shows("Images/play/puzzle/11.png"));
    raise();
    // A raise still costs a flower, 5 to 4, even though growth no longer moves.
    EXPECT_EQ(melo().point, 4);
    EXPECT_EQ(growth().point, 0);
    EXPECT_TRUE(play_view().heartBurst());
    advance(1000);
    EXPECT_FALSE(play_view().heartBurst()) << "the burst ends within 900 ms";
}

TEST_F(HomeScreen, ADamagedSaveFilesStoryKeysReadAsTheNearestValidOnes) {
    enterHome({{"prologue", 1}, {"tutorial", -1}, {"storyPhase", 0}, {"shortStory", "x"}, {"melo", 3}});
    // The cast gives null when another scene is current, so the ASSERT has to precede the use of
    // home.
    auto* home = dynamic_cast<play*>(eng::scenes().currentScene());
    ASSERT_TRUE(home);
    EXPECT_EQ(home->stage(), 1);
    // The unreadable shortStory counts as 1, so the next threshold is 3, which the single raise
    // below reaches.
    EXPECT_EQ(home->boarder(), 3);
    EXPECT_TRUE(tutorial_view().isShown()) << "tutorial -1 reads as 0: the first page";
    // The tutorial page catches taps, the raise included, so it has to go first.
    tutorial_view().hideTutorial();
    raise();
    advance(Piece::kRevealTime + 400);
    EXPECT_TRUE(screen_view().isStoryPopupOpen());
    EXPECT_EQ(saved("shortStory"), 2);
}

TEST_F(HomeScreen, TheLabelsTakeTheirFormsAndSizes) {
    // Set before the scene is entered, so the labels first take their plain forms; clearing it
    // further down brings the longer text in size 15.
    g::isDeveloped = true;
    enterHome({{"prologue", 1}, {"tutorial", 4}});
    advance(1100);
    EXPECT_EQ(shareLabel(), "发推特   ");
    EXPECT_EQ(play_view().twitterText()->style().size, 20);
    EXPECT_EQ(feverLabel(), "经验值2倍");
    g::isDeveloped = false;
    play_view().updateTimer(std::nullopt, eng::Json(-1));
    // The label contains a NUL byte. The three characters take 9 bytes in UTF-8, so the length of
    // 10 includes the NUL, at which a plain C string would stop.
    EXPECT_EQ(shareLabel(), std::string("发推特\0", 10) + std::string(15, ' '));
    EXPECT_EQ(play_view().twitterText()->style().size, 15);
    play_view().updateTimer(std::nullopt, std::nullopt);
    EXPECT_EQ(shareLabel(), std::string("发推特\0", 10) + std::string(15, ' '));
    play_view().destroy();
    play_view().updateTimer(eng::Json(-1), eng::Json(-1));  // nothing left to update
}

TEST_F(HomeScreen, TutorialPagesOneAndFourMoveTheTutorialOn) {
    enterHome({{"prologue", 1}, {"tutorial", 0}});
    ASSERT_TRUE(tutorial_view().isShown());
    raise();  // the page catches the footer's taps too
    EXPECT_EQ(saved("tutorial"), 1);
    advance(50);
    EXPECT_EQ(scene(), "charge");
    EXPECT_FALSE(tutorial_view().isShown());
    // Jumps over the steps between, so that entering home shows page four.
    playerInfo().set("tutorial", 3);
    go("play");
    ASSERT_TRUE(tutorial_view().isShown());
    EXPECT_TRUE(shows("Images/tutorial/4.png"));
    // A tap on page four saves 4 and stays at home, whereas page one led to the gathering screen.
    tap(320, 300);
    EXPECT_EQ(saved("tutorial"), 4);
    EXPECT_FALSE(tutorial_view().isShown());
    EXPECT_EQ(scene(), "play");
}

}  // namespace
