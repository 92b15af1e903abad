// bloomreap-music: writes the background pieces as MIDI files and cuts a rendered piece into a loop.
//   bloomreap-music midi DIR                 DIR/<name>.mid for every piece (three passes and a tail);
//                                            prints "<name> <loop length in samples at 44100 Hz>"
//   bloomreap-music loop IN.raw SAMPLES OUT.wav
//                                            IN.raw: the rendering, 16-bit stereo at 44100 Hz. OUT.wav is
//                                            its second pass, which already carries the first pass's
//                                            ringing notes at its start; its last samples are blended
//                                            into the end of the first pass, which leads straight into
//                                            the second pass's first sample, so the loop has no seam.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "pieces.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPasses = 3;
constexpr double kTailBeats = 8;
constexpr size_t kBlend = 4096;  // samples of the blend at the loop's end (93 ms)

int writeMidiFiles(const std::string& dir) {
    for (const music::Piece& piece : music::pieces()) {
        const std::vector<uint8_t> bytes = music::writeMidi(piece, kPasses, kTailBeats);
        std::ofstream out(dir + "/" + piece.name + ".mid", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::cerr << "cannot write " << dir << "/" << piece.name << ".mid\n";
            return 1;
        }
        std::cout << piece.name << " " << std::llround(piece.loopSeconds() * kRate) << "\n";
    }
    return 0;
}

void put16(std::ofstream& out, uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); }
void put32(std::ofstream& out, uint32_t v) { put16(out, uint16_t(v & 0xFFFF)), put16(out, uint16_t(v >> 16)); }

int cutLoop(const std::string& inPath, size_t length, const std::string& outPath) {
    std::ifstream in(inPath, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frames = raw.size() / 4;
    if (length < 2 * kBlend || frames < 2 * length) {
        std::cerr << inPath << ": " << frames << " frames, too short for two passes of " << length << "\n";
        return 1;
    }
    auto sample = [&](size_t frame, int ch) {
        const auto* p = reinterpret_cast<const unsigned char*>(raw.data() + frame * 4 + ch * 2);
        return static_cast<double>(static_cast<int16_t>(p[0] | (p[1] << 8)));
    };
    std::ofstream out(outPath, std::ios::binary);
    out.write("RIFF", 4), put32(out, uint32_t(36 + length * 4)), out.write("WAVEfmt ", 8);
    put32(out, 16), put16(out, 1), put16(out, 2), put32(out, kRate), put32(out, kRate * 4), put16(out, 4), put16(out, 16);
    out.write("data", 4), put32(out, uint32_t(length * 4));
    for (size_t n = 0; n < length; ++n) {
        for (int ch = 0; ch < 2; ++ch) {
            double v = sample(length + n, ch);
            if (n >= length - kBlend) {
                // Raised-cosine blend from the second pass into the first pass's own end.
                const double t = double(n - (length - kBlend) + 1) / double(kBlend);
                const double w = 0.5 - 0.5 * std::cos(M_PI * t);
                v = (1 - w) * v + w * sample(n, ch);
            }
            put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::fmax(-32768, std::fmin(32767, v))))));
        }
    }
    if (!out) {
        std::cerr << "cannot write " << outPath << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "midi") return writeMidiFiles(args[1]);
        if (args.size() == 4 && args[0] == "loop") return cutLoop(args[1], std::stoul(args[2]), args[3]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: bloomreap-music midi DIR | loop IN.raw SAMPLES OUT.wav\n";
    return 2;
}
