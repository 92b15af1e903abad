/*
 * Checks the script language and the command-line run that executes it. The parser is tested
 * directly on strings; the other tests call eng::runApp with a built argument list, a folder of
 * their own and a one-scene game, then judge the run from its exit code, captured stderr and the
 * files it left. Across these tests 0 means a completed run, 1 a run that failed, and 2 a script
 * or option rejected beforehand. The time checks read virtual time, so waits and start times give
 * exact numbers.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "engine_fixture.h"
#include "eng/run_app.h"
#include "eng/script.h"
#include "eng/storage.h"

namespace fs = std::filesystem;

namespace {

TEST(ScriptParse, EveryCommandWithItsArguments) {
    std::vector<eng::ScriptCommand> commands;
    std::string error;
    const std::string source =
        "# a comment\n\nwait 500\ntap 320 568.5\ntap-image play/btn 1.png\ntouch moved 1 2\nalert 2\n"
        "expect-text 读取中\nexpect-image Default@2x.png\nexpect-alert 通信错误\nexpect-scene play\r\n"
        "suspend\nresume\nopen-url bloomreap://x?solt=1\nshot /tmp/a.png\ndump /tmp/a.json\nquit\n";
    ASSERT_TRUE(eng::parseScript(source, commands, error)) << error;
    ASSERT_EQ(commands.size(), 15u);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[2].args, (std::vector<std::string>{"play/btn 1.png"}));  // the rest of the line
    EXPECT_EQ(commands[3].args, (std::vector<std::string>{"moved", "1", "2"}));
    EXPECT_EQ(commands[8].args, (std::vector<std::string>{"play"}));  // without the CR
}

TEST(ScriptParse, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"wait 10\n\njump 3 4\n", "3: unknown command \"jump\""},
        {"wait soon\n", "1: wait needs one whole number"},
        {"wait -5\n", "1: wait needs one whole number"},
        {"tap 1\n", "1: tap needs X Y"},
        {"touch pressed 1 2\n", "1: touch needs"},
        {"quit now\n", "1: quit takes no arguments"},
        {"# x\nexpect-text\n", "2: expect-text needs an argument"},
    };
    for (const Case& c : cases) {
        std::vector<eng::ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(eng::parseScript(c.source, commands, error)) << c.source;
        // With position 0, rfind can match only at the very start, so this is a prefix test; the
        // expected text may leave out the tail of the message.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
}

class RunAppTest : public EngineTest {
protected:
    fs::path dir;
    void SetUp() override {
        EngineTest::SetUp();
        // The process id and test name keep runs side by side from sharing a folder. Removing it
        // first clears what an interrupted run with the same id may have left.
        dir = fs::temp_directory_path() / ("bloomreap-runapp-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        EngineTest::TearDown();
    }
    fs::path write(const std::string& name, const std::string& text) {
        // The unnamed stream is closed at the end of this statement, so the text is in the file
        // before the path is returned.
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    // Runs the app in this process and returns its exit code. Documents and temporary files are
    // pointed into the test's folder, and the caller's options come after these. Stdout is
    // captured and dropped; stderr is handed back through err when asked for.
    int run(std::vector<std::string> args, std::string* err = nullptr, bool headless = true) {
        std::vector<std::string> all = {"bloomreap", "--documents", (dir / "docs").string(),
                                        "--temporary", (dir / "tmp").string()};
        if (headless) all.insert(all.begin() + 1, "--headless");
        all.insert(all.end(), args.begin(), args.end());
        std::vector<const char*> argv;
        // The pointers refer to the strings held in all, so that vector must be complete by now:
        // growing it later could move them.
        for (auto& a : all) argv.push_back(a.c_str());
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        int code = eng::runApp(eng::AppConfig{}, static_cast<int>(argv.size()), argv.data(), [] {
            // A tiny game: one scene with a tappable square that opens an alert.
            eng::scenes().registerScene("home", [] {
                struct Home : eng::Scene {
                    void create(const eng::SceneEvent&) override {
                        auto r = eng::RectShape::create(100, 100, 100, 100);
                        r->name = "square";
                        view()->insert(r);
                        eng::input().addTapListener(r, [](const eng::TapEvent&) {
                            eng::nativeUi().showAlert("hello", "tapped", {"OK", "Again"});
                            return true;
                        });
                    }
                };
                return std::make_unique<Home>();
            });
            eng::scenes().gotoScene("home");
        });
        testing::internal::GetCapturedStdout();
        std::string captured = testing::internal::GetCapturedStderr();
        if (err) *err = captured;
        return code;
    }
};

TEST_F(RunAppTest, ScriptDrivesTheAppAndDumpsAtExit) {
    // The tap opens the alert, alert 1 closes it, and wait 1000 moves virtual time by a second, so
    // a start time of 1700000000 ends at 1700000001. The script has no quit: the run ends when its
    // commands do, and the --dump file is written at exit.
    auto script = write("ok.txt",
                        "expect-scene home\ntap 150 150\nexpect-alert tapped\nalert 1\nwait 1000\n"
                        "dump " + (dir / "mid.json").string() + "\n");
    std::string err;
    EXPECT_EQ(run({"--script", script.string(), "--dump", (dir / "end.json").string(), "--start-time", "1700000000"},
                  &err),
              0)
        << err;
    auto mid = eng::readFile(dir / "mid.json");
    auto end = eng::readFile(dir / "end.json");
    ASSERT_TRUE(mid && end);
    auto json = eng::parseJson(*end);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["scene"], "home");
    EXPECT_TRUE((*json)["overlay"].is_null());
    EXPECT_TRUE((*json)["alerts"].empty());
    EXPECT_EQ((*json)["epochSeconds"], 1700000001);
    EXPECT_TRUE(fs::is_directory(dir / "docs"));
}

TEST_F(RunAppTest, FailedExpectationPrintsTheLineAndExitsNonZero) {
    auto script = write("fail.txt", "wait 10\n# comment\nexpect-text 不在这里\nquit\n");
    std::string err;
    EXPECT_EQ(run({"--script", script.string()}, &err), 1);
    EXPECT_NE(err.find("line 3: expect-text 不在这里"), std::string::npos) << err;
}

TEST_F(RunAppTest, AlertCommandFailsWhenNoneIsOpen) {
    auto script = write("alert.txt", "alert 1\n");
    std::string err;
    EXPECT_EQ(run({"--script", script.string()}, &err), 1);
    EXPECT_NE(err.find("line 1: alert 1: no alert is open"), std::string::npos) << err;
}

TEST_F(RunAppTest, UnknownCommandStopsBeforeAnythingRuns) {
    // The valid dump stands before the bad line. Its file would exist if commands ran as they were
    // read, so its absence shows that the whole script is parsed first.
    auto script = write("bad.txt", "dump " + (dir / "never.json").string() + "\nfly 3\n");
    std::string err;
    EXPECT_EQ(run({"--script", script.string()}, &err), 2);
    EXPECT_NE(err.find(":2: unknown command \"fly\""), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "never.json"));
}

TEST_F(RunAppTest, UnknownOrMalformedOptionsGiveUsageAndCodeTwo) {
    // Only the first element names its type, because the loop deduces the list's element type from
    // it and the bare braces carry none. The cases cover an unknown option, missing or unusable
    // values, a zero width and trailing characters after a size.
    for (std::vector<std::string> args : {std::vector<std::string>{"--fly"}, {"--seed", "x"}, {"--run-for"},
                                          {"--start-time", "-1"}, {"--screen", "640"}, {"--screen", "0x1136"},
                                          {"--screen", "640x1386px"}}) {
        std::string err;
        EXPECT_EQ(run(args, &err), 2) << args[0];
        EXPECT_NE(err.find("usage:"), std::string::npos);
    }
}

TEST_F(RunAppTest, RunForStopsAtThatVirtualTime) {
    std::string err;
    // The option takes seconds while the dump's time is in milliseconds, hence 2500.
    EXPECT_EQ(run({"--run-for", "2.5", "--dump", (dir / "d.json").string()}, &err), 0) << err;
    auto json = eng::parseJson(*eng::readFile(dir / "d.json"));
    EXPECT_EQ((*json)["time"], 2500);
}

TEST_F(RunAppTest, ATallerScreenShowsMoreHeightBelowTheContentTop) {
    std::string err;
    fs::path shot = dir / "tall.png";
    // The screen is 1386 - 1136 = 250 units taller than the content at the same width, so the
    // scale stays 1 and the extra height lies below.
    EXPECT_EQ(run({"--screen", "640x1386", "--run-for", "0.1", "--screenshot", shot.string()}, &err), 0) << err;
    SDL_Surface* loaded = IMG_Load(shot.string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 640);
    EXPECT_EQ(picture->h, 1386);
    auto pixel = [&](int x, int y) { return static_cast<uint32_t*>(picture->pixels)[y * picture->pitch / 4 + x]; };
    // The square at content (100, 100)-(200, 200) is drawn at those very pixels: no band above it.
    EXPECT_NE(pixel(150, 150), pixel(150, 50));
    // Row 210 is just under the square and row 50 above it. Both must show the same background, so
    // the test needs no fixed colour.
    EXPECT_EQ(pixel(150, 210), pixel(150, 50));
    SDL_FreeSurface(picture);
}

TEST_F(RunAppTest, DumpDescribesTheTree) {
    std::string err;
    EXPECT_EQ(run({"--run-for", "0.1", "--dump", (dir / "d.json").string()}, &err), 0) << err;
    auto json = eng::parseJson(*eng::readFile(dir / "d.json"));
    ASSERT_TRUE(json);
    const eng::Json& tree = (*json)["tree"];
    EXPECT_EQ(tree["kind"], "group");
    // stage → scenes layer → the scene's view → the square
    const eng::Json& layer = tree["children"][0];
    EXPECT_EQ(layer["name"], "scenes");
    const eng::Json& square = layer["children"][0]["children"][0];
    EXPECT_EQ(square["kind"], "rect");
    EXPECT_EQ(square["name"], "square");
    for (const char* key : {"x", "y", "width", "height", "alpha", "visible", "bounds"})
        EXPECT_TRUE(square.contains(key)) << key;
    EXPECT_EQ(square["x"], 100);
    EXPECT_EQ(square["width"], 100);
    // The bounds give edges rather than sizes: x 100 plus width 100 makes xMax 200.
    EXPECT_EQ(square["bounds"]["xMax"], 200);
    EXPECT_EQ(tree["children"].back()["name"], "native-ui");
}

TEST_F(RunAppTest, FilesAtExitThatCannotBeWrittenFailTheRun) {
    // A regular file used as a folder makes the path impossible to write even for root, which
    // removing permissions would not.
    write("a-file", "not a folder");
    const std::string blocked = (dir / "a-file" / "out").string();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--dump", blocked + ".json"}, "could not write the dump"},
        {{"--screenshot", blocked + ".png"}, "could not write the screenshot"},
        {{"--dump", (dir / "ok.json").string(), "--screenshot", blocked + ".png"}, "could not write the screenshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"--run-for", "0.1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string err;
        EXPECT_EQ(run(args, &err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_TRUE(fs::exists(dir / "ok.json"));  // what could be written still is
}

TEST_F(RunAppTest, AWindowWhereThereIsNoDisplayIsRefused) {
    if (fs::exists("/dev/dri")) GTEST_SKIP() << "this machine may draw without a display server";
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
    };
    // The values are copied before unsetenv, as the pointer from getenv may not outlive it. An
    // empty optional marks a variable that was not set, and the restore loop leaves it unset.
    std::vector<SavedVariable> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        ::unsetenv(name);
    }
    std::string err;
    EXPECT_EQ(run({"--run-for", "0.1"}, &err, /*headless=*/false), 1);
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    for (const auto& v : saved)
        if (v.value) ::setenv(v.name, v.value->c_str(), 1);
}

TEST_F(RunAppTest, StartUpRemovesTemporaryFilesThatInterruptedWritesLeft) {
    // Made beforehand because ofstream does not create folders. The stale names start with a dot
    // and end in .tmp plus digits; .hidden has just the dot and must stay. The stale file under
    // deal shows that subfolders are searched too.
    fs::create_directories(dir / "docs" / "deal");
    fs::create_directories(dir / "tmp");
    const fs::path stale[] = {dir / "docs" / ".userInfo.text.tmp123456", dir / "docs" / "deal" / ".7.json.tmp42",
                              dir / "tmp" / ".pic.png.tmp9"};
    const fs::path kept[] = {dir / "docs" / "userInfo.text", dir / "docs" / ".hidden", dir / "docs" / "deal" / "7.json"};
    for (const auto& f : stale) std::ofstream(f) << "half";
    for (const auto& f : kept) std::ofstream(f) << "whole";
    std::string err;
    EXPECT_EQ(run({"--run-for", "0.1"}, &err), 0) << err;
    for (const auto& f : stale) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

} // namespace
