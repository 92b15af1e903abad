// The render half of one frame: a scene of 300 display objects (120 one-character texts and 30
// moving images among them) drawn into the offscreen 640 x 1136 software surface.
// Reports the median and 99th percentile of the per-frame times as counters (milliseconds).
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "eng/image_object.h"
#include "eng/renderer.h"
#include "eng/shapes.h"
#include "eng/text_object.h"

namespace {

namespace fs = std::filesystem;

// Pictures for the scene: an opaque background and a round flower with transparent corners.
fs::path writeFixtures() {
    fs::path dir = fs::temp_directory_path() / "bloomreap-render-bench";
    fs::create_directories(dir);
    SDL_Surface* bg = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 1136; ++y) {
        SDL_Rect row{0, y, 640, 1};
        SDL_FillRect(bg, &row, SDL_MapRGBA(bg->format, 250, 240 - y / 10, 200 + y / 20, 255));
    }
    IMG_SavePNG(bg, (dir / "bg.png").string().c_str());
    SDL_FreeSurface(bg);
    SDL_Surface* flower = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<uint32_t*>(flower->pixels);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float d = std::hypot(x - 31.5f, y - 31.5f);
            // Pixel (31, 31) is about 0.7 from the centre and gets 255, (31, 0) is about 31.504
            // away and falls in the half-transparent rim, and the corner (0, 0) at about 44.5 gets
            // 0.
            uint8_t a = d < 30 ? 255 : d < 32 ? 128 : 0;
            // Indexing by width needs rows without padding, which holds here: 64 pixels of 4 bytes
            // give a pitch of 256.
            px[y * 64 + x] = SDL_MapRGBA(flower->format, 230, 80 + x, 120 + y, a);
        }
    IMG_SavePNG(flower, (dir / "flower.png").string().c_str());
    SDL_FreeSurface(flower);
    return dir;
}

struct Scene {
    std::shared_ptr<eng::Group> root = eng::Group::create();
    std::vector<std::shared_ptr<eng::ImageObject>> moving;
    size_t count = 0;

    // Returns the object with its concrete type, so the caller can set fields such as fill after
    // the insert. An object put in by a direct insert() would be missing from count, as root is.
    template <typename T>
    std::shared_ptr<T> add(std::shared_ptr<eng::Group> parent, std::shared_ptr<T> object) {
        parent->insert(object);
        ++count;
        return object;
    }

    explicit Scene(const fs::path& dir) {
        eng::storage().setRoots(dir, "", "");
        add(root, eng::ImageObject::create("bg.png"));
        std::vector<std::shared_ptr<eng::Group>> groups;
        for (int g = 0; g < 9; ++g) {
            auto group = add(root, eng::Group::create());
            group->y = static_cast<float>(g * 120);
            groups.push_back(group);
        }
        // 120 one-character texts, as a typewriter page makes them: shown, one fading in, the
        // rest still hidden (fully transparent).
        const char* chars[] = {"花", "朵", "成", "长", "故", "事", "第", "章", "的", "了"};
        for (int i = 0; i < 120; ++i) {
            // Twenty texts a row, relative to the group: i = 25 gives x = 40 + 5 * 28 = 180 and y
            // = 10 + 40 = 50, and group 7 starts at 840, so it lands at y 890.
            auto text = eng::TextObject::create(chars[i % 10], static_cast<float>(40 + (i % 20) * 28),
                                                static_cast<float>(10 + (i / 20) * 40),
                                                eng::TextStyle{eng::FontFace::Bold, 28}, eng::Color{60, 60, 60, 255});
            text->alpha = i < 100 ? 1.0f : i == 100 ? 0.5f : 0.0f;
            add(groups[i % 9], text);
        }
        for (int i = 0; i < 30; ++i) {
            auto image = add(root, eng::ImageObject::create("flower.png"));
            // Position and rotation then refer to the picture's centre, which move() relies on.
            image->setReferencePoint(0.5f, 0.5f);
            moving.push_back(image);
        }
        for (int i = 0; i < 40; ++i) {
            auto rect = add(groups[i % 9], eng::RectShape::create(static_cast<float>(i * 15), 60, 12, 30));
            rect->fill = eng::Color{static_cast<uint8_t>(i * 6), 120, 200, 255};
        }
        for (int i = 0; i < 30; ++i) {
            auto rounded = add(groups[i % 9], eng::RoundedRect::create(static_cast<float>(i * 20), 90, 60, 24, 8));
            rounded->fill = eng::Color{200, 180, 120, 220};
        }
        for (int i = 0; i < 30; ++i) {
            auto circle = add(groups[i % 9], eng::Circle::create(static_cast<float>(20 + i * 20), 100, 15));
            circle->fill = eng::Color{216, 40, 60, 255};
        }
        // Tap areas: invisible rectangles, as every screen has.
        while (count < 300) {
            // Before this loop count is 260: 1 background, 9 groups, 120 texts, 30 images and 40 +
            // 30 + 30 shapes. So 40 areas are added, and a larger scene above makes them fewer.
            auto area = add(root, eng::RectShape::create(0, 0, 100, 100));
            area->isVisible = false;
        }
    }

    // Places come from the frame number alone and nothing adds up from call to call, so equal
    // frame numbers give equal scenes. x stays within 70 to 570 and y within 68 to 1068, which
    // keeps the centres on the surface.
    void move(int frame) {
        for (size_t i = 0; i < moving.size(); ++i) {
            float t = frame * 0.05f + static_cast<float>(i);
            moving[i]->x = 320 + 250 * std::sin(t);
            moving[i]->y = 568 + 500 * std::cos(t * 0.7f);
            moving[i]->rotation = (i % 2) ? frame * 3.0f : 0;  // half of them spin
        }
    }
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    // Nearest rank, made zero-based: 5 values at p = 0.5 give ceil(2.5) - 1 = 2, the third
    // smallest. values must not be empty.
    size_t index = static_cast<size_t>(std::ceil(p * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
}

void BM_RenderFrame300(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the pictures are written once per process.
    static fs::path dir = writeFixtures();
    eng::renderer().openOffscreen(640, 1136);
    Scene scene(dir);
    scene.move(0);
    eng::renderer().render(*scene.root);  // textures and text rasters made once
    std::vector<double> frameMs;
    int frame = 1;
    for (auto _ : state) {
        // Moving the images stays out of the library's time as well as out of frameMs, whose clock
        // starts after it.
        state.PauseTiming();
        scene.move(frame++);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        eng::renderer().render(*scene.root);
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["objects"] = static_cast<double>(scene.count);
    state.counters["median_ms"] = percentile(frameMs, 0.5);
    state.counters["p99_ms"] = percentile(frameMs, 0.99);
    eng::renderer().close();
}
BENCHMARK(BM_RenderFrame300)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
