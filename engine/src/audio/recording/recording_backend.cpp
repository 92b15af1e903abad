#include <vector>

#include "audio/audio_backend.h"
#include "eng/clock.h"

namespace eng {

namespace {

class RecordingBackend : public AudioBackend {
public:
    bool isRecording() const override { return true; }

    bool prepare(int, const std::filesystem::path&, std::string*) override { return true; }

    int play(int, int loops) override {
        int64_t now = clock().millis();
        for (size_t i = 0;; ++i) {
            if (i == channels_.size()) channels_.emplace_back();
            if (!busy(channels_[i])) {
                channels_[i] = {true, loops != 0, now};
                return static_cast<int>(i) + 1;
            }
        }
    }

    void stop(int channel) override {
        if (channel >= 1 && static_cast<size_t>(channel) <= channels_.size()) channels_[channel - 1].active = false;
    }

    void stopAll() override {
        for (auto& c : channels_) c.active = false;
    }

    bool isPlaying(int channel) const override {
        return channel >= 1 && static_cast<size_t>(channel) <= channels_.size() && busy(channels_[channel - 1]);
    }

    void setVolume(int, float) override {}

private:
    struct Channel {
        bool active = false;
        bool looping = false;
        int64_t startedMs = 0;
    };

    // Without decoding we do not know a sound's length: one that does not loop holds its channel
    // for the frame it started in, so sounds started together get channels of their own.
    static bool busy(const Channel& c) { return c.active && (c.looping || c.startedMs == clock().millis()); }

    std::vector<Channel> channels_;
};

} // namespace

std::unique_ptr<AudioBackend> makeRecordingBackend() { return std::make_unique<RecordingBackend>(); }

} // namespace eng
