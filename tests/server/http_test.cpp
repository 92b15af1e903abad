// bloomreap-server through real HTTP on a loopback port: every endpoint's main path and its
// refusals, the client's exact request bodies, concurrency, restore, bad requests, pages, the log,
// the operator command and shutdown. Each test runs against SQLite and against PostgreSQL.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <functional>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "support.h"

using namespace brtest;

namespace {

// The pair of credentials the server hands out at registration. Tests copy one and change one half
// to make a wrong login, as in Account{a.uid, b.token}. auth() turns it into the token and uid
// form fields that the account endpoints check.
struct Account {
    int64_t uid = 0;
    std::string token;
    Fields auth() const { return {{"token", token}, {"uid", std::to_string(uid)}}; }
};

// Formats the local date as YYYYMMDD, moved by offsetDays steps of 86400 seconds. With -1 on 1
// March 2023 it gives 20230228. The share test builds its dated types from this, so the result
// depends on the time zone the test process runs in.
std::string today(int offsetDays = 0) {
    std::time_t t = std::time(nullptr) + offsetDays * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

// Takes the first list by value, so the caller's fields stay as they were. Fields are appended,
// not replaced: a name already in f is then sent twice, which the duplicate field case below
// depends on.
Fields with(Fields f, const Fields& more) {
    f.insert(f.end(), more.begin(), more.end());
    return f;
}

// Each call makes a new id. A test that means to repeat a transaction has to keep the value and
// pass it again, because a second call stands for a different spend.
std::string txid() { return randomHex(32); }

// Fixture whose parameter names the database backend. One server per backend is shared by the
// tests of the suite and its data are not reset between them, so a test registers its own accounts
// and compares totals before and after instead of expecting absolute numbers.
class Api : public ::testing::TestWithParam<std::string> {
protected:
    // A function-local static, so the map exists from first use and outlives the single fixture
    // objects, which googletest creates anew for each test. It owns the servers; srv merely points
    // into it.
    static std::map<std::string, std::unique_ptr<Server>>& servers() {
        static std::map<std::string, std::unique_ptr<Server>> s;
        return s;
    }
    // Creates the database on the first call and remembers its address. Later calls must return
    // the same one, or the operator command and second servers would look at an empty database
    // instead of the one the shared server writes to.
    static std::string dbUrl(const std::string& backend) {
        static std::map<std::string, std::string> urls;
        if (!urls.count(backend)) urls[backend] = PgCluster::instance().createDatabase("bloomreap_test");
        return urls[backend];
    }

    // Skipping comes first, so that no server is started for a backend that is not there.
    // GTEST_SKIP returns from here and the test body does not run, which matters because srv is
    // still null at that point.
    void SetUp() override {
        if (GetParam() == "postgresql" && PgCluster::instance().url().empty())
            GTEST_SKIP() << "PostgreSQL variant skipped: " << PgCluster::instance().why();
        // Taken by reference: the assignment below stores the new server in the map, where the
        // next test with the same parameter finds it running.
        auto& s = servers()[GetParam()];
        if (!s) s = std::make_unique<Server>(extraArgs());
        srv = s.get();
    }
    // Both backends belong to one suite, so their servers live side by side until this runs.
    // Clearing the map here ends them while googletest is still running, not during static
    // destruction at exit.
    static void TearDownTestSuite() { servers().clear(); }

    // For SQLite nothing is passed and the server uses the database in its own data directory, the
    // file that dbArgs() names explicitly for other processes.
    std::vector<std::string> extraArgs() const {
        if (GetParam() == "postgresql") return {"--db", dbUrl(GetParam())};
        return {};
    }
    // Arguments for a second server process on the same database.
    std::vector<std::string> dbArgs() const {
        // The SQLite branch below reads srv, so this may be called only after SetUp has set it.
        if (GetParam() == "postgresql") return {"--db", dbUrl(GetParam())};
        return {"--db", "sqlite:" + srv->dataDir() + "/bloomreap.sqlite3"};
    }

    // Game-level refusals also come back as status 200, with the reason in the JSON, so this
    // helper expects 200 even in tests of refused input. Tests that expect a 4xx status use
    // srv->post or srv->postRaw directly. The check does not stop the test; the body is returned
    // either way.
    json call(const std::string& endpoint, const Fields& f) const {
        Reply r = srv->post(endpoint, f);
        EXPECT_EQ(r.status, 200) << endpoint << ": " << r.body << "\n" << srv->errorLines();
        return r.j();
    }
    // Gives a test a player of its own, with the default three hearts, no spends and no incentives
    // taken. A reply without a usable profile makes get<>() throw, which fails the test at this
    // point instead of letting it go on with uid 0.
    Account registerAccount() const {
        json r = call("user/register.php", {{"app_ver", "1"}, {"platform", "Android"}, {"model", "Pixel 7"},
                                            {"platform_ver", "14"}, {"__device_id", "test-device"}});
        Account a;
        a.uid = r["profile"]["uid"].get<int64_t>();
        a.token = r["profile"]["token"].get<std::string>();
        return a;
    }
    // The usual source of a deal token: reading it repeatedly gives the same open token until a
    // spend uses it or a restore voids it. Tests therefore call this again after each change to
    // learn the current state.
    json getItem(const Account& a) const { return call("item/get_item.php", with(a.auth(), {{"product_id", "2"}})); }
    // The transaction id and the deal token are separate arguments so that a test can repeat one
    // and change the other. Same id and same token is a retry; a new id with the same token is a
    // second spend attempt.
    json consume(const Account& a, const std::string& tx, const std::string& deal) const {
        return call("item/consume_unmanaged.php",
                    with(a.auth(), {{"product_id", "-1"}, {"transaction_id", tx}, {"deal_token", deal}}));
    }
    // Settles one (transaction id, deal token) record. Depending on what happened to the token, it
    // gives a heart back, finds it already given back, or voids the token so that a late spend
    // cannot use it.
    json restore(const Account& a, const std::string& tx, const std::string& deal) const {
        return call("deal/restore.php", with(a.auth(), {{"transaction_id", tx}, {"deal_token", deal}}));
    }
    // Asks the server each time, so it shows the stored balance and not a number taken from an
    // earlier reply.
    int64_t hearts(const Account& a) const { return getItem(a)["my_item"].get<int64_t>(); }
    // Checks the books through the operator command on the same database, independently of what
    // the running server replies. It covers the accounts of earlier tests as well, so ok here
    // speaks for more than the calling test.
    json ledger() const {
        std::string out;
        std::vector<std::string> args = {"check-ledger", "--log", "off"};
        for (auto& x : dbArgs()) args.push_back(x);
        int rc = admin(args, out);
        // With exceptions off, output that is not JSON becomes a discarded value. The exit code
        // check below then gets to print the raw output, which an exception here would hide.
        json j = json::parse(out, nullptr, false);
        EXPECT_EQ(rc, 0) << out;
        return j;
    }

    // Borrowed from servers(). Tests must not stop this server, since later tests share it; those
    // that test shutdown or another configuration start their own.
    Server* srv = nullptr;
};

} // namespace

// The lambda makes the parameter the end of the test name, as in
// Backends/Api.UppercaseTokenIsTheSameToken/sqlite. Such names may hold only letters, digits and
// underscores and must be unique, so a new value here has to follow that as well.
INSTANTIATE_TEST_SUITE_P(Backends, Api, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// ---- accounts ---------------------------------------------------------------------------------

TEST_P(Api, RegisterGivesAProfile) {
    json r = call("user/register.php", {{"app_ver", "1"}, {"platform", "iPhone OS"}, {"model", "iPhone12,1"},
                                        {"platform_ver", "17.1"}, {"__device_id", "0B5E-4A"}});
    EXPECT_EQ(r["result"], true);
    EXPECT_EQ(r["type"], "register");
    const json& p = r["profile"];
    EXPECT_TRUE(p["uid"].is_number_integer());
    EXPECT_GT(p["uid"].get<int64_t>(), 0);
    ASSERT_TRUE(p["token"].is_string());
    // regex_match must cover the whole string, so this demands exactly 64 lower-case hex digits,
    // not merely 64 somewhere inside a longer token.
    EXPECT_TRUE(std::regex_match(p["token"].get<std::string>(), std::regex("[0-9a-f]{64}")));
    // Three starting hearts are the base of the heart counts in the tests below. Changing that
    // default breaks their expected numbers.
    EXPECT_EQ(p["item"], 3);
    EXPECT_EQ(p["is_incentive"], true);
    EXPECT_EQ(p["ads_type"], "banner");
    EXPECT_EQ(p["interstitial"], 1);  // adverts start in phase 2
    EXPECT_EQ(p["ads_stage"], 1);
    EXPECT_EQ(p["recover_type"], "reward");
    EXPECT_EQ(p["is_tested"], false);
    // Nothing at the top level that the client's request module would act on.
    EXPECT_FALSE(r.contains("ads_type"));
    EXPECT_FALSE(r.contains("remote_popup"));
    EXPECT_FALSE(r.contains("forced_logout"));
    // A second registration with different device details: neither the uid nor the token may
    // repeat.
    Account b = registerAccount();
    EXPECT_NE(b.uid, p["uid"].get<int64_t>());
    EXPECT_NE(b.token, p["token"].get<std::string>());
}

// A false token, another player's token, an unknown uid and a token of the wrong length all get
// the same reason, so the reply does not tell whether a uid exists.
TEST_P(Api, InitChecksUidAndToken) {
    Account a = registerAccount();
    json r = call("user/init.php", with(a.auth(), {{"app_ver", "1"}, {"platform", "Android"}, {"model", "Pixel 7"},
                                                   {"platform_ver", "14"}, {"device_id", "test-device"}}));
    EXPECT_EQ(r["result"], true);
    EXPECT_EQ(r["type"], "init");
    EXPECT_EQ(r["profile"]["uid"], a.uid);
    EXPECT_EQ(r["profile"]["token"], a.token);
    EXPECT_EQ(r["profile"]["item"], 3);

    Account wrong = a;
    // Swaps the first digit for another hex digit. The token keeps its length and alphabet, so the
    // refusal has to come from comparing it with the account's token and not from a format check.
    wrong.token[0] = wrong.token[0] == 'a' ? 'b' : 'a';
    json w = call("user/init.php", wrong.auth());
    EXPECT_EQ(w["result"], false);
    EXPECT_EQ(w["reason"], "invalid token");
    EXPECT_FALSE(w.contains("profile"));

    // Here the token is genuine but belongs to someone else. It must count only together with its
    // own uid, not merely exist.
    Account other = registerAccount();
    Account swapped{a.uid, other.token};
    EXPECT_EQ(call("user/init.php", swapped.auth())["reason"], "invalid token");
    Account nobody{999999999, a.token};
    EXPECT_EQ(call("user/init.php", nobody.auth())["reason"], "invalid token");
    EXPECT_EQ(call("user/init.php", {{"uid", std::to_string(a.uid)}, {"token", "short"}})["reason"], "invalid token");
    EXPECT_EQ(call("user/init.php", {{"uid", std::to_string(a.uid)}})["result"], false);
    EXPECT_EQ(call("user/init.php", {{"token", a.token}})["result"], false);
}

// Registration hands out lower-case hex, and the login must compare regardless of case. Digits are
// untouched by toupper; only a to f change.
TEST_P(Api, UppercaseTokenIsTheSameToken) {
    Account a = registerAccount();
    std::string upper = a.token;
    // The inner cast is needed because toupper is undefined for negative values other than EOF,
    // which a plain char may hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(call("user/init.php", Account{a.uid, upper}.auth())["result"], true);
}

// ---- items and spends -------------------------------------------------------------------------

TEST_P(Api, GetItemGivesCountAndAnOpenDealToken) {
    Account a = registerAccount();
    json r = getItem(a);
    EXPECT_EQ(r["result"], true);
    EXPECT_EQ(r["my_item"], 3);
    EXPECT_EQ(r["consume_count"], 0);
    // A hard check, as the line below converts the value to a string and would throw on any other
    // type.
    ASSERT_TRUE(r["deal_token"].is_string());
    EXPECT_TRUE(std::regex_match(r["deal_token"].get<std::string>(), std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(getItem(a)["deal_token"], r["deal_token"]);  // the same open token until it is used
    // product id is optional; a wrong token is refused
    EXPECT_EQ(call("item/get_item.php", a.auth())["deal_token"], r["deal_token"]);
    // Well formed, 64 hex digits, but not this account's token, so it gets past any format check
    // and must fail as a login.
    Account wrong{a.uid, std::string(64, '0')};
    EXPECT_EQ(call("item/get_item.php", wrong.auth())["reason"], "invalid token");
    EXPECT_EQ(call("item/get_item.php", with(a.auth(), {{"product_id", "two"}}))["result"], false);
}

// One heart goes, 3 to 2, however often the same request arrives. The first reply is kept whole in
// r, and the repeats must equal it in full, next_deal_token included, so that a client that lost
// the reply can carry on with the right token.
TEST_P(Api, ConsumeSpendsOneHeartAndARetryGetsTheSameReply) {
    Account a = registerAccount();
    std::string deal = getItem(a)["deal_token"];
    std::string tx = txid();
    json r = consume(a, tx, deal);
    EXPECT_EQ(r["result"], "success");
    EXPECT_EQ(r["my_item"], 2);
    EXPECT_EQ(r["consume_count"], 1);
    ASSERT_TRUE(r["next_deal_token"].is_string());
    EXPECT_NE(r["next_deal_token"], deal);
    // The same transaction sent again (a reply that was lost): the same reply, nothing spent.
    EXPECT_EQ(consume(a, tx, deal), r);
    // The id in upper case must be recognised as the same transaction. If ids were compared by
    // their letters as sent, this would count as a new spend on a used token.
    std::string upperTx = tx;
    for (char& c : upperTx) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(consume(a, upperTx, deal), r);
    // Three requests have been sent by now. A count of 2 hearts and 1 spend shows that neither
    // repeat was charged, and the open token is the one the first reply announced.
    json g = getItem(a);
    EXPECT_EQ(g["my_item"], 2);
    EXPECT_EQ(g["consume_count"], 1);
    EXPECT_EQ(g["deal_token"], r["next_deal_token"]);
    // The next spend with the next deal token.
    json r2 = consume(a, txid(), r["next_deal_token"]);
    EXPECT_EQ(r2["result"], "success");
    EXPECT_EQ(r2["my_item"], 1);
    EXPECT_EQ(r2["consume_count"], 2);
}

// The second attempt has a new transaction id, so it cannot pass as a retry; it is the used deal
// token that gets it refused. One heart is gone, 3 to 2.
TEST_P(Api, ConsumeWithAUsedDealTokenIsAlreadyPurchased) {
    Account a = registerAccount();
    std::string deal = getItem(a)["deal_token"];
    EXPECT_EQ(consume(a, txid(), deal)["result"], "success");
    json r = consume(a, txid(), deal);
    EXPECT_EQ(r["result"], "failed");
    EXPECT_EQ(r["reason"], "Fatal error already purchased");
    EXPECT_EQ(hearts(a), 2);
}

TEST_P(Api, ConsumeWithoutHeartsIsNotEnough) {
    Account a = registerAccount();
    std::string deal = getItem(a)["deal_token"];
    // Walks the chain of tokens: each successful spend returns the next token, and only that one
    // works for the following spend. After three rounds the account is at 0 and deal holds an
    // open, unused token.
    for (int i = 0; i < 3; ++i) {
        json r = consume(a, txid(), deal);
        ASSERT_EQ(r["result"], "success");
        deal = r["next_deal_token"];
    }
    // Token and id are both good here, so the empty balance is the only ground for refusal. The
    // refusal must leave the token open and the spend count at 3.
    json r = consume(a, txid(), deal);
    EXPECT_EQ(r["result"], "failed");
    EXPECT_EQ(r["reason"], "Fatal error item is not enough");
    json g = getItem(a);
    EXPECT_EQ(g["my_item"], 0);
    EXPECT_EQ(g["consume_count"], 3);
    EXPECT_EQ(g["deal_token"], deal);  // the open token stays open
}

// Each refused request is wrong in one respect, and account a must still hold 3 hearts at the end.
// A token of another account gets the same reason as one that was never issued.
TEST_P(Api, ConsumeRefusesForeignAndUnknownDealTokens) {
    Account a = registerAccount();
    Account b = registerAccount();
    std::string bDeal = getItem(b)["deal_token"];
    EXPECT_EQ(consume(a, txid(), bDeal)["reason"], "Fatal error invalid deal token");
    EXPECT_EQ(consume(a, txid(), randomHex(16))["reason"], "Fatal error invalid deal token");
    EXPECT_EQ(consume(a, txid(), "not-a-token")["result"], false);
    EXPECT_EQ(call("item/consume_unmanaged.php",
                   with(a.auth(), {{"product_id", "-1"}, {"transaction_id", "12ab"}, {"deal_token", bDeal}}))["result"],
              false);
    EXPECT_EQ(call("item/consume_unmanaged.php", with(a.auth(), {{"product_id", "5"}, {"transaction_id", txid()},
                                                                   {"deal_token", (std::string)getItem(a)["deal_token"]}}))["reason"],
              "Fatal error unknown product");
    // A transaction id of another account cannot be taken over.
    std::string tx = txid();
    // bDeal was offered by account a above and refused. That it still works for b shows that a
    // refused foreign attempt does not use up the token.
    EXPECT_EQ(consume(b, tx, bDeal)["result"], "success");
    // Account a uses its own open token here, so the refusal can come only from the transaction
    // id, which b has already spent under.
    EXPECT_EQ(consume(a, tx, (std::string)getItem(a)["deal_token"])["reason"], "Fatal error already purchased");
    EXPECT_EQ(hearts(a), 3);
    EXPECT_EQ(hearts(b), 2);
    Account wrong{a.uid, b.token};
    EXPECT_EQ(consume(wrong, txid(), (std::string)getItem(a)["deal_token"])["reason"], "invalid token");
    EXPECT_EQ(hearts(a), 3);  // a wrong token with the open deal token spends nothing
}

// Runs call(0) and call(1) on two threads released at the same moment; returns their replies.
static std::array<json, 2> twoAtOnce(const std::function<json(int)>& call) {
    std::array<json, 2> replies;
    std::atomic<int> ready{0};
    std::thread t[2];
    for (int i = 0; i < 2; ++i)
        t[i] = std::thread([&, i] {
            // Each thread reports in and then spins until both have done so. Spinning instead of
            // sleeping keeps the two calls close together, which is what makes the requests likely
            // to overlap in the server.
            ready++;
            while (ready.load() < 2) {
            }
            // Each thread writes to its own slot, so no lock is needed; the joins below make both
            // results visible to the caller.
            replies[i] = call(i);
        });
    for (auto& th : t) th.join();
    return replies;
}

// Both threads share the token but draw their own transaction ids, so neither is a retry of the
// other. Ten rounds with a new account each time, because one round may happen to run one after
// the other.
TEST_P(Api, TwoSpendsWithOneDealTokenAtOnceGiveExactlyOneSuccess) {
    for (int round = 0; round < 10; ++round) {
        Account a = registerAccount();
        std::string deal = getItem(a)["deal_token"];
        auto replies = twoAtOnce([&](int) { return consume(a, txid(), deal); });
        // Any other outcome, such as an unexpected reason, raises neither counter and so fails the
        // two checks of 1 below.
        int success = 0, already = 0;
        for (auto& r : replies) {
            if (r["result"] == "success") ++success;
            else if (r["reason"] == "Fatal error already purchased") ++already;
        }
        EXPECT_EQ(success, 1) << replies[0] << replies[1];
        EXPECT_EQ(already, 1);
        EXPECT_EQ(hearts(a), 2);
    }
}

// Both spends pass the first check (the id is new to both); the one that loses the id at the write
// is refused and keeps its heart, its spend count and its open deal token.
TEST_P(Api, TwoAccountsSpendingOneTransactionIdAtOnceGiveOneSuccess) {
    for (int round = 0; round < 10; ++round) {
        // Two accounts, each with its own open token: the transaction id is the only thing they
        // compete for.
        Account accounts[2] = {registerAccount(), registerAccount()};
        std::string deals[2] = {getItem(accounts[0])["deal_token"], getItem(accounts[1])["deal_token"]};
        const std::string tx = txid();
        auto replies = twoAtOnce([&](int i) { return consume(accounts[i], tx, deals[i]); });
        // Only a guess from the first reply. If both failed, index 1 is picked and the assertion
        // below catches it; if both succeeded, the check of the loser's reason does.
        int winner = replies[0]["result"] == "success" ? 0 : 1;
        int loser = 1 - winner;
        ASSERT_EQ(replies[winner]["result"], "success") << replies[0] << replies[1];
        EXPECT_EQ(replies[loser]["reason"], "Fatal error already purchased") << replies[loser];
        EXPECT_EQ(replies[loser]["my_item"], 3);
        // The loser's spend must be undone as a whole: balance, count and open token are read
        // again from the server, since the reply alone would not show a half-finished change.
        json kept = getItem(accounts[loser]);
        EXPECT_EQ(kept["my_item"], 3);
        EXPECT_EQ(kept["consume_count"], 0);
        EXPECT_EQ(kept["deal_token"], deals[loser]);
        EXPECT_EQ(consume(accounts[loser], txid(), deals[loser])["result"], "success");
    }
    EXPECT_EQ(ledger()["ok"], true);
}

// Sixteen threads share four accounts, four threads each with six tries: 24 tries per account for
// 3 hearts. Threads of one account often hold the same token, so the races are between spends as
// well as between reading and spending.
TEST_P(Api, ManySpendsAtOnceNeverGoBelowZeroAndTheLedgerAddsUp) {
    std::vector<Account> accounts;
    for (int i = 0; i < 4; ++i) accounts.push_back(registerAccount());
    std::atomic<int> successes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            const Account& a = accounts[t % accounts.size()];
            // Six tries are more than enough to empty an account. A try fails only when another
            // spend took its token after it was read, or when no hearts are left, and an account
            // allows only three spends in total.
            for (int k = 0; k < 6; ++k) {
                std::string deal = getItem(a)["deal_token"];
                json r = consume(a, txid(), deal);
                if (r["result"] == "success") {
                    successes++;
                    EXPECT_GE(r["my_item"].get<int64_t>(), 0);
                } else {
                    // The two refusals a race may cause: the token was used in between, or the
                    // hearts ran out. Anything else, an invalid token for instance, would mean
                    // that the server lost track of the chain.
                    EXPECT_TRUE(r["reason"] == "Fatal error already purchased" ||
                                r["reason"] == "Fatal error item is not enough")
                        << r;
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(successes.load(), 12);  // 4 accounts x 3 hearts: every heart spent once, no more
    for (const auto& a : accounts) {
        json g = getItem(a);
        EXPECT_EQ(g["my_item"], 0);
        EXPECT_EQ(g["consume_count"], 3);
    }
    // Looks at the stored records, where a spend counted twice or lost would show even if the
    // replies above added up.
    json l = ledger();
    EXPECT_EQ(l["ok"], true) << l.dump(2);
    EXPECT_EQ(l["accounts_below_zero"], 0);
}

// ---- restore ----------------------------------------------------------------------------------

TEST_P(Api, RestoreAfterAnAppliedSpendRefundsOnce) {
    // The balance goes 3, 2 after the spend, 3 after the restore, and stays at 3 for the second
    // restore and the late replay.
    Account a = registerAccount();
    std::string deal = getItem(a)["deal_token"];
    std::string tx = txid();
    ASSERT_EQ(consume(a, tx, deal)["result"], "success");
    EXPECT_EQ(hearts(a), 2);
    // The reply was lost: the journal record (tx, deal) comes back at the next start.
    json r = restore(a, tx, deal);
    EXPECT_EQ(r["deletable"], true);
    EXPECT_EQ(r["deal_token"], deal);
    EXPECT_EQ(hearts(a), 3);
    // The client may send the same record again if this reply is lost too, so a repeat must get
    // the same go-ahead without a second heart.
    json again = restore(a, tx, deal);
    EXPECT_EQ(again["deletable"], true);
    EXPECT_EQ(again["deal_token"], deal);
    EXPECT_EQ(hearts(a), 3);
    // A late copy of the spend itself no longer reports success: its heart came back.
    json replay = consume(a, tx, deal);
    // Before the refund this exact request would have got its success reply again. Answering
    // success now would let the player have both the result of the spend and the heart.
    EXPECT_EQ(replay["result"], "failed");
    EXPECT_EQ(replay["reason"], "Fatal error already purchased");
    EXPECT_EQ(hearts(a), 3);
    // The count records spends that were applied; a refund gives back the heart but does not lower
    // it.
    EXPECT_EQ(getItem(a)["consume_count"], 1);
    EXPECT_EQ(ledger()["ok"], true);
}

TEST_P(Api, RestoreOfASpendThatNeverArrivedVoidsEveryIdOfItsDealToken) {
    Account a = registerAccount();
    // One spend first, so the voided token is the next link of an applied spend's chain.
    ASSERT_EQ(consume(a, txid(), getItem(a)["deal_token"])["result"], "success");
    std::string deal = getItem(a)["deal_token"];
    std::string tx = txid();
    // This id has not reached the server before. The balance stays at 2 as there is no heart to
    // return, but the restore still has to record the outcome, or the spend could arrive later and
    // be charged after the client dropped its record.
    json r = restore(a, tx, deal);
    EXPECT_EQ(r["deletable"], true);
    EXPECT_EQ(r["deal_token"], deal);
    EXPECT_EQ(r["settled"], "not_applied");
    EXPECT_EQ(hearts(a), 2);
    // A late copy of that spend can no longer apply, under its own id or a retry's...
    EXPECT_EQ(consume(a, tx, deal)["reason"], "Fatal error already purchased");
    // The reasons differ by what is recognised: the restored id itself counts as settled, while an
    // unknown id meets a token that is no longer open.
    EXPECT_EQ(consume(a, txid(), deal)["reason"], "Fatal error invalid deal token");
    EXPECT_EQ(hearts(a), 2);
    // ...while the next entry's fresh deal token spends as usual.
    std::string fresh = getItem(a)["deal_token"];
    // The void token must not be handed out again. If get_item kept returning it, the account
    // could never spend again.
    EXPECT_NE(fresh, deal);
    EXPECT_EQ(consume(a, txid(), fresh)["result"], "success");
    EXPECT_EQ(hearts(a), 1);
    EXPECT_EQ(ledger()["ok"], true);
}

// The record keeps the first id tried with its token; whichever attempt applied, the restore of the
// record gives that spend's heart back once.
TEST_P(Api, RestoreSettlesByTheDealTokenWhicheverIdApplied) {
    struct Case {
        const char* name;
        bool firstArrives;  // the first attempt reaches the server after the applied retry
    };
    // In both cases the retry is what spent the heart; they differ only in whether the first id
    // has been seen and refused before the restore asks about it.
    for (const Case& c : {Case{"the first attempt never arrived", false}, Case{"the retry overtook the first", true}}) {
        SCOPED_TRACE(c.name);
        Account a = registerAccount();
        std::string deal = getItem(a)["deal_token"];
        std::string first = txid(), retry = txid();
        // Applied under the retry's id, while the record restored below names the first id. Only
        // the deal token connects the two.
        ASSERT_EQ(consume(a, retry, deal)["result"], "success");
        if (c.firstArrives) {
            EXPECT_EQ(consume(a, first, deal)["reason"], "Fatal error already purchased");
        }
        EXPECT_EQ(hearts(a), 2);
        // A lookup by transaction id alone would find nothing applied under this id and leave the
        // player a heart short. The settlement has to go by the token, 2 back to 3.
        json r = restore(a, first, deal);
        EXPECT_EQ(r["deletable"], true);
        EXPECT_EQ(r["deal_token"], deal);
        EXPECT_EQ(r["settled"], "refunded");
        EXPECT_EQ(hearts(a), 3);
        // After the refund either id leads to the same settled token, so no second heart can be
        // had by asking with the other one.
        for (const std::string& tx : {first, retry}) {
            json again = restore(a, tx, deal);
            EXPECT_EQ(again["deletable"], true);
            EXPECT_EQ(again["settled"], "already_refunded");
        }
        EXPECT_EQ(hearts(a), 3);
        EXPECT_EQ(getItem(a)["consume_count"], 1);
    }
    EXPECT_EQ(ledger()["ok"], true);
}

TEST_P(Api, RestoreRefusesWrongTokensAndMalformedRecords) {
    Account a = registerAccount();
    Account b = registerAccount();
    std::string deal = getItem(a)["deal_token"];
    std::string tx = txid();
    ASSERT_EQ(consume(a, tx, deal)["result"], "success");
    // A failed login says nothing about the record, so the reply must not carry deletable; the
    // spend remains open to a restore with the right token.
    json w = restore(Account{a.uid, b.token}, tx, deal);
    EXPECT_EQ(w["result"], false);
    EXPECT_FALSE(w.contains("deletable"));
    // Another account cannot get a refund for a's spend.
    json other = restore(b, tx, deal);
    // Account b is told that its record is done with, yet no heart moves on either side: a stays
    // at 2 and b at 3.
    EXPECT_EQ(other["deletable"], true);
    EXPECT_EQ(hearts(a), 2);
    EXPECT_EQ(hearts(b), 3);
    json bad = call("deal/restore.php", with(a.auth(), {{"transaction_id", "-1"}, {"deal_token", deal}}));
    EXPECT_EQ(bad["result"], false);
    EXPECT_FALSE(bad.contains("deletable"));
    // A malformed token is refused before anything is settled, and its text is not echoed back in
    // the reply.
    json path = call("deal/restore.php", with(a.auth(), {{"transaction_id", tx}, {"deal_token", "../../x"}}));
    EXPECT_FALSE(path.contains("deletable"));
    EXPECT_FALSE(path.contains("deal_token"));
}

// ---- incentives -------------------------------------------------------------------------------

TEST_P(Api, ShareRewardsEachTypeOnce) {
    Account a = registerAccount();
    // Returns the whole reply, so a test can tell a first grant (success), a repeat (already) and
    // a refusal apart.
    auto share = [&](const std::string& type) { return call("incentive/share.php", with(a.auth(), {{"type", type}})); };
    json r = share("avatar3");
    EXPECT_EQ(r["result"], "success");
    EXPECT_EQ(r["my_item"], 4);
    json again = share("avatar3");
    EXPECT_EQ(again["result"], "already");
    EXPECT_EQ(again["my_item"], 4);
    // The next lines mark out the accepted names: 11 is granted, 12 and 0 are out of range, and 03
    // is refused because a second spelling of avatar3 would earn a second heart.
    EXPECT_EQ(share("avatar11")["result"], "success");
    EXPECT_NE(share("avatar12")["result"], "success");
    EXPECT_NE(share("avatar0")["result"], "success");
    EXPECT_NE(share("avatar03")["result"], "success");
    // Each date is an incentive of its own, so today and yesterday both pay. The window around the
    // server's date stops a client from collecting one for every day of the calendar.
    EXPECT_EQ(share("login_share" + today())["result"], "success");
    EXPECT_EQ(share("login_share" + today())["result"], "already");
    EXPECT_EQ(share("login_share" + today(-1))["result"], "success");  // within a day of the server's date
    EXPECT_NE(share("login_share" + today(-10))["result"], "success");
    EXPECT_NE(share("login_share" + today(10))["result"], "success");
    // Eight digits but month 13, so the date has to be checked as a date and not just as a number.
    EXPECT_NE(share("login_share20231301")["result"], "success");
    EXPECT_NE(share("std")["result"], "success");
    json none = call("incentive/share.php", a.auth());
    EXPECT_NE(none["result"], "success");
    // Four grants were made, avatar3, avatar11, today and yesterday: 3 + 4 = 7. The refused reply
    // carries the balance too.
    EXPECT_EQ(none["my_item"], 7);
    EXPECT_EQ(hearts(a), 7);
    EXPECT_EQ(call("incentive/share.php", with(Account{a.uid, std::string(64, 'f')}.auth(), {{"type", "avatar1"}}))["reason"],
              "invalid token");
    // Another account has its own incentives.
    Account b = registerAccount();
    EXPECT_EQ(call("incentive/share.php", with(b.auth(), {{"type", "avatar3"}}))["result"], "success");
}

// Eight identical requests race for one grant. Checking first and writing later would let several
// through, so both the count of successes and the balance, 3 + 1 = 4, are checked.
TEST_P(Api, ConcurrentSharesOfOneTypeGrantOnce) {
    Account a = registerAccount();
    std::atomic<int> granted{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 8; ++i)
        ts.emplace_back([&] {
            if (call("incentive/share.php", with(a.auth(), {{"type", "avatar5"}}))["result"] == "success") granted++;
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(granted.load(), 1);
    EXPECT_EQ(hearts(a), 4);
}

TEST_P(Api, StoreListAndRewardOncePerOffer) {
    Account a = registerAccount();
    json list = call("store/list.php", {{"uid", std::to_string(a.uid)}, {"token", a.token}, {"platform", "Android"}});
    EXPECT_EQ(list["result"], true);
    ASSERT_TRUE(list["reward"].is_object());
    EXPECT_TRUE(list["reward"]["name"].is_string());
    EXPECT_TRUE(list["reward"]["price"].is_string());
    ASSERT_TRUE(list["reward"]["url"].is_string());
    // rfind with position 0 can match only at the start, so this is a prefix test: the offer must
    // link to this server's own base address.
    EXPECT_EQ(list["reward"]["url"].get<std::string>().rfind(srv->base(), 0), 0u);
    // The id may be a string or a number. dump() suits the number only; on a string it would add
    // quotes, and the reward request would then name an unknown product.
    std::string product = list["reward"]["product_id"].is_string() ? list["reward"]["product_id"].get<std::string>()
                                                                   : list["reward"]["product_id"].dump();
    json r = call("incentive/reward.php", with(a.auth(), {{"product_id", product}}));
    EXPECT_EQ(r["result"], "success");
    EXPECT_EQ(r["my_item"], 4);
    EXPECT_EQ(call("incentive/reward.php", with(a.auth(), {{"product_id", product}}))["result"], "already");
    // Only products on offer pay. Without this check a client could collect a heart for each name
    // it makes up.
    EXPECT_NE(call("incentive/reward.php", with(a.auth(), {{"product_id", "nothing_here"}}))["result"], "success");
    EXPECT_EQ(call("incentive/reward.php", a.auth())["result"], false);
    EXPECT_EQ(hearts(a), 4);
    EXPECT_EQ(call("store/list.php", {{"uid", std::to_string(a.uid)}, {"token", std::string(64, '1')}})["reason"],
              "invalid token");
    // The offer page it points at exists.
    std::string url = list["reward"]["url"];
    EXPECT_EQ(srv->get(url.substr(srv->base().size() - srv->path().size())).status, 200);
}

TEST_P(Api, ReviewRewardsOnce) {
    Account a = registerAccount();
    EXPECT_EQ(call("incentive/review.php", a.auth())["result"], "success");
    json again = call("incentive/review.php", a.auth());
    EXPECT_EQ(again["result"], "already");
    EXPECT_EQ(again["my_item"], 4);
}

// ---- configuration replies --------------------------------------------------------------------

TEST_P(Api, AdsInitMapsEverySlotToAPage) {
    json r = call("ads/init.php", {{"platform", "Android"}, {"language", "zh"}, {"height", "1136"}, {"ver", "1"},
                                   {"login_num", "42"}});
    EXPECT_EQ(r["hidden_wall"], false);
    EXPECT_EQ(r["ads_stage"], 1);
    EXPECT_EQ(r["interstitial_stage"], 1);
    EXPECT_EQ(r["ads_switch"], "banner");
    ASSERT_TRUE(r["ads"].is_array());
    // Indexed by type so that the order of the list does not matter. A type listed twice would
    // keep its last entry.
    std::map<std::string, json> slots;
    for (const auto& e : r["ads"]) slots[e["type"]] = e;
    for (const char* slot : {"footer", "icon_home", "play_icon_left", "play_icon_right", "charge_footer",
                             "charge_icon_home", "icon_top_left", "icon_top_center", "icon_top_right",
                             "icon_center_left", "icon_center_right", "icon_bottom_left", "icon_bottom_center",
                             "icon_bottom_right", "marlo_ads_right", "rewardedVideo", "album_footer",
                             "album_icon_home", "album_icon", "interstitial", "banner", "header", "icon", "wall"}) {
        ASSERT_TRUE(slots.count(slot)) << slot;
        const json& e = slots[slot];
        ASSERT_TRUE(e["url"].is_string()) << slot;
        std::string url = e["url"];
        ASSERT_EQ(url.rfind(srv->base(), 0), 0u) << url;
        // Follows each address to prove that the page exists. The video page refuses a request
        // without a session, so that slot alone gets one added.
        Reply page = srv->get(url.substr(srv->base().size() - srv->path().size()) +
                              (std::string(slot) == "rewardedVideo" ? "?session=abc1234" : ""));
        EXPECT_EQ(page.status, 200) << url;
        EXPECT_TRUE(e["service"] == "nend" || e["service"] == "marlo") << slot;
    }
    EXPECT_EQ(slots["interstitial"]["service"], "marlo");
    ASSERT_TRUE(r["share"].is_object());
    for (const char* type : {"std", "ss", "charge", "recover", "fever", "clear"}) EXPECT_TRUE(r["share"].contains(type)) << type;
    EXPECT_TRUE(r["share"]["std"]["comment"].is_array());
    EXPECT_EQ(r["share"]["std"]["random"], true);
    EXPECT_FALSE(r.contains("ads_type"));  // would make every client show a slot
    // height has to be a number; text that merely begins with one is refused as a whole.
    EXPECT_EQ(call("ads/init.php", {{"height", "1136; DROP TABLE accounts"}})["result"], false);
}

TEST_P(Api, NotificationInitKeepsARegistrationId) {
    json first = call("notification/init.php", {{"platform", "Android"}, {"language", "zh"}, {"app_ver", "1"}});
    EXPECT_EQ(first["result"], true);
    ASSERT_TRUE(first["id"].is_string());
    std::string id = first["id"];
    EXPECT_EQ(first["recovery"], true);
    ASSERT_TRUE(first["alert"].is_object());
    EXPECT_TRUE(first["alert"]["charge"].is_string());
    EXPECT_TRUE(first["alert"]["fever"].is_string());
    EXPECT_TRUE(first["tags"].is_object());
    Account a = registerAccount();
    // Sending the id back keeps the registration and ties it to the player through the user_id
    // tag.
    json again = call("notification/init.php", {{"platform", "Android"}, {"language", "zh"}, {"app_ver", "1"},
                                                {"id", id}, {"user_id", std::to_string(a.uid)}});
    EXPECT_EQ(again["id"], id);
    EXPECT_EQ(again["tags"]["user_id"], std::to_string(a.uid));
    // An id that is well formed but not on record is replaced by a new one instead of being
    // adopted. The malformed id below is refused outright.
    json unknown = call("notification/init.php", {{"platform", "Android"}, {"id", "unknown0device"}});
    EXPECT_NE(unknown["id"], "unknown0device");
    EXPECT_EQ(call("notification/init.php", {{"id", "'; --"}})["result"], false);
}

// ---- pages ------------------------------------------------------------------------------------

TEST_P(Api, PagesUnderTheBaseAddress) {
    // The last entry, the empty path, is the base address itself.
    for (const char* p : {"sc.php", "scheme.php", "store.php", "offer.php", "offer.php?id=garden_story", ""}) {
        Reply r = srv->get(p);
        EXPECT_EQ(r.status, 200) << p;
        EXPECT_NE(r.body.find("<html"), std::string::npos) << p;
    }
    // The game asks for urlBase + "/assets/review.jpg": a doubled slash. Both forms are answered.
    for (const std::string& p : {srv->path() + "assets/review.jpg", srv->path() + "/assets/review.jpg"}) {
        Reply r = srv->get(p);
        ASSERT_EQ(r.status, 200) << p;
        EXPECT_EQ(r.headers["Content-Type"], "image/jpeg");
        // A hard check, since the two lines below index into the body. FF D8 are the bytes a JPEG
        // file starts with.
        ASSERT_GT(r.body.size(), 1000u);
        EXPECT_EQ(static_cast<unsigned char>(r.body[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(r.body[1]), 0xD8);
    }
    // The default offer's icon, which the shop loads at urlBase + "assets/offer_icon.png".
    Reply icon = srv->get(srv->path() + "/assets/offer_icon.png");
    ASSERT_EQ(icon.status, 200);
    EXPECT_EQ(icon.headers["Content-Type"], "image/png");
    // The eight-byte PNG signature. Comparing it shows that the file arrives unaltered, with its
    // CR LF and LF bytes intact.
    EXPECT_EQ(icon.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    Reply line = srv->get("line.php?line_message=%E8%8A%B1%20bloom%0Ahttp%3A%2F%2Fx");
    EXPECT_EQ(line.status, 302);
    // (cpp-httplib's client hands Location over URL-decoded; the page's link shows the address as sent.)
    EXPECT_EQ(line.headers["Location"], "line://msg/text/花 bloom\nhttp://x");
    EXPECT_NE(line.body.find("href=\"line://msg/text/%E8%8A%B1%20bloom%0Ahttp%3A%2F%2Fx\""), std::string::npos);
    EXPECT_EQ(srv->get("line.php").status, 400);
    // %00 decodes to a NUL character, which must not get into the Location header.
    EXPECT_EQ(srv->get("line.php?line_message=%00").status, 400);
    Reply head = srv->request("HEAD", "sc.php");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    Reply xss = srv->get("offer.php?id=%3Cscript%3E");
    EXPECT_EQ(xss.status, 400);
    // The refusal page must not repeat the id as markup, or the decoded script tag would run in
    // the browser.
    EXPECT_EQ(xss.body.find("<script>"), std::string::npos);
}

TEST_P(Api, DemoAdvertPagesCarryTheLinksTheAdaptersLookFor) {
    auto links = [](const std::string& html) {
        std::vector<std::string> out;
        std::regex href("href=\"([^\"]*)\"");
        // Walks over all matches and keeps the first group, the address between the double quotes.
        // The values stay HTML-escaped, so an & in an address still reads &amp; here.
        for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    };
    auto any = [](const std::vector<std::string>& v, auto pred) { return std::any_of(v.begin(), v.end(), pred); };
    auto has = [](const std::string& s, const char* part) { return s.find(part) != std::string::npos; };

    // Web-view banners and icons: a link that opens outside (no "html#"), and one that stays.
    auto footer = links(srv->get("ads/demo/footer.html").body);
    // The two conditions must hold for one and the same link; two separate searches would also
    // pass if different links met one condition each.
    EXPECT_TRUE(any(footer, [&](const std::string& l) { return !has(l, "html#") && l.rfind(srv->base(), 0) == 0; }));
    EXPECT_TRUE(any(footer, [&](const std::string& l) { return has(l, "html#"); }));
    EXPECT_FALSE(links(srv->get("ads/demo/icon_top_left.html").body).empty());
    // House wall: "store" opens outside, "close" closes.
    auto wall = links(srv->get("ads/house/wall.html").body);
    EXPECT_TRUE(any(wall, [&](const std::string& l) { return has(l, "store"); }));
    // Excluding the other keyword makes sure that there are two distinct links. A single one
    // holding both words would satisfy both searches while its effect would be unclear.
    EXPECT_TRUE(any(wall, [&](const std::string& l) { return has(l, "close") && !has(l, "store"); }));
    // Affiliate: "product" opens outside, "close" closes.
    auto aff = links(srv->get("ads/house/affiliate.html").body);
    EXPECT_TRUE(any(aff, [&](const std::string& l) { return has(l, "product") && !has(l, "close"); }));
    EXPECT_TRUE(any(aff, [&](const std::string& l) { return has(l, "close") && !has(l, "product"); }));
    // Interstitial: without "html#" opens outside; "html#" stays; "html#" and "close" closes.
    auto inter = links(srv->get("ads/house/interstitial.html").body);
    EXPECT_TRUE(any(inter, [&](const std::string& l) { return !has(l, "html#"); }));
    EXPECT_TRUE(any(inter, [&](const std::string& l) { return has(l, "html#") && !has(l, "close"); }));
    EXPECT_TRUE(any(inter, [&](const std::string& l) { return has(l, "html#") && has(l, "close"); }));
    // Outside links lead to pages that exist.
    for (const auto& l : wall)
        if (l.rfind(srv->base(), 0) == 0 && !has(l, "#")) {
            std::string rel = l.substr(srv->base().size());
            // Undoes the HTML escaping before the request is made. Left as it is, a second
            // parameter would reach the server with amp; in front of its name.
            std::string unescaped = std::regex_replace(rel, std::regex("&amp;"), "&");
            EXPECT_EQ(srv->get(unescaped).status, 200) << l;
        }
    EXPECT_EQ(srv->get("ads/demo/bad%20slot.html").status, 404);
    EXPECT_EQ(srv->get("ads/house/other.html").status, 404);
}

TEST_P(Api, RewardedVideoSendsThePlayerBackWithAValidHash) {
    // The session ties the return link to one viewing. The page's link carries a solt, the session
    // and the SHA-256 of session followed by solt, and the test computes that hash again to
    // compare.
    const std::string session = "k3x9q0a";
    Reply page = srv->get("ads/video.php?session=" + session);
    ASSERT_EQ(page.status, 200);
    std::smatch m;
    // In the page the separators are written as &amp;, so they are turned back before the pattern
    // looks for &hash= and &session=.
    std::string body = std::regex_replace(page.body, std::regex("&amp;"), "&");
    ASSERT_TRUE(std::regex_search(body, m, std::regex("bloomreap://reward\\?solt=([A-Za-z0-9]+)&hash=([0-9a-f]{64})&session=([A-Za-z0-9]+)")))
        << page.body;
    EXPECT_EQ(m[2].str(), sha256Hex(session + m[1].str()));
    EXPECT_EQ(m[3].str(), session);
    json j = srv->get("ads/video.php?session=" + session + "&format=json").j();
    // Computed from the solt in this reply, not from the page's, because the two requests need not
    // share one.
    EXPECT_EQ(j["hash"], sha256Hex(session + j["solt"].get<std::string>()));
    EXPECT_EQ(j["return_url"], "bloomreap://reward?solt=" + j["solt"].get<std::string>() + "&hash=" +
                                   j["hash"].get<std::string>() + "&session=" + session);
    Reply end = srv->get("ads/video_end.php?session=" + session);
    EXPECT_EQ(end.status, 302);
    EXPECT_EQ(end.headers["Location"].rfind("bloomreap://reward?solt=", 0), 0u);
    EXPECT_EQ(srv->get("ads/video.php").status, 400);
    // Decodes to a tag in angle brackets, which is refused instead of being placed in a page or a
    // link.
    EXPECT_EQ(srv->get("ads/video.php?session=%3Cx%3E").status, 400);
}

// ---- HTTP errors and bad requests -------------------------------------------------------------

TEST_P(Api, MethodsAndPaths) {
    EXPECT_EQ(srv->get("user/init.php").status, 405);
    // A 405 reply has to name the methods the path does accept, as HTTP requires.
    EXPECT_EQ(srv->get("user/init.php").headers["Allow"], "POST");
    EXPECT_EQ(srv->request("PUT", "user/init.php", "x", "text/plain").status, 405);
    EXPECT_EQ(srv->request("DELETE", "item/get_item.php").status, 405);
    EXPECT_EQ(srv->postRaw("sc.php", "x", "text/plain").status, 405);
    EXPECT_EQ(srv->get("nothing.php").status, 404);
    EXPECT_EQ(srv->post("nothing.php", {{"a", "b"}}).status, 404);
    // A path with a leading slash is taken from the server's root, not from the base address. The
    // endpoint name alone is not enough; the prefix has to match.
    EXPECT_EQ(srv->get("/elsewhere/user/init.php").status, 404);
    EXPECT_EQ(srv->request("POST", "/side/bloomreap/user/init.php").status, 400);  // no body at all
}

TEST_P(Api, MalformedHttpGets400) {
    // A bare socket, because an HTTP client library would not send a request line that is not
    // HTTP.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(srv->port()));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string junk = "THIS IS NOT HTTP\r\n\r\n";
    ASSERT_EQ(write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
    char buf[512] = {};
    // One byte less than the zero-filled buffer, so a terminating NUL remains and buf can be read
    // as a string below.
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf).rfind("HTTP/1.1 400", 0), 0u) << buf;
}

TEST_P(Api, BadRequestsAreRefusedAndChangeNothing) {
    Account a = registerAccount();
    std::string deal = getItem(a)["deal_token"];
    // Taken after the account and its token exist, so these do not show up as a difference.
    // Nothing but the requests below should touch the database before the second reading.
    json before = ledger();
    const std::string sql = "1'; DROP TABLE accounts; --";
    const std::string b = clientBoundary();
    const std::string mp = "multipart/form-data; boundary=" + b;
    // A complete and valid spend. Each broken request is made from it, so it would succeed and
    // cost a heart if its one defect went unnoticed.
    Fields spend = with(a.auth(), {{"product_id", "-1"}, {"transaction_id", txid()}, {"deal_token", deal}});

    // Not multipart.
    EXPECT_EQ(srv->postRaw("item/consume_unmanaged.php", "token=" + a.token + "&uid=" + std::to_string(a.uid),
                           "application/x-www-form-urlencoded")
                  .status,
              400);
    EXPECT_EQ(srv->postRaw("item/consume_unmanaged.php", clientBody(spend, b), "text/plain").status, 400);
    // The type is right but names no boundary, so the server cannot tell where the fields begin.
    EXPECT_EQ(srv->postRaw("item/consume_unmanaged.php", clientBody(spend, b), "multipart/form-data").status, 400);
    // Broken multipart: no closing delimiter, another boundary, duplicate fields, too many fields.
    std::string cut = clientBody(spend, b);
    // The closing delimiter is the boundary plus eight characters: CR LF and two dashes before it,
    // two dashes and CR LF after it. Cutting exactly that leaves every field whole and only the
    // end missing.
    EXPECT_EQ(srv->postRaw("item/consume_unmanaged.php", cut.substr(0, cut.size() - b.size() - 8), mp).status, 400);
    EXPECT_EQ(srv->postRaw("item/consume_unmanaged.php", clientBody(spend, "MPFD-other"), mp).status, 400);
    // with() appends, so uid is sent twice. Taking either value silently would leave it open which
    // account the request is for.
    EXPECT_EQ(srv->post("item/consume_unmanaged.php", with(spend, {{"uid", "1"}})).status, 400);
    Fields many = spend;
    // Forty extra fields on top of the spend's five.
    for (int i = 0; i < 40; ++i) many.push_back({"f" + std::to_string(i), "x"});
    EXPECT_EQ(srv->post("item/consume_unmanaged.php", many).status, 400);
    // Oversized: more than 64 KiB, and one field beyond its cap.
    EXPECT_EQ(srv->post("item/consume_unmanaged.php", with(spend, {{"pad", std::string(70 * 1024, 'x')}})).status, 413);
    // 5000 bytes are well within the limit for the whole body, so this is the limit for a single
    // field, answered with 400 instead of 413.
    EXPECT_EQ(srv->post("item/consume_unmanaged.php", with(spend, {{"pad", std::string(5000, 'x')}})).status, 400);
    // Missing fields.
    for (const char* drop : {"token", "uid", "product_id", "transaction_id", "deal_token"}) {
        Fields f;
        for (const auto& kv : spend)
            if (kv.first != drop) f.push_back(kv);
        // A missing field in an otherwise sound form is a game-level refusal: call() expects
        // status 200 and the reason names the field.
        json r = call("item/consume_unmanaged.php", f);
        EXPECT_EQ(r["result"], false) << drop;
        EXPECT_EQ(r["reason"], std::string("missing field: ") + drop);
    }
    // SQL in every field, one at a time and all at once, on every endpoint.
    for (size_t i = 0; i < spend.size(); ++i) {
        Fields f = spend;
        f[i].second = sql;
        EXPECT_NE(call("item/consume_unmanaged.php", f)["result"], "success") << f[i].first;
    }
    // One list for all endpoints, with the fields any of them might read. Its 18 fields stay under
    // the limit on their number, so the refusals come from the values and not from the form.
    Fields allSql = {{"token", sql}, {"uid", sql}, {"product_id", sql}, {"transaction_id", sql}, {"deal_token", sql},
                     {"type", sql}, {"app_ver", sql}, {"platform", sql}, {"model", sql}, {"platform_ver", sql},
                     {"__device_id", sql}, {"device_id", sql}, {"id", sql}, {"user_id", sql}, {"language", sql},
                     {"height", sql}, {"ver", sql}, {"login_num", sql}};
    // (user/register.php takes any text as a device name: see DeviceTextsOfAnyPhoneAreAccepted.)
    for (const char* e : {"user/init.php", "item/get_item.php", "item/consume_unmanaged.php",
                          "incentive/share.php", "incentive/reward.php", "incentive/review.php", "store/list.php",
                          "deal/restore.php", "ads/init.php", "notification/init.php"}) {
        json r = call(e, allSql);
        EXPECT_EQ(r["result"], false) << e << ": " << r;
    }
    // A wrong token.
    EXPECT_EQ(consume(Account{a.uid, std::string(64, 'e')}, txid(), deal)["reason"], "invalid token");
    // A restore with this open token would void it if the login were not checked first; the
    // deal_token comparison below would notice.
    EXPECT_EQ(restore(Account{a.uid, std::string(64, 'e')}, txid(), deal)["reason"], "invalid token");

    // Nothing changed.
    json after = ledger();
    // Equal totals show that none of the requests above created an account, moved a heart or
    // recorded a spend, applied or void.
    EXPECT_EQ(after["accounts"], before["accounts"]);
    EXPECT_EQ(after["hearts_held"], before["hearts_held"]);
    EXPECT_EQ(after["spends_applied"], before["spends_applied"]);
    EXPECT_EQ(after["spends_void"], before["spends_void"]);
    json g = getItem(a);
    EXPECT_EQ(g["my_item"], 3);
    EXPECT_EQ(g["deal_token"], deal);
    EXPECT_EQ(g["consume_count"], 0);
    // And the server still works.
    EXPECT_EQ(consume(a, txid(), deal)["result"], "success");
}

TEST_P(Api, DeviceTextsOfAnyPhoneAreAccepted) {
    // Phones name themselves freely: every valid UTF-8 text without control characters is a device
    // text, stored as it came (through bound parameters, like every field).
    const std::vector<std::string> names = {"Galaxy S8+ #1", "5.4.0~bpo", "iPhone OS#", "华为 Mate 40 Pro",
                                            "1'; DROP TABLE accounts; --"};
    for (const auto& name : names) {
        json reg = call("user/register.php", {{"app_ver", "1"}, {"platform", name}, {"model", name},
                                              {"platform_ver", name}, {"__device_id", name}});
        ASSERT_EQ(reg["result"], true) << name << ": " << reg;
        // The json values convert to the number and the string that Account holds; a wrong type
        // would throw.
        Account a{reg["profile"]["uid"], reg["profile"]["token"]};
        EXPECT_EQ(call("user/init.php", with(a.auth(), {{"model", name}, {"device_id", name}}))["result"], true) << name;
        std::string out;
        std::vector<std::string> args = {"show", std::to_string(a.uid), "--log", "off"};
        for (auto& x : dbArgs()) args.push_back(x);
        ASSERT_EQ(admin(args, out), 0) << out;
        // The operator command prints JSON, so the name is looked for in its JSON form, quotes and
        // escapes included, and not as plain text.
        EXPECT_NE(out.find(json(name).dump()), std::string::npos) << out;
    }
    // Malformed texts are still refused: NUL, control characters, broken UTF-8, over the cap.
    for (const std::string& bad : {std::string("Pixel\0 7", 8), std::string("Pixel\x01"), std::string("\xc3\x28"),
                                   std::string("\xed\xa0\x80"), std::string(129, 'm')}) {
        // The first case is given its length of 8, as the NUL would otherwise end the string
        // early. C3 28 is a lead byte without its continuation, ED A0 80 encodes a surrogate, and
        // 129 characters exceed the cap.
        json r = call("user/register.php", {{"app_ver", "1"}, {"model", bad}});
        EXPECT_EQ(r["result"], false) << r;
        EXPECT_EQ(r["reason"], "invalid field: model");
    }
}

TEST_P(Api, TheClientsBodyAndTheStandardBodyAreBothRead) {
    Account a = registerAccount();
    std::string b = clientBoundary();
    // As the client builds it, with a last field whose value holds CR LF (the client deletes it).
    Fields f = with(a.auth(), {{"app_ver", "1"}, {"platform_ver", "14\r\n"}});
    std::string body = clientBody(f, b);
    // The client puts two empty lines before the first delimiter. A parser that expects the
    // delimiter at the very first byte would refuse each request the game sends.
    EXPECT_EQ(body.rfind("\r\n\r\n--" + b + "\r\n", 0), 0u);
    // The value went in as 14 CR LF and only the delimiter's own CR LF is left, so the server
    // receives 14.
    EXPECT_NE(body.find("name=\"platform_ver\"\r\n\r\n14\r\n--" + b + "--\r\n"), std::string::npos);
    Reply r = srv->postRaw("user/init.php", body, "multipart/form-data; boundary=" + b);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.j()["result"], true);
    // Line ends of every kind inside an earlier value are normalised to CR LF by the client.
    Fields g = {{"model", "Pixel\n7"}, {"token", a.token}, {"uid", std::to_string(a.uid)}};
    // The login itself is right. What gets refused is the model, which now holds a line break, and
    // a device text may not contain control characters.
    EXPECT_EQ(srv->postRaw("user/init.php", clientBody(g, b), "multipart/form-data; boundary=" + b).j()["result"], false);
    // The standard form, as curl sends it, with a quoted boundary.
    Reply s = srv->postRaw("user/init.php", standardBody(a.auth(), b), "multipart/form-data; boundary=\"" + b + "\"");
    EXPECT_EQ(s.status, 200);
    EXPECT_EQ(s.j()["result"], true);
    // Fields in any order.
    Fields reversed = {{"uid", std::to_string(a.uid)}, {"token", a.token}};
    // auth() puts the token first; this sends the uid first, so the server may not rely on
    // positions.
    EXPECT_EQ(call("user/init.php", reversed)["result"], true);
}

// ---- logging, operator command, persistence, shutdown -----------------------------------------

TEST_P(Api, TheLogNamesRequestsButNoSecrets) {
    Account a = registerAccount();
    std::string deal = getItem(a)["deal_token"];
    std::string tx = txid();
    ASSERT_EQ(consume(a, tx, deal)["result"], "success");
    // A refused login with a recognisable token: what failed must stay out of the log just as much
    // as what was accepted.
    call("user/init.php", Account{a.uid, std::string(64, 'c')}.auth());
    srv->get("line.php?line_message=secret%20message");
    std::string log;
    // Waits up to 100 times 50 ms, five seconds in all, until both the account and the last
    // request show up. The checks for absent text further down would pass on an empty log, so the
    // lines have to be there first.
    for (int i = 0; i < 100; ++i) {  // written by a background thread every 200 ms
        log = srv->readLog();
        if (log.find("uid=" + std::to_string(a.uid)) != std::string::npos && log.find("line.php") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(log.find("POST /side/bloomreap/item/consume_unmanaged.php 200 "), std::string::npos);
    EXPECT_NE(log.find("uid=" + std::to_string(a.uid)), std::string::npos);
    EXPECT_TRUE(std::regex_search(log, std::regex("POST /side/bloomreap/item/get_item\\.php 200 [0-9.]+ms uid=" +
                                                  std::to_string(a.uid))));
    EXPECT_EQ(log.find(a.token), std::string::npos);
    EXPECT_EQ(log.find(tx), std::string::npos);
    EXPECT_EQ(log.find(deal), std::string::npos);
    EXPECT_EQ(log.find(std::string(64, 'c')), std::string::npos);
    // The word appears only in the query string of line.php, so the path may be logged but not
    // what follows the question mark.
    EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST_P(Api, OperatorCommandSwitchesTestMode) {
    Account a = registerAccount();
    EXPECT_EQ(call("user/init.php", a.auth())["profile"]["is_tested"], false);
    std::string out;
    // The on or off word has to stay at index 2, because the second command is made by overwriting
    // that element.
    std::vector<std::string> on = {"set-tested", std::to_string(a.uid), "on", "--log", "off"};
    for (auto& x : dbArgs()) on.push_back(x);
    ASSERT_EQ(admin(on, out), 0) << out;
    // The command changed the database from outside, and the running server shows it at the next
    // sign-in, without a restart.
    EXPECT_EQ(call("user/init.php", a.auth())["profile"]["is_tested"], true);
    std::vector<std::string> off = on;
    off[2] = "off";
    ASSERT_EQ(admin(off, out), 0) << out;
    EXPECT_EQ(call("user/init.php", a.auth())["profile"]["is_tested"], false);
    std::vector<std::string> missing = {"set-tested", "999999999", "on", "--log", "off"};
    for (auto& x : dbArgs()) missing.push_back(x);
    // An unknown uid must give an exit code other than 0, so that a mistyped number is not taken
    // for done.
    EXPECT_NE(admin(missing, out), 0);
}

TEST_P(Api, ASecondServerOnTheSameDatabaseSeesTheSameAccounts) {
    Account a = registerAccount();
    std::string deal = getItem(a)["deal_token"];
    std::vector<std::string> args = dbArgs();
    args.push_back("--log");
    args.push_back("off");
    // Runs beside the shared server on the same database. The spend goes to this one with a deal
    // token issued by the other.
    Server second(args);
    // Spend on one, see it on the other: no state that matters lives in a server process.
    std::string b = clientBoundary();
    Fields f = with(a.auth(), {{"product_id", "-1"}, {"transaction_id", txid()}, {"deal_token", deal}});
    Reply r = second.postRaw("item/consume_unmanaged.php", clientBody(f, b), "multipart/form-data; boundary=" + b);
    ASSERT_EQ(r.j()["result"], "success");
    // Asked of the first server: it must read the balance from the database and not from something
    // it remembers. The next line does the same for the used token.
    EXPECT_EQ(hearts(a), 2);
    EXPECT_EQ(consume(a, txid(), deal)["reason"], "Fatal error already purchased");
    EXPECT_EQ(second.stop(), 0);
}

TEST_P(Api, SigtermFinishesRequestsAndExitsZero) {
    std::vector<std::string> args = dbArgs();
    // A server of its own, since this test stops it and the shared one is needed by other tests.
    Server s(args);
    std::atomic<bool> go{true};
    std::atomic<int> complete{0}, broken{0};
    std::vector<std::thread> load;
    for (int i = 0; i < 4; ++i)
        load.emplace_back([&] {
            while (go) {
                Reply r = s.post("ads/init.php", {{"platform", "Android"}});
                // Once the server is gone, requests fail without a status of 200, and that is
                // expected. A fault is a reply that began as a success but whose body is not a
                // whole JSON object.
                if (r.status == 200) {
                    if (r.j().is_object()) complete++;
                    else broken++;  // a reply cut short
                }
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(s.stop(), 0);
    // Cleared only after the stop has finished, so the four threads keep sending all through the
    // shutdown.
    go = false;
    for (auto& t : load) t.join();
    // Guards against an empty pass: with no completed request at all, zero broken ones would prove
    // nothing.
    EXPECT_GT(complete.load(), 0);
    EXPECT_EQ(broken.load(), 0);
}

TEST_P(Api, AConfigurationFileChangesTheGameWithoutABuild) {
    std::string dir = makeTempDir("bloomreap-config-");
    std::ofstream(dir + "/config.json")
        << R"({"account": {"starting_hearts": 5}, "incentives": {"hearts_per_incentive": 2},
              "profile": {"recover_type": "share"}, "ads": {"hidden_wall": true}})";
    std::vector<std::string> args = dbArgs();
    // Same database as the shared server, but its own settings. These affect what this process
    // grants, not the accounts already stored.
    args.insert(args.end(), {"--config", dir + "/config.json", "--log", "off"});
    Server s(args);
    json reg = s.post("user/register.php", {{"app_ver", "1"}}).j();
    EXPECT_EQ(reg["profile"]["item"], 5);
    EXPECT_EQ(reg["profile"]["recover_type"], "share");
    Account a{reg["profile"]["uid"], reg["profile"]["token"]};
    // Five starting hearts and two for the review make 7, so both settings took effect.
    EXPECT_EQ(s.post("incentive/review.php", a.auth()).j()["my_item"], 7);
    EXPECT_EQ(s.post("ads/init.php", {}).j()["hidden_wall"], true);
    EXPECT_EQ(s.stop(), 0);
    std::filesystem::remove_all(dir);
}

// A plain TEST without the fixture, so it runs once, on the server's default database. Covers the
// printed base address, data that outlive a process and a configuration that must stop the start.
TEST(Cli, PrintsItsAddressFirstAndRefusesBadConfigurations) {
    Server s({"--log", "off"});
    EXPECT_TRUE(std::regex_match(s.base(), std::regex("http://127\\.0\\.0\\.1:[0-9]+/side/bloomreap/")));
    EXPECT_GT(s.port(), 0);
    EXPECT_EQ(s.stop(), 0);
    // Data survive a restart.
    std::string dir = makeTempDir("bloomreap-restart-");
    int64_t uid;
    std::string token;
    {
        // Given an explicit data directory. The block ends this server before the next one opens
        // the same directory, so what the second sees has come from disk.
        Server first({}, dir);
        json reg = first.post("user/register.php", {{"app_ver", "1"}}).j();
        uid = reg["profile"]["uid"];
        token = reg["profile"]["token"];
        EXPECT_EQ(first.post("incentive/review.php", {{"token", token}, {"uid", std::to_string(uid)}}).j()["result"],
                  "success");
    }
    {
        Server again({}, dir);
        json r = again.post("user/init.php", {{"token", token}, {"uid", std::to_string(uid)}}).j();
        EXPECT_EQ(r["result"], true);
        // Three starting hearts plus one for the review: both the account and its incentive were
        // stored.
        EXPECT_EQ(r["profile"]["item"], 4);
    }
    std::ofstream(dir + "/bad.json") << R"({"account": {"starting_hearts": "many"}})";
    // Text where a number belongs. The server must refuse to start, which reaches the test as an
    // exception from the constructor, instead of falling back to the default without a word.
    EXPECT_THROW(Server({"--config", dir + "/bad.json"}, dir), std::runtime_error);
    std::filesystem::remove_all(dir);
}
