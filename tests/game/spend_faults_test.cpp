// A heart spent on the gathering field over a bad connection: every heart that leaves the account
// refills the field exactly once or comes back exactly once through the journal, never both, never
// neither. The game talks to the real server through a proxy that loses requests or replies; the
// next start-up is the journal's replay; a second window is the real program on the same folder.
#include <httplib.h>

#include "Controller/charge_dialogs.h"
#include "fault_proxy.h"
#include "field_fixture.h"

namespace {

const char* const kConsume = "item/consume_unmanaged.php";

class SpendFaults : public FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        if (IsSkipped()) return;
        proxy = std::make_unique<FaultProxy>(server.base());
        g::urlBase = proxy->base();
        refills = 0;
        counter = charge_model().addEventListener(refillCounter);
    }
    void TearDown() override {
        counter.reset();
        FieldTest::TearDown();
        proxy.reset();
    }

    // A call of the account to the server itself, past the proxy.
    eng::Json serverCall(const std::string& endpoint, httplib::MultipartFormDataItems form) const {
        const std::string base = server.base();
        const size_t hostStart = base.find("//") + 2, pathStart = base.find('/', hostStart);
        const std::string hostPort = base.substr(hostStart, pathStart - hostStart);
        httplib::Client client(hostPort.substr(0, hostPort.find(':')), std::stoi(hostPort.substr(hostPort.find(':') + 1)));
        form.push_back({"token", userInfoData["token"].get<std::string>(), "", ""});
        form.push_back({"uid", userInfoData["id"].dump(), "", ""});
        auto reply = client.Post((base.substr(pathStart) + endpoint).c_str(), form);
        return reply ? eng::parseJson(reply->body).value_or(eng::Json()) : eng::Json();
    }
    // The account's hearts as the server holds them.
    int64_t serverHearts() const {
        return serverCall("item/get_item.php", {{"product_id", "2", "", ""}}).value("my_item", int64_t{-1});
    }
    void confirmSpend() {
        tapControl("consume");
        eng::nativeUi().pressAlertButton(1);
    }
    void waitUntilForwarded(int n) {
        runFrames(10000, [&] { return proxy->forwarded(kConsume) >= n; });
        ASSERT_GE(proxy->forwarded(kConsume), n);
    }
    void closeAlerts() {
        while (!eng::nativeUi().alerts().empty()) eng::nativeUi().pressAlertButton(1);
    }
    // The next start-up replays whatever the journal still holds.
    void nextStartUp() {
        closeAlerts();
        transaction::check();
        runFrames(10000, [&] { return records() == 0 && fnetwork().inFlight() == 0; });
        EXPECT_EQ(records(), 0u) << "the journal is settled";
    }
    // Of the account's 3 hearts, each one gone refilled the field once; the others came back.
    void expectEveryHeartRefilledOnceOrReturned() {
        EXPECT_EQ(3 - serverHearts(), refills) << "hearts gone from the account vs refills of the field";
    }

    std::unique_ptr<FaultProxy> proxy;
    int refills = 0;
    Listener refillCounter = makeListener([this](const Event& e) {
        if (e.name == "charge_model-fullCharge-finish") ++refills;
    });
    Subscription counter;
};

// The spend's reply is late; the player taps "回家" and comes back while it is out. The reply
// settles the record of the token it was sent with, and leaving waits for it.
TEST_F(SpendFaults, LeavingAndComingBackDuringASpendRefillsOnceAndRestoresNothing) {
    enter();
    const eng::Json token = scene()->dealToken();
    proxy->set(kConsume, FaultProxy::Fault::LoseReply);
    confirmSpend();
    waitUntilForwarded(1);  // the server has spent the heart; its replies are lost for now
    tapControl("back");
    runFrames(500);
    if (eng::scenes().currentName() != charge::kName) {
        eng::scenes().gotoScene(charge::kName);
        runFrames(10000, [&] { return scene() && scene()->dealToken().is_string(); });
    }
    EXPECT_EQ(HomeProbe::arrivals, 0) << "the field stays open while its spend is out";
    proxy->set(kConsume, FaultProxy::Fault::None);
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    runFrames(300);
    EXPECT_EQ(alerts(), (std::vector<std::string>{"|" + blanks("使用了收集回复的心。", 18) + "|OK",
                                                   "|" + blanks("已经回复", 6) + "|OK"}));
    EXPECT_NE(scene()->dealToken(), token);
    nextStartUp();
    expectEveryHeartRefilledOnceOrReturned();
    EXPECT_EQ(refills, 1);

    // With the spend settled, "回家" leaves.
    tapControl("back");
    runFrames(500);
    EXPECT_EQ(HomeProbe::arrivals, 1);
}

