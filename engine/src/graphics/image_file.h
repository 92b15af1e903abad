#pragma once
// Saving surfaces as PNG or JPEG files, atomically (the old file or the new one, never half).
#include <SDL.h>

#include <filesystem>

namespace eng::detail {

bool savePng(SDL_Surface* surface, const std::filesystem::path& file);
bool saveJpeg(SDL_Surface* surface, const std::filesystem::path& file, int quality);

} // namespace eng::detail
