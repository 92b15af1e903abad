// The gathering screen against the real server: the field, collecting, the dialogs, spending a
// heart through the journal, the cap rewards, the review return rule and leaving.
#include <cmath>

#include "Controller/charge_dialogs.h"
#include "Plugin/ads/webviewAds.h"
#include "eng/app.h"
#include "eng/app_events.h"
#include "eng/crypto.h"
#include "field_fixture.h"

namespace fs = std::filesystem;

TEST_F(FieldTest, TheFieldDriftsBetweenTheWallsAndTheCountersShowFlowersAndHearts) {
    playerInfo().set("melo", 7);
    melo().init();
    std::vector<eng::Vec2> starts;
    // The start positions are taken from inside the creation event, because the flowers are
    // already moving when enter returns. The subscription lives only in the block below, so later
    // events add no positions.
    Listener onCreate = makeListener([&](const Event& e) {
        if (e.name != "charge_view-createPotions") return;
        for (auto& f : flowers()) starts.push_back({f->x, f->y});
    });
    {
        auto subscription = charge_view().addEventListener(onCreate);
        enter();
    }
    ASSERT_EQ(flowers().size(), 20u);
    ASSERT_EQ(starts.size(), 20u);
    for (auto& p : starts) {
        // The field is 640 by 1136, so the flowers start within 100 of its centre on each axis.
        EXPECT_LE(std::abs(p.x - 320), 100);
        EXPECT_LE(std::abs(p.y - 568), 100);
    }
    EXPECT_EQ(userInfoData["item"], 3);
    screenshot("charge-field-0");

    // A few hundred units a second, and still inside the walls (x 60..W-50, y 260..H-280) later on;
    // the bodies are 60 % of the pictures, so a picture may overlap a wall by a fifth of its size.
    std::map<std::string, eng::Vec2> before;
    // The view holds its flowers weakly. Locking without a check is fine here because nothing is
    // collected while the speeds are measured.
    for (auto& [id, w] : charge_view().potion()) before[id] = {w.lock()->x, w.lock()->y};
    runFrames(500);
    screenshot("charge-field-1");
    double total = 0;
    for (auto& [id, w] : charge_view().potion()) total += std::hypot(w.lock()->x - before[id].x, w.lock()->y - before[id].y);
    // The straight distance from start to end, averaged over 20 flowers and divided by half a
    // second: a total of 2000 would give 200. A flower that bounced on the way has travelled
    // further than this, so the figure is a lower bound.
    const double meanSpeed = total / 20 / 0.5;
    EXPECT_GT(meanSpeed, 100) << "units per second";
    runFrames(10000);
    screenshot("charge-field-2");
    int moving = 0;
    for (auto& f : flowers()) {
        auto box = f->contentBounds();
        // A fifth of the 96-wide picture plus 2 of slack is 21.2, so the left edge may go down to
        // 60 - 21.2 = 38.8.
        const float overlap = 0.2f * 96 + 2;
        EXPECT_GE(box.xMin, 60 - overlap);
        EXPECT_LE(box.xMax, 640 - 50 + overlap);
        EXPECT_GE(box.yMin, 260 - overlap);
        EXPECT_LE(box.yMax, 1136 - 280 + overlap);
        auto v = eng::physics().linearVelocity(eng::physics().bodyOf(*f));
        moving += std::hypot(v.x, v.y) > 50;
    }
    // Slow contacts under Box2D's restitution threshold lose their bounce, and a flower may have
    // been given no force at all; most keep going.
    EXPECT_GE(moving, 12) << "full bounce keeps them going";
}

