/*
 * Keeps decoded pictures in one map keyed by path and loads those it lacks. loadImage answers from
 * the map, from the disk or, for a shipped picture not on disk yet, with a placeholder that a
 * fetch callback fills in later. The map shares ownership with the callers, so a picture stays in
 * memory until its entry is replaced or trimImageCache removes it, and the last holder lets go.
 * The map has no lock of its own.
 */
#include "graphics/image_cache.h"

#include <system_error>
#include <unordered_map>

#include "eng/log.h"
#include "eng/storage.h"
#include "graphics/image_file.h"
#include "storage/late_files.h"
#include "storage/read_record.h"

namespace eng::detail {

namespace fs = std::filesystem;

ImageData::~ImageData() {
    if (surface) SDL_FreeSurface(surface);
}

namespace {

constexpr size_t kMaxPictureFileBytes = 32 * 1024 * 1024;

// `modified` and `size` describe the file as it was when decoded; a difference in either makes
// loadImage decode it again.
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

// Reads and decodes the file into `image` (its surface, size and opacity); false when it cannot.
bool decodeInto(ImageData& image, const std::string& file) {
    recordRead(file);
    // Downloads and documents come from outside: the file and every frame in it are capped
    // before anything is decoded.
    auto bytes = readFile(file, kMaxPictureFileBytes);
    if (!bytes) {
        reportUnreadable(file, "unreadable or larger than " + std::to_string(kMaxPictureFileBytes) + " bytes");
        return false;
    }
    std::string why;
    SDL_Surface* converted = decodePicture(*bytes, PictureLimits{}, &why);
    if (!converted) {
        reportUnreadable(file, why);
        return false;
    }
    // Both failure returns come before the first write to `image`, so a placeholder that cannot be
    // decoded keeps its announced size and stays without a surface.
    image.opaque = true;
    for (int y = 0; y < converted->h && image.opaque; ++y) {
        // Alpha is the top byte of an ARGB8888 pixel. Rows are found through the pitch, since they
        // may be padded, and the scan ends at the first pixel that is not fully opaque.
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(converted->pixels) + y * converted->pitch);
        for (int x = 0; x < converted->w; ++x)
            if ((row[x] >> 24) != 0xFF) {
                image.opaque = false;
                break;
            }
    }
    image.surface = converted;
    image.width = converted->w;
    image.height = converted->h;
    image.file = file;
    return true;
}

// A shipped picture still to come: empty, of the size the late files give, and filled in when the
// bytes arrive (unless every object showing it is gone by then).
std::shared_ptr<const ImageData> awaitPicture(const std::string& file, LateFiles& late, LateFiles::Entry entry) {
    auto image = std::make_shared<ImageData>();
    image->width = entry.width;
    image->height = entry.height;
    image->file = file;
    image->arriving = true;
    // Stored before the fetch starts, so further requests for the same shipped file get this
    // placeholder and start no second fetch.
    cache()[file] = CacheEntry{image, {}, 0};
    // Held weakly so that a pending fetch does not keep the picture alive after the cache and all
    // objects have dropped it.
    std::weak_ptr<ImageData> waiting = image;
    late.fetch(file, [waiting, file](bool arrived) {
        auto image = waiting.lock();
        if (!image) return;
        image->arriving = false;
        if (!arrived) {
            reportUnreadable(file, "it could not be fetched");
            return;
        }
        // Remembered because decodeInto overwrites both; the size found in the file wins and a
        // difference is only logged.
        const int width = image->width, height = image->height;
        if (!decodeInto(*image, file)) return;
        if (image->width != width || image->height != height)
            logWarning("picture " + file + " arrived at " + std::to_string(image->width) + " x " +
                       std::to_string(image->height) + ", not the " + std::to_string(width) + " x " +
                       std::to_string(height) + " announced");
        std::error_code ec;
        auto& entry = cache()[file];
        entry.modified = fs::last_write_time(file, ec);
        entry.size = fs::file_size(file, ec);
    });
    return image;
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
        // Only files that may not change are awaited; a missing document or download is reported
        // at once.
        if (LateFiles* late = lateFiles(); late && !fileMayChange)
            if (auto entry = late->find(path)) return awaitPicture(file, *late, *entry);
        reportUnreadable(file, "no such file");
        return nullptr;
    }
    // Read before decoding: if the file is rewritten meanwhile, the stored stamp is the older one
    // and the next look-up decodes again.
    auto modified = fs::last_write_time(path, ec);
    uintmax_t size = fs::file_size(path, ec);
    if (it != entries.end()) {
        if (it->second.modified == modified && it->second.size == size) return it->second.image;
        // Objects showing the old picture keep it through their own pointer. If the new content
        // cannot be decoded no entry remains, so the next call tries again.
        entries.erase(it);
    }

    auto image = std::make_shared<ImageData>();
    if (!decodeInto(*image, file)) return nullptr;
    entries[file] = CacheEntry{image, modified, size};
    return image;
}

void trimImageCache() {
    auto& entries = cache();
    for (auto it = entries.begin(); it != entries.end();) {
        // A count of 1 means that only the map holds the picture. erase returns the next entry, so
        // the iterator stays valid.
        if (it->second.image.use_count() == 1) it = entries.erase(it);
        else ++it;
    }
}

} // namespace eng::detail
