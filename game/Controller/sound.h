#pragma once
// The sound table: the game's seven sounds, loaded once, and at most one looping background track.
// Changing the track is always stop(loopPlayer), loopPlayer = nothing, loopPlay(new track).
#include <optional>

#include "eng/audio.h"

class SoundTable {
public:
    SoundTable();

    eng::Sound capture, charge, home, heart, story, push, open;
    // The channel of the looping track; nothing when none plays.
    std::optional<int> loopPlayer;

    // Plays the track looping forever, unless one already loops or no track is given.
    void loopPlay(eng::Sound track);
    // Plays once; the channel (0 when nothing plays).
    int play(eng::Sound track);
    // Stops the channel when one is given.
    void stop(std::optional<int> channel);
    // stop(loopPlayer), forget it, loopPlay(track).
    void switchLoop(eng::Sound track);
};

SoundTable& sound();
