// Shipped files that come later (the browser build fetches most pictures and the music on first
// use): a picture has its real size at once and is drawn once its bytes arrive, also by a window
// that draws only what changed; a failed fetch leaves it empty with one warning; music asked to
// play before it is there starts when it arrives, unless it was stopped meanwhile.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "eng/audio.h"
#include "eng/clock.h"
#include "eng/image_object.h"
#include "eng/json.h"
#include "engine/xvfb.h"
#include "render_fixture.h"
#include "sound_fixture.h"
#include "storage/late_files.h"

namespace {

namespace fs = std::filesystem;

// Late files of a test: each file waits in `stock` until deliver() puts it in place (or fails it),
// as the page does when its fetch ends.
class StockedLateFiles : public eng::detail::LateFiles {
public:
    struct Item {
        fs::path target, source;
        Entry entry;
    };
    std::vector<Item> stock;
    // Holds the callbacks of fetches not yet delivered, by file path.
    std::map<std::string, std::vector<std::function<void(bool)>>> asked;
    // Counts fetches started, not calls to fetch(): callers that join a waiting file do not raise
    // it.
    int fetches = 0;

    // The object installs itself for as long as it lives, so it must outlast the pictures and
    // sounds that wait on it.
    StockedLateFiles() { eng::detail::replaceLateFiles(this); }
    ~StockedLateFiles() override { eng::detail::replaceLateFiles(nullptr); }

    std::optional<Entry> find(const fs::path& file) override {
        // An entry is reported just while its file is not in place. Once deliver() has copied the
        // file, the same path counts as an ordinary one.
        for (const auto& item : stock)
            if (item.target == file && !fs::exists(file)) return item.entry;
        return std::nullopt;
    }
    void fetch(const fs::path& file, std::function<void(bool)> done) override {
        auto& waiting = asked[file.string()];
        // An empty list means that nobody is waiting for this file, so this caller is the one that
        // starts the fetch.
        if (waiting.empty()) ++fetches;
        waiting.push_back(std::move(done));
    }
    void deliver(const fs::path& file, bool ok) {
        // The copy comes before the callbacks, because they expect to find the file in place when
        // told of success. A failed delivery copies nothing.
        for (const auto& item : stock)
            if (ok && item.target == file) fs::copy_file(item.source, file, fs::copy_options::overwrite_existing);
        // The callbacks are moved out and the entry erased before any of them runs. One that asks
        // for the same file again then starts a new fetch instead of growing the list being
        // walked.
        auto callbacks = std::move(asked[file.string()]);
        asked.erase(file.string());
        for (auto& done : callbacks) done(ok);
    }
};

eng::Json describe(const eng::ImageObject& image) {
    eng::Json out = eng::Json::object();
    image.describe(out);
    return out;
}

class LatePictureTest : public testfx::OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        fs::create_directories(dir_ / "stock");
        testfx::writePng(dir_ / "stock" / "card.png", 64, 48, {200, 40, 40, 255}, {200, 40, 40, 255});
        // The size of 64 by 48 is given with the entry, which is how a picture can be laid out
        // before its bytes exist.
        late_.stock.push_back({dir_ / "res" / "card.png", dir_ / "stock" / "card.png", {64, 48}});
    }
    // As a member of the fixture it is installed before SetUp() runs and removed before the base
    // fixture's members are destroyed.
    StockedLateFiles late_;
};

TEST_F(LatePictureTest, APictureStillToComeHasItsSizeAtOnceAndIsDrawnWhenItArrives) {
    auto card = eng::ImageObject::create("card.png", eng::Folder::Resource, 100, 200);
    // The explicit 128 by 96 overrides the natural size, so both ways of sizing are tried on one
    // file.
    auto stretched = eng::ImageObject::create("card.png", eng::Folder::Resource, 300, 200, 128, 96);
    root_->insert(card);
    root_->insert(stretched);
    EXPECT_EQ(card->width(), 64);
    EXPECT_EQ(card->height(), 48);
    EXPECT_EQ(card->naturalWidth(), 64);
    EXPECT_EQ(stretched->width(), 128);
    EXPECT_TRUE(describe(*card).value("arriving", false));
    EXPECT_EQ(late_.fetches, 1) << "one fetch however many objects show the picture";
    render();
    EXPECT_TRUE(testfx::near(at(130, 220), {0, 0, 0, 255})) << "nothing drawn before the bytes arrive";

    late_.deliver(dir_ / "res" / "card.png", true);
    render();
    EXPECT_TRUE(testfx::near(at(130, 220), {200, 40, 40, 255}));
    // The stretched picture reaches from (300, 200) to (428, 296). The point (420, 280) would lie
    // outside it at its natural 64 by 48, so the late bytes must be drawn at the stretched size.
    EXPECT_TRUE(testfx::near(at(420, 280), {200, 40, 40, 255}));
    EXPECT_EQ(card->width(), 64);
    EXPECT_FALSE(describe(*card).contains("arriving"));
    EXPECT_FALSE(describe(*card).contains("missing"));
}

