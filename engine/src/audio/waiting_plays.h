#pragma once
// Plays of sounds still to come (the browser build fetches the music the first time it plays).
// Each such play gets a channel number of its own at once, far above the output's, so the game
// stops it or sets its volume as it would any other; once the sound is there the play moves to a
// channel of the output. A play stopped before that never starts.
#include <map>
#include <optional>
#include <vector>

namespace eng::detail {

class WaitingPlays {
public:
    static constexpr int kFirstChannel = 1 << 20;

    struct Play {
        int sound = 0;
        int loops = 0;
        std::optional<float> volume;  // set while it waited
        int output = 0;               // the output's channel once it started
    };

    // A new play of the sound, waiting for it; its channel number.
    int add(int sound, int loops);
    static bool owns(int channel) { return channel >= kFirstChannel; }
    // The play behind a channel number of ours; nullptr when it was stopped or never was.
    Play* find(int channel);
    // The channel numbers of the plays still waiting for the sound.
    std::vector<int> waitingFor(int sound) const;
    std::vector<int> all() const;
    void forget(int channel) { plays_.erase(channel); }
    void clear() { plays_.clear(); }

private:
    std::map<int, Play> plays_;
    int next_ = kFirstChannel;
};

} // namespace eng::detail
