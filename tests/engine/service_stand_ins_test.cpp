// The desktop stand-ins of the phone services: local notifications kept in a file and fired when
// due (also after a run that missed them), analytics as JSON lines, and the social popup.
#include <fstream>

#include "eng/analytics.h"
#include "eng/notifications.h"
#include "eng/social.h"
#include "eng/storage.h"
#include "engine_fixture.h"
#include "render_fixture.h"

namespace {

class StandIns : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir_ = testfx::freshDir("stand-ins");
        // The old root has to be read before setRoots replaces it, or TearDown would have nothing
        // to put back.
        old_ = eng::storage().root(eng::Folder::Documents);
        eng::storage().setRoots("", dir_, "");
        eng::notificationStandIn::reset();
        eng::analyticsStandIn::reset();
        eng::socialStandIn::reset();
    }
    void TearDown() override {
        eng::notificationStandIn::reset();
        eng::analyticsStandIn::reset();
        // The documents root is moved back before the folder is deleted, so storage does not point
        // at a folder that is gone.
        eng::storage().setRoots("", old_, "");
        std::filesystem::remove_all(dir_);
        EngineTest::TearDown();
    }
    std::filesystem::path schedule() const { return dir_ / ".notifications.json"; }
    std::filesystem::path dir_, old_;
};