// The first attempt never reaches the server and gives up; the player's second attempt (a fresh
// transaction id, the record keeps the first) is applied, but its reply is lost and the app dies.
TEST_F(SpendFaults, ARetryAppliedUnderANewIdWhoseReplyIsLostComesBackAtTheNextStart) {
    enter();
    proxy->set(kConsume, FaultProxy::Fault::LoseRequest);
    confirmSpend();
    runFrames(60000, [] { return fnetwork().inFlight() == 0; });
    ASSERT_FALSE(eng::nativeUi().alerts().empty());
    EXPECT_EQ(eng::nativeUi().alerts().back().title, kConnectionErrorTitle);
    EXPECT_EQ(proxy->forwarded(kConsume), 0);
    closeAlerts();
    EXPECT_EQ(records(), 1u) << "the failed spend keeps its record";

    proxy->set(kConsume, FaultProxy::Fault::LoseReply);
    confirmSpend();
    waitUntilForwarded(1);
    EXPECT_EQ(serverHearts(), 2) << "the retry was applied";
    fnetwork().cancelAll();  // the app is killed before any reply came
    proxy->set(kConsume, FaultProxy::Fault::None);

    nextStartUp();
    expectEveryHeartRefilledOnceOrReturned();
    EXPECT_EQ(refills, 0);
}

// A second window on the same documents folder starts while the first one's spend is out: it
// leaves the journal alone and says why, and the first window's reply refills the field once.
TEST_F(SpendFaults, ASecondWindowOnTheSameFolderNeitherRestoresNorSpendsBesideTheFirst) {
    enter();
    proxy->set(kConsume, FaultProxy::Fault::LoseReply);
    confirmSpend();
    waitUntilForwarded(1);

    const std::filesystem::path documents = folders.documents();
    e2e::TempDir other;
    e2e::Child second({e2e::gameBinary().string(), "--headless", "--documents", documents.string(), "--temporary",
                       (other / "temporary").string(), "--server", server.base(), "--run-for", "3", "--dump",
                       (other / "dump.json").string()},
                      other / "out", other / "err");
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.wait(std::chrono::seconds(60)), 0) << e2e::readAll(other / "err");

    proxy->set(kConsume, FaultProxy::Fault::None);
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    nextStartUp();
    expectEveryHeartRefilledOnceOrReturned();
    EXPECT_EQ(refills, 1);

    const eng::Json dump = eng::parseJson(e2e::readAll(other / "dump.json")).value_or(eng::Json());
    bool told = false;
    for (const auto& alert : dump.value("alerts", eng::Json::array()))
        told = told || alert.value("message", "") == charge_dialogs::journalBusy.message;
    EXPECT_TRUE(told) << "the second window says why it spends nothing: " << dump.value("alerts", eng::Json()).dump();
}

// A success reply whose record was settled meanwhile (restored: its heart went back) refills
// nothing, and the player is told.
TEST_F(SpendFaults, ASuccessForARecordAlreadyRestoredRefillsNothingAndSaysSo) {
    enter();
    const std::string token = scene()->dealToken().get<std::string>();
    proxy->set(kConsume, FaultProxy::Fault::LoseReply);
    confirmSpend();
    waitUntilForwarded(1);
    transaction::destroy(token);  // as a restore's reply does
    proxy->set(kConsume, FaultProxy::Fault::None);
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    runFrames(300);
    EXPECT_EQ(alerts(), (std::vector<std::string>{"|" + charge_dialogs::heartReturned.message + "|OK"}));
    screenshot("charge-dialog-heart-returned");
    EXPECT_EQ(refills, 0);
    EXPECT_EQ(records(), 0u);
}

