// In-process benchmarks of bloomreap-server's pieces (no HTTP): see bench/server/run.sh for the
// load test over loopback.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "config.h"
#include <crypto/crypto.h>
#include "economy.h"
#include "multipart.h"
#include "store.h"

using namespace br;

namespace {

// Times the server's parts inside one process: parsing a multipart form, spending hearts through a
// SQLite store, and reading an account's state. For the store runs, thread 0 builds a shared
// fixture in setup with one account per thread and destroys it in teardown. Between the two, each
// thread picks its account by its thread index and works on that one alone. The spend runs share
// one loop and differ in the sync mode their setup passes and in their thread counts.
std::string clientBody(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& b) {
    std::string body = "\r\n\r\n";
    for (size_t i = 0; i < fields.size(); ++i) {
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + fields[i].first + "\"\r\n\r\n" + fields[i].second;
        // The last field gets no line break here because the closing delimiter below brings its
        // own; a second one would become part of the last value.
        if (i + 1 < fields.size()) body += "\r\n";
    }
    return body + "\r\n--" + b + "--\r\n";
}

void BM_ParseClientBody(benchmark::State& state) {
    const std::string b = "MPFD-" + crypto::sha256Hex("x").substr(0, 40);
    std::string body = clientBody({{"token", crypto::secureRandomHex(32)}, {"uid", "123456"}, {"product_id", "-1"},
                                   {"transaction_id", crypto::secureRandomHex(32)}, {"deal_token", crypto::secureRandomHex(16)}},
                                  b);
    for (auto _ : state) {
        Form f;
        benchmark::DoNotOptimize(parseMultipartBody(body, b, f));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParseClientBody);

// One SQLite store shared by the threads of a run, with accounts that have plenty of hearts.
struct Fixture {
    std::string dir;
    Config cfg;
    // The economy holds on to this store, so the store is declared first: members are destroyed in
    // reverse order and the economy goes before it.
    std::unique_ptr<Store> store;
    std::unique_ptr<Economy> economy;
    struct Account {
        int64_t uid;
        std::string token, deal;
    };
    std::vector<Account> accounts;

    Fixture(int n, SqliteSync sync) {
        dir = (std::filesystem::temp_directory_path() / ("bloomreap-bench-" + crypto::secureRandomHex(6))).string();
        cfg = loadConfig("");
        cfg.startingHearts = 100000000;
        StoreOptions so;
        so.sqliteSync = sync;
        store = openStore("sqlite:" + dir + "/bench.sqlite3", so);
        economy = std::make_unique<Economy>(*store, cfg);
        for (int i = 0; i < n; ++i) {
            auto r = economy->registerAccount({});
            // The deal token starts empty and is filled by getItem, which needs the uid and token
            // of the account just registered.
            Account a{r["profile"]["uid"], r["profile"]["token"], ""};
            a.deal = economy->getItem(a.uid, a.token)["deal_token"];
            accounts.push_back(a);
        }
    }
    // The store is closed before its statistics are printed and before its folder, with the
    // database inside, is deleted.
    ~Fixture() {
        store->close();
        if (std::getenv("BENCH_STATS")) std::fprintf(stderr, "%s\n", store->describeStats().c_str());
        std::filesystem::remove_all(dir);
    }
};

std::mutex gMutex;
std::unique_ptr<Fixture> gFixture;

void setUp(const benchmark::State& state, SqliteSync sync) {
    if (state.thread_index() != 0) return;
    std::lock_guard lock(gMutex);
    gFixture = std::make_unique<Fixture>(state.threads(), sync);
}
void tearDown(const benchmark::State& state) {
    if (state.thread_index() != 0) return;
    std::lock_guard lock(gMutex);
    gFixture.reset();
}

// Spends form a chain: each reply carries the deal token for the next spend, so it must be saved
// before the loop goes around. Every spend also gets a fresh random transaction id. A refused
// spend ends the run with an error, so refusals are not timed as spends.
void consumeLoop(benchmark::State& state) {
    auto& a = gFixture->accounts[state.thread_index()];
    for (auto _ : state) {
        auto r = gFixture->economy->consume(a.uid, a.token, -1, crypto::secureRandomHex(32), a.deal);
        if (r["result"] != "success") {
            state.SkipWithError("spend refused");
            break;
        }
        a.deal = r["next_deal_token"];
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ConsumeDurablePipelined(benchmark::State& state) { consumeLoop(state); }
void BM_ConsumeDurableFull(benchmark::State& state) { consumeLoop(state); }
void BM_InitRead(benchmark::State& state) {
    auto& a = gFixture->accounts[state.thread_index()];
    for (auto _ : state) benchmark::DoNotOptimize(gFixture->economy->init(a.uid, a.token));
    state.SetItemsProcessed(state.iterations());
}

// Runs with 1, 2, 4, 8, 16 and 32 threads. Real time is measured because a thread waiting for the
// disk uses hardly any CPU time.
BENCHMARK(BM_ConsumeDurablePipelined)
    ->Setup([](const benchmark::State& s) { setUp(s, SqliteSync::Pipelined); })
    ->Teardown(tearDown)
    ->ThreadRange(1, 32)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ConsumeDurableFull)
    ->Setup([](const benchmark::State& s) { setUp(s, SqliteSync::Full); })
    ->Teardown(tearDown)
    ->Threads(1)
    ->Threads(32)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_InitRead)
    ->Setup([](const benchmark::State& s) { setUp(s, SqliteSync::Pipelined); })
    ->Teardown(tearDown)
    ->Threads(1)
    ->Threads(32)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
