#pragma once
// The app's three folders and safe file I/O.
// Resources are the shipped assets (read-only), documents hold the player's files,
// temporary holds downloads. Every write is atomic: the old file or the new one survives a crash.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

enum class Folder { Resource, Documents, Temporary };

class Storage {
public:
    static Storage& instance();

    // Sets the three roots; empty paths keep the current value. Documents and temporary are created.
    void setRoots(const std::filesystem::path& resources, const std::filesystem::path& documents,
                  const std::filesystem::path& temporary);
    // The desktop defaults: the source tree's assets/ (or the installed copy), $XDG_DATA_HOME/bloomreap,
    // $XDG_CACHE_HOME/bloomreap.
    void useDefaultRoots();

    const std::filesystem::path& root(Folder folder) const;
    // The full path of a name inside a folder (the name may contain sub-folders).
    std::filesystem::path path(std::string_view name, Folder folder = Folder::Documents) const;

private:
    Storage();
    std::filesystem::path resources_, documents_, temporary_;
};

inline Storage& storage() { return Storage::instance(); }

// readFile's cap unless the caller gives its own.
constexpr size_t kMaxReadFileBytes = 64 * 1024 * 1024;
// Reads a whole regular file; nothing when it is missing, unreadable, not a regular file (a device,
// a pipe, a folder) or longer than maxBytes.
std::optional<std::string> readFile(const std::filesystem::path& path, size_t maxBytes = kMaxReadFileBytes);

struct WriteOptions {
    bool ownerOnly = false;  // mode 0600 instead of 0644
};

// Writes a temporary file beside the target, flushes it to disk and renames it over the target.
// Returns false (and leaves the old file untouched) on any failure; error gets the reason.
bool writeFileAtomic(const std::filesystem::path& path, std::string_view data, std::string* error = nullptr,
                     WriteOptions options = {});

// Whether a file name is one of writeFileAtomic's temporary files (".NAME.tmpNNNNNN"). Code that
// lists a folder of its own records skips these: they are half-written, never records.
bool isTemporaryName(std::string_view fileName);

// Removes the temporary files that writes cut short by a crash or a kill left behind, in the folder
// and its sub-folders. A write in progress (in this process or another one) keeps its file.
// The app calls it for the documents and temporary folders at start-up; returns how many went.
size_t removeStaleTemporaryFiles(const std::filesystem::path& folder);

// An exclusive lock on a file, held by this process from the first call that gets it until it
// ends (or releaseFileLocks): another process asking for the same file is refused while it is
// held. The kernel drops it when the process ends, however it ends, so a kill never leaves it
// held. True when this process holds it, taken now or before; the file is created when missing.
bool holdFileLock(const std::filesystem::path& path);
// Lets go of every lock holdFileLock took (for tests that change folders within one process).
void releaseFileLocks();

// Test hook: called after the temporary file is written and synced, before the rename.
// Returning false aborts the write there, as a crash at that moment would.
void setAtomicWriteHookForTesting(std::function<bool(const std::filesystem::path& tempFile)> hook);

} // namespace eng
