// The game's three background pieces. Each is a loop: its last bar leads back into its first, and
// every voice keeps going to the end, so the turn is not heard.
#include "pieces.h"

#include <sstream>
#include <stdexcept>

namespace music {

namespace {

// General MIDI programmes (0-based).
constexpr int kPiano = 0, kCelesta = 8, kMusicBox = 10, kMarimba = 12, kNylonGuitar = 24, kAcousticBass = 32,
              kCello = 42, kPizzicato = 45, kHarp = 46, kSlowStrings = 49, kFlute = 73;
// General MIDI percussion keys.
constexpr int kMaracas = 70, kClaves = 75, kLowWoodBlock = 77;

// Both fields hold MIDI note numbers. The guitar and harp figures index tones up to 2, so a chord
// given to them needs at least three.
struct Chord {
    int root;                 // bass note
    std::vector<int> tones;   // the chord's notes around middle C, low to high
};

// "F:F3:F4,A4,C5" = bass F3 and the tones F4 A4 C5.
std::vector<Chord> chords(const std::string& text) {
    std::vector<Chord> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // The text before the first colon is a label and is skipped. In "F:F2:A3,C4,F4" a is 1 and
        // b is 4, which gives root 41 and tones 57, 60, 65. With no colon at all, a + 1 wraps to 0
        // and the second search fails too, so the check below throws.
        const size_t a = word.find(':'), b = word.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) throw std::runtime_error("bad chord: " + word);
        Chord c{pitchOf(word.substr(a + 1, b - a - 1)), {}};
        std::istringstream tones(word.substr(b + 1));
        std::string t;
        while (std::getline(tones, t, ',')) c.tones.push_back(pitchOf(t));
        out.push_back(c);
    }
    return out;
}

Voice voice(const std::string& name, int channel, int program, int volume, int pan, int reverb) {
    return Voice{name, channel, program, volume, pan, reverb, {}};
}

// A soft chord held over each bar.
Voice pad(const std::vector<Chord>& bars, int beatsPerBar, int program, int velocity) {
    // Channel, volume, pan and reverb are fixed here. A channel plays one programme at a time, so
    // a piece that calls pad must keep its other voices off channel 2.
    Voice v = voice("pad", 2, program, 70, 64, 70);
    for (size_t bar = 0; bar < bars.size(); ++bar)
        for (int t : bars[bar].tones) v.notes.push_back({double(bar * beatsPerBar), double(beatsPerBar), t, velocity});
    return v;
}

// ---- home: a music box over a nylon guitar, light and warm (F major, 4/4, 92 bpm) ----
Piece home() {
    // The 16 chords and the melody's lengths must fill 16 * 4 = 64 beats, because the loop length
    // comes from these numbers and not from the notes. At 92 bpm a beat is 652174 microseconds, so
    // the loop lasts 41.739136 s, or 1840696 samples at 44100 Hz.
    Piece p{"home", 92, 4, 16, {}};
    const auto bars = chords(
        "F:F2:A3,C4,F4 Dm:D3:A3,D4,F4 Bb:Bb2:Bb3,D4,F4 C:C3:G3,C4,E4 "
        "F:F2:A3,C4,F4 Am:A2:A3,C4,E4 Bb:Bb2:Bb3,D4,F4 C:C3:G3,C4,E4 "
        "Dm:D3:A3,D4,F4 Bb:Bb2:Bb3,D4,F4 F:F2:A3,C4,F4 C:C3:G3,C4,E4 "
        "Bb:Bb2:Bb3,D4,F4 C:C3:G3,C4,E4 F:F2:A3,C4,F4 C7:C3:G3,Bb3,E4");
    Voice melody = voice("music box", 0, kMusicBox, 96, 70, 60);
    addLine(melody, 0,
            "C5:1 F5:1 A5:1.5 G5:0.5  F5:1 D5:1 A4:2  Bb4:1 D5:1 F5:1.5 E5:0.5  D5:1 C5:1 G5:2 "
            "A5:1 C6:1 A5:1 F5:1  E5:1 A5:1 C6:1.5 B5:0.5  Bb5:1 A5:1 G5:1 F5:1  E5:1 D5:1 C5:2 "
            "D5:1 F5:1 A5:1.5 G5:0.5  F5:1 D5:1 Bb4:2  C5:1 F5:1 A5:1 C6:1  Bb5:1.5 A5:0.5 G5:2 "
            "D6:1 C6:1 Bb5:1 A5:1  G5:1 A5:1 Bb5:2  A5:1.5 G5:0.5 F5:1 C5:1  E5:1 G5:1 Bb5:1 G5:1",
            78);
    // The celesta doubles the melody an octave down, softly, for warmth.
    Voice echo = voice("celesta", 3, kCelesta, 60, 50, 60);
    // Copies the melody's notes as they stand, so addLine must have filled melody first. The
    // velocity is a flat 52.
    for (Note n : melody.notes) echo.notes.push_back({n.beat, n.length, n.pitch - 12, 52});
    Voice guitar = voice("guitar", 1, kNylonGuitar, 88, 56, 50);
    Voice bass = voice("bass", 4, kAcousticBass, 84, 64, 30);
    for (size_t bar = 0; bar < bars.size(); ++bar) {
        const double b = bar * 4.0;
        const auto& t = bars[bar].tones;
        // Step 0 takes the root an octave up and ignores order[0]. Steps 2 and 6 (i % 4 == 2) lift
        // the top tone an octave. The F bar gives 53, 60, 77, 60, 65, 60, 77, 60.
        const int order[] = {0, 1, 2, 1, 2, 1, 2, 1};  // rocking eighths over the chord
        for (int i = 0; i < 8; ++i)
            guitar.notes.push_back({b + i * 0.5, 0.5, i == 0 ? bars[bar].root + 12 : t[order[i]] + (i % 4 == 2 ? 12 : 0),
                                    i % 2 ? 50 : 62});
        bass.notes.push_back({b, 2, bars[bar].root, 70});
        bass.notes.push_back({b + 2, 2, bars[bar].root + 7, 60});
    }
    // The voices are copied in, so their notes must be complete by now. Their order here is the
    // track order in the file.
    p.voices = {melody, guitar, pad(bars, 4, kSlowStrings, 40), echo, bass};
    return p;
}

