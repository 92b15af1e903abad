// A game killed with SIGKILL at random moments while it spends hearts never loses one: every heart
// the server took either refilled the field once or came back once through the journal's restore
// at the next start, never both and never neither, judged heart by heart (deal token by deal
// token), and the save file always parses. The player is spend_client (the game with a player who
// spends over and over), against the real server; for a third of the kills a second spend_client
// runs on the same documents folder, as a second window would.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <map>
#include <set>

#include <random>
#include <sstream>

#include "e2e_support.h"

using namespace e2e;

namespace {

size_t readyLines(const fs::path& out) {
    std::istringstream in(readAll(out));
    size_t n = 0;
    for (std::string text; std::getline(in, text);) n += text.starts_with("ready item=");
    return n;
}

eng::Json jsonFile(const fs::path& file) { return eng::parseJson(readAll(file)).value_or(eng::Json()); }

size_t lines(const fs::path& out, const std::string& text) {
    std::istringstream in(readAll(out));
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line == text;
    return n;
}

// The account's applied spends in the server's database: deal token -> refunded.
std::map<std::string, bool> appliedSpends(const fs::path& database, int64_t uid) {
    std::map<std::string, bool> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << database;
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT deal_token, refunded FROM spends WHERE status = 'applied' AND uid = ?", -1, &query,
                       nullptr);
    sqlite3_bind_int64(query, 1, uid);
    while (sqlite3_step(query) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(query, 0))] = sqlite3_column_int(query, 1) != 0;
    sqlite3_finalize(query);
    sqlite3_close(db);
    return out;
}

} // namespace

