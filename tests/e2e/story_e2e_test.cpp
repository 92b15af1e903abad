// A new player's first phase played by taps against the real bloomreap-server: the prologue, the
// home screen with the tutorial's first page, then (flowers in hand, as the gathering screen leaves
// the player) the tutorial's last page, nine cards and their side stories, chapter 1, and phase 2
// with its share offer.
#include <ctime>
#include <fstream>

#include "Controller/playerInfo.h"
#include "e2e_support.h"
#include "engine/xvfb.h"

using namespace e2e;

namespace {

// The vertical centre of the home screen's footer on a 1136-unit screen, where the raise area is.
constexpr int kFooterY = 1136 - 100 - 108 / 2;

void writeScript(const fs::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(file);
    for (const auto& line : lines) out << line << "\n";
}

// Reads every page of the story scene: the background shows the page at once, then "next".
void readPages(std::vector<std::string>& s, int pages) {
    for (int i = 0; i < pages; ++i) {
        s.insert(s.end(), {"tap 320 300", "wait 300", "tap-image Images/story/next.jpg", "wait 400"});
    }
}

eng::Json saveFile(const TempDir& dir) {
    return eng::parseJson(readAll(dir / "documents" / "playerInfo.txt")).value_or(eng::Json());
}

class StoryE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!server.start(&why)) GTEST_SKIP() << why;
    }
    TempDir data;
    ServerProcess server{data / "server"};
};

TEST_F(StoryE2E, PhaseOneByTapsFromThePrologueToPhaseTwo) {
    TempDir dir;
    // 1. A first start: the prologue, then the home screen under the tutorial's first page.
    std::vector<std::string> s = {"wait 2500", "expect-scene screen", "expect-image Images/story/bg.jpg"};
    readPages(s, 5);
    s.insert(s.end(), {"wait 1500", "expect-scene play", "expect-image Images/tutorial/1.png",
                       "shot " + (dir / "home-tutorial.png").string(),
                       // The page's tap leads to the gathering screen, where the tutorial goes on.
                       "tap 320 400", "wait 1500", "expect-scene charge", "expect-image Images/tutorial/2.png",
                       "shot " + (dir / "field-tutorial.png").string(), "quit"});
    writeScript(dir / "first.txt", s);
    auto first = runGame(dir, server.base(), 60, {"--script", (dir / "first.txt").string()});
    ASSERT_EQ(first.exitCode, 0) << first.stdoutText << first.stderrText;
    eng::Json save = saveFile(dir);
    EXPECT_EQ(save["prologue"], 1);
    EXPECT_EQ(save["tutorial"], 1);
    EXPECT_EQ(save["storyPhase"], 1);
    EXPECT_TRUE(fs::exists(dir / "documents" / "userInfo.text")) << "registered with the server";

    // 2. Back from the gathering screen with 30 flowers: the tutorial's last page, then ten raise
    // taps, each of the first nine followed by its card and side story.
    save["melo"] = 30;
    save["tutorial"] = 3;
    // The sign-in reply can reach the home screen after the ads configuration has switched the
    // incentives on, and then today's daily offer would sit over the raise taps. It is not what this
    // run is about: today's offer is taken as already made.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    save["beganTime"] = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    std::ofstream(dir / "documents" / "playerInfo.txt") << save.dump();
    s = {"wait 1500", "expect-scene play", "expect-image Images/tutorial/4.png", "tap 320 400", "wait 300"};
    for (int step = 1; step <= 9; ++step) {
        s.insert(s.end(), {"tap 70 " + std::to_string(kFooterY), "wait 2600", "expect-image Images/story/popup.png",
                           "tap 320 500", "wait 400", "tap-image Images/story/popup_next.png", "wait 400"});
        if (step == 1) s.insert(s.end() - 3, "shot " + (dir / "side-story.png").string());
    }
    s.insert(s.end(), {"tap 70 " + std::to_string(kFooterY), "wait 1500", "expect-scene screen",
                       "expect-image Images/story/bg/1.jpg", "shot " + (dir / "chapter.png").string()});
    readPages(s, 5);
    s.insert(s.end(), {"wait 1500", "expect-scene play", "expect-text 第2章", "shot " + (dir / "phase2.png").string(),
                       "dump " + (dir / "phase2.json").string(), "quit"});
    writeScript(dir / "second.txt", s);
    auto second = runGame(dir, server.base(), 120, {"--script", (dir / "second.txt").string()});
    ASSERT_EQ(second.exitCode, 0) << second.stdoutText << second.stderrText;
    save = saveFile(dir);
    EXPECT_EQ(save["tutorial"], 4);
    EXPECT_EQ(save["melo"], 20);
    EXPECT_EQ(save["storyPhase"], 2);
    EXPECT_EQ(save["storyView"], 2);
    EXPECT_EQ(save["growth"], 0);
    EXPECT_EQ(save["shortStory"], 1);
    EXPECT_EQ(save["stage_share"], 1);
    EXPECT_EQ(eng::parseJson(readAll(dir / "documents" / "puzzleData.txt")).value_or(eng::Json()),
              eng::Json({0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Phase 2 opens with the phase-clear share offer.
    const eng::Json phase2 = eng::parseJson(readAll(dir / "phase2.json")).value_or(eng::Json());
    ASSERT_EQ(phase2.value("alerts", eng::Json::array()).size(), 1u);
    EXPECT_EQ(phase2["alerts"][0]["title"], "☆仅限现在的特殊机会☆");
    EXPECT_EQ(phase2["alerts"][0]["buttons"], eng::Json({"分享         ", "慢慢来            "}));
    for (const char* shot : {"home-tutorial.png", "field-tutorial.png", "side-story.png", "chapter.png", "phase2.png"})
        EXPECT_TRUE(fs::exists(dir / shot)) << shot;
}

TEST_F(StoryE2E, TheHomeScreenInAWindow) {
    XvfbDisplay x("720x1280x24");
    if (!x.ok()) GTEST_SKIP() << x.why();
    TempDir dir;
    fs::create_directories(dir / "documents");
    std::ofstream(dir / "documents" / "playerInfo.txt")
        << R"({"prologue":1,"tutorial":4,"melo":12,"storyPhase":3,"shortStory":4})";
    auto run = runGame(dir, server.base(), 3, {"--screenshot", (dir / "window.png").string()}, /*windowed=*/true);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(run.dump["scene"], "play");
    EXPECT_EQ(visibleImages(run.dump, "Images/play/puzzle/3.png").size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "window.png"));
}

}  // namespace
