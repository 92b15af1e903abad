/*
 * Loads every track up front and keeps the channel of the single background loop in loopPlayer,
 * which decides whether loopPlay may start another. One-shot sounds go straight to the audio
 * engine and are not tracked.
 */
#include "Controller/sound.h"

#include "Module/object/app_object.h"

SoundTable::SoundTable()
    : capture(eng::audio().load("Audio/capture.mp3")),
      charge(eng::audio().load("Audio/charge.ogg")),
      home(eng::audio().load("Audio/home.ogg")),
      heart(eng::audio().load("Audio/heart.mp3")),
      story(eng::audio().load("Audio/story.ogg")),
      push(eng::audio().load("Audio/push.mp3")),
      open(eng::audio().load("Audio/open.mp3")) {}

void SoundTable::loopPlay(eng::Sound track) {
    if (loopPlayer || !track) return;
    int channel = eng::audio().play(track, eng::kLoopForever);
    // Channel 0 means nothing plays; loopPlayer then stays empty so a later call can try again.
    if (channel != 0) loopPlayer = channel;
}

int SoundTable::play(eng::Sound track) { return eng::audio().play(track); }

void SoundTable::stop(std::optional<int> channel) {
    if (channel) eng::audio().stop(*channel);
}

void SoundTable::switchLoop(eng::Sound track) {
    stop(loopPlayer);
    // Without this reset loopPlay would see a loop still running and return at once.
    loopPlayer.reset();
    loopPlay(track);
}

SoundTable& sound() { return AppObject<SoundTable>::get(); }
