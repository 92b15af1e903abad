#pragma once
// Shipped files that are not on disk when the app starts. The browser build packs only what the
// first screens need and fetches every other picture and the music the first time it is asked
// for; on the desktop every shipped file is on disk and there are none.
#include <filesystem>
#include <functional>
#include <optional>

namespace eng::detail {

class LateFiles {
public:
    // A picture's size in pixels, known before its bytes arrive (0 x 0 for a file of another kind).
    struct Entry {
        int width = 0, height = 0;
    };
    virtual ~LateFiles() = default;
    // The entry of a file still to come; nothing for a file on disk or one that is not shipped.
    virtual std::optional<Entry> find(const std::filesystem::path& file) = 0;
    // Starts fetching the file (once, however often it is asked for). Each `done` is called on the
    // main thread, between frames: true once the file is on disk, false when it could not be had.
    virtual void fetch(const std::filesystem::path& file, std::function<void(bool)> done) = 0;
};

// The platform's late files (none on the desktop), or the ones put in their place.
LateFiles* lateFiles();
// Puts other late files in the platform's place (tests); nullptr puts the platform's back.
void replaceLateFiles(LateFiles* files);
// Each platform's own: engine/src/storage/desktop or engine/src/storage/web.
LateFiles* platformLateFiles();

} // namespace eng::detail
