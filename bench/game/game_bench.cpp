// Request bodies, a request over loopback and the save-file write.
// Run: build/bench/game/game_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "Controller/playerInfo.h"
#include "Module/network/MultipartFormData.h"
#include "Module/network/fnetwork.h"
#include "eng/clock.h"
#include "eng/http.h"
#include "eng/storage.h"
#include "eng/timers.h"

namespace {

// The fields of a typical call: a sign-in.
const eng::Json& typicalFields() {
    // Built on the first call and shared afterwards, so the loops that use it don't pay for
    // building it again. uid and app_ver are numbers, so addField() gets non-string values too.
    static const eng::Json fields = {
        {"token", "5f2b9c0e7a1d4c3b8e6f0a9d2c7b4e1f"}, {"uid", 1234567}, {"app_ver", 1}, {"platform", "Android"},
        {"model", "Pixel 7"}, {"platform_ver", "14"}, {"device_id", "3c1f9a2e-8b7d-4e6a-9f0c-1d2e3f4a5b6c"},
    };
    return fields;
}

void BM_BuildRequestBody(benchmark::State& state) {
    for (auto _ : state) {
        MultipartFormData form;
        for (auto it = typicalFields().begin(); it != typicalFields().end(); ++it) form.addField(it.key(), it.value());
        std::string body = form.getBody();
        benchmark::DoNotOptimize(body);
        benchmark::DoNotOptimize(form.getHeaders());
    }
}
BENCHMARK(BM_BuildRequestBody);

// Build, send to a loopback server and receive the reply through the request client.
void BM_SendRequestBody(benchmark::State& state) {
    httplib::Server server;
    server.Post(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"result":true})", "application/json");
    });
    // Without it a kept-alive reply waits ~40 ms for a delayed ACK (Nagle).
    server.set_tcp_nodelay(true);
    int port = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind() blocks until stop(), hence the thread. The port is bound before that, so
    // the url can be made from it.
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/side/bloomreap/user/init.php";
    FNetwork client([](std::function<void()>) {});
    for (auto _ : state) {
        // The callback writes to this variable by reference, so the iteration must not end before
        // it has run; what the reply says is not looked at.
        bool done = false;
        client.request(url, "POST", [&](const ServerReply&) { done = true; }, typicalFields());
        while (!done) {
            eng::http().waitForActivity(100);
            eng::http().poll();
            eng::timers().update(eng::clock().millis());
        }
    }
    // Ends the blocking listen call; without it join() would wait forever.
    server.stop();
    thread.join();
}
BENCHMARK(BM_SendRequestBody)->UseRealTime();

// The whole save map written atomically (temporary file, flush, rename).
void BM_SaveFileWrite(benchmark::State& state) {
    // mkdtemp() overwrites the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/bloomreap-bench-XXXXXX";
    std::filesystem::path root = mkdtemp(pattern);
    eng::storage().setRoots({}, root / "documents", root / "temporary");
    playerInfoData = PlayerInfo::defaults();
    playerInfoData["recoveryTime"] = 1'700'000'000;
    int64_t n = 0;
    for (auto _ : state) {
        // A new value each time, so no two saves in a row hold the same map.
        playerInfoData["melo"] = ++n;
        playerInfo().save();
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SaveFileWrite)->UseRealTime();

// Process start to the first presented frame of the game (headless: the offscreen frame), as the
// engine reports it with BLOOMREAP_REPORT_FIRST_FRAME.
void BM_StartupToFirstFrame(benchmark::State& state) {
    char pattern[] = "/tmp/bloomreap-bench-XXXXXX";
    std::filesystem::path root = mkdtemp(pattern);
    const std::string game = std::string(BLOOMREAP_BINARY_DIR) + "/game/bloomreap";
    // The order of the redirections matters: stderr goes to the pipe first, then stdout is thrown
    // away. Swapped, both would be lost and no time would be read.
    const std::string command = "BLOOMREAP_REPORT_FIRST_FRAME=1 " + game + " --headless --documents " +
                                (root / "d").string() + " --temporary " + (root / "t").string() +
                                " --server http://127.0.0.1:9/side/bloomreap/ --run-for 0.05 2>&1 >/dev/null";
    for (auto _ : state) {
        FILE* out = ::popen(command.c_str(), "r");
        // A missing game binary doesn't end here, since popen() still starts a shell; it shows up
        // below as ms staying -1.
        if (!out) {
            state.SkipWithError("cannot start the game");
            break;
        }
        char line[256];
        double ms = -1;
        while (std::fgets(line, sizeof line, out))
            if (std::sscanf(line, "first-frame-ms %lf", &ms) == 1) break;
        // Reads on to the end of the output, so the game can finish writing and exit; pclose()
        // then waits for it.
        while (std::fgets(line, sizeof line, out)) {
        }
        ::pclose(out);
        if (ms < 0) {
            state.SkipWithError("the game reported no first frame");
            break;
        }
        // Manual time is given in seconds: 250 ms is passed as 0.25. The game's exit after the
        // first frame is not counted.
        state.SetIterationTime(ms / 1000.0);
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
