// The deal journal and the item model: transaction ids, records, the start-up replay and the spend
// path, against a programmable stub (for replies the real server never gives) and the real server.
#include <gtest/gtest.h>

#include <filesystem>

#include "Model/shop_model.h"
#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "Plugin/transaction/transaction.h"
#include "eng/clock.h"
#include "eng/crypto.h"
#include "net_support.h"
#include "real_server.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Gives a field that was not sent a text of its own, so it cannot be mistaken for one sent empty.
std::string fieldOf(const SeenRequest& r, const std::string& name) {
    auto it = r.fields.find(name);
    return it == r.fields.end() ? std::string("<absent>") : it->second;
}

class Journal : public ::testing::Test {
protected:
    // The values seeded here come back in the checks: 77 as the uid of requests and the last part
    // of a transaction id, "tok" as the session token, and 3 as the heart count that bad replies
    // must leave alone.
    void SetUp() override {
        useHeadlessClock();
        g::urlBase = stub.base();
        userInfoData = {{"id", 77}, {"token", "tok"}, {"item", 3}};
        subscription = shop_model().addEventListener(recorder);
    }
    // The handler, network clients, timers and clock are app-wide and outlive the fixture. The
    // subscription goes first so that cancelling cannot report into the recorder, and the refill
    // handler is dropped because a test may have bound it to its own local variable.
    void TearDown() override {
        subscription.reset();
        transaction::setRefillOwedHandler({});
        fnetwork().cancelAll();
        eng::http().cancelAll();
        eng::timers().cancelAll();
        eng::clock().useReal();
    }
    fs::path record(const std::string& token) const { return folders.documents() / "deal" / (token + ".json"); }
    // Takes the entry name as it is, unlike record(), so that files without ".json" or with a
    // leading dot can be laid down too.
    void writeRecord(const std::string& entry, const std::string& text) const {
        fs::create_directories(folders.documents() / "deal");
        ASSERT_TRUE(eng::writeFileAtomic(folders.documents() / "deal" / entry, text));
    }
    // Both conditions are needed: the count alone would stop before the last reply was handled,
    // and an empty flight list is also true before the first request leaves. Running out of time
    // is not reported here.
    void settle(size_t requests) {
        runFrames(60000, [&] { return stub.requests().size() >= requests && fnetwork().inFlight() == 0; });
    }

    TempFolders folders;
    // deletable as the test asks for it through the deal token ("keep-false" ...).
    StubServer stub{[](const SeenRequest& seen, int, httplib::Response& res) {
        eng::Json reply = {{"result", true}};
        const std::string token = fieldOf(seen, "deal_token");
        // The prefix of the token picks the reply: false, the text "true" instead of a boolean, no
        // field at all, or consent that names another token. Any other token gets consent for
        // itself.
        if (token.starts_with("keep-false")) reply["deletable"] = false;
        else if (token.starts_with("keep-text")) reply["deletable"] = "true";
        else if (token.starts_with("keep-missing")) ;
        else if (token.starts_with("other")) reply.update({{"deletable", true}, {"deal_token", "someone-else"}});
        else reply.update({{"deletable", true}, {"deal_token", token}});
        res.set_content(reply.dump(), "application/json");
    }};
    // Declared ahead of the recorder and the subscription, so it is destroyed after both and an
    // event cannot reach a dead vector.
    std::vector<Event> events;
    Listener recorder = makeListener([this](const Event& e) { events.push_back(e); });
    Subscription subscription;
};

// The draw of a transaction id, found by trying every value it can take.
std::optional<int> drawOf(const std::string& id, const std::string& prefix) {
    // Tries 0 to 1,000,000, both ends included, so a miss costs 1,000,001 digests. No match means
    // that the id was not built from the given prefix.
    for (int n = 0; n <= 1'000'000; ++n)
        if (eng::sha256Hex(prefix + std::to_string(n)) == id) return n;
    return std::nullopt;
}

} // namespace

TEST_F(Journal, TransactionIdDigestsTimePaddedCountUserAndADraw) {
    // The virtual clock moves with the frames and none run here, so new_() sees the same second as
    // this line.
    const std::string time = std::to_string(eng::clock().epochSeconds());
    struct Case {
        eng::Json count;
        std::string digits;
    } cases[] = {{7, "000000007"}, {"12", "000000012"}, {1234567890, "1234567890"}};
    // The digested text is time, count, user id and draw in a row. A count of 7 is padded to nine
    // digits, "12" is accepted as text, and the ten digits of 1234567890 stay whole. For 7 the
    // prefix is the time followed by 00000000777.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        eng::Json id = transaction::new_(c.count);
        ASSERT_TRUE(id.is_string());
        EXPECT_EQ(id.get<std::string>().size(), 64u);
        EXPECT_TRUE(drawOf(id, time + c.digits + "77").has_value());
    }
    // Time, count and user are the same in both calls, so only the draw can tell the two ids
    // apart.
    EXPECT_NE(transaction::new_(7), transaction::new_(7));
    // Without a user id there is no transaction id: the answer is the number -1, which save()
    // refuses further down in the next test.
    userInfoData.erase("id");
    EXPECT_EQ(transaction::new_(7), -1);
}