// ---- field: marimba and pizzicato, playful (G major, 4/4, 126 bpm) ----
Piece field() {
    Piece p{"charge", 126, 4, 16, {}};
    const auto bars = chords(
        "G:G2:B3,D4,G4 C:C3:C4,E4,G4 D:D3:A3,D4,F#4 G:G2:B3,D4,G4 "
        "Em:E3:B3,E4,G4 C:C3:C4,E4,G4 A7:A2:A3,C#4,G4 D:D3:A3,D4,F#4 "
        "G:G2:B3,D4,G4 C:C3:C4,E4,G4 D:D3:A3,D4,F#4 Em:E3:B3,E4,G4 "
        "C:C3:C4,E4,G4 D:D3:A3,D4,F#4 G:G2:B3,D4,G4 D7:D3:A3,C4,F#4");
    Voice melody = voice("marimba", 0, kMarimba, 110, 72, 40);
    addLine(melody, 0,
            "D5:0.5 G5:0.5 B5:0.5 G5:0.5 D6:1 B5:1  C6:0.5 B5:0.5 A5:0.5 G5:0.5 E5:1 G5:1 "
            "F#5:0.5 A5:0.5 D6:0.5 A5:0.5 F#5:1 D5:1  G5:0.5 A5:0.5 B5:0.5 C6:0.5 B5:1 G5:1 "
            "E5:0.5 G5:0.5 B5:0.5 G5:0.5 E6:1 D6:1  C6:0.5 D6:0.5 E6:0.5 C6:0.5 G5:1 E5:1 "
            "C#6:0.5 A5:0.5 E5:0.5 G5:0.5 A5:1 C#6:1  D6:1 A5:0.5 F#5:0.5 D5:1 A5:1 "
            "B5:0.5 B5:0.5 D6:1 B5:0.5 G5:0.5 D5:1  E5:0.5 G5:0.5 C6:1 G5:0.5 E5:0.5 C5:1 "
            "F#5:0.5 A5:0.5 D6:0.5 C6:0.5 B5:0.5 A5:0.5 F#5:1  G5:0.5 F#5:0.5 E5:0.5 F#5:0.5 G5:1 B5:1 "
            "C6:0.5 B5:0.5 A5:0.5 B5:0.5 C6:1 E6:1  D6:0.5 C6:0.5 B5:0.5 A5:0.5 F#5:1 A5:1 "
            "G5:0.5 B5:0.5 D6:0.5 G6:0.5 D6:1 B5:1  A5:0.5 C6:0.5 F#5:0.5 A5:0.5 D5:0.5 E5:0.5 F#5:0.5 A5:0.5",
            92);
    // The flute answers in the second half, long notes an octave below the marimba's tune.
    Voice flute = voice("flute", 3, kFlute, 62, 44, 60);
    // Beat 32 is the start of the ninth bar; eight bars of 4 beats end at 64, together with the
    // loop.
    addLine(flute, 32,
            "B4:2 D5:2  C5:2 E5:2  D5:2 F#5:2  E5:2 G5:2  E5:2 G5:2  F#5:2 A5:2  G5:4  F#5:2 A5:2", 56);
    Voice bass = voice("pizzicato bass", 1, kPizzicato, 100, 60, 30);
    Voice chords8 = voice("pizzicato chords", 2, kPizzicato, 80, 84, 40);
    // writeMidi sends no programme on channel 9, so the 0 has no effect; the pitch picks the
    // instrument there.
    Voice drums = voice("percussion", 9, 0, 70, 64, 20);
    for (size_t bar = 0; bar < bars.size(); ++bar) {
        const double b = bar * 4.0;
        bass.notes.push_back({b, 1, bars[bar].root, 84});
        bass.notes.push_back({b + 2, 1, bars[bar].root + 7, 72});
        // Chords fall between the bass notes at 0 and 2, with a softer one at 3.5. That value is
        // exact in binary, so comparing with == works.
        for (double off : {1.0, 3.0, 3.5})
            for (int t : bars[bar].tones) chords8.notes.push_back({b + off, 0.5, t, off == 3.5 ? 46 : 58});
        for (int i = 0; i < 8; ++i) drums.notes.push_back({b + i * 0.5, 0.5, kMaracas, i % 2 ? 34 : 48});
        drums.notes.push_back({b + 1, 0.5, kClaves, 44});
        drums.notes.push_back({b + 3, 0.5, kClaves, 44});
        // bar counts from 0, so this hits bars 3, 7, 11 and 15; the last one leads into the
        // repeat.
        if (bar % 4 == 3) drums.notes.push_back({b + 3.5, 0.5, kLowWoodBlock, 50});
    }
    p.voices = {melody, bass, chords8, flute, drums};
    return p;
}

