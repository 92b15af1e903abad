// The game started as a program: the start scene headless, and in a real window under Xvfb.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/socket.h>

#include <fstream>

#include "Controller/playerInfo.h"
#include "e2e_support.h"
#include "engine/xvfb.h"

using namespace e2e;

namespace {

// An address where nothing answers: the server is down.
const char* const kNoServer = "http://127.0.0.1:9/side/bloomreap/";

// Mean difference per channel between the screenshot and the picture it should show, sampled over
// the letterboxed content area of the screenshot.
double meanDifference(SDL_Surface* shot, SDL_Surface* picture) {
    const double scale = std::min(shot->w / 640.0, shot->h / 1136.0);
    const double ox = (shot->w - 640 * scale) / 2, oy = (shot->h - 1136 * scale) / 2;
    double total = 0;
    int samples = 0;
    for (int gy = 0; gy < 40; ++gy)
        for (int gx = 0; gx < 24; ++gx) {
            double cx = (gx + 0.5) * 640 / 24, cy = (gy + 0.5) * 1136 / 40;
            int sx = static_cast<int>(ox + cx * scale), sy = static_cast<int>(oy + cy * scale);
            // the picture lies at the top-left corner at one pixel per unit of its 640 width; a picture
            // taller than the screen (drawn for taller phones) runs on below it
            const double unit = picture->w / 640.0;
            int px = static_cast<int>(cx * unit), py = static_cast<int>(cy * unit);
            auto* a = static_cast<const uint8_t*>(shot->pixels) + sy * shot->pitch + sx * 4;
            auto* b = static_cast<const uint8_t*>(picture->pixels) + py * picture->pitch + px * 4;
            for (int c = 0; c < 3; ++c) total += std::abs(int(a[c]) - int(b[c]));
            samples += 3;
        }
    return total / samples;
}

SDL_Surface* loadRgba(const fs::path& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return rgba;
}

// The launch picture the game shows: the shipped one, or a generated stand-in while assets/ has none.
fs::path launchPicture(const TempDir& dir, std::vector<std::string>& extraArgs) {
    fs::path shipped = fs::path(BLOOMREAP_SOURCE_DIR) / "assets" / "Default-568h@2x.png";
    if (fs::exists(shipped)) return shipped;
    fs::path resources = dir / "resources";
    fs::create_directories(resources);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 1136; ++y)
        for (int x = 0; x < 640; ++x) {
            auto* p = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
            p[0] = static_cast<uint8_t>(x * 255 / 640), p[1] = static_cast<uint8_t>(y * 255 / 1136), p[2] = 160, p[3] = 255;
        }
    IMG_SavePNG(surface, (resources / "Default-568h@2x.png").c_str());
    IMG_SavePNG(surface, (resources / "Default@2x.png").c_str());
    SDL_FreeSurface(surface);
    extraArgs = {"--resources", resources.string()};
    return resources / "Default-568h@2x.png";
}

} // namespace

