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

} // namespace

bool savePng(SDL_Surface* surface, const std::filesystem::path& file) {
    return save(surface, file, "PNG", [&](SDL_RWops* rw) { return IMG_SavePNG_RW(surface, rw, 1); });
}

bool saveJpeg(SDL_Surface* surface, const std::filesystem::path& file, int quality) {
    quality = std::clamp(quality, 1, 100);
    return save(surface, file, "JPEG", [&](SDL_RWops* rw) { return IMG_SaveJPG_RW(surface, rw, 1, quality); });
}

} // namespace eng::detail
