#include "eng/audio.h"

#include <system_error>

#include "audio/audio_backend.h"
#include "eng/clock.h"
#include "eng/log.h"

namespace eng {

namespace fs = std::filesystem;

Audio& Audio::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Audio* audio = new Audio;
    return *audio;
}

Audio::Audio() = default;
Audio::~Audio() = default;

void Audio::open(bool headless) {
    close();
    if (!headless) {
        std::string error;
        backend_ = makeMixerBackend(&error);
        if (!backend_) logWarning("no sound device (" + error + "): sounds are recorded, not heard");
    }
    if (!backend_) backend_ = makeRecordingBackend();
    // Sounds loaded earlier become playable on the new output.
    for (size_t i = 0; i < sounds_.size(); ++i) {
        std::string error;
        if (!backend_->prepare(static_cast<int>(i) + 1, sounds_[i].file, &error))
            warnOnce("audio:" + sounds_[i].file.string(), "cannot load sound " + sounds_[i].path + ": " + error);
    }
}

void Audio::close() {
    if (backend_) backend_->stopAll();
    backend_.reset();
}

bool Audio::isRecording() const { return !backend_ || backend_->isRecording(); }

AudioBackend& Audio::backend() {
    if (!backend_) open(true);
    return *backend_;
}

Sound Audio::load(std::string_view path, Folder folder) {
    fs::path file = fs::path(std::string(path));
    if (file.is_relative()) file = storage().path(path, folder);
    for (size_t i = 0; i < sounds_.size(); ++i)
        if (sounds_[i].file == file) return Sound{static_cast<int>(i) + 1};

    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        warnOnce("audio:" + file.string(), "sound file not found: " + file.string());
        return {};
    }
    int id = static_cast<int>(sounds_.size()) + 1;
    std::string error;
    if (!backend().prepare(id, file, &error)) {
        warnOnce("audio:" + file.string(), "cannot load sound " + file.string() + ": " + error);
        return {};
    }
    sounds_.push_back({std::string(path), file});
    return Sound{id};
}

int Audio::play(Sound sound, int loops) {
    if (!sound || static_cast<size_t>(sound.id) > sounds_.size()) return 0;
    int channel = backend().play(sound.id, loops);
    if (channel == 0) return 0;
    played_.push_back({sounds_[sound.id - 1].path, channel, loops, clock().millis(), std::nullopt});
    return channel;
}

void Audio::markStopped(int channel) {
    for (auto it = played_.rbegin(); it != played_.rend(); ++it) {
        if (it->channel == channel) {
            if (!it->stoppedMs) it->stoppedMs = clock().millis();
            return;
        }
    }
}

void Audio::stop(int channel) {
    if (channel <= 0 || !backend_) return;
    if (backend_->isPlaying(channel)) markStopped(channel);
    backend_->stop(channel);
}

void Audio::stopAll() {
    if (!backend_) return;
    for (const PlayedSound& sound : played_)
        if (!sound.stoppedMs && backend_->isPlaying(sound.channel)) markStopped(sound.channel);
    backend_->stopAll();
}

bool Audio::isPlaying(int channel) const { return backend_ && backend_->isPlaying(channel); }

void Audio::setVolume(float volume) { backend().setVolume(0, volume); }

void Audio::setVolume(int channel, float volume) {
    if (channel > 0) backend().setVolume(channel, volume);
}

} // namespace eng