TEST(SpendKill, HeartsAreConservedAcrossTwoHundredKills) {
    TempDir dir;
    fs::create_directories(dir / "server");
    {
        std::ofstream config(dir / "config.json");
        config << R"({"account":{"starting_hearts":100000}})";
    }
    Child server({serverBinary().string(), "--port", "0", "--data", (dir / "server").string(), "--config",
                  (dir / "config.json").string()},
                 dir / "server.out", dir / "server.err");
    std::string base;
    for (int i = 0; i < 500 && base.empty(); ++i) {
        std::string out = readAll(dir / "server.out");
        if (auto end = out.find('\n'); end != std::string::npos) base = out.substr(0, end);
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(base.empty()) << readAll(dir / "server.err");

    const std::vector<std::string> args = {BLOOMREAP_SPEND_CLIENT, "--headless", "--documents",
                                           (dir / "documents").string(), "--temporary",
                                           (dir / "temporary").string(), "--server", base};
    // A returning player past the tutorial, with an empty field.
    fs::create_directories(dir / "documents");
    {
        std::ofstream save(dir / "documents" / "playerInfo.txt");
        save << R"({"potion":0,"tutorial":4,"prologue":1,"review":1})";
    }

    size_t spends = 0, busy = 0;
    // With secondAfterMs a second client starts on the same folder that long after the first and is
    // killed with it.
    auto run = [&](int index, std::optional<int> killAfterMs, bool settleOnly = false,
                   std::optional<int> secondAfterMs = std::nullopt) {
        auto argv = args;
        if (!killAfterMs && !settleOnly) argv.insert(argv.end(), {"--run-for", "2"});
        if (settleOnly) setenv("SPEND_CLIENT_SETTLE", "1", 1);
        Child child(argv, dir / "client.out", dir / "client.err");
        unsetenv("SPEND_CLIENT_SETTLE");
        EXPECT_TRUE(child.started());
        std::optional<Child> second;
        if (killAfterMs) {
            int waited = 0;
            if (secondAfterMs && *secondAfterMs < *killAfterMs) {
                std::this_thread::sleep_for(std::chrono::milliseconds(*secondAfterMs));
                second.emplace(args, dir / "second.out", dir / "second.err");
                waited = *secondAfterMs;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(*killAfterMs - waited));
            ::kill(child.pid(), SIGKILL);
            if (second) ::kill(second->pid(), SIGKILL);
        }
        auto code = child.wait(std::chrono::seconds(60));
        if (!killAfterMs) {
            EXPECT_EQ(code, 0) << readAll(dir / "client.err");
        }
        spends += readyLines(dir / "client.out");
        if (second) {
            second->wait(std::chrono::seconds(60));
            spends += readyLines(dir / "second.out");
            busy += lines(dir / "client.out", "busy") + lines(dir / "second.out", "busy");
        }
        // The save file is always whole.
        auto save = jsonFile(dir / "documents" / "playerInfo.txt");
        EXPECT_TRUE(save.is_object()) << "run " << index << ": " << readAll(dir / "documents" / "playerInfo.txt");
    };

    run(0, std::nullopt);
    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE("kill delays seeded with " + std::to_string(seed));
    std::mt19937 random(seed);
    // The boot takes some 300 ms; kills land in it (the journal's restore) and in the spends after it.
    std::uniform_int_distribution<int> delay(0, 700);
    std::uniform_int_distribution<int> secondDelay(0, 400);
    for (int i = 1; i <= 200 && !HasFailure(); ++i) {
        const int killAfter = delay(random);
        const int secondAfter = secondDelay(random);
        run(i, killAfter, false, i % 3 == 0 ? std::optional<int>(secondAfter) : std::nullopt);
    }
    // The last start settles what the last kill left (restore or the refill owed) and counts it.
    run(201, std::nullopt, true);

    const eng::Json account = jsonFile(dir / "documents" / "userInfo.text");
    ASSERT_TRUE(account.is_object() && account.contains("uid"));
    EXPECT_TRUE(fs::is_empty(dir / "documents" / "deal")) << "the journal is settled";
    server.stop();
    Child show({serverBinary().string(), "admin", "show", account["uid"].dump(), "--data", (dir / "server").string()},
               dir / "show.out", dir / "show.err");
    ASSERT_EQ(show.wait(std::chrono::seconds(30)), 0) << readAll(dir / "show.err");
    const eng::Json books = jsonFile(dir / "show.out");
    ASSERT_TRUE(books.is_object()) << readAll(dir / "show.out");
    const int64_t spent = 100000 - books.value("item", int64_t{0});
    EXPECT_GT(spent, 20) << "spends completed between kills";

    // Heart by heart: every applied spend's deal token refilled the field or was refunded, once.
    // The refills are those the game gave, noted by spend_client as they happened: the field's
    // count in the save file is no judge here, since the second client writes its own copy of the
    // save file over the first's (the save file is not the journal's).
    const eng::Json refilledList = jsonFile(dir / "documents" / "refilled.json");
    std::set<std::string> refilled;
    for (const auto& token : refilledList.is_array() ? refilledList : eng::Json::array())
        refilled.insert(token.get<std::string>());
    const auto applied = appliedSpends(dir / "server" / "bloomreap.sqlite3", account["uid"].get<int64_t>());
    size_t refunded = 0;
    for (const auto& [token, wasRefunded] : applied) {
        refunded += wasRefunded;
        EXPECT_EQ(int(wasRefunded) + int(refilled.count(token)), 1)
            << "the heart of deal token " << token << (wasRefunded ? " was refunded and refilled the field"
                                                                   : " neither refilled the field nor came back");
    }
    for (const std::string& token : refilled) EXPECT_TRUE(applied.count(token)) << "a refill without a spend: " << token;
    EXPECT_EQ(spent, static_cast<int64_t>(refilled.size())) << "hearts gone vs refills; " << books.dump();
    EXPECT_GT(busy, 0u) << "a second client on the folder found the journal held";
    std::cout << "kills 200 (" << 200 / 3 << " with a second client), spends tried " << spends << ", hearts spent "
              << spent << ", refills " << refilled.size() << ", applied " << applied.size() << ", refunded "
              << refunded << ", second clients that found the journal held " << busy << ", ledger "
              << books["ledger"].dump() << "\n";

    Child ledger({serverBinary().string(), "admin", "check-ledger", "--data", (dir / "server").string()},
                 dir / "ledger.out", dir / "ledger.err");
    EXPECT_EQ(ledger.wait(std::chrono::seconds(30)), 0) << readAll(dir / "ledger.out") << readAll(dir / "ledger.err");
}
