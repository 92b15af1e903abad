#include "wal_write_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace br {

namespace {

// Writes gathered for one WAL file, at most this many bytes (a batch of 256 spends is about 1.3 MB).
constexpr size_t kMostGathered = 4 << 20;
constexpr size_t kMostPerWrite = 64 << 10;

// The WAL files of one database, in every connection of this process. A barrier on any connection
// of that database hands on what is gathered (only the writer's connection gathers anything).
struct WalGroup {
    std::mutex mutex;
    std::atomic<int> gathering{0};  // WAL files holding gathered bytes
    std::vector<struct File*> wals;
};

struct Gathered {
    std::vector<char> bytes;
    sqlite3_int64 offset = 0;  // of bytes[0] in the file
};

// Our file: SQLite's handle, the real file right after it in the same allocation.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    WalGroup* group;     // of the database (main file) or of the database it belongs to (WAL)
    Gathered* gathered;  // WAL files only
};

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVfs;

WalGroup* groupOf(const std::string& dbPath) {
    static std::mutex m;
    static std::map<std::string, std::unique_ptr<WalGroup>> groups;  // a few databases per process
    std::lock_guard lock(m);
    auto& g = groups[dbPath];
    if (!g) g = std::make_unique<WalGroup>();
    return g.get();
}

// Hands the gathered bytes to the file; the caller holds the group's mutex.
int handOn(File* f) {
    Gathered& g = *f->gathered;
    if (g.bytes.empty()) return SQLITE_OK;
    // The default VFS takes at most 128 KiB a call.
    int rc = SQLITE_OK;
    for (size_t done = 0; done < g.bytes.size() && rc == SQLITE_OK; done += kMostPerWrite) {
        const size_t n = std::min(kMostPerWrite, g.bytes.size() - done);
        rc = f->real->pMethods->xWrite(f->real, g.bytes.data() + done, static_cast<int>(n),
                                       g.offset + static_cast<sqlite3_int64>(done));
    }
    g.bytes.clear();
    f->group->gathering.fetch_sub(1);
    return rc;
}

void handOnOrStop(File* f) {
    if (handOn(f) != SQLITE_OK) {
        std::fprintf(stderr, "bloomreap-server: writing the WAL failed; stopping so that no commit is lost\n");
        std::abort();
    }
}

// Before SQLite publishes a commit (and wherever it orders its shared memory), every WAL file of the
// database holds its frames.
void handOnAll(WalGroup* group) {
    if (!group || group->gathering.load() == 0) return;
    std::lock_guard lock(group->mutex);
    for (File* w : group->wals) handOnOrStop(w);
}

File* self(sqlite3_file* p) { return reinterpret_cast<File*>(p); }

int xClose(sqlite3_file* p) {
    File* f = self(p);
    int rc = SQLITE_OK;
    if (f->gathered) {
        std::lock_guard lock(f->group->mutex);
        rc = handOn(f);
        auto& wals = f->group->wals;
        for (auto it = wals.begin(); it != wals.end(); ++it)
            if (*it == f) {
                wals.erase(it);
                break;
            }
        delete f->gathered;
        f->gathered = nullptr;
    }
    int closed = f->real->pMethods->xClose(f->real);
    return rc != SQLITE_OK ? rc : closed;
}

// Every method that looks at a WAL file's contents or size first hands on what is gathered.
int handOnFirst(File* f) {
    if (!f->gathered) return SQLITE_OK;
    std::lock_guard lock(f->group->mutex);
    return handOn(f);
}

