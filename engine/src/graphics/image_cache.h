#pragma once
// Decoded pictures shared by every image object and every renderer. A picture is decoded once
// per file; a document or download that changed on disk since (same name, new content) is decoded again.
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

namespace eng::detail {

struct ImageData {
    SDL_Surface* surface = nullptr;  // ARGB8888
    int width = 0, height = 0;
    bool opaque = false;  // no transparent pixel: may be copied without blending
    std::string file;
    ImageData() = default;
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;
    ~ImageData();
};

// The decoded picture, or nullptr when the file is missing or unreadable (reported once per file).
// A file that may change (documents, downloads) is looked up on disk every time; one that may not
// (the app's own resources) only until it has been decoded.
std::shared_ptr<const ImageData> loadImage(const std::filesystem::path& file, bool fileMayChange = true);

// Drops every decoded picture no object uses any more.
void trimImageCache();

} // namespace eng::detail
