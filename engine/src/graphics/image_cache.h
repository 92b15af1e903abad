#pragma once
// Decoded pictures shared by every image object and every renderer. A picture is decoded once
// per file; a document or download that changed on disk since (same name, new content) is decoded again.
// A shipped picture still to come (see storage/late_files.h) is an empty picture of its real size
// at once, filled in when its bytes arrive; the painter draws it from the next frame on.
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

namespace eng::detail {

struct ImageData {
    SDL_Surface* surface = nullptr;  // ARGB8888; nullptr while the picture is still to come
    int width = 0, height = 0;
    bool arriving = false;  // its bytes are on their way
    bool opaque = false;  // no transparent pixel: may be copied without blending
    std::string file;
    ImageData() = default;
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;
    ~ImageData();
};

// The decoded picture, or nullptr when the file is missing or unreadable (reported once per file).
// A picture still to come comes back at once, empty and of its real size; a fetch that fails for
// good leaves it empty (reported once).
// A file that may change (documents, downloads) is looked up on disk every time; one that may not
// (the app's own resources) only until it has been decoded.
std::shared_ptr<const ImageData> loadImage(const std::filesystem::path& file, bool fileMayChange = true);

// Drops every decoded picture no object uses any more.
void trimImageCache();

} // namespace eng::detail
