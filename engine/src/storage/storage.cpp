/*
 * Chooses the folders for resources, documents and temporary files, and reads, replaces and locks
 * files through POSIX calls. One shared Storage object holds the three roots, first filled from
 * the environment or defaults and replaceable through setRoots. A write goes to a locked temporary
 * file beside the target, which is flushed and then renamed over it. The stale-file clean-up finds
 * leftovers by name and removes those whose lock it can take, so the code that makes temporary
 * names and the code that recognises them must change together.
 */
#include "eng/storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>

namespace eng {

namespace fs = std::filesystem;

namespace {
std::function<bool(const fs::path&)>& writeHook() {
    static std::function<bool(const fs::path&)> hook;
    return hook;
}

// A variable that is set but empty counts as unset. With HOME=/home/u and no XDG_DATA_HOME, the
// data folder becomes /home/u/.local/share; without HOME it falls under /tmp.
fs::path xdgDir(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value) return fs::path(value);
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / fallback;
}

// A failure is dropped here and shows up when a file in the folder is opened.
void ensureDirectory(const fs::path& dir) {
    std::error_code ec;
    if (!dir.empty()) fs::create_directories(dir, ec);
}
} // namespace

Storage& Storage::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Storage* storage = new Storage;
    return *storage;
}

Storage::Storage() { useDefaultRoots(); }

void Storage::useDefaultRoots() {
    fs::path assets = BLOOMREAP_SOURCE_ASSETS;
    if (const char* env = std::getenv("BLOOMREAP_ASSETS"); env && *env) assets = env;
    resources_ = assets;
    documents_ = xdgDir("XDG_DATA_HOME", ".local/share") / "bloomreap";
    temporary_ = xdgDir("XDG_CACHE_HOME", ".cache") / "bloomreap";
}

void Storage::setRoots(const fs::path& resources, const fs::path& documents, const fs::path& temporary) {
    // An empty argument keeps the current root, so a caller can replace just one of them.
    if (!resources.empty()) resources_ = resources;
    if (!documents.empty()) documents_ = documents;
    if (!temporary.empty()) temporary_ = temporary;
    ensureDirectory(documents_);
    ensureDirectory(temporary_);
}

const fs::path& Storage::root(Folder folder) const {
    switch (folder) {
    case Folder::Resource: return resources_;
    case Folder::Temporary: return temporary_;
    // Documents leaves the switch to share the final return, which also gives a value outside the
    // enum a valid reference.
    case Folder::Documents: break;
    }
    return documents_;
}

fs::path Storage::path(std::string_view name, Folder folder) const {
    // The folder is created on each request, so a caller can write to the returned path even if
    // the folder was deleted meanwhile. Resources are only read, so their folder is not created.
    if (folder != Folder::Resource) ensureDirectory(root(folder));
    return root(folder) / fs::path(std::string(name));
}

// An empty file gives an empty string; nullopt means it could not be opened or read, is not a
// regular file, or exceeds maxBytes.
std::optional<std::string> readFile(const fs::path& path, size_t maxBytes) {
    // O_NONBLOCK: a pipe put where a file should be must not hang the app on open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // The checks use the open descriptor, so they concern the same file that is read below even if
    // the path is replaced in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.reserve(static_cast<size_t>(info.st_size));
    char buffer[64 * 1024];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The limit is tested again because the file may have grown since fstat. The n < 0 test
        // comes first, as a negative n cast to size_t would become huge.
        if (n < 0 || out.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {
constexpr std::string_view kTemporaryMark = ".tmp";
constexpr int kTemporaryDigits = 6;  // at most: the number is drawn below 1,000,000

fs::path temporaryNameFor(const fs::path& path) {
    static std::mt19937_64 numbers{std::random_device{}()};
    std::string name = "." + path.filename().string() + std::string(kTemporaryMark) + std::to_string(numbers() % 1000000);
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // A target "save.dat" gives a name such as ".save.dat.tmp4821".
    return (path.parent_path().empty() ? fs::path(".") : path.parent_path()) / name;
}
} // namespace

bool isTemporaryName(std::string_view name) {
    // The shortest match has 7 characters, as in ".a.tmp1": the dot, one character of the file
    // name, the four of the mark and one digit.
    if (name.size() < 2 + kTemporaryMark.size() + 1 || name.front() != '.') return false;
    // The last mark counts, since the target's own name may contain ".tmp": in ".a.tmp.tmp12" the
    // digits are "12".
    size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark < 2) return false;
    std::string_view digits = name.substr(mark + kTemporaryMark.size());
    if (digits.empty() || digits.size() > kTemporaryDigits) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

size_t removeStaleTemporaryFiles(const fs::path& folder) {
    size_t removed = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || !isTemporaryName(it->path().filename().string())) continue;
        // A writer holds a lock on its temporary file until the rename: a file nobody holds is
        // what a write that died left behind.
        int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // LOCK_NB makes a file that is still being written fail at once instead of stalling the
        // clean-up. The unlink happens while the lock is held.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(it->path().c_str()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

namespace {
// The locks this process holds, by path: a second open of the same file would be a second lock
// (flock belongs to the open file), refused by the first.
std::map<std::string, int>& heldLocks() {
    static std::map<std::string, int> locks;
    return locks;
}
} // namespace

bool holdFileLock(const fs::path& path) {
    std::error_code ec;
    // Different spellings of a path must give one key: "a/../game.lock" and "game.lock" both
    // become the same absolute path.
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    const std::string key = (ec ? path : absolute).string();
    if (heldLocks().count(key)) return true;
    int fd = ::open(key.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The descriptor stays open on purpose, because closing it would drop the lock.
    heldLocks()[key] = fd;
    return true;
}

void releaseFileLocks() {
    for (auto& [path, fd] : heldLocks()) ::close(fd);
    heldLocks().clear();
}

void setAtomicWriteHookForTesting(std::function<bool(const fs::path&)> hook) { writeHook() = std::move(hook); }

bool writeFileAtomic(const fs::path& path, std::string_view data, std::string* error, WriteOptions options) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why + ": " + path.string();
        return false;
    };
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    // The target is not touched until the rename, so a failure before it leaves the old content in
    // place.
    fs::path temp = temporaryNameFor(path);

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, options.ownerOnly ? 0600 : 0644);
    if (fd < 0) return fail(std::string("cannot create temporary file (") + std::strerror(errno) + ")");
    // Held until the rename (or the process's end), so start-up clean-up leaves this write alone.
    ::flock(fd, LOCK_EX);
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // write may take only part of the data, so the loop advances by what was accepted and
        // repeats an interrupted call.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(std::string("write failed (") + std::strerror(errno) + ")");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a power loss could leave the
    // target's name pointing at incomplete content.
    if (::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("cannot flush file");
    }
    if (auto& hook = writeHook(); hook && !hook(temp)) {
        // A simulated crash: the temporary file stays behind, the target is untouched.
        ::close(fd);
        return fail("write interrupted");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(std::string("cannot rename (") + std::strerror(errno) + ")");
    }
    ::close(fd);  // the data is on disk already (fsync above)
    // The rename is an entry in the folder, so the folder is flushed too. A failure here is not
    // reported, as the new content is already in place.
    if (int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace eng
