#pragma once
// Picture files: decoding PNG, JPEG, GIF and BMP pictures within a budget, and saving surfaces as
// PNG or JPEG files, atomically (the old file or the new one, never half).
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng::detail {

// What a picture may cost. Every frame a file declares is checked against it before the decoder
// allocates anything, so a small file cannot ask for gigabytes.
struct PictureLimits {
    int maxSide = 8192;
    int64_t maxPixels = int64_t{4096} * 4096;
};

// The format ("PNG", "JPG", "GIF", "BMP") and the largest frame the picture's headers declare:
// for a GIF its logical screen and every frame it holds. Nothing for another format or headers
// that cannot be read.
struct PictureHeader {
    const char* format = "";
    int width = 0, height = 0;
};
std::optional<PictureHeader> readPictureHeader(std::string_view bytes);

// Decodes a picture into an ARGB8888 surface (the caller frees it); nullptr when its format is
// not one of the four, a frame breaks the limits or the decoder fails, and why says which.
SDL_Surface* decodePicture(std::string_view bytes, const PictureLimits& limits, std::string* why = nullptr);

bool savePng(SDL_Surface* surface, const std::filesystem::path& file);
bool saveJpeg(SDL_Surface* surface, const std::filesystem::path& file, int quality);

} // namespace eng::detail
