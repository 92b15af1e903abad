// Every sound decodes with SDL2_mixer; effects are short, the loops are long and restart without a click.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "asset_paths.h"

using namespace assets_test;

namespace {

class Sounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
    }

    struct Decoded {
        std::vector<Sint16> samples;  // mono
        double seconds = 0;
    };

    static Decoded decode(const std::string& path) {
        Decoded d;
        Mix_Chunk* chunk = Mix_LoadWAV(resource(path).c_str());
        if (!chunk) return d;
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        const auto* s = reinterpret_cast<const Sint16*>(chunk->abuf);
        const size_t n = chunk->alen / sizeof(Sint16) / channels;
        for (size_t i = 0; i < n; ++i) d.samples.push_back(s[i * channels]);
        d.seconds = static_cast<double>(n) / freq;
        Mix_FreeChunk(chunk);
        return d;
    }

    static double rms(const std::vector<Sint16>& v, size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to && i < v.size(); ++i) sum += static_cast<double>(v[i]) * v[i];
        return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
    }

    static int peak(const std::vector<Sint16>& v, size_t from, size_t to) {
        int p = 0;
        for (size_t i = from; i < to && i < v.size(); ++i) p = std::max(p, std::abs(static_cast<int>(v[i])));
        return p;
    }
};

}  // namespace

TEST_F(Sounds, EffectsAreShortAndAudible) {
    for (const std::string& path : effects()) {
        SCOPED_TRACE(path);
        const Decoded d = decode(path);
        ASSERT_FALSE(d.samples.empty()) << Mix_GetError();
        EXPECT_LT(d.seconds, path == "Audio/text.mp3" ? 0.08 : 0.5);
        EXPECT_GT(peak(d.samples, 0, d.samples.size()), 8000);
    }
}

TEST_F(Sounds, BackgroundTracksLoopWithoutAClickOrAGap) {
    for (const std::string& path : loopingTracks()) {
        SCOPED_TRACE(path);
        const Decoded d = decode(path);
        ASSERT_FALSE(d.samples.empty()) << Mix_GetError();
        EXPECT_GT(d.seconds, 8.0);
        EXPECT_GT(peak(d.samples, 0, d.samples.size()), 8000);
        // Where the loop wraps from the last sample to the first, a big step is heard as a click.
        const int seam = std::abs(static_cast<int>(d.samples.back()) - static_cast<int>(d.samples.front()));
        EXPECT_LT(seam, 600);
        // And the step across the seam is no bigger than the music's own steps on either side of it.
        const size_t n = d.samples.size(), around = 256;
        int steepest = 0;
        for (size_t i = 0; i + 1 < around; ++i) {
            steepest = std::max(steepest, std::abs(d.samples[i + 1] - d.samples[i]));
            steepest = std::max(steepest, std::abs(d.samples[n - 1 - i] - d.samples[n - 2 - i]));
        }
        EXPECT_LE(seam, steepest + 16);
        // Silence at either end (an encoder's padding left in) is heard as a hiccup at every turn.
        auto silent = [](Sint16 v) { return std::abs(static_cast<int>(v)) < 64; };
        const auto lead = std::find_if_not(d.samples.begin(), d.samples.end(), silent) - d.samples.begin();
        const auto trail = std::find_if_not(d.samples.rbegin(), d.samples.rend(), silent) - d.samples.rbegin();
        EXPECT_LT(static_cast<double>(lead + trail) / 44100, 0.02);
        // A track that dies away before it comes round is heard as a dip at every turn: its last
        // 0.8 s stay about as loud as the track is on the whole.
        const size_t tail = static_cast<size_t>(0.8 * 44100);
        ASSERT_GT(d.samples.size(), tail);
        EXPECT_GT(rms(d.samples, d.samples.size() - tail, d.samples.size()), 0.75 * rms(d.samples, 0, d.samples.size()));
    }
}
