/*
 * Checks the audio object in two modes: a recorder that only keeps track of channels and plays,
 * and the real mixer on SDL's dummy device. load gives a handle for a path, play turns the handle
 * into a channel number, and played() lists the plays with their start and stop times. SetUp
 * writes the files that the tests load.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "eng/audio.h"
#include "eng/clock.h"
#include "eng/crypto.h"
#include "eng/storage.h"
#include "sound_fixture.h"

namespace fs = std::filesystem;

namespace {

class AudioTest : public testfx::SoundFolderTest {
protected:
    void SetUp() override {
        SoundFolderTest::SetUp();
        ASSERT_TRUE(eng::writeFileAtomic(dir_ / "Audio" / "home.wav", testfx::wavFile(22050)));
        ASSERT_TRUE(eng::writeFileAtomic(dir_ / "Audio" / "heart.wav", testfx::wavFile(2205)));
        ASSERT_TRUE(eng::writeFileAtomic(dir_ / "Audio" / "broken.mp3", "this is no sound"));
    }
};

TEST_F(AudioTest, RecorderKeepsChannelsAndRecordsPlaysAndStops) {
    auto& audio = eng::audio();
    ASSERT_TRUE(audio.isRecording());
    eng::Sound home = audio.load("Audio/home.wav");
    eng::Sound heart = audio.load("Audio/heart.wav");
    ASSERT_TRUE(home);
    // Loading a path again gives back the same sound, so handles can be compared to tell files
    // apart.
    EXPECT_EQ(audio.load("Audio/home.wav"), home);
    EXPECT_NE(heart, home);

    int music = audio.play(home, eng::kLoopForever);
    int tap = audio.play(heart);
    // Channels count from 1, which leaves 0 to mean that nothing is playing.
    EXPECT_EQ(music, 1);
    EXPECT_EQ(tap, 2);  // started together: each gets its own channel
    EXPECT_TRUE(audio.isPlaying(tap));

    eng::clock().advance(16);
    EXPECT_TRUE(audio.isPlaying(music));
    EXPECT_FALSE(audio.isPlaying(tap));  // a one-shot has ended once the clock moved on
    EXPECT_EQ(audio.play(heart), 2);     // so its channel is free again

    audio.stop(0);  // no channel: nothing happens
    EXPECT_TRUE(audio.isPlaying(music));
    eng::clock().advance(100);
    audio.stop(music);
    // Stopping a channel that has already been stopped is allowed and adds no entry to the list.
    audio.stop(music);
    EXPECT_FALSE(audio.isPlaying(music));

    const auto& played = audio.played();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].path, "Audio/home.wav");
    EXPECT_EQ(played[0].channel, 1);
    EXPECT_EQ(played[0].loops, eng::kLoopForever);
    EXPECT_EQ(played[0].timeMs, 0);
    // The clock had moved by 16 and then 100 ms when the music was stopped.
    EXPECT_EQ(played[0].stoppedMs, 116);
    EXPECT_EQ(played[1].path, "Audio/heart.wav");
    EXPECT_EQ(played[1].loops, 0);
    // stoppedMs records an explicit stop; a one-shot that ran out by itself leaves it empty.
    EXPECT_FALSE(played[1].stoppedMs);
    EXPECT_EQ(played[2].timeMs, 16);
}

TEST_F(AudioTest, StopAllEndsEveryLoop) {
    auto& audio = eng::audio();
    eng::Sound home = audio.load("Audio/home.wav");
    int a = audio.play(home, eng::kLoopForever);
    // A sound with a finite loop count must be ended by stopAll as well, not just the endless one.
    int b = audio.play(home, 2);
    audio.stopAll();
    EXPECT_FALSE(audio.isPlaying(a));
    EXPECT_FALSE(audio.isPlaying(b));
    EXPECT_TRUE(audio.played()[0].stoppedMs);
    EXPECT_TRUE(audio.played()[1].stoppedMs);
}

TEST_F(AudioTest, MissingFileIsReportedOnceAndPlaysAsNothing) {
    auto& audio = eng::audio();
    // The capture spans both loads and the play, so the searches below cover whatever any of the
    // three calls writes.
    testing::internal::CaptureStderr();
    eng::Sound missing = audio.load("Audio/nothere.mp3");
    eng::Sound again = audio.load("Audio/nothere.mp3");
    int channel = audio.play(missing);
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(missing);
    EXPECT_FALSE(again);
    EXPECT_EQ(channel, 0);
    EXPECT_TRUE(audio.played().empty());
    size_t first = log.find("nothere.mp3");
    ASSERT_NE(first, std::string::npos);
    // Searching on from just past the first match shows that the file was named only once.
    EXPECT_EQ(log.find("nothere.mp3", first + 1), std::string::npos);
}

// The real backend, on SDL's silent "dummy" device so it runs on machines without a sound card.
TEST_F(AudioTest, MixerPlaysLoopsAndStopsAndRejectsUndecodableFiles) {
    auto& audio = eng::audio();
    eng::Sound early = audio.load("Audio/home.wav");  // loaded before the device opens
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL chooses its driver from SDL_AUDIODRIVER, so the variable must be set before this call.
    // It is removed right afterwards to keep it from later tests.
    audio.open(false);
    ::unsetenv("SDL_AUDIODRIVER");
    // open keeps the recorder when no device can be opened, so still recording here means the
    // dummy driver is not available.
    if (audio.isRecording()) GTEST_SKIP() << "SDL has no dummy audio driver here";

    int channel = audio.play(early, eng::kLoopForever);
    ASSERT_GE(channel, 1);
    EXPECT_TRUE(audio.isPlaying(channel));
    audio.setVolume(channel, 0.5f);
    audio.stop(channel);
    EXPECT_FALSE(audio.isPlaying(channel));
    ASSERT_EQ(audio.played().size(), 1u);
    EXPECT_TRUE(audio.played()[0].stoppedMs);

    testing::internal::CaptureStderr();
    eng::Sound broken = audio.load("Audio/broken.mp3");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(broken);
    EXPECT_NE(log.find("broken.mp3"), std::string::npos);
}

TEST_F(AudioTest, NoSoundDeviceFallsBackToTheRecorder) {
    auto& audio = eng::audio();
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    // SDL cannot open a device under an unknown driver name; open must report that and leave a
    // recorder that still hands out channels.
    audio.open(false);
    std::string log = testing::internal::GetCapturedStderr();
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(audio.isRecording());
    EXPECT_NE(log.find("no sound device"), std::string::npos);
    EXPECT_EQ(audio.play(audio.load("Audio/heart.wav")), 1);
}

} // namespace
