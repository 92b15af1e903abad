#include "graphics/image_file.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "eng/log.h"
#include "eng/storage.h"

namespace eng::detail {

namespace {

// An SDL stream that collects what is written into a string, so the encoded picture can go
// through writeFileAtomic.
struct Buffer {
    std::string data;
    size_t position = 0;
};

Sint64 bufferSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<Buffer*>(rw->hidden.unknown.data1)->data.size()); }

Sint64 bufferSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* buffer = static_cast<Buffer*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? static_cast<Sint64>(buffer->position)
                                                                      : static_cast<Sint64>(buffer->data.size());
    Sint64 target = base + offset;
    if (target < 0) return SDL_SetError("seek before start");
    buffer->position = static_cast<size_t>(target);
    return target;
}

size_t bufferRead(SDL_RWops* rw, void* ptr, size_t size, size_t count) {
    auto* buffer = static_cast<Buffer*>(rw->hidden.unknown.data1);
    if (size == 0 || buffer->position >= buffer->data.size()) return 0;
    size_t items = std::min(count, (buffer->data.size() - buffer->position) / size);
    std::memcpy(ptr, buffer->data.data() + buffer->position, items * size);
    buffer->position += items * size;
    return items;
}

size_t bufferWrite(SDL_RWops* rw, const void* ptr, size_t size, size_t count) {
    auto* buffer = static_cast<Buffer*>(rw->hidden.unknown.data1);
    size_t bytes = size * count;
    if (buffer->position + bytes > buffer->data.size()) buffer->data.resize(buffer->position + bytes);
    std::memcpy(buffer->data.data() + buffer->position, ptr, bytes);
    buffer->position += bytes;
    return count;
}

int bufferClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

SDL_RWops* openBuffer(Buffer& buffer) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->size = bufferSize;
    rw->seek = bufferSeek;
    rw->read = bufferRead;
    rw->write = bufferWrite;
    rw->close = bufferClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &buffer;
    return rw;
}

template <typename Encode>
bool save(SDL_Surface* surface, const std::filesystem::path& file, const char* what, Encode encode) {
    if (!surface) return false;
    Buffer buffer;
    SDL_RWops* rw = openBuffer(buffer);
    if (!rw || encode(rw) != 0) {
        logWarning(std::string("cannot encode ") + what + " " + file.string() + ": " + IMG_GetError());
        return false;
    }
    std::string error;
    if (!writeFileAtomic(file, buffer.data, &error)) {
        logWarning(std::string("cannot write ") + what + " " + file.string() + ": " + error);
        return false;
    }
    return true;
}

// Little helpers over the picture's bytes; a read past the end gives 0, which every check refuses.
struct Bytes {
    std::string_view data;
    unsigned at(size_t i) const { return i < data.size() ? static_cast<unsigned char>(data[i]) : 0u; }
    unsigned le16(size_t i) const { return at(i) | at(i + 1) << 8; }
    unsigned be16(size_t i) const { return at(i) << 8 | at(i + 1); }
    uint32_t be32(size_t i) const { return uint32_t{at(i)} << 24 | at(i + 1) << 16 | at(i + 2) << 8 | at(i + 3); }
    int32_t le32(size_t i) const {
        return static_cast<int32_t>(uint32_t{at(i)} | at(i + 1) << 8 | at(i + 2) << 16 | uint32_t{at(i + 3)} << 24);
    }
};

void keepLarger(PictureHeader& header, int w, int h) {
    header.width = std::max(header.width, w);
    header.height = std::max(header.height, h);
}

// The logical screen and every frame, walked the way the decoder walks the blocks (it skips a
// byte that starts no block, so this does too).
std::optional<PictureHeader> gifHeader(Bytes b) {
    PictureHeader header{"GIF", static_cast<int>(b.le16(6)), static_cast<int>(b.le16(8))};
    if (header.width == 0 || header.height == 0) return std::nullopt;
    auto skipSubBlocks = [&](size_t i) {
        while (i < b.data.size() && b.at(i) != 0) i += b.at(i) + 1;
        return i + 1;
    };
    size_t i = 13;
    if (b.at(10) & 0x80) i += 3u << ((b.at(10) & 7) + 1);
    bool frame = false;
    while (i < b.data.size()) {
        unsigned c = b.at(i);
        if (c == ';') break;
        if (c == '!') {
            i = skipSubBlocks(i + 2);
        } else if (c == ',') {
            int w = static_cast<int>(b.le16(i + 5)), h = static_cast<int>(b.le16(i + 7));
            if (w == 0 || h == 0) return std::nullopt;
            keepLarger(header, w, h);
            frame = true;
            unsigned flags = b.at(i + 9);
            i += 10;
            if (flags & 0x80) i += 3u << ((flags & 7) + 1);
            i = skipSubBlocks(i + 1);  // after the LZW code size
        } else {
            ++i;
        }
    }
    if (!frame) return std::nullopt;
    return header;
}

// Far more scans than any encoder writes (a progressive picture has about ten).
constexpr size_t kMaxJpegScans = 64;

// The first frame header, as the decoder takes it; it reads no picture data before that.
std::optional<PictureHeader> jpegHeader(Bytes b) {
    size_t i = 2;
    while (i < b.data.size()) {
        if (b.at(i) != 0xFF) return std::nullopt;
        while (b.at(i) == 0xFF && i < b.data.size()) ++i;  // fill bytes
        unsigned marker = b.at(i++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the data
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            int h = static_cast<int>(b.be16(i + 3)), w = static_cast<int>(b.be16(i + 5));
            if (w == 0 || h == 0) return std::nullopt;
            // Each scan of a progressive picture goes over the whole frame again: a small file of
            // thousands of scans would take minutes. Scan markers cannot occur inside scan data.
            size_t scans = 0;
            for (size_t k = i; (k = b.data.find("\xff\xda", k)) != std::string_view::npos; k += 2)
                if (++scans > kMaxJpegScans) return std::nullopt;
            return PictureHeader{"JPG", w, h};
        }
        unsigned length = b.be16(i);
        if (length < 2) return std::nullopt;
        i += length;
    }
    return std::nullopt;
}

