/*
 * Opens alerts and social popups through eng::nativeUi() and answers them through eng::driver(),
 * by button number, by a tap on a button object, or by cancelling. Listeners write what they hear
 * into local variables, which the test reads straight after the call, so answers are delivered
 * before the driver call returns. The driver lists open alerts from oldest to newest, and a press
 * goes to the last of them. Button numbers start at 1, which leaves 0 to mean that no button was
 * chosen.
 */
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

class NativeAlertTest : public EngineTest {};

TEST_F(NativeAlertTest, DriverPressesOneBasedButtonsOfTheTopmostAlert) {
    std::vector<std::string> answers;
    eng::nativeUi().showAlert("花不够。", "message", {"收集花", "打发时间", "现在先不"},
                              [&](const eng::AlertEvent& e) { answers.push_back("first:" + std::to_string(e.index)); });
    eng::nativeUi().showAlert("", "Debug Mode", {"OK"},
                              [&](const eng::AlertEvent& e) { answers.push_back("second:" + std::to_string(e.index)); });
    // A list taken while both are open: the three-button alert comes first because it was opened
    // first, so the topmost one is at the back.
    auto open = eng::driver().alerts();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].buttons.size(), 3u);
    EXPECT_EQ(open[1].message, "Debug Mode");

    // The refused press changes nothing and does not fall through to the older alert, where 2
    // would be a valid button. That is why the next line can still press 1 on the top alert.
    EXPECT_FALSE(eng::driver().pressAlert(2));  // the top alert has one button
    EXPECT_TRUE(eng::driver().pressAlert(1));
    // Button 3 exists only on the older alert, which became the topmost when the press above
    // closed the newer one.
    EXPECT_TRUE(eng::driver().pressAlert(3));
    EXPECT_EQ(answers, (std::vector<std::string>{"second:1", "first:3"}));
    EXPECT_TRUE(eng::driver().alerts().empty());
    // With no alert open there is nothing to press, so the driver answers false.
    EXPECT_FALSE(eng::driver().pressAlert(1));
}

// Two alerts at once: only the newer shows (the older's texts would show around and through it);
// the older comes back when the newer closes.
TEST_F(NativeAlertTest, AnAlertUnderANewerOneWaitsHidden) {
    eng::nativeUi().showAlert("花不够。", "the lower one's long message", {"OK"});
    eng::nativeUi().showAlert("", "Debug Mode", {"OK"});
    auto views = eng::driver().findByName("alert");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_FALSE(views[0]->isVisible);
    EXPECT_TRUE(views[1]->isVisible);
    EXPECT_TRUE(eng::driver().pressAlert(1));
    // Asked for again because closing an alert takes its view out of the tree: two views become
    // one, and the remaining one has turned visible.
    views = eng::driver().findByName("alert");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0]->isVisible);
    EXPECT_EQ(eng::driver().alerts()[0].title, "花不够。");
}

