#pragma once
// Sound files for the audio tests, and a resources folder of their own with the silent recorder
// on a virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "eng/audio.h"
#include "eng/clock.h"
#include "eng/crypto.h"
#include "eng/storage.h"

namespace testfx {

// A short mono 16-bit PCM tone.
inline std::string wavFile(int samples) {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data;
    for (int i = 0; i < samples; ++i) data += u16(static_cast<uint16_t>((i % 50) < 25 ? 8000 : -8000));
    return "RIFF" + u32(36 + data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(22050) + u32(44100) +
           u16(2) + u16(16) + "data" + u32(data.size()) + data;
}

// dir_ is the resources folder, with an empty Audio folder in it.
class SoundFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedResources_ = eng::storage().root(eng::Folder::Resource);
        dir_ = std::filesystem::temp_directory_path() / ("bloomreap-audio-" + eng::secureRandomHex(4));
        std::filesystem::create_directories(dir_ / "Audio");
        eng::storage().setRoots(dir_, {}, {});
        eng::clock().useVirtual(1'700'000'000'000);
        eng::audio().open(true);
        eng::audio().clearPlayed();
    }
    void TearDown() override {
        eng::audio().close();
        eng::clock().useReal();
        eng::storage().setRoots(savedResources_, {}, {});
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path savedResources_, dir_;
};

} // namespace testfx
