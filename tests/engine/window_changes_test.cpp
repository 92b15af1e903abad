// A window drawn by the software renderer draws only what changed since the frame before. What it
// shows must stay exactly the frame drawn whole: moving, turning, fading, clipped, stretched,
// added and removed objects, at the window's own scale and at a smaller one.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "eng/image_object.h"
#include "eng/shapes.h"
#include "eng/text_object.h"
#include "engine/xvfb.h"
#include "render_fixture.h"

namespace {

namespace fs = std::filesystem;

// The frame drawn whole, through a screenshot.
std::vector<uint32_t> wholeFrame(const fs::path& file) {
    // Stays empty when the screenshot cannot be saved or loaded. The caller compares sizes first,
    // so such a failure shows up as a mismatch and not as a match.
    std::vector<uint32_t> out;
    if (!eng::renderer().saveScreenshot(file)) return out;
    SDL_Surface* shot = IMG_Load(file.string().c_str());
    if (!shot) return out;
    // Converting gives one known layout of 32 bits a pixel, whatever format the file was loaded
    // in, so pixels can be read as whole numbers. The loop finds each row through the pitch, which
    // may be wider than the picture, and masks out the alpha byte.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
    for (int y = 0; y < rgb->h; ++y)
        for (int x = 0; x < rgb->w; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch)[x] &
                          0xFFFFFF);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(shot);
    return out;
}

// One object for each kind of change a partial redraw must handle. frame(f) sets positions,
// angles, opacities and colours from f alone, so a failing frame number can be reproduced. Only
// comesAndGoes depends on earlier calls, so frames must run in order from 0.
struct Scene {
    std::shared_ptr<eng::Group> root = eng::Group::create();
    std::vector<std::shared_ptr<eng::ImageObject>> movers;
    std::shared_ptr<eng::ImageObject> turning, stretched;
    std::shared_ptr<eng::Group> clipped;
    std::vector<std::shared_ptr<eng::TextObject>> texts;
    std::shared_ptr<eng::RectShape> blinking;
    std::shared_ptr<eng::DisplayObject> comesAndGoes;

    explicit Scene(const fs::path& dir) {
        // The pictures are written first because create() looks them up by name in the resource
        // folder. That folder must already point at dir when a Scene is built.
        testfx::writePng(dir / "bg.png", 640, 1136, {250, 230, 200, 255}, {200, 230, 250, 255});
        // The second colour is partly transparent, so painting a changed area twice, or over an
        // old picture that was not cleared, gives a different colour.
        testfx::writePng(dir / "spot.png", 64, 48, {230, 80, 90, 255}, {90, 80, 230, 140});
        root->insert(eng::ImageObject::create("bg.png"));
        for (int i = 0; i < 12; ++i) {
            auto spot = eng::ImageObject::create("spot.png", eng::Folder::Resource, 40.0f * i, 100.0f + 37 * i);
            spot->setReferencePoint(0.5f, 0.5f);
            root->insert(spot);
            movers.push_back(spot);
        }
        turning = eng::ImageObject::create("spot.png", eng::Folder::Resource, 300, 700);
        turning->setReferencePoint(0.5f, 0.5f);
        root->insert(turning);
        stretched = eng::ImageObject::create("spot.png", eng::Folder::Resource, 420, 820, 150, 90);
        root->insert(stretched);
        clipped = eng::Group::create();
        // The child is 260 x 160 inside a 200 x 120 clip, so its own bounds reach beyond what may
        // be drawn. A redraw must not spill past the clip.
        clipped->clip = eng::Bounds{0, 0, 200, 120};
        clipped->x = 60;
        clipped->y = 900;
        auto inside = eng::ImageObject::create("spot.png", eng::Folder::Resource, 0, 0, 260, 160);
        clipped->insert(inside);
        root->insert(clipped);
        const char* chars[] = {"花", "朵", "成", "长", "故", "事"};
        for (int i = 0; i < 6; ++i) {
            auto text = eng::TextObject::create(chars[i], 100.0f + 40 * i, 600, eng::TextStyle{eng::FontFace::Regular, 28},
                                                eng::Color{60, 60, 60, 255});
            root->insert(text);
            texts.push_back(text);
        }
        blinking = eng::RectShape::create(500, 300, 80, 80);
        root->insert(blinking);
    }

