// Opens a real window on a private X server, shows a scene and checks the screenshot.
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include "eng/run_app.h"
#include "engine_fixture.h"
#include "engine/xvfb.h"

namespace fs = std::filesystem;

namespace {

class WindowTest : public EngineTest {};

TEST_F(WindowTest, SceneIsOnTheScreenshotOfARealWindow) {
    XvfbDisplay x;
    if (!x.ok()) GTEST_SKIP() << x.why();
    // The process id keeps test runs going on at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("bloomreap-window-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> args = {"bloomreap", "--documents", (dir / "docs").string(), "--temporary",
                                     (dir / "tmp").string(), "--run-for", "0.5", "--screenshot",
                                     (dir / "shot.png").string()};
    std::vector<const char*> argv;
    // argv points into the strings of args, so args must not be changed until runApp() has
    // returned.
    for (auto& a : args) argv.push_back(a.c_str());
    // Runs the whole program in this call and returns after the half second asked for. The
    // callback registers the scene before going to it, as gotoScene() finds it by name.
    int code = eng::runApp(eng::AppConfig{}, static_cast<int>(argv.size()), argv.data(), [] {
        eng::scenes().registerScene("red", [] {
            struct Red : eng::Scene {
                void create(const eng::SceneEvent&) override {
                    // Covers the full content area, so the middle of the picture is red at
                    // whatever scale the window opened.
                    auto r = eng::RectShape::create(0, 0, 640, 1136);
                    r->fill = eng::Color{220, 20, 30, 255};
                    view()->insert(r);
                }
            };
            return std::make_unique<Red>();
        });
        eng::scenes().gotoScene("red");
    });
    EXPECT_EQ(code, 0);
    SDL_Surface* shot = IMG_Load((dir / "shot.png").string().c_str());
    ASSERT_NE(shot, nullptr) << "no screenshot";
    // RGBA32 means the bytes lie in the order red, green, blue, alpha on every machine, so indexes
    // 0 to 2 are the colours.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
    const uint8_t* centre = static_cast<const uint8_t*>(rgba->pixels) + (rgba->h / 2) * rgba->pitch + (rgba->w / 2) * 4;
    // Loose limits around the fill of 220, 20, 30.
    EXPECT_GT(centre[0], 180);
    EXPECT_LT(centre[1], 60);
    EXPECT_LT(centre[2], 70);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);
    fs::remove_all(dir);
}

} // namespace
