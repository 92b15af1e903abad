// The update half of one frame (input, timers, transitions, per-frame listeners, layout) for a
// scene of 300 display objects: 120 one-character texts, 30 moving images, the rest shapes and groups.
// Reports the median and the 99th percentile over the repetitions.
//
//   build/bench/engine/update_bench
// The counters median_us and p99_us are over the single frames of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "eng/app.h"
#include "eng/clock.h"
#include "eng/display_object.h"
#include "eng/timers.h"
#include "eng/transition.h"

namespace {

// Stand-ins with the per-object cost of a text or an image in the update half (their pictures are
// drawn in the render half, which is measured separately).
class BenchObject : public eng::RectShape {
public:
    explicit BenchObject(const char* kind) : kind_(kind) {}
    std::string kind() const override { return kind_; }

private:
    const char* kind_;
};

std::shared_ptr<BenchObject> make(const char* kind, float x, float y, float w, float h) {
    auto o = std::make_shared<BenchObject>(kind);
    o->x = x;
    o->y = y;
    o->setWidth(w);
    o->setHeight(h);
    return o;
}

struct Scene300 {
    std::shared_ptr<eng::Group> root = eng::Group::create();
    std::vector<std::shared_ptr<BenchObject>> movers;
    int objects = 1;

    Scene300() {
        // 10 groups of 12 one-character texts (a status bar, counters, captions).
        for (int g = 0; g < 10; ++g) {
            auto group = eng::Group::create();
            group->y = 80.0f * g;
            root->insert(group);
            ++objects;
            for (int i = 0; i < 12; ++i, ++objects) group->insert(make("text", 40.0f * i, 0, 30, 40));
        }
        // 30 moving images (flowers, roses).
        for (int i = 0; i < 30; ++i, ++objects) {
            auto image = make("image", 20.0f * i, 900, 64, 64);
            image->setReferencePoint(0.5f, 0.5f);
            root->insert(image);
            movers.push_back(image);
        }
        // Shapes and pictures that stand still make up the rest.
        while (objects < 300) {
            root->insert(make(objects % 2 ? "rect" : "image", 3.0f * objects, 7.0f * objects, 50, 50));
            ++objects;
        }
    }
};

void keepMoving(const std::shared_ptr<BenchObject>& o, int i) {
    float tx = static_cast<float>((i * 97) % 600), ty = static_cast<float>(600 + (i * 53) % 500);
    eng::transitions().to(o, eng::TransitionParams{{{eng::Prop::X, tx}, {eng::Prop::Y, ty}, {eng::Prop::Rotation, 360}},
                                                   400 + 10 * i, 0, eng::Easing::OutBack, "bench", {},
                                                   [o, i] { keepMoving(o, i + 1); }, {}});
}

double percentile(const std::vector<double>& v, double p) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    size_t idx = static_cast<size_t>(p * static_cast<double>(s.size() - 1) + 0.5);
    return s[std::min(idx, s.size() - 1)];
}

void BM_UpdateHalfOfAFrame(benchmark::State& state) {
    eng::clock().useVirtual(1'700'000'000'000);
    eng::app().resetForTesting();
    Scene300 scene;
    eng::stage()->insert(scene.root);
    for (size_t i = 0; i < scene.movers.size(); ++i) keepMoving(scene.movers[i], static_cast<int>(i));
    // The game's repeating one-second timers and a few one-shot delays.
    for (int i = 0; i < 6; ++i) eng::timers().performWithDelay(1000, [](const eng::TimerEvent&) {}, 0);
    eng::app().addFrameListener([](const eng::FrameEvent&) {});
    float sink = 0;
    // Layout: the world transform and content bounds of every object, as hit testing and drawing use them.
    eng::app().addFrameListener([&](const eng::FrameEvent&) {
        for (const auto& child : scene.root->children()) {
            eng::Bounds b = child->contentBounds();
            sink += b.xMax;
        }
    });
    eng::app().advance(100);  // past the first frame

    std::vector<double> frameMicros;
    frameMicros.reserve(200000);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        eng::app().step();
        frameMicros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(sink);
    }
    state.counters["objects"] = scene.objects;
    state.counters["median_us"] = percentile(frameMicros, 0.5);
    state.counters["p99_us"] = percentile(frameMicros, 0.99);
    eng::transitions().cancelTag("bench");
    eng::timers().cancelAll();
    eng::app().resetForTesting();
    scene.root->removeSelf();
}

} // namespace

BENCHMARK(BM_UpdateHalfOfAFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK_MAIN();
