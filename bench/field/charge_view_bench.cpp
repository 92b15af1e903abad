// One frame of the gathering field as the player sees it: the real view with 30 flowers drifting
// between the walls, the background, the buttons, the status bar and the counters, with or without
// a collect animation running (a new one starts as soon as the last ends, and a flower regrows for
// each, so the field keeps 30).
//   update: the physics step, the transitions and the timers of one 60 Hz frame;
//   render: the stage drawn into the offscreen 640 x 1136 surface.
// Reports the median and the 99th percentile of the single frames as counters (median_us, p99_us).
// Run: build/bench/field/charge_view_bench --benchmark_min_time=3
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Controller/playerInfo.h"
#include "Model/charge_model.h"
#include "Module/main_config/main_config.h"
#include "View/charge_view.h"
#include "eng/clock.h"
#include "eng/physics.h"
#include "eng/random.h"
#include "eng/renderer.h"
#include "eng/storage.h"
#include "eng/timers.h"
#include "eng/transition.h"
#include "main.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kFrameMs = 1000 / 60;

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

class Field {
public:
    explicit Field(bool collecting) : collecting_(collecting) {
        fs::path documents = fs::temp_directory_path() / "bloomreap-field-bench";
        fs::remove_all(documents);
        fs::create_directories(documents);
        eng::storage().setRoots(BLOOMREAP_SOURCE_DIR "/assets", documents, documents);
        eng::clock().useVirtual(1'767'225'600'000);
        game::resetForTesting();
        eng::random().seed(30);
        eng::renderer().openOffscreen(640, 1136);
        playerInfoData = eng::Json::object();
        playerInfo().setAll({{"potion", 30}, {"potionLimit", 30}, {"melo", 12}});
        eng::stage()->insert(charge_view().create());
        charge_model().init();
        // Let the flowers spread out and every picture and text be made once.
        for (int i = 0; i < 120; ++i) update();
        eng::renderer().render(*eng::stage());
    }
    ~Field() {
        game::resetForTesting();
        eng::renderer().close();
        eng::clock().useReal();
    }

    void update() {
        if (collecting_ && eng::transitions().activeCount() == 0) collect();
        eng::clock().advance(kFrameMs);
        const int64_t now = eng::clock().millis();
        eng::timers().update(now);
        eng::transitions().update(now);
        eng::physics().step(kFrameMs / 1000.0f);
    }
    void render() { eng::renderer().render(*eng::stage()); }

private:
    // The collect animation of one flower, and a new flower in its place.
    void collect() {
        auto flowers = charge_view().potion();
        if (flowers.empty()) return;
        charge_view().remove(flowers.begin()->second.lock());
        charge_model().dispatchEvent(Event("charge_model-startTimerListener-finish", {{"potionNum", 30}}));
    }
    bool collecting_;
};

void report(benchmark::State& state, const std::vector<double>& micros) {
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
}

template <typename Step>
std::vector<double> timeFrames(benchmark::State& state, Step step) {
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        step();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return micros;
}

void BM_FieldUpdate(benchmark::State& state) {
    Field field(state.range(0) != 0);
    report(state, timeFrames(state, [&] { field.update(); }));
}
BENCHMARK(BM_FieldUpdate)->ArgName("collecting")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FieldRender(benchmark::State& state) {
    Field field(true);
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        field.update();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        field.render();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, micros);
}
BENCHMARK(BM_FieldRender)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
