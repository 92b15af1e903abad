#pragma once
// Sounds: load once (cached by file), play once or looping on a channel, stop a channel.
// Two backends: SDL_mixer on the sound device, and a silent recorder for headless runs (and machines
// without a sound card) that keeps what was played so tests can list it. Every play is recorded by
// either backend. A shipped sound that comes later (the browser build fetches the music the first
// time it plays) loads at once; a play asked for before it is there starts when it arrives, unless
// it was stopped meanwhile.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eng/storage.h"

namespace eng {

// A loaded sound; the empty sound (a missing or unreadable file) plays as nothing.
struct Sound {
    int id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const Sound&) const = default;
};

// Loops as for play(): 0 plays once, n plays n more times, -1 loops until stopped.
constexpr int kLoopForever = -1;

struct PlayedSound {
    std::string path;   // as given to load()
    int channel = 0;
    int loops = 0;
    int64_t timeMs = 0;                 // clock().millis() when it started
    std::optional<int64_t> stoppedMs;   // when stop() or stopAll() cut it off
};

class AudioBackend;
namespace detail { class WaitingPlays; }

class Audio {
public:
    static Audio& instance();

    // Opens the output: the silent recorder when headless, SDL_mixer otherwise. When the sound device
    // cannot be opened, warns once and records instead. Sounds loaded before stay loaded.
    // Using the module before open() opens the recorder.
    void open(bool headless);
    void close();
    bool isOpen() const { return backend_ != nullptr; }
    bool isRecording() const;

    // A relative path is looked up in the folder ("Audio/heart.mp3" in the resources). Loading the same
    // file again returns the same sound. A missing file is reported once and gives the empty sound.
    Sound load(std::string_view path, Folder folder = Folder::Resource);
    // Starts the sound on a free channel; returns the channel (1 and up), or 0 when nothing plays.
    int play(Sound sound, int loops = 0);
    // Stops what plays on the channel; 0 or a silent channel does nothing.
    void stop(int channel);
    void stopAll();
    // The recorder counts a sound that does not loop as playing until the clock moves on.
    bool isPlaying(int channel) const;
    // 0 (silent) to 1 (full) for every channel, or for one channel.
    void setVolume(float volume);
    void setVolume(int channel, float volume);

    // Every sound started since the start or the last clearPlayed(), oldest first.
    const std::vector<PlayedSound>& played() const { return played_; }
    void clearPlayed() { played_.clear(); }

private:
    Audio();
    ~Audio();
    AudioBackend& backend();
    void markStopped(int channel);
    // The file of a sound that was still to come is there (or will not come).
    void arrived(int id, bool ok);

    struct Entry {
        std::string path;            // as given
        std::filesystem::path file;  // resolved
        enum class Late { No, Coming, Fetching, Failed } late = Late::No;
    };
    std::unique_ptr<AudioBackend> backend_;
    std::unique_ptr<detail::WaitingPlays> waiting_;
    std::vector<Entry> sounds_;  // Sound::id - 1
    std::vector<PlayedSound> played_;
};

inline Audio& audio() { return Audio::instance(); }

} // namespace eng
