// A game killed with SIGKILL at random moments while it spends hearts never loses one: every heart
// the server took either refilled the field or came back through the journal's restore at the
// next start, and the save file always parses. The player is spend_client (the game with a player
// who spends over and over), against the real server.
#include <signal.h>
#include <sys/wait.h>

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

    size_t spends = 0;
    auto run = [&](int index, std::optional<int> killAfterMs, bool settleOnly = false) {
        auto argv = args;
        if (!killAfterMs && !settleOnly) argv.insert(argv.end(), {"--run-for", "2"});
        if (settleOnly) setenv("SPEND_CLIENT_SETTLE", "1", 1);
        Child child(argv, dir / "client.out", dir / "client.err");
        unsetenv("SPEND_CLIENT_SETTLE");
        EXPECT_TRUE(child.started());
        if (killAfterMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(*killAfterMs));
            ::kill(child.pid(), SIGKILL);
        }
        auto code = child.wait(std::chrono::seconds(60));
        if (!killAfterMs) {
            EXPECT_EQ(code, 0) << readAll(dir / "client.err");
        }
        spends += readyLines(dir / "client.out");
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
    for (int i = 1; i <= 200 && !HasFailure(); ++i) run(i, delay(random));
    // The last start settles what the last kill left (restore or the refill owed) and counts it.
    run(201, std::nullopt, true);

    // Every heart the server took refilled the field exactly once.
    const eng::Json save = jsonFile(dir / "documents" / "playerInfo.txt");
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
    EXPECT_EQ(spent, save.value("rank", int64_t{-1})) << "hearts spent vs refills counted; " << books.dump();
    EXPECT_GT(spent, 20) << "spends completed between kills";
    std::cout << "kills 200, spends tried " << spends << ", hearts spent " << spent << ", refills "
              << save.value("rank", 0) << ", restores " << books["ledger"].dump() << "\n";

    Child ledger({serverBinary().string(), "admin", "check-ledger", "--data", (dir / "server").string()},
                 dir / "ledger.out", dir / "ledger.err");
    EXPECT_EQ(ledger.wait(std::chrono::seconds(30)), 0) << readAll(dir / "ledger.out") << readAll(dir / "ledger.err");
}