TEST_F(Journal, SaveWritesOneRecordPerDealTokenAndRefusesBadInput) {
    EXPECT_EQ(transaction::save("tid-1", "tok_A-1"), 0);
    const std::string first = *eng::readFile(record("tok_A-1"));
    EXPECT_EQ(eng::parseJson(first), (eng::Json{{"transaction_id", "tid-1"}, {"deal_token", "tok_A-1"}}));
    // A second save for the same token keeps the first transaction id.
    EXPECT_EQ(transaction::save("tid-2", "tok_A-1"), -1);
    EXPECT_EQ(*eng::readFile(record("tok_A-1")), first);

    // The token becomes a file name, so a path step, a slash, a dot, an empty text and values that
    // are not text are all refused before anything is written.
    for (const eng::Json& token : {eng::Json("../escape"), eng::Json("a/b"), eng::Json("x.json"), eng::Json(""),
                                   eng::Json(), eng::Json(5)})
        EXPECT_EQ(transaction::save("tid", token), -1) << token;
    EXPECT_EQ(transaction::save(eng::Json(), "tok2"), -1);
    // This is what new_() returns on failure, so passing its result on unchecked cannot create a
    // record.
    EXPECT_EQ(transaction::save(-1, "tok2"), -1);
    // Joined to the deal folder as it stands, "../escape" would have landed here, one level up.
    EXPECT_FALSE(fs::exists(folders.documents() / "escape.json"));
    EXPECT_FALSE(fs::exists(record("tok2")));

    transaction::destroy("tok_A-1");
    EXPECT_FALSE(fs::exists(record("tok_A-1")));
    transaction::destroy("tok_A-1");  // already gone: no error
    writeText("victim.json", "keep");
    // The same rule holds for deleting: followed literally, this token would lead from the deal
    // folder to the file just written.
    transaction::destroy("../victim");
    EXPECT_TRUE(fs::exists(folders.documents() / "victim.json"));
}

