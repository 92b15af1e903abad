// The web view on the server's house wall page, in a 640 x 1136 view drawn offscreen:
//  - first paint: the page's HTML parsed, laid out and painted into the view's first band;
//  - one scroll frame: the page moved by a finger's 24 units and the frame drawn, over a wall long
//    enough to scroll (24 apps), bands painted as they come on screen included.
//  - the heaviest pages the page bounds still let through (and one just past them, refused after
//    it was parsed): how long such a page holds the frame loop when it loads.
// Reports mean, median and 99th percentile per iteration (milliseconds) as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "config.h"
#include "eng/display_object.h"
#include "eng/renderer.h"
#include "eng/web_view.h"
#include "pages.h"

namespace {

const char* const kBase = "http://127.0.0.1:8080/side/bloomreap/";

std::string wallPage(int apps) {
    br::Config config = br::loadConfig("");
    if (apps > 0) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < apps; ++i)
            list.push_back({{"name", i % 2 ? "星空邮局" : "花园物语"},
                            {"description", "替星星们送信的温柔小游戏。"},
                            {"url", "offer.php?id=app" + std::to_string(i)}});
        config.doc["pages"]["more_apps"] = list;
    }
    return br::Pages(config, kBase).house("wall").body;
}

void report(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    state.counters["mean_ms"] = ms.empty() ? 0 : sum / static_cast<double>(ms.size());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["p99_ms"] = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_HouseWallFirstPaint(benchmark::State& state) {
    const std::string page = wallPage(0);
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto view = eng::WebView::create(0, 0, 640, 1136);
        view->loadHtml(page, std::string(kBase) + "ads/house/wall.html");
        benchmark::DoNotOptimize(view->contentHeight());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    report(state, ms);
}
BENCHMARK(BM_HouseWallFirstPaint)->Unit(benchmark::kMillisecond);

void BM_HouseWallScrollFrame(benchmark::State& state) {
    if (!eng::renderer().openOffscreen(640, 1136)) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    auto stage = eng::Group::create();
    auto view = eng::WebView::create(0, 0, 640, 1136);
    stage->insert(view);
    view->loadHtml(wallPage(24), std::string(kBase) + "ads/house/wall.html");
    eng::renderer().render(*stage);
    const float end = view->contentHeight() - 1136;
    float y = 0, step = 24;
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        y += step;
        if (y > end || y < 0) {
            step = -step;
            y += 2 * step;
        }
        view->scrollTo(y);
        eng::renderer().render(*stage);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["page_height"] = view->contentHeight();
    report(state, ms);
    eng::renderer().close();
}
BENCHMARK(BM_HouseWallScrollFrame)->Unit(benchmark::kMillisecond);

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Pages near the bounds of engine/src/native_ui/page_bounds.h and html_page.h.
std::string heavyPage(int64_t kind) {
    switch (kind) {
    case 0: return times("<div>x</div>", 11900);                                     // elements
    case 1: return "<table><tr><td>" + times("<a href='l.html'>link 1</a><br>", 3000);  // links in a table
    case 2: return times("<div style='position:absolute'>x</div>", 9000);             // positioned boxes
    case 3: return times("<div style='float:left'>x</div>", 1000);                    // floats
    case 4: return "<style>" + times(".a div span{color:red}", 120) + "</style>" +
                   times("<div><span>x</span></div>", 2000);                          // style rules
    default: return times("<div style='float:left'>x</div>", 11000);                  // refused: floats
    }
}

void BM_HeaviestPagesWithinTheBounds(benchmark::State& state) {
    const std::string page = heavyPage(state.range(0));
    std::vector<double> ms;
    float height = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto view = eng::WebView::create(0, 0, 640, 1136);
        view->loadHtml(page, "http://ads.test/page.html");
        height = view->contentHeight();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["laid_out"] = height > 0;
    report(state, ms);
}
BENCHMARK(BM_HeaviestPagesWithinTheBounds)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