TEST_F(LatePictureTest, AFetchThatFailsLeavesThePictureEmptyWithOneWarning) {
    auto card = eng::ImageObject::create("card.png", eng::Folder::Resource, 100, 200);
    root_->insert(card);
    // Capturing starts before the failure and goes on past the second object and the render, so a
    // repeated warning from either would be caught.
    testing::internal::CaptureStderr();
    late_.deliver(dir_ / "res" / "card.png", false);
    root_->insert(eng::ImageObject::create("card.png", eng::Folder::Resource, 300, 200));
    render();
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(card->width(), 64) << "the layout does not change";
    EXPECT_TRUE(describe(*card).value("missing", false));
    EXPECT_TRUE(testfx::near(at(130, 220), {0, 0, 0, 255}));
    size_t first = warnings.find("card.png");
    EXPECT_NE(first, std::string::npos) << warnings;
    // Searching again from just past the first match proves that the name appears once.
    EXPECT_EQ(warnings.find("card.png", first + 1), std::string::npos) << warnings;
}

TEST(LatePictureWindow, AWindowDrawingOnlyChangesShowsThePictureWhenItArrives) {
    XvfbDisplay display("640x1136x24");
    if (!display.ok()) GTEST_SKIP() << display.why();
    setenv("BLOOMREAP_RENDERER", "software", 1);
    fs::path dir = testfx::freshDir("late-window");
    // The resource folder is shared by the whole process, so it is kept here and put back at the
    // end for later tests.
    fs::path oldRoot = eng::storage().root(eng::Folder::Resource);
    eng::storage().setRoots(dir, eng::storage().root(eng::Folder::Documents), eng::storage().root(eng::Folder::Temporary));
    testfx::writePng(dir / "bg.png", 640, 1136, {250, 230, 200, 255}, {200, 230, 250, 255});
    fs::create_directories(dir / "stock");
    testfx::writePng(dir / "stock" / "story.png", 200, 100, {30, 120, 60, 255}, {30, 120, 60, 255});
    {
        StockedLateFiles late;
        late.stock.push_back({dir / "story.png", dir / "stock" / "story.png", {200, 100}});
        ASSERT_TRUE(eng::renderer().openWindow("Bloomreap late picture test", 640, 1136, 640, 1136));
        auto root = eng::Group::create();
        root->insert(eng::ImageObject::create("bg.png"));
        root->insert(eng::ImageObject::create("story.png", eng::Folder::Resource, 220, 500));
        // Several frames without a change leave the window with nothing new to draw. The arrival
        // itself must then mark the picture's area for redrawing.
        for (int f = 0; f < 3; ++f) eng::renderer().render(*root);
        SDL_PumpEvents();
        // Pixels are indexed row by row as y * 640 + x, so this is (230, 510), inside the
        // picture's area of x 220 to 420 and y 500 to 600. 0xFAE6C8 is the colour 250, 230, 200.
        EXPECT_EQ(testfx::windowPixels()[510 * 640 + 230], 0xFAE6C8u) << "the background where the picture will be";
        late.deliver(dir / "story.png", true);
        eng::renderer().render(*root);
        SDL_PumpEvents();
        EXPECT_EQ(testfx::windowPixels()[510 * 640 + 230], 0x1E783Cu) << "the picture, drawn the frame after it arrived";
        // The point (410, 510) is near the right edge, so the redrawn area has to span the
        // picture's width and not just its left part.
        EXPECT_EQ(testfx::windowPixels()[510 * 640 + 410], 0x1E783Cu);
        // The window closes before the scene and the late files go out of scope at the end of this
        // block.
        eng::renderer().close();
    }
    eng::storage().setRoots(oldRoot, eng::storage().root(eng::Folder::Documents), eng::storage().root(eng::Folder::Temporary));
    unsetenv("BLOOMREAP_RENDERER");
    fs::remove_all(dir);
}

