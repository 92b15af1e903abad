// Notifications: registration with the real server and "info.json", reminders only after `recovery`,
// set and remove by name, the texts, and the alerts of opened push messages.
#include "Controller/point.h"
#include "Module/library/library.h"
#include "Plugin/notification/notification.h"
#include "Plugin/services.h"
#include "eng/notifications.h"
#include "eng/storage.h"
#include "services_fixture.h"

namespace {

// Both values are strings. The settings death test at the end shows that a numeric
// google_product_number ends the process, so keep the quotes.
const eng::Json kSettings{{"one_signal_application_key", "5b0e2d3c-8f41-4a6e-9c27-1d8a6f3b7e90"},
                          {"google_product_number", "408213675519"}};
// The padding belongs to the texts: they are compared whole, so the 36 and 30 trailing spaces have
// to match exactly.
const std::string kDefaultCharge = "收集页已满。" + std::string(36, ' ');
const std::string kDefaultHearts = "心全回复了。读读故事吧。" + std::string(30, ' ');

// Records each notification event as "name:value", such as "notifications-set-finish:charge", so a
// test can check what was announced and in what order.
class NotificationTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // addEventListener hands back a subscription that would take the listener out again at the
        // end of this statement; release keeps it registered.
        notification().addEventListener([this](const Event& e) {
            events.push_back(e.name + ":" + e["value"].get<std::string>());
        }).release();
    }
    std::vector<eng::LocalNotification> scheduled() const { return eng::localNotifications().scheduled(); }
    std::vector<std::string> events;
};

TEST_F(NotificationTest, RemindersWaitForTheServersRecoveryAndThenReplaceTheirName) {
    // init only starts the registration. The reply arrives when time is advanced, so everything up
    // to the advanceUntil below runs in the state before a reply.
    notification().init(kSettings);
    EXPECT_TRUE(notification().is_initialized());
    EXPECT_TRUE(existsDirectory("notification"));
    // No reply yet: nothing is scheduled, but the event still comes.
    notification().set("charge", 300);
    EXPECT_TRUE(scheduled().empty());
    EXPECT_EQ(events, std::vector<std::string>{"notifications-set-finish:charge"});

    ASSERT_TRUE(advanceUntil([] { return notification().is_recovery_push(); }));
    ASSERT_TRUE(notification().id());
    auto info = eng::parseJson(readText(Notification::kInfoFile).value_or(""));
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["id"], *notification().id());
    EXPECT_TRUE(info->contains("recovery"));  // the whole reply is kept

    notification().set("fever", 3600);
    advance(60'000);
    notification().set("fever", 3600);  // replaces the first
    auto list = scheduled();
    ASSERT_EQ(list.size(), 1u);
    // The second set came 60 seconds after the first, so a reminder left over from the first call
    // would be due 60 seconds too early here.
    EXPECT_EQ(list[0].fireAt, eng::clock().epochSeconds() + 3600);
    EXPECT_EQ(list[0].badge, 1);
    EXPECT_EQ(list[0].text, "狂热时间又可以使用了！快来让她成长吧。");  // the server's text for the name
    EXPECT_EQ(list[0].data["name"], "fever");
    EXPECT_EQ(list[0].data["time"]["year"], 2026);
    EXPECT_EQ(list[0].data["time"]["hour"], 1);  // 00:01 UTC plus an hour

    // -1 reports that there was nothing to remove, 0 that a reminder was taken out. The early set
    // of "charge" was not caught up on when the reply came.
    EXPECT_EQ(notification().remove("charge"), -1);  // never scheduled
    EXPECT_EQ(notification().remove("fever"), 0);
    EXPECT_TRUE(scheduled().empty());
    EXPECT_EQ(events.back(), "notifications-remove-finish:fever");
}

TEST_F(NotificationTest, ANameTheServerSentNoTextForGetsADefaultText) {
    // The reply is handed over directly, so no init and no server are needed. Its recovery flag
    // opens scheduling, and its alert table holds a text for "charge" alone.
    notification().handleRegistration(eng::Json::parse(R"({"id":"dev-1","recovery":true,"alert":{"charge":"flowers are back"}})"));
    notification().set("charge", 500);
    notification().set("fever", 3600);
    auto list = scheduled();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "flowers are back");
    EXPECT_TRUE(list[1].text == kDefaultCharge || list[1].text == kDefaultHearts) << list[1].text;
}

