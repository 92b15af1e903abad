#include "graphics/image_cache.h"

#include <system_error>
#include <unordered_map>

#include "eng/log.h"
#include "eng/storage.h"
#include "graphics/image_file.h"

namespace eng::detail {

namespace fs = std::filesystem;

ImageData::~ImageData() {
    if (surface) SDL_FreeSurface(surface);
}

namespace {

constexpr size_t kMaxPictureFileBytes = 32 * 1024 * 1024;

struct CacheEntry {
    std::shared_ptr<const ImageData> image;
    fs::file_time_type modified;
    uintmax_t size = 0;
};

std::unordered_map<std::string, CacheEntry>& cache() {
    static std::unordered_map<std::string, CacheEntry> entries;
    return entries;
}

void reportUnreadable(const std::string& file, const std::string& reason) {
    warnOnce("picture:" + file, "cannot load picture " + file + ": " + reason);
}

} // namespace

std::shared_ptr<const ImageData> loadImage(const fs::path& path, bool fileMayChange) {
    const std::string file = path.string();
    auto& entries = cache();
    // A picture shipped with the app never changes while it runs: once decoded, no more look-ups.
    auto it = entries.find(file);
    if (!fileMayChange && it != entries.end()) return it->second.image;

    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status)) {
        reportUnreadable(file, "no such file");
        return nullptr;
    }
    auto modified = fs::last_write_time(path, ec);
    uintmax_t size = fs::file_size(path, ec);
    if (it != entries.end()) {
        if (it->second.modified == modified && it->second.size == size) return it->second.image;
        entries.erase(it);
    }

    // Downloads and documents come from outside: the file and every frame in it are capped
    // before anything is decoded.
    auto bytes = readFile(path, kMaxPictureFileBytes);
    if (!bytes) {
        reportUnreadable(file, "unreadable or larger than " + std::to_string(kMaxPictureFileBytes) + " bytes");
        return nullptr;
    }
    std::string why;
    SDL_Surface* converted = decodePicture(*bytes, PictureLimits{}, &why);
    if (!converted) {
        reportUnreadable(file, why);
        return nullptr;
    }
    auto image = std::make_shared<ImageData>();
    image->opaque = true;
    for (int y = 0; y < converted->h && image->opaque; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(converted->pixels) + y * converted->pitch);
        for (int x = 0; x < converted->w; ++x)
            if ((row[x] >> 24) != 0xFF) {
                image->opaque = false;
                break;
            }
    }
    image->surface = converted;
    image->width = converted->w;
    image->height = converted->h;
    image->file = file;
    entries[file] = CacheEntry{image, modified, size};
    return image;
}

void trimImageCache() {
    auto& entries = cache();
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.image.use_count() == 1) it = entries.erase(it);
        else ++it;
    }
}

} // namespace eng::detail