TEST_F(Journal, CheckSendsNothingForAnEmptyFolderAndCreatesAMissingOne) {
    transaction::check();
    EXPECT_TRUE(fs::is_directory(folders.documents() / "deal"));
    writeRecord(".DS_Store", "x");
    // The content is a complete record, so it is the name alone that keeps this entry from being
    // replayed.
    writeRecord(".abc.json.tmp123456", R"({"transaction_id":"t","deal_token":"abc"})");
    transaction::check();
    // Gives a wrongly started request time to arrive before the stub is checked.
    runFrames(500);
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(Journal, CheckReplaysEveryRecordAndDeletesOnlyWhatTheReplyDeclaresDeletable) {
    for (std::string token : {"gone-1", "keep-false", "keep-text", "keep-missing", "other"})
        writeRecord(token + ".json", eng::Json{{"transaction_id", "tid-" + token}, {"deal_token", token}}.dump());
    writeRecord("noext", R"({"transaction_id":"tid-noext","deal_token":"noext"})");
    writeRecord("someone-else.json", R"({"transaction_id":"tid-x","deal_token":"someone-else"})");
    // One record is valid JSON without a deal token, the other breaks off in the middle of a key.
    // Neither can be sent, but they are treated differently below.
    writeRecord("partial.json", R"({"transaction_id":"tid-p"})");
    writeRecord("cut.json", R"({"transaction_id":"tid-c","deal_tok)");

    transaction::check();
    // Seven are expected: five from the loop, "noext" and "someone-else". The 200 that follow
    // would let an eighth show up.
    settle(7);
    runFrames(200);

    auto requests = stub.requests();
    std::set<std::string> sent;
    for (auto& r : requests) {
        EXPECT_EQ(r.path, "/side/bloomreap/deal/restore.php");
        EXPECT_EQ(fieldOf(r, "token"), "tok");
        EXPECT_EQ(fieldOf(r, "uid"), "77");
        const std::string token = fieldOf(r, "deal_token");
        // The record of "someone-else" was written with the id "tid-x"; in the others the id
        // repeats the token.
        EXPECT_EQ(fieldOf(r, "transaction_id"), "tid-" + (token == "someone-else" ? std::string("x") : token));
        sent.insert(fieldOf(r, "deal_token"));
    }
    EXPECT_EQ(sent, (std::set<std::string>{"gone-1", "keep-false", "keep-text", "keep-missing", "other", "noext",
                                           "someone-else"}));
    EXPECT_FALSE(fs::exists(record("gone-1")));
    // A record without ".json" is replayed too; the reply deletes "noext.json", which is not it.
    EXPECT_TRUE(fs::exists(folders.documents() / "deal" / "noext"));
    EXPECT_TRUE(fs::exists(record("keep-false")));
    EXPECT_TRUE(fs::exists(record("keep-text")));
    EXPECT_TRUE(fs::exists(record("keep-missing")));
    // The reply names the record it deletes, even one other than the record sent.
    EXPECT_TRUE(fs::exists(record("other")));
    EXPECT_FALSE(fs::exists(record("someone-else")));
    // Incomplete records stay; a record that is not JSON is set aside under a name that says so.
    EXPECT_TRUE(fs::exists(record("partial")));
    EXPECT_FALSE(fs::exists(record("cut")));
    // The name goes on after "damaged-", so the folder is searched by prefix instead of for one
    // fixed path.
    bool asideFound = false;
    for (auto& entry : fs::directory_iterator(folders.documents() / transaction::damagedDir))
        asideFound |= entry.path().filename().string().starts_with("cut.json.damaged-");
    EXPECT_TRUE(asideFound);
}

TEST_F(Journal, AMarkedRecordRefillsTheFieldInsteadOfAskingForTheHeartBack) {
    int refills = 0;
    transaction::setRefillOwedHandler([&] { ++refills; });
    // The record has to exist before it can be marked; for a token without one, markRefillOwed()
    // returns false.
    ASSERT_EQ(transaction::save("tid-m", "marked"), 0);
    ASSERT_TRUE(transaction::markRefillOwed("marked"));
    EXPECT_FALSE(transaction::markRefillOwed("absent"));
    // A marked record is settled locally: the handler runs once, the record goes, and no restore
    // request is sent.
    transaction::check();
    runFrames(300);
    EXPECT_EQ(refills, 1);
    EXPECT_FALSE(fs::exists(record("marked")));
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(Journal, ItemRepliesUpdateTheHeldCountOnlyWithAPositiveMyItem) {
    // The count starts at 3 in every round. 5 and the text "4" replace it, while 0, "lots" and a
    // missing field leave it at 3.
    struct Case {
        eng::Json myItem;
        eng::Json expected;
    } cases[] = {{5, 5}, {"4", 4}, {0, 3}, {"lots", 3}, {eng::Json(), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.myItem.dump());
        userInfoData["item"] = 3;
        // The reply refers to the current case, so the wait for the event below also keeps the
        // round alive until the stub has answered.
        stub.setReply([&](const SeenRequest&, int, httplib::Response& res) {
            eng::Json reply = {{"result", true}, {"deal_token", "d"}, {"consume_count", 0}};
            // For the null case the field is left out altogether, not sent as null.
            if (!c.myItem.is_null()) reply["my_item"] = c.myItem;
            res.set_content(reply.dump(), "application/json");
        });
        events.clear();
        shop_model().consumeInit();
        runFrames(3000, [&] { return !events.empty(); });
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "shop_model-consumeInit");
        EXPECT_EQ(events[0]["phase"], true);
        EXPECT_EQ(userInfoData["item"], c.expected);
    }
    auto sent = stub.requests();
    EXPECT_EQ(sent.back().path, "/side/bloomreap/item/get_item.php");
    EXPECT_EQ(fieldOf(sent.back(), "product_id"), "2");
}

TEST_F(Journal, IncentiveCallsSendTheirFieldsAndRewardNeedsAProductId) {
    shop_model().share();
    shop_model().share("avatar3");
    // A null product id sends nothing, which is why five calls make four requests.
    shop_model().reward(eng::Json());
    shop_model().reward("garden_story");
    shop_model().review();
    settle(4);
    std::vector<std::string> lines;
    // The 16 characters cut off are "/side/bloomreap/". The lines are sorted afterwards because
    // the order in which the requests arrive is not fixed.
    for (auto& r : stub.requests())
        lines.push_back(r.path.substr(16) + " type=" + fieldOf(r, "type") + " product_id=" + fieldOf(r, "product_id"));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"incentive/review.php type=<absent> product_id=<absent>",
                                               "incentive/reward.php type=<absent> product_id=garden_story",
                                               "incentive/share.php type=<absent> product_id=<absent>",
                                               "incentive/share.php type=avatar3 product_id=<absent>"}));
}