TEST_F(FieldTest, ATouchLiftedOverAFlowerCollectsItOneThatSlidesOffDoesNot) {
    enter();
    const int64_t now = eng::clock().epochSeconds();
    auto flower = reachableFlower();
    auto box = flower->contentBounds();
    eng::input().touch(eng::TouchPhase::Began, (box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
    // The finger goes down on the flower's centre but is lifted far away, and where it is lifted
    // decides, so the stock stays at 20.
    eng::input().touch(eng::TouchPhase::Moved, 600, 1100);
    eng::input().touch(eng::TouchPhase::Ended, 600, 1100);
    EXPECT_EQ(charge_model().potionNum, 20);

    // Cleared so that the two sounds counted below come from this collection alone.
    eng::audio().clearPlayed();
    collect(flower);
    EXPECT_EQ(charge_model().potionNum, 19);
    EXPECT_EQ(playerInfoData["potion"], 19);
    EXPECT_EQ(*melo().point, 1);
    EXPECT_EQ(playerInfoData["recoveryTime"], now);
    // The flower leaves the view's map at once, though its picture is still being animated. Code
    // that walks the map therefore does not meet collected flowers.
    EXPECT_EQ(charge_view().potion().size(), 19u);
    EXPECT_EQ(eng::audio().played().size(), 2u) << "heart from the view, heart from the scene";
    ASSERT_TRUE(flower->parent());
    EXPECT_NE(flower->parent()->parent(), charge_view().group()) << "animated above the screen";

    bool removed = false;
    Listener onRemove = makeListener([&](const Event& e) { removed |= e.name == "charge_view-remove"; });
    auto subscription = charge_view().addEventListener(onRemove);
    runFrames(120);
    screenshot("charge-collect");
    runFrames(600);
    EXPECT_TRUE(removed);
    // Any of three states counts as gone: the flower itself removed, detached from its parent, or
    // its parent removed.
    EXPECT_TRUE(flower->isRemoved() || !flower->parent() || flower->parent()->isRemoved());

    // The regrowth restarted: the 20th flower is back 8 s later.
    runFrames(8000);
    EXPECT_EQ(charge_model().potionNum, 20);
    EXPECT_EQ(flowers().size(), 20u);
}

TEST_F(FieldTest, TheTwentiethAndFortiethFlowerGiveTheInterstitialItsChance) {
    // Phase 2 (above ads_stage 0 and the account's interstitial 0); reviewed, so no prompt covers the field.
    playerInfo().setAll({{"potion", 45}, {"potionLimit", 45}, {"storyPhase", 2}, {"review", 1}});
    userInfoData["interstitial"] = 0;
    enter();
    // Going one past 40 shows that the count stays at 2 afterwards: 0 for the first 19 flowers, 1
    // from the 20th, 2 from the 40th.
    for (int n = 1; n <= 41; ++n) {
        collect(reachableFlower());
        runFrames(700);  // the collect animation ends and the flower leaves the top
        EXPECT_EQ(interstitials, n >= 40 ? 2 : n >= 20 ? 1 : 0) << n << " potion " << charge_model().potionNum  << " count " << scene()->collectionCount() << (alerts().empty() ? std::string() : alerts()[0]);
    }
}

TEST_F(FieldTest, TheLastFlowerShowsTheFieldEmptyDialogAndTheTutorialMovesToPage3) {
    playerInfo().setAll({{"potion", 1}, {"tutorial", 1}});
    enter();
    EXPECT_TRUE(tutorialPage(2));
    collect(reachableFlower());
    runFrames(20);
    ASSERT_EQ(alerts().size(), 1u);
    // An alert is compared as one string: title, message and buttons parted by "|", the buttons
    // themselves by "/".
    EXPECT_EQ(alerts()[0], blanks("等待时间中推荐", 6) + "|" + blanks("使用回复收集的心，可立刻聚集花！", 27) + "|" +
                               blanks("使用回复收集的心", 12) + "/" + blanks("打发时间", 3) + "/" + blanks("暂不", 9));
    screenshot("charge-dialog-field-empty");
    // The saved step moves to 2 and page 2 goes at once, but page 3 comes later: it is not there
    // 720 ms after the collection and is there at 920.
    EXPECT_EQ(playerInfoData["tutorial"], 2);
    EXPECT_FALSE(tutorialPage(2));
    runFrames(700);
    EXPECT_FALSE(tutorialPage(3));
    runFrames(200);
    EXPECT_TRUE(tutorialPage(3));

    // With hearts, the first button asks to spend (the field-empty wording).
    eng::nativeUi().pressAlertButton(1);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0], blanks("☆回复收集的心☆", 12) + "|" + blanks("要消费回复收集的心，回复全部的花么？", 21) + "|" +
                               blanks("是", 3) + "/" + blanks("否", 6));
    // Button 2 declines. It has to leave no further alert, or the tap on page 3 below would not be
    // the next thing to happen.
    eng::nativeUi().pressAlertButton(2);

    // Page 3 tapped: tutorial 3, home.
    ASSERT_EQ(alerts().size(), 0u);
    eng::driver().tap(320, 300);
    runFrames(100);
    EXPECT_FALSE(tutorialPage(3));
    EXPECT_EQ(playerInfoData["tutorial"], 3);
    EXPECT_EQ(HomeProbe::arrivals, 1);
}

