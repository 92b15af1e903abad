#pragma once
// A small score model: voices of notes in beats, written out as a Standard MIDI File (format 1).
#include <cstdint>
#include <string>
#include <vector>

namespace music {

struct Note {
    double beat = 0;    // start, in beats from the piece's start
    double length = 1;  // in beats
    int pitch = 60;     // MIDI note number
    int velocity = 80;
};

struct Voice {
    std::string name;
    int channel = 0;  // 9 is the General MIDI percussion channel
    int program = 0;  // General MIDI programme (0-based); ignored on channel 9
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    std::vector<Note> notes;
};

struct Piece {
    std::string name;
    int bpm = 100;
    int beatsPerBar = 4;
    int bars = 16;
    std::vector<Voice> voices;

    double loopBeats() const { return static_cast<double>(bars) * beatsPerBar; }
    // The tempo as MIDI stores it, whole microseconds a beat; the loop's length follows from it.
    int64_t microsPerBeat() const { return (60'000'000 + bpm / 2) / bpm; }
    double loopSeconds() const { return loopBeats() * static_cast<double>(microsPerBeat()) / 1e6; }
};

// "C4" = 60, "F#5", "Bb3"; throws on anything else.
int pitchOf(const std::string& name);

// Appends notes written as "PITCH:BEATS" separated by blanks ("r:1" rests; "C5+E5:2" sounds
// together) from beat `start`; returns the beat after the last one.
double addLine(Voice& voice, double start, const std::string& line, int velocity);

// Writes the piece played `passes` times one after another, then `tailBeats` of silence for the
// last notes and the reverb to ring out. Same input, same bytes.
std::vector<uint8_t> writeMidi(const Piece& piece, int passes, double tailBeats);

}  // namespace music