// The start-up's replay settles the token this visit got (its get-item was answered first, or the
// token is that of a record left by the last run): no spend with it while its restore is out, and
// once it is settled the screen fetches the open token, with which the next spend goes. Either
// way round on the server, the heart is not spent beside its restore.
TEST_F(SpendFaults, ASpendWaitsForTheRestoreOfItsTokenAndThenTakesTheOpenOne) {
    enter();
    const eng::Json replayed = scene()->dealToken();
    ASSERT_EQ(transaction::save(std::string(64, 'a'), replayed), 0);  // a record the last run left
    proxy->set("deal/restore.php", FaultProxy::Fault::LoseReply);
    transaction::check();
    runFrames(10000, [&] { return proxy->forwarded("deal/restore.php") >= 1; });
    confirmSpend();
    EXPECT_EQ(alerts().back(), "|" + charge_dialogs::spendNotReady.message + "|OK");
    EXPECT_EQ(proxy->forwarded(kConsume), 0);
    closeAlerts();

    proxy->set("deal/restore.php", FaultProxy::Fault::None);
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    EXPECT_EQ(records(), 0u);
    confirmSpend();
    EXPECT_EQ(alerts().back(), "|" + charge_dialogs::spendNotReady.message + "|OK");
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    EXPECT_TRUE(scene()->dealToken().is_string());
    EXPECT_NE(scene()->dealToken(), replayed);
    EXPECT_EQ(proxy->forwarded(kConsume), 0);
    closeAlerts();

    confirmSpend();
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(serverHearts(), 2);
    closeAlerts();

    // A restore this run never sent (the last run's, late) retires the token the screen holds: the
    // server refuses the spend, and the screen fetches the open token.
    const eng::Json retired = scene()->dealToken();
    EXPECT_EQ(serverCall("deal/restore.php", {{"transaction_id", std::string(64, 'b'), "", ""},
                                              {"deal_token", retired.get<std::string>(), "", ""}})["settled"],
              "not_applied");
    confirmSpend();
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    EXPECT_NE(scene()->dealToken(), retired);
    confirmSpend();
    runFrames(10000, [] { return fnetwork().inFlight() == 0; });
    EXPECT_EQ(refills, 2);
    nextStartUp();
    expectEveryHeartRefilledOnceOrReturned();
}

// A spend pressed before the get-item reply, or one whose record cannot be written, says so and
// sends nothing.
TEST_F(SpendFaults, ASpendThatCannotLeaveSaysWhy) {
    proxy->set("item/get_item.php", FaultProxy::Fault::LoseRequest);
    eng::scenes().gotoScene(charge::kName);
    runFrames(500);
    ASSERT_TRUE(scene()->dealToken().is_null());
    confirmSpend();
    EXPECT_EQ(alerts().back(), "|" + charge_dialogs::spendNotReady.message + "|OK");
    screenshot("charge-dialog-spend-not-ready");
    fnetwork().cancelAll();
    hideModal();
    closeAlerts();

    proxy->set("item/get_item.php", FaultProxy::Fault::None);
    eng::scenes().removeAll();
    enter();
    ASSERT_TRUE(scene()->dealToken().is_string());
    eng::setAtomicWriteHookForTesting([](const std::filesystem::path&) { return false; });  // a full disk
    confirmSpend();
    eng::setAtomicWriteHookForTesting(nullptr);
    runFrames(300);
    EXPECT_EQ(alerts().back(), "|" + charge_dialogs::spendNotSaved.message + "|OK");
    screenshot("charge-dialog-spend-not-saved");
    EXPECT_FALSE(isModalShown());
    EXPECT_FALSE(transaction::hasRecord(scene()->dealToken().get<std::string>()));
    EXPECT_EQ(proxy->forwarded(kConsume), 0);
    EXPECT_EQ(serverHearts(), 3);
}

} // namespace
