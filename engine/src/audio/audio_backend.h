#pragma once
// What the audio module asks of an output. Channels are numbered from 1; 0 means none.
#include <filesystem>
#include <memory>
#include <string>

namespace eng {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual bool isRecording() const = 0;
    // Makes the sound with this id playable from the file; false (and the reason) when it cannot.
    virtual bool prepare(int id, const std::filesystem::path& file, std::string* error) = 0;
    // Plays a prepared sound; returns its channel, or 0 when it could not start.
    virtual int play(int id, int loops) = 0;
    virtual void stop(int channel) = 0;
    virtual void stopAll() = 0;
    virtual bool isPlaying(int channel) const = 0;
    // Channel 0 sets every channel.
    virtual void setVolume(int channel, float volume) = 0;
};

// The sound device through SDL_mixer; nothing (and the reason) when no device opens.
std::unique_ptr<AudioBackend> makeMixerBackend(std::string* error);
// Plays nothing; keeps the channels as a device would, so the game sees the same behaviour.
std::unique_ptr<AudioBackend> makeRecordingBackend();

} // namespace eng