TEST_F(FieldTest, SpendingAHeartWritesTheRecordFirstThenRefillsTheField) {
    playerInfo().set("potion", 3);
    enter();
    // Kept now because a successful spend replaces it, and both the record check and the
    // comparison afterwards need the old one.
    const eng::Json firstToken = scene()->dealToken();
    ASSERT_TRUE(firstToken.is_string());
    tapControl("consume");
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0], blanks("☆回复收集的心☆", 12) + "|" + blanks("要消费回复收集的心，回复全部的花吗？", 21) + "|" +
                               blanks("是", 3) + "/" + blanks("否", 6));
    screenshot("charge-dialog-spend-confirm");
    eng::nativeUi().pressAlertButton(1);
    // The request is on its way and its record is on disk.
    EXPECT_EQ(fnetwork().inFlight(), 1u);
    // The record is stored under the token while the reply is still out, so a spend whose reply
    // does not arrive leaves something that transaction::check can settle at the next start.
    EXPECT_TRUE(transaction::hasRecord(firstToken.get<std::string>()));
    EXPECT_TRUE(isModalShown());

    // Runs for at most 10 seconds and stops early once the reply is in, so the test does not
    // depend on how fast the server answers.
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    runFrames(300);  // the loading layer fades out
    EXPECT_EQ(alerts(), (std::vector<std::string>{"|" + blanks("使用了收集回复的心。", 18) + "|OK",
                                                   "|" + blanks("已经回复", 6) + "|OK"}));
    screenshot("charge-dialog-refilled");
    EXPECT_FALSE(isModalShown());
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(charge_model().potionNum, 20);
    EXPECT_EQ(flowers().size(), 20u);
    EXPECT_EQ(userInfoData["item"], 2);
    EXPECT_NE(scene()->dealToken(), firstToken);
    EXPECT_EQ(scene()->consumeCount(), 1);
    // Two presses for the two alerts of the finished spend. Left open, they would be in the way of
    // the confirmation that the next spend has to answer.
    eng::nativeUi().pressAlertButton(1);
    eng::nativeUi().pressAlertButton(1);

    // A second spend in the same visit goes out with the next token and count.
    const eng::Json secondToken = scene()->dealToken();
    tapControl("consume");
    eng::nativeUi().pressAlertButton(1);
    EXPECT_TRUE(transaction::hasRecord(secondToken.get<std::string>()));
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    EXPECT_EQ(userInfoData["item"], 1);
    EXPECT_EQ(scene()->consumeCount(), 2);
    EXPECT_EQ(records(), 0u);
}

TEST_F(FieldTest, WithoutHeartsConsumeOffersTheShopAndSpendsNothing) {
    userInfoData["item"] = 0;
    enter();
    userInfoData["item"] = 0;  // the get-item reply's 3 would otherwise count
    tapControl("consume");
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0],
              blanks("☆回复收集的心☆", 12) + "|" + blanks("没有回复收集的心。消费回复收集的心，可回复全部的花。", 48) + "|" +
                  charge_dialogs::kShopButton + "/" + blanks("取消", 9));
    screenshot("charge-dialog-no-hearts");
    eng::nativeUi().pressAlertButton(1);
    runFrames(500);
    EXPECT_EQ(eng::scenes().overlayName(), "shop");
    EXPECT_EQ(records(), 0u);
    // Calls the spend directly, past the dialog that offered the shop. It checks the hearts for
    // itself and refuses before a record is written.
    scene()->spendHeart();
    EXPECT_EQ(alerts().back(), "|" + blanks("收集回复的心不够。", 21) + "|OK");
    EXPECT_EQ(records(), 0u);
}