int xRead(sqlite3_file* p, void* buf, int amt, sqlite3_int64 off) {
    File* f = self(p);
    if (int rc = handOnFirst(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xRead(f->real, buf, amt, off);
}

int xWrite(sqlite3_file* p, const void* buf, int amt, sqlite3_int64 off) {
    File* f = self(p);
    if (!f->gathered) return f->real->pMethods->xWrite(f->real, buf, amt, off);
    std::lock_guard lock(f->group->mutex);
    Gathered& g = *f->gathered;
    const bool follows = !g.bytes.empty() && g.offset + static_cast<sqlite3_int64>(g.bytes.size()) == off;
    if (!follows || g.bytes.size() + static_cast<size_t>(amt) > kMostGathered) {
        if (int rc = handOn(f); rc != SQLITE_OK) return rc;
    }
    if (g.bytes.empty()) {
        g.offset = off;
        f->group->gathering.fetch_add(1);
    }
    const char* b = static_cast<const char*>(buf);
    g.bytes.insert(g.bytes.end(), b, b + amt);
    return SQLITE_OK;
}

int xTruncate(sqlite3_file* p, sqlite3_int64 size) {
    File* f = self(p);
    if (int rc = handOnFirst(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xTruncate(f->real, size);
}

int xSync(sqlite3_file* p, int flags) {
    File* f = self(p);
    if (int rc = handOnFirst(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int xFileSize(sqlite3_file* p, sqlite3_int64* size) {
    File* f = self(p);
    if (int rc = handOnFirst(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int xLock(sqlite3_file* p, int level) { return self(p)->real->pMethods->xLock(self(p)->real, level); }
int xUnlock(sqlite3_file* p, int level) { return self(p)->real->pMethods->xUnlock(self(p)->real, level); }
int xCheckReservedLock(sqlite3_file* p, int* out) {
    return self(p)->real->pMethods->xCheckReservedLock(self(p)->real, out);
}
int xFileControl(sqlite3_file* p, int op, void* arg) {
    File* f = self(p);
    if (int rc = handOnFirst(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileControl(f->real, op, arg);
}
int xSectorSize(sqlite3_file* p) { return self(p)->real->pMethods->xSectorSize(self(p)->real); }
int xDeviceCharacteristics(sqlite3_file* p) {
    return self(p)->real->pMethods->xDeviceCharacteristics(self(p)->real);
}
int xShmMap(sqlite3_file* p, int region, int size, int extend, void volatile** out) {
    return self(p)->real->pMethods->xShmMap(self(p)->real, region, size, extend, out);
}
int xShmLock(sqlite3_file* p, int offset, int n, int flags) {
    return self(p)->real->pMethods->xShmLock(self(p)->real, offset, n, flags);
}
void xShmBarrier(sqlite3_file* p) {
    File* f = self(p);
    handOnAll(f->group);
    f->real->pMethods->xShmBarrier(f->real);
}
int xShmUnmap(sqlite3_file* p, int deleteFlag) {
    File* f = self(p);
    handOnAll(f->group);
    return f->real->pMethods->xShmUnmap(f->real, deleteFlag);
}
// No memory mapping through this VFS (the server does not turn it on): reads go through xRead.
int xFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
    xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* p, int flags, int* outFlags) {
    File* f = self(p);
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(p) + sizeof(File));
    f->group = nullptr;
    f->gathered = nullptr;
    p->pMethods = nullptr;
    int rc = gReal->xOpen(gReal, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        return rc;
    }
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        f->group = groupOf(name);
    } else if (name && (flags & SQLITE_OPEN_WAL)) {
        std::string wal = name;
        f->group = groupOf(wal.size() > 4 ? wal.substr(0, wal.size() - 4) : wal);  // "DB-wal"
        f->gathered = new Gathered;
        std::lock_guard lock(f->group->mutex);
        f->group->wals.push_back(f);
    }
    p->pMethods = &kMethods;
    return SQLITE_OK;
}

} // namespace

const char* walGatheringVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        gReal = sqlite3_vfs_find(nullptr);
        gVfs = *gReal;
        gVfs.szOsFile = static_cast<int>(sizeof(File)) + gReal->szOsFile;
        gVfs.zName = "bloomreap-wal";
        gVfs.pNext = nullptr;
        gVfs.xOpen = xOpen;
        sqlite3_vfs_register(&gVfs, 0);
    });
    return gVfs.zName;
}

} // namespace br