TEST(StartE2E, HeadlessRunDumpsTheStartScene) {
    TempDir dir;
    auto run = runGame(dir, kNoServer, 1.0);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    const eng::Json& dump = run.dump;
    ASSERT_TRUE(dump.is_object()) << "no dump";
    EXPECT_EQ(dump["scene"], "start");
    EXPECT_TRUE(dump["overlay"].is_null());
    EXPECT_TRUE(dump["alerts"].empty());  // the sign-up is still being retried
    EXPECT_EQ(visibleImages(dump, "Default-568h@2x.png").size(), 1u);

    bool blackCover = false;
    eachNode(dump["tree"], [&](const eng::Json& node) {
        blackCover |= node.value("kind", "") == "rect" && node.value("fill", eng::Json()) == eng::Json({0, 0, 0, 255}) &&
                      node.value("width", 0.0) == 640 && node.value("height", 0.0) >= 1136;
    });
    EXPECT_TRUE(blackCover);

    // The boot ran: the journal folder and the save file with its defaults.
    EXPECT_TRUE(fs::is_directory(dir / "documents" / "deal"));
    auto saved = eng::parseJson(readAll(dir / "documents" / "playerInfo.txt"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, PlayerInfo::defaults());
    EXPECT_FALSE(fs::exists(dir / "documents" / "userInfo.text"));
}

TEST(StartE2E, DamagedFilesAreKeptAsideAndTheGameGoesOn) {
    TempDir dir;
    fs::create_directories(dir / "documents");
    const std::string save = R"({"storyPhase":4,"growth":)", account = "{\"uid\":9,\"tok";
    std::ofstream(dir / "documents" / "playerInfo.txt") << save;
    std::ofstream(dir / "documents" / "userInfo.text") << account;
    auto run = runGame(dir, kNoServer, 1.0);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(run.dump["scene"], "start");
    std::vector<std::string> kept;
    for (auto& entry : fs::directory_iterator(dir / "documents")) {
        const std::string name = entry.path().filename().string();
        if (name.find(".damaged-") == std::string::npos) continue;
        kept.push_back(name);
        EXPECT_EQ(readAll(entry.path()), name.starts_with("playerInfo.txt") ? save : account) << name;
    }
    EXPECT_EQ(kept.size(), 2u);
    // Each is reported once, then the game starts as for a new player.
    for (const char* file : {"playerInfo.txt does not parse", "userInfo.text does not parse"}) {
        const size_t at = run.stderrText.find(file);
        EXPECT_NE(at, std::string::npos) << run.stderrText;
        EXPECT_EQ(run.stderrText.find(file, at + 1), std::string::npos) << run.stderrText;
    }
    EXPECT_EQ(*eng::parseJson(readAll(dir / "documents" / "playerInfo.txt")), PlayerInfo::defaults());
}

TEST(StartE2E, ANewPlayerWithoutServerStaysOnTheLaunchPictureWithTheAlert) {
    TempDir dir;
    auto run = runGame(dir, kNoServer, 8.0, {"--screenshot", (dir / "shot.png").string()});
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(run.dump["scene"], "start");
    ASSERT_EQ(run.dump["alerts"].size(), 1u);
    EXPECT_EQ(run.dump["alerts"][0]["title"], "通信错误   ");
    EXPECT_EQ(run.dump["alerts"][0]["message"], "请在信号好的地方再试。                  ");
    EXPECT_EQ(run.dump["alerts"][0]["buttons"], eng::Json({"OK"}));
    EXPECT_EQ(visibleImages(run.dump, "Default-568h@2x.png").size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "shot.png"));
}

TEST(StartE2E, TheWindowShowsTheLaunchPicture) {
    XvfbDisplay x("720x1280x24");
    if (!x.ok()) GTEST_SKIP() << x.why();
    TempDir dir;
    std::vector<std::string> extra;
    fs::path picture = launchPicture(dir, extra);
    extra.push_back("--screenshot");
    extra.push_back((dir / "window.png").string());
    auto run = runGame(dir, kNoServer, 1.0, extra, /*windowed=*/true);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    SDL_Surface* shot = loadRgba(dir / "window.png");
    ASSERT_NE(shot, nullptr) << "no screenshot: " << run.stderrText;
    SDL_Surface* expected = loadRgba(picture);
    ASSERT_NE(expected, nullptr);
    // The loading panel stands in the middle while the first sign-up is pending: compared without it.
    ASSERT_EQ(shot->w, 640);
    const SDL_Rect panel{320 - 175, shot->h / 2 - 125, 350, 250};
    for (SDL_Surface* s : {shot, expected}) SDL_FillRect(s, &panel, SDL_MapRGBA(s->format, 0, 0, 0, 255));
    double difference = meanDifference(shot, expected);
    EXPECT_LT(difference, 12.0) << "the window does not show the launch picture";
    // A control: the picture is not the black background.
    SDL_Surface* black = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(black, nullptr, SDL_MapRGBA(black->format, 0, 0, 0, 255));
    EXPECT_GT(meanDifference(shot, black), 40.0);
    SDL_FreeSurface(black);
    SDL_FreeSurface(expected);
    SDL_FreeSurface(shot);
}

TEST(StartE2E, UnknownOptionsGetTheUsage) {
    TempDir dir;
    Child child({gameBinary().string(), "--headless", "--no-such-option"}, dir / "out", dir / "err");
    auto code = child.wait(std::chrono::seconds(30));
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 2);
}