TEST_F(FieldTest, TheReviewRewardComesBackAfterMoreThanTenSecondsAway) {
    playerInfo().set("storyPhase", 2);
    enter();
    runFrames(700);  // the prompt opens 300 ms after entry
    ASSERT_TRUE(review().isShown());
    screenshot("review-prompt");
    review().dispatchEvent(Event("review-tapEventListener", {{"value", "review"}}));
    EXPECT_TRUE(is_review);
    EXPECT_EQ(eng::nativeUi().openedUrls().back(), g::urlBase + "sc.php");

    eng::app().suspend();
    // Five seconds away earns nothing but does not use up the chance either: is_review stays set,
    // and the longer absence that follows still pays.
    eng::clock().advance(5000);
    eng::app().resume();
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(charge_model().potionLimit, 20);

    eng::app().suspend();
    eng::clock().advance(11000);
    eng::app().resume();
    EXPECT_EQ(alerts(), (std::vector<std::string>{"|" + blanks("花上限增加了", 12) + "|OK"}));
    // The reward raises the cap by 5, from 20 to 25, and saves review as 1, which also puts the
    // share button in the place of the review button.
    EXPECT_EQ(charge_model().potionLimit, 25);
    EXPECT_EQ(playerInfoData["review"], 1);
    EXPECT_FALSE(is_review);
    EXPECT_FALSE(charge_view().control("review")->isVisible);
    EXPECT_TRUE(charge_view().control("share")->isVisible);
}

// A negative review value is the phase in which the prompt was closed: -3 keeps it shut in phase 3
// and lets it open again in phase 4. A value of 1 means reviewed and shuts it for good, and phase
// 1 is too early.
TEST_F(FieldTest, TheReviewPromptOpensFromPhaseTwoAndAfterAClosedOneOnlyInALaterPhase) {
    struct Case {
        int phase, review;
        bool shown;
    } cases[] = {{1, 0, false}, {2, 0, true}, {3, -3, false}, {4, -3, true}, {5, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.phase) + " " + std::to_string(c.review));
        playerInfo().setAll({{"storyPhase", c.phase}, {"review", c.review}});
        eng::scenes().gotoScene(charge::kName);
        // Stops short of the prompt's 300 ms delay to show that it does not open at once. The next
        // wait goes well past it.
        runFrames(250);
        EXPECT_FALSE(review().isShown());
        runFrames(400);
        EXPECT_EQ(review().isShown(), c.shown);
        if (c.shown) {
            review().dispatchEvent(Event("review-tapEventListener", {{"value", "close"}}));
            EXPECT_EQ(playerInfoData["review"], -c.phase);
        }
        // Removing the scenes makes the next case build the field anew, so that its save is read
        // again and the prompt's delay starts over.
        eng::scenes().removeAll();
        eng::scenes().gotoScene("play");
        runFrames(400);
    }
}

TEST_F(FieldTest, TheCapShareRaisesTheCapHalfASecondAfterTheShareReportsBack) {
    // Reviewed already: the share button shows where the review button was.
    playerInfo().setAll({{"potionLimit", 25}, {"potion", 25}, {"review", 1}});
    enter();
    tapControl("share");
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0], "☆收集上限UP      ☆|" + blanks("通过SNS分享提升花的上限吗？", 21) + "|" + blanks("分享", 9) + "/" +
                               blanks("暂不", 9));
    screenshot("charge-dialog-cap-share");
    eng::nativeUi().pressAlertButton(1);
    // 500 ms later the sharing service asks for the service, then the share sheet reports back.
    runFrames(450);
    EXPECT_TRUE(alerts().empty());
    runFrames(100);
    ASSERT_EQ(alerts().size(), 1u);
    eng::nativeUi().pressAlertButton(1);
    ASSERT_EQ(eng::nativeUi().socialPopups().size(), 1u);
    EXPECT_EQ(eng::nativeUi().socialPopups()[0].options.urls, std::vector<std::string>{g::urlBase + "sc.php"});
    ASSERT_TRUE(eng::nativeUi().answerSocialPopup("sent"));
    runFrames(450);
    EXPECT_TRUE(alerts().empty());
    runFrames(100);
    EXPECT_EQ(alerts(), (std::vector<std::string>{"|" + blanks("花上限增加了", 12) + "|OK"}));
    EXPECT_EQ(charge_model().potionLimit, 30);
    EXPECT_EQ(playerInfoData["twitter"], 1);
    EXPECT_FALSE(charge_view().control("share")->isVisible);
}

