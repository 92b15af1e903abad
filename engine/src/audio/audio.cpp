/*
 * Hands out sounds and channels on top of an AudioBackend, which is the mixer or, when headless or
 * without a device, the recorder. A sound's id is its index in sounds_ plus one and also its key
 * in the backend, so entries must keep their places. A late file is fetched at its first play();
 * until it arrives, plays get channels from WaitingPlays, and arrived() ties each to a real
 * output. Methods that take a channel therefore ask WaitingPlays::owns() first.
 */
#include "eng/audio.h"

#include <system_error>

#include "audio/audio_backend.h"
#include "audio/waiting_plays.h"
#include "eng/clock.h"
#include "eng/log.h"
#include "storage/late_files.h"

namespace eng {

namespace fs = std::filesystem;

Audio& Audio::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Audio* audio = new Audio;
    return *audio;
}

Audio::Audio() : waiting_(std::make_unique<detail::WaitingPlays>()) {}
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
        // Late sounds have no file to load yet, or never got one; arrived() prepares those that
        // come in.
        if (sounds_[i].late != Entry::Late::No) continue;
        std::string error;
        if (!backend_->prepare(static_cast<int>(i) + 1, sounds_[i].file, &error))
            warnOnce("audio:" + sounds_[i].file.string(), "cannot load sound " + sounds_[i].path + ": " + error);
    }
}

void Audio::close() {
    // A fetch under way is not cancelled: it still ends in arrived(), which then finds only plays
    // added after this point.
    waiting_->clear();
    if (backend_) backend_->stopAll();
    backend_.reset();
}

bool Audio::isRecording() const { return !backend_ || backend_->isRecording(); }

AudioBackend& Audio::backend() {
    // Lets load() and play() work before any open() by starting the recorder; a later open(false)
    // replaces it and prepares the listed sounds again.
    if (!backend_) open(true);
    return *backend_;
}

Sound Audio::load(std::string_view path, Folder folder) {
    fs::path file = fs::path(std::string(path));
    if (file.is_relative()) file = storage().path(path, folder);
    // Compares resolved files, so a relative path and the absolute path it resolves to share one
    // id.
    for (size_t i = 0; i < sounds_.size(); ++i)
        if (sounds_[i].file == file) return Sound{static_cast<int>(i) + 1};

    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        if (detail::LateFiles* late = detail::lateFiles(); late && folder == Folder::Resource && late->find(file)) {
            sounds_.push_back({std::string(path), file, Entry::Late::Coming});
            return Sound{static_cast<int>(sounds_.size())};
        }
        warnOnce("audio:" + file.string(), "sound file not found: " + file.string());
        return {};
    }
    // The entry is added only once prepare() succeeds, so a failed load uses up no id and can be
    // tried again.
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
    Entry& entry = sounds_[sound.id - 1];
    if (entry.late == Entry::Late::Failed) return 0;
    if (entry.late != Entry::Late::No) {
        if (entry.late == Entry::Late::Coming) {
            // Must be set before fetch(), whose callback may run inside the call; setting it
            // afterwards would overwrite the final state from arrived().
            entry.late = Entry::Late::Fetching;
            detail::LateFiles* late = detail::lateFiles();
            if (!late) return 0;
            late->fetch(entry.file, [this, id = sound.id](bool ok) { arrived(id, ok); });
        }
        // The fetch may have finished at once; then the sound plays as any other.
        if (entry.late == Entry::Late::Fetching) {
            // Recorded as played when it starts.
            return waiting_->add(sound.id, loops);
        }
        if (entry.late == Entry::Late::Failed) return 0;
    }
    int channel = backend().play(sound.id, loops);
    if (channel == 0) return 0;
    played_.push_back({sounds_[sound.id - 1].path, channel, loops, clock().millis(), std::nullopt});
    return channel;
}

// Settles the sound's state first, then starts its waiting plays with the loops and volume they
// were given. A play that cannot start is forgotten and never reaches played_.
void Audio::arrived(int id, bool ok) {
    Entry& entry = sounds_[id - 1];
    std::string error;
    // With the output closed meanwhile, the next open() prepares it with the others.
    if (ok && backend_ && !backend_->prepare(id, entry.file, &error)) ok = false;
    else if (!ok) error = "it could not be fetched";
    entry.late = ok ? Entry::Late::No : Entry::Late::Failed;
    if (!ok) warnOnce("audio:" + entry.file.string(), "cannot load sound " + entry.path + ": " + error);
    for (int channel : waiting_->waitingFor(id)) {
        detail::WaitingPlays::Play& play = *waiting_->find(channel);
        // If the output was closed meanwhile, ok stays true and the sound counts as loaded, but
        // its waiting plays get output 0 and are dropped.
        play.output = ok && backend_ ? backend_->play(id, play.loops) : 0;
        if (play.output == 0) {
            waiting_->forget(channel);
            continue;
        }
        if (play.volume) backend_->setVolume(play.output, *play.volume);
        // Logged under the channel the caller holds, not play.output, so that markStopped() can
        // find it.
        played_.push_back({entry.path, channel, play.loops, clock().millis(), std::nullopt});
    }
}

// Searches from the newest entry because channels are reused: if channel 3 has played twice, only
// the later play gets the stop time. A time already set is kept.
void Audio::markStopped(int channel) {
    for (auto it = played_.rbegin(); it != played_.rend(); ++it) {
        if (it->channel == channel) {
            if (!it->stoppedMs) it->stoppedMs = clock().millis();
            return;
        }
    }
}

void Audio::stop(int channel) {
    if (detail::WaitingPlays::owns(channel)) {
        if (!waiting_->find(channel)) return;
        // Has to come before forget(), since isPlaying() looks the play up in waiting_.
        if (isPlaying(channel)) markStopped(channel);
        if (int output = waiting_->find(channel)->output; output && backend_) backend_->stop(output);
        waiting_->forget(channel);
        return;
    }
    if (channel <= 0 || !backend_) return;
    if (backend_->isPlaying(channel)) markStopped(channel);
    backend_->stop(channel);
}

void Audio::stopAll() {
    for (int channel : waiting_->all())
        if (isPlaying(channel)) markStopped(channel);
    waiting_->clear();
    if (!backend_) return;
    // Stop times are taken before the backend halts, because afterwards isPlaying() would be false
    // for these channels.
    for (const PlayedSound& sound : played_)
        if (!sound.stoppedMs && backend_->isPlaying(sound.channel)) markStopped(sound.channel);
    backend_->stopAll();
}

bool Audio::isPlaying(int channel) const {
    if (detail::WaitingPlays::owns(channel)) {
        const detail::WaitingPlays::Play* play = waiting_->find(channel);
        // A play still waiting for its sound counts as playing: it will be heard.
        return play && (play->output == 0 || (backend_ && backend_->isPlaying(play->output)));
    }
    return backend_ && backend_->isPlaying(channel);
}

// Leaves volumes held for waiting plays alone; arrived() applies those to their own channels
// later.
void Audio::setVolume(float volume) { backend().setVolume(0, volume); }

void Audio::setVolume(int channel, float volume) {
    if (detail::WaitingPlays::owns(channel)) {
        if (detail::WaitingPlays::Play* play = waiting_->find(channel)) {
            // Without an output yet the volume is only remembered, and the last one set before the
            // sound arrives wins.
            if (play->output) backend().setVolume(play->output, volume);
            else play->volume = volume;
        }
        return;
    }
    if (channel > 0) backend().setVolume(channel, volume);
}

} // namespace eng