TEST_F(NativeAlertTest, AlertIsModalAndItsButtonsAnswerTaps) {
    auto below = rect(0, 0, 640, 1136);
    int belowTaps = 0;
    // The comma expression counts the tap and then returns true, which marks the tap as handled.
    eng::input().addTapListener(below, [&](const eng::TapEvent&) { return ++belowTaps, true; });
    int pressed = 0;
    eng::nativeUi().showAlert("t", "m", {"Yes", "No"}, [&](const eng::AlertEvent& e) { pressed = e.index; });
    // The point lies inside the full-screen rectangle, yet the open alert keeps the tap from it.
    // The same tap at the end of the test reaches the listener, which proves that the alert was
    // what blocked it.
    eng::driver().tap(10, 10);
    EXPECT_EQ(belowTaps, 0);
    auto second = eng::driver().findByName("button:No");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(eng::driver().tapObject(second[0]));
    // "No" is the second button in the list, so the listener gets index 2, the same number a
    // driver press would use.
    EXPECT_EQ(pressed, 2);
    eng::driver().tap(10, 10);
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(NativeAlertTest, ListenerMayOpenTheNextAlertAndCancelReportsNoButton) {
    eng::AlertEvent last;
    // The second alert is opened while the first one's press is still being delivered. Afterwards
    // just "b" may be open: closing "a" must not take the new alert with it.
    eng::nativeUi().showAlert("a", "", {"Next"}, [&](const eng::AlertEvent&) {
        eng::nativeUi().showAlert("b", "", {"OK"}, [&](const eng::AlertEvent& e) { last = e; });
    });
    eng::driver().pressAlert(1);
    ASSERT_EQ(eng::driver().alerts().size(), 1u);
    EXPECT_EQ(eng::driver().alerts()[0].title, "b");
    // Cancelling by handle also runs the listener before returning, since `last` is read on the
    // next line. The index is 0 there, as real buttons count from 1.
    EXPECT_TRUE(eng::nativeUi().cancelAlert(eng::driver().alerts()[0].handle));
    EXPECT_EQ(last.action, eng::AlertEvent::Action::Cancelled);
    EXPECT_EQ(last.index, 0);
}

TEST_F(NativeAlertTest, TrailingBlanksAndMoreThanThreeButtons) {
    // What the four-button call writes to stderr is kept out of the test log and dropped unread.
    testing::internal::CaptureStderr();
    eng::nativeUi().showAlert("通信错误   ", "请在信号好的地方再试。  ", {"1", "2", "3", "4"});
    testing::internal::GetCapturedStderr();
    auto open = eng::driver().alerts();
    ASSERT_EQ(open.size(), 1u);
    // The title keeps its trailing blanks, while the button list is cut to the first three of
    // four.
    EXPECT_EQ(open[0].title, "通信错误   ");
    EXPECT_EQ(open[0].buttons, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(NativeAlertTest, SocialPopupIsAnsweredThroughTheDriver) {
    std::vector<std::string> results;
    eng::nativeUi().showSocialPopup(eng::SocialOptions{"twitter", "hello", {"share.jpg"}, {"http://x/"}, ""},
                                    [&](const eng::SocialEvent& e) { results.push_back(e.service + ":" + e.action); });
    ASSERT_EQ(eng::driver().socialPopups().size(), 1u);
    EXPECT_EQ(eng::driver().socialPopups()[0].options.message, "hello");
    EXPECT_TRUE(eng::driver().answerSocialPopup("sent"));
    // The first answer closed the popup, so a second one finds nothing to answer and the listener
    // does not run again.
    EXPECT_FALSE(eng::driver().answerSocialPopup("sent"));
    eng::nativeUi().showSocialPopup(eng::SocialOptions{"twitter", "again", {}, {}, ""},
                                    [&](const eng::SocialEvent& e) { results.push_back(e.action); });
    // The popup's Cancel is an ordinary named object, so a tap on it ends in the same listener as
    // a driver answer, with the action "cancelled".
    auto cancel = eng::driver().findByName("button:Cancel");
    ASSERT_EQ(cancel.size(), 1u);
    eng::driver().tapObject(cancel[0]);
    EXPECT_EQ(results, (std::vector<std::string>{"twitter:sent", "cancelled"}));
}

TEST_F(NativeAlertTest, TopLayerStaysAboveObjectsTheGameAddsLater) {
    eng::nativeUi().showAlert("t", "m", {"OK"});
    auto late = rect(0, 0, 640, 1136);
    int lateTaps = 0;
    // The listener's rectangle is created after the alert and covers the tapped point. It would
    // take the tap if newer objects simply went in front.
    eng::input().addTapListener(late, [&](const eng::TapEvent&) { return ++lateTaps, true; });
    eng::driver().tap(10, 10);
    EXPECT_EQ(lateTaps, 0);
    // The top layer has to be the stage's last child even after later insertions, because the last
    // child lies in front.
    EXPECT_EQ(eng::stage()->children().back(), eng::nativeUi().topLayer());
}

} // namespace