TEST_F(StandIns, NotificationsAreKeptInAFileAndFireWhenDue) {
    std::vector<std::string> fired;
    eng::localNotifications().setListener([&](const eng::LocalNotification& n) { fired.push_back(n.text); });
    // schedule takes seconds, while the app's clock is advanced in milliseconds: this one is due
    // 60'000 ms from now.
    uint64_t soon = eng::localNotifications().schedule(60, "soon", 1, {{"name", "charge"}});
    uint64_t later = eng::localNotifications().schedule(3600, "later", 1, {{"name", "fever"}});
    EXPECT_NE(soon, later);
    // A missing file becomes an empty text, which does not parse, so the assertion below also
    // covers a schedule that was never written.
    auto saved = eng::parseJson(eng::readFile(schedule()).value_or(""));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["scheduled"].size(), 2u);
    // 61 s is past the first reminder and well short of the second at 3600 s.
    eng::app().advance(61'000);
    EXPECT_EQ(fired, std::vector<std::string>{"soon"});
    ASSERT_EQ(eng::notificationStandIn::fired().size(), 1u);
    EXPECT_FALSE(eng::notificationStandIn::fired()[0].whileClosed);
    EXPECT_TRUE(eng::localNotifications().cancel(later));
    // A cancelled id is no longer known, so a second cancel reports false.
    EXPECT_FALSE(eng::localNotifications().cancel(later));
    // The total is now 3661 s, past the time of the cancelled reminder. The count staying at 1
    // shows that it was really dropped.
    eng::app().advance(3600'000);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_TRUE(eng::localNotifications().scheduled().empty());
}

TEST_F(StandIns, AReminderThatFellDueWhileClosedFiresAtTheNextStart) {
    eng::localNotifications().schedule(60, "missed", 1, {{"name", "charge"}});
    eng::localNotifications().schedule(7200, "pending", 1, {{"name", "fever"}});
    // The game is closed for an hour, then starts again with the same documents.
    eng::notificationStandIn::reset();
    // One hour later the 60 s reminder is overdue and the 7200 s one still has an hour to go. The
    // reset before this leaves the file alone, so start has both to read.
    eng::clock().useVirtual(1'700'000'000'000 + 3600'000);
    eng::notificationStandIn::start();
    ASSERT_EQ(eng::notificationStandIn::fired().size(), 1u);
    EXPECT_EQ(eng::notificationStandIn::fired()[0].notification.text, "missed");
    EXPECT_TRUE(eng::notificationStandIn::fired()[0].whileClosed);
    ASSERT_EQ(eng::localNotifications().scheduled().size(), 1u);
    EXPECT_EQ(eng::localNotifications().scheduled()[0].text, "pending");
}

TEST_F(StandIns, ACorruptScheduleReadsAsEmptyAndIsRewritten) {
    // Three ways to be corrupt: text that does not parse, an entry whose id is not a number, and
    // an array where an object is expected.
    for (const std::string junk : {"{not json", "{\"scheduled\":[{\"id\":\"x\"}]}", "[]"}) {
        eng::notificationStandIn::reset();
        // The unnamed stream closes at the end of this statement, so the junk is on disk before
        // start reads it.
        std::ofstream(schedule()) << junk;
        eng::notificationStandIn::start();
        EXPECT_TRUE(eng::localNotifications().scheduled().empty()) << junk;
        auto rewritten = eng::parseJson(eng::readFile(schedule()).value_or(""));
        ASSERT_TRUE(rewritten) << junk;
        EXPECT_TRUE((*rewritten)["scheduled"].empty());
        // Scheduling still works after the recovery; an id of 0 would mean failure.
        EXPECT_NE(eng::localNotifications().schedule(10, "after", 1, {}), 0u);
    }
}

TEST_F(StandIns, AnalyticsEventsAreWrittenAsJsonLinesOnceAFrame) {
    eng::analyticsService().start("BRAND7Q2M4K8X1C5V9ZP");
    eng::analyticsService().logEvent("play", eng::Json::object());
    eng::analyticsService().logEvent("share", {{"type", "twitter"}, {"page", "std"}});
    EXPECT_FALSE(std::filesystem::exists(dir_ / "analytics.jsonl"));  // not inside the caller's frame
    eng::app().advance(20);
    std::ifstream in(dir_ / "analytics.jsonl");
    std::vector<eng::Json> lines;
    // A line that does not parse is kept as an empty value, so it still counts and then fails the
    // checks on its fields.
    for (std::string line; std::getline(in, line);) lines.push_back(eng::parseJson(line).value_or(eng::Json()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "play");
    // The time is in whole seconds: 1'700'000'000'000 ms divided by 1000, with the 20 ms of the
    // frame cut off.
    EXPECT_EQ(lines[0]["time"], 1'700'000'000);
    EXPECT_EQ(lines[0]["key"], "BRAND7Q2M4K8X1C5V9ZP");
    EXPECT_EQ(lines[1]["params"], (eng::Json{{"type", "twitter"}, {"page", "std"}}));
    EXPECT_EQ(eng::analyticsStandIn::logged().size(), 2u);
}

TEST_F(StandIns, TheSocialPopupRecordsSentPostsAndNamesTheirWebShareAddress) {
    std::vector<std::string> actions;
    // The text mixes Chinese, blanks and an ampersand so that the address check at the end covers
    // each kind of escaping.
    eng::SocialOptions post{"twitter", "一起来玩 & win", {}, {"http://x/sc.php"}, ""};
    eng::socialService().showPopup(post, [&](const eng::SocialEvent& e) { actions.push_back(e.action); });
    // Answering stands for the player's tap. A cancelled popup still reaches the listener but
    // leaves no sent post.
    ASSERT_TRUE(eng::driver().answerSocialPopup("cancelled"));
    EXPECT_TRUE(eng::socialStandIn::sent().empty());
    eng::socialService().showPopup(post, [&](const eng::SocialEvent& e) { actions.push_back(e.action); });
    ASSERT_TRUE(eng::driver().answerSocialPopup("sent"));
    EXPECT_EQ(actions, (std::vector<std::string>{"cancelled", "sent"}));
    ASSERT_EQ(eng::socialStandIn::sent().size(), 1u);
    // Each UTF-8 byte is escaped by itself, so 一 becomes %E4%B8%80. A blank is %20, and the
    // ampersand is %26 so that it cannot start another parameter.
    EXPECT_EQ(eng::webShareAddress(post),
              "https://twitter.com/intent/tweet?text=%E4%B8%80%E8%B5%B7%E6%9D%A5%E7%8E%A9%20%26%20win&url=http%3A%2F%2Fx%2Fsc.php");
}

} // namespace
