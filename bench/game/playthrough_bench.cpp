// The whole story played by taps on the headless game, as fast as the virtual clock allows: the
// prologue, every card, side story and chapter of the eleven phases, up to the credits card, with
// the flowers supplied through the save file. Reports the CPU time of a playthrough and the peak
// memory of the process; and the home screen's frame (update and render) during a rose burst and
// a card reveal.
// Run: build/bench/game/playthrough_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <filesystem>

#include "Controller/album.h"
#include "Controller/director.h"
#include "Controller/piece.h"
#include "Controller/play.h"
#include "Controller/playerInfo.h"
#include "Controller/point.h"
#include "Controller/screen.h"
#include "Model/puzzle_model.h"
#include "Module/main_config/main_config.h"
#include "View/play_view.h"
#include "View/screen_view.h"
#include "View/tutorial_view.h"
#include "eng/app.h"
#include "eng/driver.h"
#include "eng/native_ui.h"
#include "eng/scenes.h"

namespace {

namespace fs = std::filesystem;

// The gathering screen is not part of this run: it sends the player straight back home.
struct BackHome : eng::Scene {
    void show(eng::ScenePhase phase, const eng::SceneEvent&) override {
        if (phase == eng::ScenePhase::Did) eng::scenes().gotoScene("play");
    }
};

class Game {
public:
    Game() {
        // The player's files go under $BLOOMREAP_BENCH_TMP (/tmp when unset), so a run can show what
        // the file system costs: every change of the save file is written at once.
        const char* base = std::getenv("BLOOMREAP_BENCH_TMP");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/bloomreap-playthrough-XXXXXX";
        root_ = mkdtemp(pattern.data());
        eng::AppOptions options;
        options.headless = true;
        options.documents = root_ / "documents";
        options.temporary = root_ / "temporary";
        options.resources = fs::path(BLOOMREAP_SOURCE_DIR) / "assets";
        options.seed = 1;
        options.startTime = 1'767'225'600;
        eng::app().start(eng::AppConfig{}, options);
        loadMainConfig();
        static bool registered = false;
        if (!registered) {
            registered = true;
            registerScreenScene();
            registerPlayScene();
            registerAlbumScene();
            eng::scenes().registerScene("charge", [] { return std::make_unique<BackHome>(); });
        }
    }
    ~Game() {
        eng::scenes().removeAll();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void start(const eng::Json& save) {
        playerInfoData = eng::Json::object();
        playerInfo().setAll(save);
        bootProgression();
        puzzle_model().reset();
        eng::scenes().removeAll();
        eng::scenes().gotoScene("screen");
    }
    bool finished() const { return !eng::driver().findByName("credits").empty(); }

    // One step of a player who reads every page and raises whenever nothing else asks for a tap.
    void step() {
        auto& d = eng::driver();
        if (!eng::nativeUi().alerts().empty()) {
            d.pressAlert(static_cast<int>(eng::nativeUi().alerts().back().buttons.size()));
        } else if (tutorial_view().isShown()) {
            d.tap(320, 300);
        } else if (eng::scenes().currentName() == "screen") {
            d.tap(320, 300);  // shows the page at once
            d.advance(220);
            d.tapImage("Images/story/next.jpg");
            d.advance(320);
            return;
        } else if (screen_view().isStoryPopupOpen()) {
            screen_view().revealStoryPopup();
            d.advance(320);
            d.tapImage("Images/story/popup_next.png");
            d.advance(320);
            return;
        } else {
            d.tap(70, PlayView::footerCentre());
        }
        d.advance(17);
    }

private:
    fs::path root_;
};

void BM_Playthrough(benchmark::State& state) {
    Game game;
    int64_t taps = 0;
    for (auto _ : state) {
        game.start({{"melo", 5000}});
        int64_t steps = 0;
        while (!game.finished() && steps < 200'000) {
            game.step();
            ++steps;
        }
        taps += steps;
        if (!game.finished()) state.SkipWithError("the credits card never came");
        if (playerInfoData.value("storyPhase", 0) != 12) state.SkipWithError("the story did not reach its end");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["user_s"] = static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6;
    state.counters["system_s"] = static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec * 1e-6;
    state.counters["steps"] = benchmark::Counter(static_cast<double>(taps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Playthrough)->Unit(benchmark::kSecond)->Iterations(3)->MeasureProcessCPUTime();

// The home screen's frame while a rose burst and a card reveal run: the frame's steps and a render.
// Only the frames of the reveal (about 2.1 s after the tap) are timed; the side story that follows
// is closed untimed before the next tap.
void BM_HomeFrameDuringBurstAndReveal(benchmark::State& state) {
    Game game;
    game.start({{"melo", 1'000'000}, {"prologue", 1}, {"tutorial", 4}, {"storyPhase", 11}});
    eng::driver().advance(100);
    auto& d = eng::driver();
    const int64_t revealFrames = Piece::kRevealTime * 60 / 1000;
    int64_t frames = revealFrames;
    for (auto _ : state) {
        if (frames >= revealFrames) {
            state.PauseTiming();
            for (int i = 0; i < 100 && !screen_view().isStoryPopupOpen(); ++i) d.frame();
            if (screen_view().isStoryPopupOpen()) screen_view().hideStoryPopup();
            if (playerInfoData.value("shortStory", 1) > 9) playerInfo().set("shortStory", 1);
            growth().point = Director::storyTimeAt(11, playerInfoData.value("shortStory", 1)).value_or(1800) - 3;
            d.tap(70, PlayView::footerCentre());
            frames = 0;
            state.ResumeTiming();
        }
        eng::app().step();
        eng::app().renderNow();
        ++frames;
    }
}
BENCHMARK(BM_HomeFrameDuringBurstAndReveal)->Unit(benchmark::kMillisecond)->Iterations(600);

// The same frame with only the rose burst (no card is reached), for comparison.
void BM_HomeFrameDuringBurst(benchmark::State& state) {
    Game game;
    game.start({{"melo", 1'000'000}, {"prologue", 1}, {"tutorial", 4}, {"storyPhase", 11}});
    eng::driver().advance(100);
    int64_t frames = 1'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        if (frames > 60) {
            growth().point = 0;
            eng::driver().tap(70, PlayView::footerCentre());
            frames = 0;
        }
        state.ResumeTiming();
        eng::app().step();
        eng::app().renderNow();
        ++frames;
    }
}
BENCHMARK(BM_HomeFrameDuringBurst)->Unit(benchmark::kMillisecond)->Iterations(600);

// The same frame with nothing moving, for comparison: what drawing the screen costs by itself.
void BM_HomeFrameStill(benchmark::State& state) {
    Game game;
    game.start({{"melo", 10}, {"prologue", 1}, {"tutorial", 4}, {"storyPhase", 11}});
    eng::driver().advance(100);
    for (auto _ : state) {
        eng::app().step();
        eng::app().renderNow();
    }
}
BENCHMARK(BM_HomeFrameStill)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