std::optional<PictureHeader> bmpHeader(Bytes b) {
    int64_t w = 0, h = 0;
    if (b.le32(14) == 12) {
        w = b.le16(18);
        h = b.le16(20);
    } else {
        w = b.le32(18);
        h = b.le32(22);
    }
    h = h < 0 ? -h : h;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
    return PictureHeader{"BMP", static_cast<int>(w), static_cast<int>(h)};
}

// While a picture decodes, SDL's allocations (SDL_image's decoders allocate their frames through
// SDL) larger than a frame within the budget fail, so a frame the header walk did not see (a
// decoder that resynchronises on stray bytes after a broken frame) fails instead of taking
// gigabytes. The wrappers hand everything else to SDL's own functions.
struct AllocationCap {
    SDL_malloc_func malloc = nullptr;
    SDL_calloc_func calloc = nullptr;
    SDL_realloc_func realloc = nullptr;
    SDL_free_func free = nullptr;
    size_t bytes = 0;  // 0: no cap
};
AllocationCap& allocationCap() {
    static AllocationCap cap = [] {
        AllocationCap c;
        SDL_GetMemoryFunctions(&c.malloc, &c.calloc, &c.realloc, &c.free);
        return c;
    }();
    return cap;
}
void* cappedMalloc(size_t n) {
    auto& cap = allocationCap();
    return cap.bytes && n > cap.bytes ? nullptr : cap.malloc(n);
}
void* cappedCalloc(size_t n, size_t size) {
    auto& cap = allocationCap();
    if (cap.bytes && (size != 0 && n > cap.bytes / size)) return nullptr;
    return cap.calloc(n, size);
}
void* cappedRealloc(void* p, size_t n) {
    auto& cap = allocationCap();
    return cap.bytes && n > cap.bytes ? nullptr : cap.realloc(p, n);
}
void cappedFree(void* p) { allocationCap().free(p); }

class CappedAllocations {
public:
    explicit CappedAllocations(size_t bytes) {
        static const bool installed = [] {
            allocationCap();
            return SDL_SetMemoryFunctions(cappedMalloc, cappedCalloc, cappedRealloc, cappedFree) == 0;
        }();
        if (installed) allocationCap().bytes = bytes;
    }
    ~CappedAllocations() { allocationCap().bytes = 0; }
    CappedAllocations(const CappedAllocations&) = delete;
    CappedAllocations& operator=(const CappedAllocations&) = delete;
};

} // namespace

std::optional<PictureHeader> readPictureHeader(std::string_view bytes) {
    Bytes b{bytes};
    if (bytes.size() >= 24 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) &&
        bytes.substr(12, 4) == "IHDR") {
        uint32_t w = b.be32(16), h = b.be32(20);
        if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
        return PictureHeader{"PNG", static_cast<int>(w), static_cast<int>(h)};
    }
    if (bytes.size() >= 13 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a")) return gifHeader(b);
    if (bytes.size() >= 4 && b.at(0) == 0xFF && b.at(1) == 0xD8) return jpegHeader(b);
    if (bytes.size() >= 26 && bytes.substr(0, 2) == "BM") return bmpHeader(b);
    return std::nullopt;
}

SDL_Surface* decodePicture(std::string_view bytes, const PictureLimits& limits, std::string* why) {
    auto refuse = [&](const std::string& reason) -> SDL_Surface* {
        if (why) *why = reason;
        return nullptr;
    };
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return refuse("empty or too large a file");
    auto header = readPictureHeader(bytes);
    if (!header) return refuse("not a PNG, JPEG, GIF or BMP picture with readable headers");
    if (header->width > limits.maxSide || header->height > limits.maxSide ||
        int64_t{header->width} * header->height > limits.maxPixels)
        return refuse("a frame of " + std::to_string(header->width) + " x " + std::to_string(header->height) +
                      " is over the picture budget");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The decoder of the format the headers were read as, never a guess of SDL_image's.
    SDL_Surface* decoded = nullptr;
    if (rw) {
        // A frame within the budget as 32-bit pixels, and some room for the decoder's own tables.
        CappedAllocations cap(static_cast<size_t>(limits.maxPixels) * 4 + 1024 * 1024);
        decoded = IMG_LoadTyped_RW(rw, 1, header->format);
    }
    if (!decoded) return refuse(IMG_GetError());
    if (decoded->w > limits.maxSide || decoded->h > limits.maxSide ||
        int64_t{decoded->w} * decoded->h > limits.maxPixels) {
        SDL_FreeSurface(decoded);
        return refuse("decoded larger than its headers said");
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (!argb) return refuse(SDL_GetError());
    return argb;
}

bool savePng(SDL_Surface* surface, const std::filesystem::path& file) {
    return save(surface, file, "PNG", [&](SDL_RWops* rw) { return IMG_SavePNG_RW(surface, rw, 1); });
}

bool saveJpeg(SDL_Surface* surface, const std::filesystem::path& file, int quality) {
    quality = std::clamp(quality, 1, 100);
    return save(surface, file, "JPEG", [&](SDL_RWops* rw) { return IMG_SaveJPG_RW(surface, rw, 1, quality); });
}

} // namespace eng::detail
