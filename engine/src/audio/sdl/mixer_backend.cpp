/*
 * Plays sounds on the real device through SDL_mixer. makeMixerBackend() hands out the object only
 * if open() worked; prepare() then loads a file into a chunk kept by sound id, and play() puts
 * that chunk on a free channel. SDL_mixer counts channels from 0 and AudioBackend from 1, so
 * numbers shift by one on the way in and out.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>

#include "audio/audio_backend.h"

namespace eng {

namespace {

constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;

class MixerBackend : public AudioBackend {
public:
    // Channels halt before the chunks they read are freed, and the chunks go before the audio
    // closes. After a failed open() there is nothing left to undo here.
    ~MixerBackend() override {
        if (!opened_) return;
        Mix_HaltChannel(-1);
        for (auto& [id, chunk] : chunks_) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(std::string* error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            *error = SDL_GetError();
            return false;
        }
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            *error = Mix_GetError();
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        channelCount_ = Mix_AllocateChannels(kInitialChannels);
        opened_ = true;
        return true;
    }

    bool isRecording() const override { return false; }

    bool prepare(int id, const std::filesystem::path& file, std::string* error) override {
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk) {
            *error = Mix_GetError();
            return false;
        }
        // The old chunk is freed only after the new file has loaded, so a failed reload leaves the
        // earlier sound playable.
        if (auto it = chunks_.find(id); it != chunks_.end()) Mix_FreeChunk(it->second);
        chunks_[id] = chunk;
        return true;
    }

    int play(int id, int loops) override {
        auto it = chunks_.find(id);
        if (it == chunks_.end()) return 0;
        int channel = Mix_PlayChannel(-1, it->second, loops);
        // Every channel busy: open more rather than drop the sound.
        if (channel < 0 && channelCount_ < kMaxChannels) {
            // Doubles from 32 to 64, 128 and 256; with all 256 busy, play() returns 0.
            channelCount_ = Mix_AllocateChannels(std::min(channelCount_ * 2, kMaxChannels));
            channel = Mix_PlayChannel(-1, it->second, loops);
        }
        return channel < 0 ? 0 : channel + 1;
    }

    void stop(int channel) override {
        if (valid(channel)) Mix_HaltChannel(channel - 1);
    }

    void stopAll() override { Mix_HaltChannel(-1); }

    bool isPlaying(int channel) const override { return valid(channel) && Mix_Playing(channel - 1) != 0; }

    void setVolume(int channel, float volume) override {
        // The added half rounds to the nearest level: with MIX_MAX_VOLUME at 128, a volume of 0.7
        // gives 89.6 and becomes 90 instead of 89.
        int level = static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
        if (channel == 0) Mix_Volume(-1, level);
        else if (valid(channel)) Mix_Volume(channel - 1, level);
    }

private:
    bool valid(int channel) const { return channel >= 1 && channel <= channelCount_; }

    std::map<int, Mix_Chunk*> chunks_;
    int channelCount_ = 0;
    bool opened_ = false;
};

} // namespace

std::unique_ptr<AudioBackend> makeMixerBackend(std::string* error) {
    auto backend = std::make_unique<MixerBackend>();
    if (!backend->open(error)) return nullptr;
    return backend;
}

} // namespace eng