TEST_F(NotificationTest, RegistrationSendsTheStoredIdAndATaglessReplyKeepsIt) {
    StubServer stub([](const SeenRequest&, int n, httplib::Response& res) {
        res.set_content(n == 0 ? R"({"id":"dev-7","tags":{"a":"1"},"recovery":true})" : R"({"recovery":false})",
                        "application/json");
    });
    // Must be set before init, which sends the registration to this address.
    g::urlBase = stub.base();
    userInfoData = {{"id", 42}};
    notification().init(kSettings);
    ASSERT_TRUE(advanceUntil([&] { return notification().id().has_value(); }));
    auto first = stub.requests();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].fields.count("id"), 0u);  // a first start knows no id
    EXPECT_EQ(first[0].fields.find("user_id")->second, "42");
    EXPECT_EQ(first[0].fields.find("platform")->second, "Android");
    EXPECT_EQ(first[0].fields.find("app_ver")->second, "1");
    EXPECT_EQ(eng::notificationStandIn::pushTags(), (eng::Json{{"a", "1"}}));

    // The next start sends the id of "info.json"; a reply without one changes nothing.
    game::resetForTesting();
    g::urlBase = stub.base();
    notification().init(kSettings);
    ASSERT_TRUE(advanceUntil([&] { return stub.requests().size() == 2; }));
    // The wait above ends once the request has reached the stub, which can be before its reply is
    // handled; this gives the reply time to arrive.
    advance(100);
    EXPECT_EQ(stub.requests()[1].fields.find("id")->second, "dev-7");
    EXPECT_EQ(notification().id(), "dev-7");
    EXPECT_FALSE(notification().is_recovery_push());
    EXPECT_NE(readText(Notification::kInfoFile).value_or("").find("dev-7"), std::string::npos);
}

TEST_F(NotificationTest, OpenedPushMessagesShowTheirAlerts) {
    notification().init(kSettings);
    struct Case {
        eng::Json data;
        std::string title, message;
    };
    // The data picks the alert: a discount changes only the title, actionSelected also replaces
    // the message with the button's id, and empty data leaves the general title.
    for (const Case& c : {Case{{{"discount", 20}}, "Discount!", "half price"},
                          Case{{{"actionSelected", "b2"}}, "Button Pressed!", "ButtonID:b2"},
                          Case{eng::Json::object(), "OneSignal Message", "half price"}}) {
        ASSERT_TRUE(eng::notificationStandIn::openMessage("half price", c.data));
        auto alerts = eng::driver().alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, c.title);
        EXPECT_EQ(alerts[0].message, c.message);
        EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
        // Closes the alert so that the next pass finds exactly one again. Buttons count from 1.
        eng::driver().pressAlert(1);
    }
}

TEST_F(NotificationTest, TheEndOfAFeverAsksForTheFeverReminder) {
    services::startNotifications();
    ASSERT_TRUE(advanceUntil([] { return notification().is_recovery_push(); }));
    // Asked for only after the reply with recovery, because before it a reminder would be dropped
    // instead of scheduled.
    point::requestFeverReminder();
    ASSERT_EQ(notification().notify_log().count("fever"), 1u);
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0].fireAt, eng::clock().epochSeconds() + point::kFeverReminderDelay);
}

// Push settings are the build's: a missing or wrongly typed one stops start-up with its text.
class NotificationSettingsDeathTest : public GameTest {};

TEST_F(NotificationSettingsDeathTest, WrongPushSettingsStopStartUp) {
    g::urlBase = "http://127.0.0.1:9/side/bloomreap/";  // the request never matters here
    // The pattern is a regular expression, so " {18}" matches eighteen spaces after the text, not
    // braces. Each death statement runs in a child process, which leaves this one alive for the
    // next.
    EXPECT_DEATH(notification().init({{"google_product_number", "408213675519"}}),
                 "ERROR : one_signal_application_key没有设定 {18}");
    EXPECT_DEATH(notification().init({{"one_signal_application_key", "k"}}), "ERROR : google_product_number没有设定 {18}");
    EXPECT_DEATH(notification().init({{"one_signal_application_key", "k"}, {"google_product_number", 408213675519}}),
                 "ERROR : google_product_number作为文字列设定。 {18}");
    EXPECT_DEATH(notification().set(std::nullopt, 5), "ERROR : not found name");
    EXPECT_DEATH(notification().set("charge", std::nullopt), "ERROR : not found time");
}

} // namespace
