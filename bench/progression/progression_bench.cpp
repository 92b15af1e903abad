// Typewriter pages and the home screen's puzzle, headless on the offscreen renderer.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Controller/playerInfo.h"
#include "Controller/puzzle.h"
#include "Model/puzzle_model.h"
#include "Module/display/newSentence.h"
#include "Module/main_config/main_config.h"
#include "eng/app.h"
#include "eng/clock.h"
#include "eng/renderer.h"
#include "eng/storage.h"
#include "eng/timers.h"
#include "eng/transition.h"

namespace {

void setUp() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    auto dir = std::filesystem::temp_directory_path() / "bloomreap-progression-bench";
    std::filesystem::create_directories(dir);
    eng::storage().setRoots(BLOOMREAP_SOURCE_DIR "/assets", dir / "doc", dir / "tmp");
    eng::clock().useVirtual(1'700'000'000'000);
    eng::renderer().openOffscreen(640, 1136);
    g::W = 640;
    playerInfo().init();
    puzzle_model().init();
}

std::string page(size_t characters) {
    const std::string pool = "很久以前在一片开满花的原野上住着一个喜欢种花的女孩她每天都给花浇水和它们说话";
    auto chars = splitCharacters(pool);
    std::string out;
    for (size_t i = 0; i < characters; ++i) out += chars[i % chars.size()];
    return out;
}

// Creating a 200-character page and revealing it fully (80 ms a character, 60 frames a second).
void BM_SentenceCreateAndReveal(benchmark::State& state) {
    setUp();
    const std::string text = page(200);
    for (auto _ : state) {
        bool done = false;
        SentenceOptions options;
        options.text = text;
        options.group = eng::stage();
        options.listener = [&] { done = true; };
        auto sentence = newSentence(options);
        while (!done) eng::app().advance(1000 / 60);
        sentence->removeSelf();
    }
}
BENCHMARK(BM_SentenceCreateAndReveal)->Unit(benchmark::kMillisecond);

// One frame of the home screen's puzzle while a card reveals: frame update plus render.
void BM_PuzzleFrameWithReveal(benchmark::State& state) {
    setUp();
    eng::stage()->removeAll();
    auto board = Puzzle::create();
    eng::stage()->insert(board);
    int frames = 0;
    for (auto _ : state) {
        if (frames % 120 == 0) {  // start a new reveal every 2 s; the stars burst in each one
            puzzle_model().reset();
            board->removeSelf();
            board = Puzzle::create();
            eng::stage()->insert(board);
            board->release(5);
            for (int i = 0; i < 55; ++i) eng::app().advance(1000 / 60);  // into the star burst
        }
        eng::app().advance(1000 / 60);
        eng::renderer().render(*eng::stage());
        ++frames;
    }
}
BENCHMARK(BM_PuzzleFrameWithReveal)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