// ---- story: piano over a harp and slow strings, tender (A minor, 3/4, 72 bpm) ----
Piece story() {
    // In 3/4 the loop is 16 * 3 = 48 beats, so the bar offsets below step by 3.
    Piece p{"story", 72, 3, 16, {}};
    const auto bars = chords(
        "Am:A2:A3,C4,E4 F:F2:A3,C4,F4 C:C3:G3,C4,E4 G:G2:G3,B3,D4 "
        "Am:A2:A3,C4,E4 F:F2:A3,C4,F4 G:G2:G3,B3,D4 E:E2:G#3,B3,E4 "
        "F:F2:A3,C4,F4 G:G2:G3,B3,D4 Em:E2:G3,B3,E4 Am:A2:A3,C4,E4 "
        "Dm:D3:A3,D4,F4 G:G2:G3,B3,D4 C:C3:G3,C4,E4 E7:E2:G#3,B3,D4");
    Voice melody = voice("piano", 0, kPiano, 100, 64, 70);
    addLine(melody, 0,
            "E5:2 A5:1  G5:1.5 F5:0.5 E5:1  E5:2 D5:0.5 C5:0.5  D5:2 B4:1 "
            "C5:1 E5:1 A5:1  C6:2 B5:0.5 A5:0.5  B5:1.5 A5:0.5 G5:1  G#5:2 B4:1 "
            "A5:2 C6:1  B5:1.5 A5:0.5 G5:1  G5:1 E5:1 B4:1  C5:2 E5:1 "
            "F5:1.5 E5:0.5 D5:1  D5:1 G5:1 B5:1  C6:2 G5:1  G#5:1 B5:1 D6:1",
            64);
    Voice harp = voice("harp", 1, kHarp, 80, 44, 70);
    Voice cello = voice("cello", 3, kCello, 70, 70, 60);
    for (size_t bar = 0; bar < bars.size(); ++bar) {
        const double b = bar * 3.0;
        const auto& t = bars[bar].tones;
        const int up[] = {0, 1, 2, 1, 2, 1};
        // Notes start half a beat apart but last a whole beat, so neighbours ring together. An Am
        // bar gives 57, 60, 64, 60, 76, 60. The sixth note runs half a beat past the bar line; in
        // the last bar that carries it beyond beat 48, into the next pass.
        for (int i = 0; i < 6; ++i)
            harp.notes.push_back({b + i * 0.5, 1.0, i == 0 ? bars[bar].root + 12 : t[up[i]] + (i == 4 ? 12 : 0),
                                  i == 0 ? 52 : 40});
        cello.notes.push_back({b, 3, bars[bar].root, 48});
    }
    p.voices = {melody, harp, pad(bars, 3, kSlowStrings, 34), cello};
    return p;
}

}  // namespace

std::vector<Piece> pieces() { return {home(), field(), story()}; }

}  // namespace music