// The developed switch refills at once without asking. Otherwise recover_type picks between video
// and share, and chargeShare decides whether the share is ready: 4000 seconds after the last one
// it is, after 100 it is not. Waiting changes only the wording, since both share cases refill.
TEST_F(FieldTest, RefillChoicesFollowTheAccountAndTheDevelopedSwitch) {
    struct Case {
        const char* what;
        bool developed;
        const char* recoverType;
        int64_t sharedAgo;
        std::vector<std::string> expected;
    } cases[] = {
        {"developed", true, "reward", 0, {"|" + blanks("已经回复", 6) + "|OK"}},
        {"video", false, "reward", 0, {"☆回复☆|" + blanks("要看动画来回复吗？", 12) + "|看哦/" + blanks("暂不", 9)}},
        {"share ready", false, "share", 4000,
         {"☆回复☆|" + blanks("通过SNS分享便可回复。", 12) + "|" + blanks("分享", 9) + "/" + blanks("暂不", 9)}},
        {"share waiting", false, "share", 100,
         {"☆回复☆|回复准备中。。|" + blanks("分享", 9) + "/" + blanks("暂不", 9)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g::isDeveloped = c.developed;
        playerInfo().setAll({{"potion", 2}, {"chargeShare", eng::clock().epochSeconds() - c.sharedAgo}});
        enter();
        // Set after entering, so that nothing done on entry can replace it before the charge
        // control is tapped.
        userInfoData["recover_type"] = c.recoverType;
        tapControl("charge");
        EXPECT_EQ(alerts(), c.expected);
        screenshot(std::string("charge-dialog-refill-") + c.what);
        if (!c.developed && std::string(c.recoverType) == "share") {
            // Even while waiting, an accepted share refills the field.
            eng::nativeUi().pressAlertButton(1);
            runFrames(600);
            eng::nativeUi().pressAlertButton(1);  // the sharing service's choice: Twitter
            ASSERT_TRUE(eng::nativeUi().answerSocialPopup("cancelled"));  // whatever the result
            runFrames(100);
            EXPECT_EQ(charge_model().potionNum, 20);
            // The accepted share stamps the current time, which starts the wait for the next one.
            EXPECT_EQ(playerInfoData["chargeShare"], eng::clock().epochSeconds());
        }
        eng::nativeUi().resetForTesting();
        eng::scenes().removeAll();
        eng::scenes().gotoScene("play");
        runFrames(100);
    }
}

// The limit is a recovery time of 200 seconds: 5 of 30 flowers need 25 * 8 = 200 and schedule the
// reminder, 6 need 24 * 8 = 192 and do not. Either way the back control leads home, hence the two
// arrivals.
TEST_F(FieldTest, LeavingSchedulesTheChargeReminderFromTwoHundredSeconds) {
    eng::device().setPlatformName("Android");
    for (int left : {5, 6}) {
        SCOPED_TRACE(left);
        std::vector<eng::Json> reminders;
        auto subscription = notification().addEventListener([&](const Event& e) {
            if (e.name == "notifications-set-finish") reminders.push_back(e["value"]);
        });
        playerInfo().setAll({{"potion", left}, {"potionLimit", 30}});
        enter();
        EXPECT_EQ(charge_model().getRecoverTime(), (30 - left) * 8);
        tapControl("back");
        runFrames(100);
        EXPECT_EQ(reminders, left == 5 ? std::vector<eng::Json>{"charge"} : std::vector<eng::Json>{});
    }
    EXPECT_EQ(HomeProbe::arrivals, 2);

    // The app exiting while the field is open schedules it on every platform.
    eng::device().setPlatformName("Linux");
    std::vector<eng::Json> reminders;
    auto subscription = notification().addEventListener([&](const Event& e) {
        if (e.name == "notifications-set-finish") reminders.push_back(e["value"]);
    });
    playerInfo().setAll({{"potion", 5}, {"potionLimit", 30}});
    enter();
    // The event is sent with the field still open, so the reminder has to come from the exit
    // itself and not from leaving the screen.
    eng::appEvents().dispatch({eng::AppEvent::Type::Exit, ""});
    EXPECT_EQ(reminders, std::vector<eng::Json>{"charge"});
}

TEST_F(FieldTest, TheLastHeartsReplyLeavesTheCountSoTheNextSpendIsRefusedAndItsRecordWaitsForTheNextStart) {
    enter();
    auto spend = [&] {
        tapControl("consume");
        eng::nativeUi().pressAlertButton(1);
        runFrames(10000, [] { return fnetwork().inFlight() == 0; });
        runFrames(300);
    };
    // Three hearts are spent and the replies carry 2, 1 and 0. Since the 0 is not taken over, the
    // held count stays at 1.
    for (int n = 1; n <= 3; ++n) {
        spend();
        eng::nativeUi().resetForTesting();
    }
    // The third spend's reply said my_item 0, which leaves the held count as it was.
    EXPECT_EQ(userInfoData["item"], 1);
    EXPECT_EQ(records(), 0u);
    // The held count of 1 lets this fourth spend through the local check, so it is the server that
    // refuses it, after the record was already written.
    spend();
    EXPECT_EQ(alerts(), (std::vector<std::string>{"|" + blanks("回复的心收集不够。", 21) + "|OK"}));
    screenshot("charge-dialog-hearts-short");
    EXPECT_EQ(records(), 1u) << "a refused spend keeps its record";

    // The next start-up's check settles it with the server.
    transaction::check();
    runFrames(10000, [&] { return records() == 0 && fnetwork().inFlight() == 0; });
    EXPECT_EQ(records(), 0u);
}

TEST_F(FieldTest, AShareRewardThatArrivesHereShowsWhetherAHeartWasGranted) {
    enter();
    // The first share of "avatar1" grants a heart, 3 to 4. The same name shared again below is
    // answered as already shared, without one.
    shop_model().share("avatar1");
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    runFrames(300);
    EXPECT_EQ(alerts(), (std::vector<std::string>{"|" + blanks("回复收集的心。", 27) + "|OK"}));
    EXPECT_EQ(userInfoData["item"], 4);
    screenshot("charge-dialog-heart-granted");
    eng::nativeUi().pressAlertButton(1);
    shop_model().share("avatar1");
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    runFrames(300);
    EXPECT_EQ(alerts(), (std::vector<std::string>{"|" + blanks("已分享。", 12) + "|OK"}));
    screenshot("charge-dialog-already-shared");

    // The app-wall link is a placeholder while incentives are hidden.
    eng::nativeUi().pressAlertButton(1);
    g::isDeveloped = true;
    tapControl("play");
    EXPECT_EQ(alerts(), (std::vector<std::string>{"准备中|" + blanks("升级预定追加。", 12) + "|OK"}));
    screenshot("charge-dialog-placeholder");
}

// The player comes back from the rewarded video to another screen (the home screen, or a fresh
// start): the refill waits in the flower stock for the next entry. Opened on the field, it refills
// at once.
TEST_F(FieldTest, ARewardedVideoThatEndsAwayFromTheFieldKeepsItsRefillForTheNextEntry) {
    // Plays the return from a video: the session file is written, and the link carries the same
    // session with the SHA-256 of session and solt joined in that order. The link uses the file
    // up, so each call has to write it again.
    auto videoEnds = [] {
        const std::string session = "abc1234", solt = "s0lt";
        writeText(WebviewAds::kSessionFile, session);
        eng::app().openedThroughUrl("bloomreap://reward?solt=" + solt + "&hash=" + eng::sha256Hex(session + solt) +
                                    "&session=" + session);
    };
    playerInfo().set("potion", 2);
    // No field is open yet, so the refill goes into the stock without an alert. The save's 2
    // flowers would otherwise still be 2 on entry.
    videoEnds();
    EXPECT_FALSE(eng::readFile(eng::storage().path(WebviewAds::kSessionFile))) << "the session is spent";
    enter();
    EXPECT_EQ(charge_model().potionNum, 20);
    EXPECT_EQ(flowers().size(), 20u);
    EXPECT_TRUE(alerts().empty());

    playerInfo().set("potion", 0);
    // Brings the model in line with the save just set to 0. Its held count would otherwise still
    // be 20, and the refill would prove nothing.
    charge_model().reload();
    videoEnds();
    EXPECT_EQ(charge_model().potionNum, 20);
    EXPECT_EQ(alerts(), (std::vector<std::string>{"|" + blanks("已经回复", 6) + "|OK"}));
}
