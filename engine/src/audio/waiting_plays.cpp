#include "audio/waiting_plays.h"

namespace eng::detail {

int WaitingPlays::add(int sound, int loops) {
    // Numbers are not reused: a stale one the game kept can never stop a later play.
    int channel = next_++;
    plays_[channel] = Play{sound, loops, std::nullopt, 0};
    return channel;
}

WaitingPlays::Play* WaitingPlays::find(int channel) {
    auto it = plays_.find(channel);
    return it == plays_.end() ? nullptr : &it->second;
}

std::vector<int> WaitingPlays::waitingFor(int sound) const {
    std::vector<int> channels;
    for (const auto& [channel, play] : plays_)
        if (play.sound == sound && play.output == 0) channels.push_back(channel);
    return channels;
}

std::vector<int> WaitingPlays::all() const {
    std::vector<int> channels;
    for (const auto& entry : plays_) channels.push_back(entry.first);
    return channels;
}

} // namespace eng::detail
