/*
 * Turns note text into notes and a finished piece into the bytes of a MIDI file. pitchOf and
 * addLine fill a voice with notes timed in beats; writeMidi then repeats those notes for the
 * passes asked for, converts beats to ticks and gathers one list of events per track. Events carry
 * absolute ticks and need not be added in time order, because track() sorts them before it writes
 * the gaps between them.
 */
#include "score.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace music {

namespace {

constexpr int kTicksPerBeat = 480;

struct Event {
    int64_t tick;
    int order;  // at one tick: note-offs before note-ons, so a repeated pitch sounds again
    std::vector<uint8_t> bytes;
};

// Seven bits go in a byte, and the high bit is set on all but the last. The low group is found
// first, so buf is emptied backwards: 480 becomes 0x83 0x60. Five bytes hold any 32-bit value.
void putVarLen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    while (v >>= 7) buf[n++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
    while (n) out.push_back(buf[--n]);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

std::vector<uint8_t> track(std::vector<Event> events) {
    // The sort must be stable: the channel setup events share tick 0 and order 0, and keep the
    // order they were added in.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    std::vector<uint8_t> body;
    int64_t at = 0;
    for (const Event& e : events) {
        putVarLen(body, static_cast<uint32_t>(e.tick - at));
        at = e.tick;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    // End of track follows the last event with no gap, so a track lasts as long as its last event.
    putVarLen(body, 0);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out = {'M', 'T', 'r', 'k'};
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

int64_t ticks(double beats) { return std::llround(beats * kTicksPerBeat); }

}  // namespace

int pitchOf(const std::string& name) {
    static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::runtime_error("bad note: " + name);
    int pitch = steps[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') pitch += 1, ++i;
    else if (name[i] == 'b') pitch -= 1, ++i;
    if (i >= name.size()) throw std::runtime_error("bad note: " + name);
    // The + 1 puts C4 at 60; F#5 is 5 + 1 + 12 * 6 = 78.
    return pitch + 12 * (std::stoi(name.substr(i)) + 1);
}

double addLine(Voice& voice, double start, const std::string& line, int velocity) {
    std::istringstream in(line);
    std::string word;
    double beat = start;
    while (in >> word) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos) throw std::runtime_error("note without a length: " + word);
        const double length = std::stod(word.substr(colon + 1));
        const std::string pitches = word.substr(0, colon);
        if (pitches != "r") {
            std::istringstream chord(pitches);
            std::string p;
            while (std::getline(chord, p, '+')) voice.notes.push_back({beat, length, pitchOf(p), velocity});
        }
        // Advances once per word: a rest just moves time on, and the notes of "C5+E5:2" share one
        // start.
        beat += length;
    }
    return beat;
}

std::vector<uint8_t> writeMidi(const Piece& piece, int passes, double tailBeats) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    put32(out, 6);
    const uint16_t trackCount = static_cast<uint16_t>(piece.voices.size() + 1);
    out.insert(out.end(), {0, 1, static_cast<uint8_t>(trackCount >> 8), static_cast<uint8_t>(trackCount),
                           kTicksPerBeat >> 8, kTicksPerBeat & 0xFF});

    // Tempo track: the tempo, the metre, and the end after every pass and the tail.
    const int64_t us = piece.microsPerBeat();
    std::vector<Event> meta;
    meta.push_back({0, 0, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
                           static_cast<uint8_t>(us)}});
    meta.push_back({0, 0, {0xFF, 0x58, 0x04, static_cast<uint8_t>(piece.beatsPerBar), 2, 24, 8}});
    // An empty text event holds the tempo track open to the end of the tail. For a 64-beat piece
    // with three passes and 8 tail beats it sits at tick 200 * 480 = 96000.
    meta.push_back({ticks(piece.loopBeats() * passes + tailBeats), 0, {0xFF, 0x01, 0x00}});
    auto tempo = track(meta);
    out.insert(out.end(), tempo.begin(), tempo.end());

    for (const Voice& v : piece.voices) {
        const auto ch = static_cast<uint8_t>(v.channel & 0x0F);
        std::vector<Event> events;
        if (v.channel != 9) events.push_back({0, 0, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(v.program)}});
        events.push_back({0, 0, {static_cast<uint8_t>(0xB0 | ch), 7, static_cast<uint8_t>(v.volume)}});
        events.push_back({0, 0, {static_cast<uint8_t>(0xB0 | ch), 10, static_cast<uint8_t>(v.pan)}});
        events.push_back({0, 0, {static_cast<uint8_t>(0xB0 | ch), 91, static_cast<uint8_t>(v.reverb)}});
        events.push_back({0, 0, {static_cast<uint8_t>(0xB0 | ch), 93, 0}});  // no chorus: it would not repeat exactly
        for (int pass = 0; pass < passes; ++pass) {
            const double offset = piece.loopBeats() * pass;
            for (const Note& n : v.notes) {
                // A half-beat note at beat 1 starts at tick 480 and ends at 720 - 8 = 712. The max
                // keeps the end after the start even when the length is 8 ticks or less.
                const int64_t on = ticks(offset + n.beat);
                // A note ends a hair early so the next one on the same pitch starts clean.
                const int64_t off = std::max(on + 1, ticks(offset + n.beat + n.length) - 8);
                events.push_back({on, 1, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(n.pitch),
                                          static_cast<uint8_t>(n.velocity)}});
                events.push_back({off, 0, {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(n.pitch), 0}});
            }
        }
        auto t = track(events);
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

}  // namespace music