class LateMusicTest : public testfx::SoundFolderTest {
protected:
    void SetUp() override {
        SoundFolderTest::SetUp();
        std::filesystem::create_directories(dir_ / "stock");
        ASSERT_TRUE(eng::writeFileAtomic(dir_ / "stock" / "home.wav", testfx::wavFile(22050)));
        // The entry is left empty because a sound has no picture size to announce.
        late_.stock.push_back({dir_ / "Audio" / "home.wav", dir_ / "stock" / "home.wav", {}});
    }
    StockedLateFiles late_;
};

TEST_F(LateMusicTest, MusicAskedForBeforeItArrivesStartsWhenItArrives) {
    auto& audio = eng::audio();
    eng::Sound home = audio.load("Audio/home.wav");
    ASSERT_TRUE(home) << "a sound still to come loads at once";
    EXPECT_EQ(late_.fetches, 0) << "nothing is fetched before the sound is played";
    // Playing is what starts the fetch. The channel number is handed out at once, so the caller
    // can set the volume or stop it while the file is still on its way.
    int channel = audio.play(home, eng::kLoopForever);
    ASSERT_NE(channel, 0);
    EXPECT_EQ(late_.fetches, 1);
    EXPECT_TRUE(audio.isPlaying(channel));
    audio.setVolume(channel, 0.5f);
    EXPECT_TRUE(audio.played().empty()) << "not heard yet";
    const int64_t asked = eng::clock().millis();
    // The engine's clock is moved by hand, so the start time can be checked exactly: it is the
    // time of the request plus 700.
    eng::clock().advance(700);
    late_.deliver(dir_ / "Audio" / "home.wav", true);
    ASSERT_EQ(audio.played().size(), 1u);
    EXPECT_EQ(audio.played()[0].channel, channel);
    EXPECT_EQ(audio.played()[0].loops, eng::kLoopForever);
    EXPECT_EQ(audio.played()[0].timeMs, asked + 700) << "started when it arrived";
    EXPECT_TRUE(audio.isPlaying(channel));
    // The number given out while waiting still controls the sound after it has started.
    audio.stop(channel);
    EXPECT_FALSE(audio.isPlaying(channel));
    EXPECT_TRUE(audio.played()[0].stoppedMs.has_value());
    // Once there, it plays as any other sound.
    int again = audio.play(home);
    EXPECT_NE(again, 0);
    // A play that had to wait gets a higher channel number than one whose file is already there.
    EXPECT_LT(again, channel);
}

TEST_F(LateMusicTest, MusicStoppedOrReplacedBeforeItArrivesNeverStarts) {
    auto& audio = eng::audio();
    eng::Sound home = audio.load("Audio/home.wav");
    int first = audio.play(home, eng::kLoopForever);
    audio.stop(first);  // the game changes the track: stop, then the new one
    EXPECT_FALSE(audio.isPlaying(first));
    // These two wait together and are dropped together by stopAll(), while the first was stopped
    // by its own number.
    int second = audio.play(home, eng::kLoopForever);
    int dropped = audio.play(home);
    audio.stopAll();
    int third = audio.play(home, eng::kLoopForever);
    // The four plays share one fetch. Stopping a waiting play does not give the fetch up, so the
    // third can still use it.
    EXPECT_EQ(late_.fetches, 1);
    late_.deliver(dir_ / "Audio" / "home.wav", true);
    ASSERT_EQ(audio.played().size(), 1u) << "only the play not stopped starts";
    EXPECT_EQ(audio.played()[0].channel, third);
    EXPECT_FALSE(audio.isPlaying(first));
    EXPECT_FALSE(audio.isPlaying(second));
    EXPECT_FALSE(audio.isPlaying(dropped));
    // This holds only if the numbers of waiting plays are not reused. Otherwise stopping the first
    // would silence the third.
    audio.stop(first);  // a stale channel number stops nothing
    EXPECT_TRUE(audio.isPlaying(third));
}

TEST_F(LateMusicTest, MusicThatCannotBeFetchedIsSilentWithOneWarning) {
    auto& audio = eng::audio();
    eng::Sound home = audio.load("Audio/home.wav");
    int channel = audio.play(home, eng::kLoopForever);
    testing::internal::CaptureStderr();
    late_.deliver(dir_ / "Audio" / "home.wav", false);
    // After the failure a new play is refused with channel 0 instead of waiting again, and it must
    // not add a second warning.
    EXPECT_EQ(audio.play(home), 0);
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(audio.isPlaying(channel));
    EXPECT_TRUE(audio.played().empty());
    size_t first = warnings.find("home.wav");
    EXPECT_NE(first, std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("home.wav", first + 1), std::string::npos) << warnings;
}

} // namespace