// Against the real server: a spend, a refused one whose record the next start-up settles, and the
// refund of a spend whose reply was lost.
class JournalOnRealServer : public ::testing::Test {
protected:
    // Where the server cannot be started the tests are skipped, not failed. Otherwise the account
    // data is emptied and filled by a real registration, which leaves a new player with 3 hearts.
    void SetUp() override {
        useHeadlessClock();
        std::string why;
        if (!server.start(&why)) GTEST_SKIP() << why;
        g::urlBase = server.base();
        g::userInfoDataFile = "userInfo.text";
        userInfoData = eng::Json::object();
        ASSERT_TRUE(registerAccount());
        subscription = shop_model().addEventListener(recorder);
    }
    void TearDown() override {
        subscription.reset();
        fnetwork().cancelAll();
        eng::http().cancelAll();
        eng::timers().cancelAll();
        eng::clock().useReal();
    }
    // Looks only at events recorded after the call, so a second wait for the same name cannot pick
    // up the earlier answer. Call it right after the request, before any frames run. On a timeout
    // it records a failure and returns an empty event.
    Event waitFor(const std::string& name) {
        size_t from = events.size();
        runFrames(10000, [&] {
            for (size_t i = from; i < events.size(); ++i)
                if (events[i].name == name) return true;
            return false;
        });
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].name == name) return events[i];
        ADD_FAILURE() << "no " << name;
        return Event();
    }
    // The error code keeps a missing deal folder from throwing; it simply counts as 0 records.
    size_t records() const {
        size_t n = 0;
        std::error_code ec;
        for (fs::directory_iterator it(folders.documents() / "deal", ec), end; !ec && it != end; it.increment(ec)) ++n;
        return n;
    }
    void waitForNoRecords() {
        runFrames(10000, [&] { return records() == 0 && fnetwork().inFlight() == 0; });
    }

    TempFolders folders;
    RealServer server;
    std::vector<Event> events;
    Listener recorder = makeListener([this](const Event& e) { events.push_back(e); });
    Subscription subscription;
};

TEST_F(JournalOnRealServer, ASpendSucceedsOnceAndItsTokenCannotSpendAgain) {
    EXPECT_EQ(userInfoData["item"], 3);
    shop_model().consumeInit();
    Event init = waitFor("shop_model-consumeInit");
    const eng::Json token = init["data"]["deal_token"];
    const eng::Json count = init["data"]["consume_count"];
    ASSERT_TRUE(token.is_string());

    // The order matters: the id is built from the count the server gave, the record is saved
    // before the spend is sent, and it is destroyed after success. A reply lost in between
    // therefore leaves a record to replay.
    eng::Json id = transaction::new_(count);
    ASSERT_EQ(transaction::save(id, token), 0);
    // The -1 takes one heart, so the held count goes from 3 to 2.
    shop_model().consumeUnmanaged(-1, id, token);
    Event spent = waitFor("shop_model-consumeUnmanaged");
    EXPECT_EQ(spent["phase"], "success");
    EXPECT_EQ(userInfoData["item"], 2);
    transaction::destroy(token.get<std::string>());
    EXPECT_EQ(records(), 0u);

    // The settled token never gets a record again: restored, it would give back the refilled heart.
    eng::Json again = transaction::new_(count);
    EXPECT_EQ(transaction::save(again, token), -1);
    EXPECT_EQ(records(), 0u);
    // A copy of a spend with it is refused by the server all the same.
    shop_model().consumeUnmanaged(-1, again, token);
    Event refused = waitFor("shop_model-consumeUnmanaged");
    EXPECT_EQ(refused["data"]["reason"], "Fatal error already purchased");
    EXPECT_EQ(refused["deal_token"], token) << "the event names the token its request carried";
    // The journal is empty by now, so the replay has nothing to send and the count stays at 2.
    transaction::check();
    runFrames(100);
    EXPECT_EQ(fnetwork().inFlight(), 0u);
    EXPECT_EQ(userInfoData["item"], 2);
}

TEST_F(JournalOnRealServer, ASpendWhoseReplyWasLostIsRefundedExactlyOnceByTheNextStartUp) {
    shop_model().consumeInit();
    Event init = waitFor("shop_model-consumeInit");
    const eng::Json token = init["data"]["deal_token"];
    eng::Json id = transaction::new_(init["data"]["consume_count"]);
    ASSERT_EQ(transaction::save(id, token), 0);
    shop_model().consumeUnmanaged(-1, id, token);
    // Runs until the server has answered the spend. The record stays because destroy() is not
    // called, just as after a lost reply.
    runFrames(10000, [&] { return fnetwork().inFlight() == 0; });
    subscription.reset();  // the reply "never reached" the game
    EXPECT_EQ(records(), 1u);

    transaction::check();
    transaction::check();  // both sign-in notices of a returning player replay the journal
    waitForNoRecords();
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(userInfoData["item"], 3);  // the heart came back, once

    subscription = shop_model().addEventListener(recorder);
    // Asks the server for its own count, which shows that the heart came back there and not just
    // in the game's memory.
    shop_model().consumeInit();
    EXPECT_EQ(waitFor("shop_model-consumeInit")["data"]["my_item"], 3);
}
