// Every picture a screen names exists, decodes with SDL2_image and has the size its layout expects.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <set>

#include "asset_paths.h"

using namespace assets_test;

namespace {

struct ImageLib : ::testing::Environment {
    void SetUp() override { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }
    void TearDown() override { IMG_Quit(); }
};
const auto* const kImageLib = ::testing::AddGlobalTestEnvironment(new ImageLib);

struct Surface {
    SDL_Surface* s;
    explicit Surface(const std::filesystem::path& p) : s(IMG_Load(p.c_str())) {}
    ~Surface() {
        if (s) SDL_FreeSurface(s);
    }
    // alpha of one pixel, 255 for pictures without an alpha channel
    Uint8 alphaAt(int x, int y) const {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        const Uint8* px = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
        const Uint8 a = px[3];
        SDL_FreeSurface(rgba);
        return a;
    }
};

bool fileIs(const std::filesystem::path& p, int (*probe)(SDL_RWops*)) {
    SDL_RWops* rw = SDL_RWFromFile(p.c_str(), "rb");
    if (!rw) return false;
    const bool yes = probe(rw) != 0;
    SDL_RWclose(rw);
    return yes;
}

}  // namespace

TEST(Pictures, EveryNamedPictureDecodesAtItsLayoutSize) {
    for (const NamedPicture& picture : pictures()) {
        SCOPED_TRACE(picture.path);
        const auto file = resource(picture.path);
        ASSERT_TRUE(std::filesystem::exists(file));
        Surface img(file);
        ASSERT_NE(img.s, nullptr) << IMG_GetError();
        EXPECT_EQ(img.s->w, picture.width);
        EXPECT_EQ(img.s->h, picture.height);
        if (file.extension() == ".png") {
            EXPECT_TRUE(fileIs(file, IMG_isPNG));
            EXPECT_NE(img.s->format->Amask, 0u) << "PNG pictures carry an alpha channel";
        } else {
            EXPECT_TRUE(fileIs(file, IMG_isJPG)) << "a .jpg name must hold a JPEG";
        }
    }
}

TEST(Pictures, NoPictureShipsThatNoScreenNames) {
    std::set<std::string> named;
    for (const NamedPicture& picture : pictures()) named.insert(picture.path);
    for (const auto& e : std::filesystem::recursive_directory_iterator(assetsDir())) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".png" && ext != ".jpg")) continue;
        const auto rel = std::filesystem::relative(e.path(), assetsDir()).string();
        EXPECT_TRUE(named.count(rel)) << rel << " is shipped but never shown";
    }
}

// The footers are one picture with painted buttons; each tap area must lie over paint, not a gap.
TEST(Pictures, FootersArePaintedUnderEveryTapArea) {
    struct Case {
        const char* path;
        std::vector<int> tapCentresX;
    };
    const Case cases[] = {
        {"Images/play/footer.png", {74, 229, 390, 555}},  // raise, gather, album, app wall
        {"Images/charge/footer.png", {107, 320}},        // back, spend a heart
        {"Images/footer.png", {121}},                    // album back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Surface img(resource(c.path));
        ASSERT_NE(img.s, nullptr);
        for (int x : c.tapCentresX) EXPECT_GT(img.alphaAt(x, img.s->h / 2), 200) << "x " << x;
    }
}

// Button pictures that are drawn over other screens must be shaped, not opaque rectangles.
TEST(Pictures, OverlayButtonsHaveClearCorners) {
    for (const char* path : {"Images/play/comment.png", "Images/shop/shop.png", "Images/story/close.png",
                             "Images/ads/close.png", "Plugin/ads/Images/closeIcon.png", "Images/story/popup_next.png",
                             "Images/emitter/star.png", "Images/emitter/rose1.png", "Images/charge/obje/1.png"}) {
        SCOPED_TRACE(path);
        Surface img(resource(path));
        ASSERT_NE(img.s, nullptr);
        EXPECT_EQ(img.alphaAt(0, 0), 0);
        EXPECT_EQ(img.alphaAt(img.s->w - 1, img.s->h - 1), 0);
    }
}

// The gauge is drawn from three pieces; each must be paint at its middle row, or the bar loses its ends.
TEST(Pictures, GaugePiecesArePaintedAcrossTheirMiddle) {
    for (const char* path : {"Images/status/left.png", "Images/status/metor.png", "Images/status/right.png"}) {
        SCOPED_TRACE(path);
        Surface img(resource(path));
        ASSERT_NE(img.s, nullptr);
        for (int x = 0; x < img.s->w; ++x) EXPECT_GT(img.alphaAt(x, img.s->h / 2), 200) << "x " << x;
    }
}