    void frame(int f) {
        for (size_t i = 0; i < movers.size(); ++i) {
            // Adding i to the angle keeps the twelve spots apart on their paths, so they cross
            // each other, the texts and the other objects at different times.
            movers[i]->x = 320 + 250 * std::sin(f * 0.13f + static_cast<float>(i));
            movers[i]->y = 568 + 420 * std::cos(f * 0.09f + static_cast<float>(i));
        }
        turning->rotation = f * 7.0f;
        stretched->x = 420 + static_cast<float>(f % 5);
        // Slides from 0 to -57 in steps of 3 and starts again every 20 frames. At -57 the child
        // still reaches 203, so it fills the 200 wide clip throughout.
        clipped->children()[0]->x = -static_cast<float>(f * 3 % 60);
        // Opacity climbs by 0.1 a frame and falls back on passing 1: text 3 at frame 6 gets 0.6 +
        // 0.45 = 1.05, so 0.05.
        for (size_t i = 0; i < texts.size(); ++i) texts[i]->alpha = std::fmod(f * 0.1f + 0.15f * static_cast<float>(i), 1.0f);
        // Changes colour without moving. Every third frame is half transparent red, which needs
        // what lies behind it to be drawn again.
        blinking->fill = f % 3 ? eng::Color{20, 160, 60, 255} : eng::Color{200, 40, 40, 128};
        // Added at frame 0, removed at 4, added again at 8, and so on. Dropping the pointer as
        // well means the area it covered has to be cleared without asking the object.
        if (f % 4 == 0) {
            if (comesAndGoes) {
                comesAndGoes->removeSelf();
                comesAndGoes.reset();
            } else {
                comesAndGoes = root->insert(eng::ImageObject::create("spot.png", eng::Folder::Resource, 560, 1060));
            }
        }
    }
};

void expectChangesDrawTheWholeFrame(const std::string& screen) {
    // Declared first so that it is destroyed last: the X server has to be running until the window
    // has been closed.
    XvfbDisplay display(screen);
    if (!display.ok()) GTEST_SKIP() << display.why();
    // Has to be set before openWindow() for the window to come up with the software renderer.
    setenv("BLOOMREAP_RENDERER", "software", 1);
    fs::path dir = testfx::freshDir("changes");
    fs::path oldRoot = eng::storage().root(eng::Folder::Resource);
    eng::storage().setRoots(dir, eng::storage().root(eng::Folder::Documents), eng::storage().root(eng::Folder::Temporary));
    ASSERT_TRUE(eng::renderer().openWindow("Bloomreap changes test"));
    {
        // The inner block destroys the scene and its pictures before the renderer is closed.
        Scene scene(dir);
        for (int f = 0; f < 36; ++f) {
            scene.frame(f);
            eng::renderer().render(*scene.root);
            if (f % 7 != 6) continue;  // several frames of changes pile up between the checks
            SDL_PumpEvents();
            // Read before wholeFrame() draws everything afresh, so that full drawing cannot stand
            // in for the partial one being checked.
            std::vector<uint32_t> shown = testfx::windowPixels();
            std::vector<uint32_t> whole = wholeFrame(dir / "whole.png");
            // Must stop the test on a mismatch, as the loop below indexes both lists by the length
            // of the first.
            ASSERT_EQ(shown.size(), whole.size()) << "frame " << f;
            size_t differing = 0;
            // Counts pixels that differ at all, with no tolerance for rounding.
            for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != whole[i];
            EXPECT_EQ(differing, 0u) << "frame " << f << " at scale " << eng::renderer().contentScale();
        }
    }
    eng::renderer().close();
    eng::storage().setRoots(oldRoot, eng::storage().root(eng::Folder::Documents), eng::storage().root(eng::Folder::Temporary));
    unsetenv("BLOOMREAP_RENDERER");
    fs::remove_all(dir);
}

// An 800 x 1300 screen has room for the 640 x 1136 content at full size.
TEST(WindowChanges, AtTheContentsOwnScaleTheChangesDrawTheWholeFrame) { expectChangesDrawTheWholeFrame("800x1300x24"); }

// A height of 900 is less than the content's 1136, so the window has to shrink it to about 0.79 or
// less, and the edges of changed areas fall between pixels.
TEST(WindowChanges, AtASmallerScaleTheChangesDrawTheWholeFrame) { expectChangesDrawTheWholeFrame("720x900x24"); }

} // namespace

namespace {

// The window leaves X's compose table out while video starts, and puts the setting back for the
// programs the game starts.
TEST(WindowChanges, OpeningTheWindowLeavesTheComposeSettingAsItWas) {
    XvfbDisplay display("800x1300x24");
    if (!display.ok()) GTEST_SKIP() << display.why();
    const char* before = std::getenv("XCOMPOSEFILE");
    // Copied because the pointer from getenv may no longer be valid after setenv or unsetenv.
    std::string saved = before ? before : "";
    // Covers a variable that is not set and one that is. The cast gives both list entries the same
    // type, which the braces need. The unset case must come back as unset, not as an empty value.
    for (const char* value : {static_cast<const char*>(nullptr), "/tmp/bloomreap-compose"}) {
        if (value) setenv("XCOMPOSEFILE", value, 1);
        else unsetenv("XCOMPOSEFILE");
        ASSERT_TRUE(eng::renderer().openWindow("Bloomreap compose test"));
        const char* after = std::getenv("XCOMPOSEFILE");
        if (value) EXPECT_STREQ(after, value);
        else EXPECT_EQ(after, nullptr) << after;
        eng::renderer().close();
    }
    // Puts back what the test process itself had, for the tests that run after this one.
    if (before) setenv("XCOMPOSEFILE", saved.c_str(), 1);
    else unsetenv("XCOMPOSEFILE");
}

} // namespace
