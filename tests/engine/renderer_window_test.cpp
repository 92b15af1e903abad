// The window path: a real window on an X server (a private Xvfb when no display is set).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "eng/shapes.h"
#include "engine/xvfb.h"
#include "render_fixture.h"

namespace {

TEST(RendererWindow, OpensToFitTheScreenLetterboxesAndTakesScreenshots) {
    // The private display is declared first so that it outlives the window: close() at the end
    // runs before this object is destroyed. Without a usable display the test is skipped, not
    // failed.
    XvfbDisplay display("1024x768x24");
    if (!display.ok()) GTEST_SKIP() << display.why();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable. An empty copy counts as unset, so the end of the test then calls unsetenv.
    std::string savedDriver = driver ? driver : "";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(eng::renderer().openWindow("Bloomreap window test"));
    EXPECT_FALSE(eng::renderer().isHeadless());

    // The 1024 x 768 screen is too short for 1136 units: the window starts smaller, same shape.
    int w = 0, h = 0;
    SDL_GetWindowSize(eng::renderer().window(), &w, &h);
    EXPECT_LE(h, 768);
    EXPECT_NEAR(static_cast<float>(w) / h, 640.0f / 1136.0f, 0.01);
    EXPECT_NEAR(eng::renderer().actualContentWidth(), 640, 2);
    EXPECT_NEAR(eng::renderer().actualContentHeight(), 1136, 2);

    auto root = eng::Group::create();
    auto left = eng::RectShape::create(0, 0, 320, 1136);
    left->fill = {255, 0, 0, 255};
    root->insert(left);
    auto bar = eng::RoundedRect::create(420, 780, 200, 40, 10);  // turned upright: x 500..540, y 700..900
    bar->fill = {0, 255, 0, 255};
    // The rotation turns about the bar's centre at (520, 800). The samples at y 720 and 880 lie
    // outside the unturned bar's 780..820, and x 580 lies inside its 420..620, so all three checks
    // fail if the rotation is lost.
    bar->setReferencePoint(0.5f, 0.5f);
    bar->rotation = 90;
    root->insert(bar);
    eng::renderer().render(*root);
    auto file = testfx::freshDir("window") / "shot.png";
    ASSERT_TRUE(eng::renderer().saveScreenshot(file));
    SDL_Surface* shot = IMG_Load(file.string().c_str());
    ASSERT_NE(shot, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    auto pixel = [&](int x, int y) {
        eng::Color c;
        // The pitch counts bytes, so dividing by the four bytes of an ARGB8888 pixel gives the row
        // step in pixels.
        SDL_GetRGBA(static_cast<uint32_t*>(rgba->pixels)[y * rgba->pitch / 4 + x], rgba->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    };
    EXPECT_TRUE(testfx::near(pixel(rgba->w / 4, rgba->h / 2), {255, 0, 0, 255}));
    EXPECT_TRUE(testfx::near(pixel(rgba->w * 3 / 4, rgba->h / 2), {0, 0, 0, 255}));
    const float s = eng::renderer().contentScale();
    auto contentPixel = [&](float x, float y) {
        return pixel(static_cast<int>((x - eng::renderer().screenOriginX()) * s),
                     static_cast<int>((y - eng::renderer().screenOriginY()) * s));
    };
    EXPECT_TRUE(testfx::near(contentPixel(520, 720), {0, 255, 0, 255}, 10));
    EXPECT_TRUE(testfx::near(contentPixel(520, 880), {0, 255, 0, 255}, 10));
    EXPECT_TRUE(testfx::near(contentPixel(580, 800), {0, 0, 0, 255}, 10));
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);
    std::filesystem::remove_all(file.parent_path());

    // Made wider: bands left and right, input maps through them.
    SDL_SetWindowSize(eng::renderer().window(), 800, 568);
    // A resize on X11 takes effect asynchronously, so the loop pumps events and asks again for up
    // to 50 x 20 ms, about a second.
    for (int i = 0; i < 50; ++i) {
        SDL_PumpEvents();
        SDL_GetWindowSize(eng::renderer().window(), &w, &h);
        if (w == 800 && h == 568) break;
        SDL_Delay(20);
    }
    if (w == 800 && h == 568) {
        // The height decides the scale: 568 / 1136 = 0.5. The width then spans 800 / 0.5 = 1600
        // units, and the 960 beyond 640 split evenly, putting the left edge at -480. Window point
        // (400, 284) maps to 400 / 0.5 - 480 = 320 and 284 / 0.5 = 568.
        eng::renderer().handleResize();
        EXPECT_NEAR(eng::renderer().contentScale(), 0.5f, 1e-3);
        EXPECT_NEAR(eng::renderer().actualContentWidth(), 1600, 1);
        EXPECT_NEAR(eng::renderer().screenOriginX(), -480, 1);
        eng::Vec2 centre = eng::renderer().windowToContent(400, 284);
        EXPECT_NEAR(centre.x, 320, 1);
        EXPECT_NEAR(centre.y, 568, 1);
    } else {
        ADD_FAILURE() << "the window did not take the new size: " << w << "x" << h;
    }
    eng::renderer().close();
    if (savedDriver.empty()) unsetenv("SDL_VIDEODRIVER");
    else setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
}

} // namespace
