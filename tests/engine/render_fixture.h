/*
 * Draws a small display tree without a visible window and lets a test compare single pixels.
 * OffscreenTest opens the renderer and an empty root group; a test inserts objects into root_,
 * calls render(), and passes what at() returns to near(). A changed tree has to be rendered again
 * before its pixels are read. Renderer and storage are shared by the process, so TearDown closes
 * the one and gives the other its old folders back.
 */
#pragma once
// Shared helpers for the drawing tests: an offscreen renderer, picture fixtures written with SDL,
// a window's pixels, and stderr capture for the once-only warnings.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "eng/crypto.h"
#include "eng/display_object.h"
#include "eng/renderer.h"
#include "eng/storage.h"

namespace testfx {

namespace fs = std::filesystem;

// The random suffix gives each call its own folder. Nothing here deletes it, so that is up to the
// caller, as TearDown does below.
inline fs::path freshDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("bloomreap-" + name + "-" + eng::secureRandomHex(4));
    fs::create_directories(dir);
    return dir;
}

// A w x h PNG: left half `left`, right half `right`.
inline void writePng(const fs::path& file, int w, int h, eng::Color left, eng::Color right) {
    // ASSERT macros return from the function they stand in, so this helper has to return void, and
    // a failure here does not by itself end the calling test.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    // The right half takes the remainder, so an odd width is still fully covered: 5 becomes 2 and
    // 3.
    SDL_Rect l{0, 0, w / 2, h}, r{w / 2, 0, w - w / 2, h};
    // A fill stores the value as it is, without blending, so a colour's alpha ends up in the file.
    SDL_FillRect(s, &l, SDL_MapRGBA(s->format, left.r, left.g, left.b, left.a));
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, right.r, right.g, right.b, right.a));
    ASSERT_EQ(IMG_SavePNG(s, file.string().c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

// The window surface's pixels as drawn so far, as 0xRRGGBB.
inline std::vector<uint32_t> windowPixels() {
    // Without a window surface the result is an empty vector, so callers should check the size
    // before indexing. Otherwise pixel (x, y) is at y * width + x.
    SDL_Surface* surface = SDL_GetWindowSurface(eng::renderer().window());
    std::vector<uint32_t> out;
    if (!surface) return out;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x) {
            // Rows are found by pitch, in bytes, because a row may be padded beyond its pixels.
            // Reading uint32_t values then requires a surface with four bytes per pixel.
            auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
            uint32_t value = reinterpret_cast<const uint32_t*>(row)[x];
            uint8_t r, g, b;
            SDL_GetRGB(value, surface->format, &r, &g, &b);
            out.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        }
    SDL_UnlockSurface(surface);
    return out;
}

// Channels equal within a tolerance (blending rounds).
inline ::testing::AssertionResult near(eng::Color actual, eng::Color expected, int tolerance = 3) {
    auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    // Alpha is left out of the comparison, so two colours that differ in opacity alone count as
    // near.
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                         << ") expected (" << int(expected.r) << "," << int(expected.g) << ","
                                         << int(expected.b) << ")";
}

// An offscreen 640 x 1136 renderer with the three folders in a fresh temporary directory.
class OffscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshDir("render");
        // The folder's enum value is the index here, and TearDown passes slots 0, 1 and 2 to
        // setRoots() in that order. The enum must therefore keep Resource, Documents, Temporary as
        // 0, 1, 2. The old roots have to be read before they are replaced.
        for (auto folder : {eng::Folder::Resource, eng::Folder::Documents, eng::Folder::Temporary})
            oldRoots_[static_cast<int>(folder)] = eng::storage().root(folder);
        eng::storage().setRoots(dir_ / "res", dir_ / "doc", dir_ / "tmp");
        fs::create_directories(dir_ / "res");
        // If this fails, the test body is skipped, but TearDown still runs and restores the
        // folders.
        ASSERT_TRUE(eng::renderer().openOffscreen(640, 1136));
        root_ = eng::Group::create();
    }
    void TearDown() override {
        // The renderer closes and the old roots return before the folder is deleted, so neither
        // refers to it once it is gone.
        eng::renderer().close();
        eng::storage().setRoots(oldRoots_[0], oldRoots_[1], oldRoots_[2]);
        fs::remove_all(dir_);
    }
    eng::Color at(float x, float y) {
        auto c = eng::renderer().pixelAtContent(x, y);
        EXPECT_TRUE(c.has_value()) << x << "," << y;
        // A point off the screen has already failed the test above; the odd colour merely gives
        // the function something to return.
        return c.value_or(eng::Color{1, 2, 3, 4});
    }
    void render() { eng::renderer().render(*root_); }

    fs::path dir_;
    fs::path oldRoots_[3];
    std::shared_ptr<eng::Group> root_;
};

} // namespace testfx
