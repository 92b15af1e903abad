#include "sqlite_store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_map>

#include "schema.h"
#include "wal_write_vfs.h"

namespace br {

namespace {
void raiseMax(std::atomic<uint64_t>& m, uint64_t v) {
    uint64_t cur = m.load();
    while (v > cur && !m.compare_exchange_weak(cur, v)) {
    }
}

// Checkpoints run in two steps, so that the writer never waits for the long part. The checkpointer
// thread copies the WAL's frames into the database and fsyncs it (milliseconds, beside the writer)
// once kBackgroundPages frames are not yet copied. Once the WAL holds kCheckpointPages (64 MiB), the
// checkpointer runs again until fewer than kCatchUpPages frames are left, and the writer itself
// copies those between two batches (a short pause): with every frame copied, the next batch starts
// the WAL again from its beginning.
// Should the checkpointer fall behind, the writer copies everything itself at kForcedPages.
// Rarer, larger checkpoints write a page the spends share (an account, the index tails) once for
// many commits, and the WAL's fsyncs meet fewer of the database's: 4000/16000 against 1000/4000
// gave 3-15 % more spends from 32 clients, each fsync 0.41 instead of 0.44 ms.
constexpr int kBackgroundPages = 4000;
constexpr int kCheckpointPages = 16000;
constexpr int kCatchUpPages = 400;
constexpr int kForcedPages = 48000;
constexpr long long kWalSizeLimit = 256ll << 20;  // bytes; 48,000 frames of 4 KiB pages are 198 MB
static_assert(kWalSizeLimit > (kForcedPages + 4000) * (4096ll + 24));

// The checkpointer writes the database's copied pages back in ranges of this size, one after the
// other, before its fsync: a whole checkpoint's pages handed to the disk at once made every WAL
// fsync behind them wait milliseconds (the p99 of the spends).
constexpr off_t kWriteBackStep = 1 << 20;

// Syncer threads. With one, a batch committed just after an fsync began waits for that fsync and then
// its own; with two, the second starts its fsync at once, beside the first (the file system lets both
// run, and a later one covers everything committed before it began).
constexpr int kSyncers = 2;

// Before the writer or a syncer sleeps on its condition variable, it watches its queue this long:
// under load the next job comes within it, and is taken at once instead of after the wake-up of a
// sleeping thread (tens of microseconds on a busy machine, on every batch's path).
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(50);

void spinWhileZero(const std::atomic<size_t>& count) {
    if (count.load(std::memory_order_relaxed) != 0) return;
    const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
    do {
        for (int i = 0; i < 64 && count.load(std::memory_order_relaxed) == 0; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    } while (count.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until);
}

// SQLite's memory statistics take a global mutex on every allocation; the server reads none.
void configureSqliteOnce() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    int code = sqlite3_extended_errcode(db);
    std::string msg = what + ": " + sqlite3_errmsg(db);
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) throw StoreUnavailable(msg);
    throw std::runtime_error(msg);
}
} // namespace

// One connection with its prepared statements.
class SqliteConn final : public Tx {
public:
    explicit SqliteConn(sqlite3* db) : db_(db) {}
    ~SqliteConn() override {
        for (auto& [sql, st] : cache_) sqlite3_finalize(st);
        sqlite3_close_v2(db_);
    }
    sqlite3* db() const { return db_; }

    void run(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            int code = sqlite3_extended_errcode(db_) & 0xff;
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED) throw StoreUnavailable(msg);
            throw std::runtime_error("sqlite: " + msg + " in: " + sql);
        }
    }

    Rows query(std::string_view sql, std::initializer_list<Param> params) override {
        Rows rows;
        step(sql, params, &rows);
        return rows;
    }
    int64_t exec(std::string_view sql, std::initializer_list<Param> params) override {
        step(sql, params, nullptr);
        return sqlite3_changes(db_);
    }
    std::string_view forUpdate() const override { return ""; }

private:
    // Statements are looked up by the address of their text first (the SQL is nearly always a
    // literal, so the address repeats) and the text is compared, since a built string may reuse
    // an address; only a miss hashes the whole text. Both lookups come before any allocation.
    sqlite3_stmt* prepare(std::string_view sql) {
        auto byAddress = byAddress_.find(sql.data());
        if (byAddress != byAddress_.end() && byAddress->second.first == sql) return byAddress->second.second;
        auto it = cache_.find(std::string(sql));
        sqlite3_stmt* st = nullptr;
        if (it != cache_.end()) {
            st = it->second;
        } else {
            if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                                   nullptr) != SQLITE_OK)
                fail(db_, "prepare");
            it = cache_.emplace(std::string(sql), st).first;
        }
        if (byAddress_.size() < 256) byAddress_[sql.data()] = {std::string_view(it->first), st};
        return st;
    }

    void step(std::string_view sql, std::initializer_list<Param> params, Rows* out) {
        sqlite3_stmt* st = prepare(sql);
        struct Reset {
            sqlite3_stmt* st;
            ~Reset() { sqlite3_reset(st); sqlite3_clear_bindings(st); }
        } reset{st};
        int i = 1;
        for (const Param& p : params) {
            int rc;
            if (auto* n = std::get_if<int64_t>(&p)) rc = sqlite3_bind_int64(st, i, *n);
            else {
                const auto& s = std::get<std::string>(p);
                rc = sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
            if (rc != SQLITE_OK) fail(db_, "bind");
            ++i;
        }
        while (true) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) return;
            if (rc != SQLITE_ROW) fail(db_, "step");
            if (!out) continue;
            int n = sqlite3_column_count(st);
            auto& row = out->raw().emplace_back();
            row.reserve(n);
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: row.emplace_back(std::nullopt); break;
                case SQLITE_INTEGER: {
                    char buf[24];
                    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(sqlite3_column_int64(st, c)));
                    row.emplace_back(std::string(buf, r.ptr));
                    break;
                }
                default: {
                    const unsigned char* t = sqlite3_column_text(st, c);
                    int len = sqlite3_column_bytes(st, c);
                    row.emplace_back(std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(len)));
                }
                }
            }
        }
    }

    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
    std::unordered_map<const char*, std::pair<std::string_view, sqlite3_stmt*>> byAddress_;
};

SqliteStore::SqliteStore(std::string path, const StoreOptions& options) : path_(std::move(path)), options_(options) {
    configureSqliteOnce();
    auto parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    writer_ = openConnection(true);
    writer_->run("PRAGMA journal_mode=WAL");
    writer_->run("PRAGMA synchronous=FULL");  // the schema's own commit is durable whatever the mode
    writer_->run("PRAGMA wal_autocheckpoint=0");  // see checkpointIfDue()
    // Above the WAL's longest (kForcedPages frames and a batch), so that SQLite never cuts the file
    // short when the WAL starts again: the cut stopped the writer for up to 15 ms, and the next cycle
    // then grew the file again, each fsync writing its new size too.
    writer_->run("PRAGMA journal_size_limit=" + std::to_string(kWalSizeLimit));
    writer_->run("PRAGMA cache_size=-65536");     // 64 MiB: the writer touches random index pages
    // Each job runs in a SAVEPOINT, whose sub-journal holds the first copy of every page the job
    // changes: in memory, not in a temporary file (which cost a system call per page).
    writer_->run("PRAGMA temp_store=MEMORY");
    writer_->run("BEGIN IMMEDIATE");
    try {
        for (const auto& ddl : sqliteSchema()) writer_->run(ddl);
        writer_->exec("INSERT INTO meta (meta_key, meta_value) VALUES ('schema_version', ?) ON CONFLICT DO NOTHING",
                      {std::to_string(kSchemaVersion)});
        writer_->run("COMMIT");
    } catch (...) {
        writer_->run("ROLLBACK");
        throw;
    }
    if (options_.sqliteSync == SqliteSync::Pipelined) writer_->run("PRAGMA synchronous=NORMAL");
    sqlite3_wal_hook(writer_->db(), &SqliteStore::walHook, this);
    writerThread_ = std::thread([this] { writerLoop(); });
    pthread_setname_np(writerThread_.native_handle(), "br-sqlite-write");
    checkpointer_ = openConnection(true);
    checkpointer_->run("PRAGMA synchronous=FULL");  // the checkpoint fsyncs the WAL, then the database
    checkpointerThread_ = std::thread([this] { checkpointerLoop(); });
    pthread_setname_np(checkpointerThread_.native_handle(), "br-sqlite-ckpt");
    if (options_.sqliteSync == SqliteSync::Pipelined) {
        for (int i = 0; i < kSyncers; ++i) {
            syncerThreads_.emplace_back([this] { syncerLoop(); });
            pthread_setname_np(syncerThreads_.back().native_handle(), "br-sqlite-sync");
        }
    }
}

SqliteStore::~SqliteStore() { close(); }

std::unique_ptr<SqliteConn> SqliteStore::openConnection(bool writer) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
    const char* vfs = writer ? walGatheringVfs() : nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, flags, vfs) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw std::runtime_error("cannot open " + path_ + ": " + msg);
    }
    auto conn = std::make_unique<SqliteConn>(db);
    sqlite3_busy_timeout(db, options_.busyTimeoutMs);
    if (!writer) {
        conn->run("PRAGMA query_only=1");
        conn->run("PRAGMA cache_size=-8192");
    }
    return conn;
}

std::unique_ptr<SqliteConn> SqliteStore::acquireReader() {
    {
        std::lock_guard lock(readersMutex_);
        if (!readers_.empty()) {
            auto c = std::move(readers_.back());
            readers_.pop_back();
            return c;
        }
    }
    return openConnection(false);
}

void SqliteStore::releaseReader(std::unique_ptr<SqliteConn> c) {
    std::lock_guard lock(readersMutex_);
    readers_.push_back(std::move(c));
}

void SqliteStore::peek(const std::function<void(Tx&)>& fn) {
    if (closed_) throw StoreUnavailable("store closed");
    auto conn = acquireReader();
    try {
        conn->exec("BEGIN", {});  // prepared once per connection, like every statement
        try {
            fn(*conn);
        } catch (...) {
            conn->exec("ROLLBACK", {});
            throw;
        }
        conn->exec("COMMIT", {});
    } catch (...) {
        if (sqlite3_get_autocommit(conn->db())) releaseReader(std::move(conn));
        throw;
    }
    releaseReader(std::move(conn));
}

void SqliteStore::settle() {
    // Whatever a read saw was committed by a batch numbered at most committingSeq_ (it is set
    // before each COMMIT): wait until that batch is on disk.
    if (options_.sqliteSync == SqliteSync::Pipelined) waitDurable(committingSeq_.load());
}

bool SqliteStore::readWithoutWaiting(const std::function<void(Tx&)>& fn) {
    // The same bound as settle(): a read saw at most batch committingSeq_, as read after it.
    auto durable = [this] {
        if (options_.sqliteSync != SqliteSync::Pipelined) return true;
        uint64_t seen = committingSeq_.load();
        return durableSeq_.load() >= seen;
    };
    if (!durable()) return false;  // a batch is on its way to disk: the read would wait for it
    peek(fn);
    return durable();
}

void SqliteStore::waitDurable(uint64_t seq) {
    if (durableSeq_.load() >= seq) return;
    std::unique_lock lock(syncMutex_);
    durableCv_.wait(lock, [&] { return durableSeq_.load() >= seq; });
}

void SqliteStore::write(const std::function<void(Tx&)>& fn) {
    Job job{&fn, nullptr};
    job.queued = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(queueMutex_);
        if (stopping_) throw StoreUnavailable("store closed");
        queue_.push_back(&job);
        queued_.store(queue_.size(), std::memory_order_relaxed);
    }
    queueCv_.notify_one();
    job.done.acquire();
    if (job.error) std::rethrow_exception(job.error);
}

void SqliteStore::writerLoop() {
    std::vector<Job*> batch;
    auto wallStart = std::chrono::steady_clock::now();
    auto recordTimes = [&] {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        writerCpuNanos_.store(static_cast<uint64_t>(cpu.tv_sec) * 1000000000ull + static_cast<uint64_t>(cpu.tv_nsec));
        writerWallNanos_.store(static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wallStart).count()));
    };
    while (true) {
        spinWhileZero(queued_);
        {
            std::unique_lock lock(queueMutex_);
            queueCv_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            if (queue_.empty()) {  // stopping, and every job is done
                recordTimes();
                return;
            }
            while (!queue_.empty() && batch.size() < options_.maxBatch) {
                batch.push_back(queue_.front());
                queue_.pop_front();
            }
            queued_.store(queue_.size(), std::memory_order_relaxed);
        }
        bool committed = runBatch(batch);
        if (options_.sqliteSync == SqliteSync::Pipelined) {
            // Hand the batch to the syncer; its callers are released after the next fsync. A batch
            // that did not commit still passes through (with its errors), so that the sequence of
            // durable batches has no gap for readers to wait on.
            std::vector<Job*> jobs;
            if (committed) jobs.swap(batch);
            {
                std::lock_guard lock(syncMutex_);
                committed_.push_back(Committed{batchSeq_, std::move(jobs)});
                toSync_.store(committed_.size(), std::memory_order_relaxed);
            }
            syncCv_.notify_one();
        }
        for (Job* j : batch) j->done.release();
        batch.clear();
        checkpointIfDue();
    }
}

bool SqliteStore::runBatch(std::vector<Job*>& batch) {
    SqliteConn& w = *writer_;
    committingSeq_.store(++batchSeq_);
    try {
        w.run("BEGIN IMMEDIATE");
    } catch (...) {
        for (Job* j : batch) j->error = std::current_exception();
        return false;
    }
    auto t0 = std::chrono::steady_clock::now();
    for (Job* j : batch) j->started = t0;
    // First pass without savepoints: a SAVEPOINT and its RELEASE cost a third of a spend's SQL
    // (each page a job changes is first copied to the sub-journal). Jobs almost never fail; when
    // one does, the whole transaction is rolled back and the batch runs again with one SAVEPOINT
    // per job, so that the failing job alone is refused. Jobs may be run again (Store::write).
    bool clean = true;
    for (Job* j : batch) {
        try {
            (*j->fn)(w);
        } catch (...) {
            clean = false;
            break;
        }
    }
    if (!clean) {
        fastPassFailures_.fetch_add(1);
        if (!sqlite3_get_autocommit(w.db())) {
            try {
                w.run("ROLLBACK");
            } catch (...) {
                for (Job* j : batch) j->error = std::current_exception();
                return false;
            }
        }
        try {
            w.run("BEGIN IMMEDIATE");
        } catch (...) {
            for (Job* j : batch) j->error = std::current_exception();
            return false;
        }
    }
    bool aborted = false;
    for (Job* j : clean ? std::vector<Job*>{} : batch) {
        if (aborted) {
            j->error = std::make_exception_ptr(StoreUnavailable("transaction aborted"));
            continue;
        }
        try {
            w.exec("SAVEPOINT job", {});
            (*j->fn)(w);
            w.exec("RELEASE job", {});
        } catch (...) {
            j->error = std::current_exception();
            if (sqlite3_get_autocommit(w.db())) {
                aborted = true;  // SQLite rolled the whole transaction back (I/O error, disk full)
            } else {
                try {
                    w.run("ROLLBACK TO job");
                    w.run("RELEASE job");
                } catch (...) {
                    aborted = true;
                }
            }
        }
    }
    if (aborted) {
        if (!sqlite3_get_autocommit(w.db())) {
            try { w.run("ROLLBACK"); } catch (...) {}
        }
        for (Job* j : batch)
            if (!j->error) j->error = std::make_exception_ptr(StoreUnavailable("transaction aborted"));
        return false;
    }
    auto t1 = std::chrono::steady_clock::now();
    try {
        // Full: the WAL is fsynced inside this COMMIT. Pipelined: the syncer fsyncs it next.
        w.exec("COMMIT", {});
    } catch (...) {
        auto err = std::current_exception();
        if (!sqlite3_get_autocommit(w.db())) {
            try { w.run("ROLLBACK"); } catch (...) {}
        }
        for (Job* j : batch)
            if (!j->error) j->error = err;
        return false;
    }
    auto t2 = std::chrono::steady_clock::now();
    uint64_t queued = 0;
    for (Job* j : batch) {
        j->committed = t2;
        queued += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t0 - j->queued).count());
    }
    queueNanos_.fetch_add(queued);
    batchNanos_.fetch_add(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t0).count()) *
                          batch.size());
    commits_.fetch_add(1);
    jobsDone_.fetch_add(batch.size());
    jobNanos_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    commitNanos_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
    raiseMax(maxCommitNanos_, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t0).count()));
    return true;
}

void SqliteStore::syncerLoop() {
    std::vector<Committed> work;
    while (true) {
        spinWhileZero(toSync_);
        {
            std::unique_lock lock(syncMutex_);
            syncCv_.wait(lock, [&] { return !committed_.empty() || syncStopping_; });
            if (committed_.empty()) return;
            while (!committed_.empty()) {
                work.push_back(std::move(committed_.front()));
                committed_.pop_front();
            }
            toSync_.store(0, std::memory_order_relaxed);
        }
        syncWal();  // one fsync for every batch committed so far
        {
            // Every batch up to this one was committed before the fsync began, so all of them are
            // on disk now, even those another syncer took and has not finished with.
            std::lock_guard lock(syncMutex_);
            if (work.back().seq > durableSeq_.load()) durableSeq_.store(work.back().seq);
        }
        durableCv_.notify_all();
        auto now = std::chrono::steady_clock::now();
        uint64_t waited = 0;
        for (auto& c : work)
            for (Job* j : c.jobs)
                waited += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - j->committed).count());
        syncWaitNanos_.fetch_add(waited);
        for (auto& c : work)
            for (Job* j : c.jobs) j->done.release();
        work.clear();
    }
}

void SqliteStore::syncFile(const std::string& path, int& fd) {
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fdatasync(fd) != 0) {
        // The data of answered requests could be lost: stop, as PostgreSQL does on an fsync failure.
        std::fprintf(stderr, "bloomreap-server: fdatasync of %s failed: %s\n", path.c_str(), std::strerror(errno));
        std::abort();
    }
}

void SqliteStore::writeBackInSteps(const std::string& path, int& fd) {
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) return;  // the fsync that follows reports it
    for (off_t at = 0; at < st.st_size; at += kWriteBackStep)
        ::sync_file_range(fd, at, kWriteBackStep,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

void SqliteStore::syncWal() {
    auto t0 = std::chrono::steady_clock::now();
    const std::string wal = path_ + "-wal";
    int fd = -1;
    {
        // The syncers share the descriptors; only opening them is serialised, not the fsyncs.
        std::lock_guard lock(fdMutex_);
        struct stat st{};
        if (::stat(wal.c_str(), &st) == 0) {
            if (walFd_ < 0 || static_cast<unsigned long>(st.st_ino) != walIno_) {
                if (walFd_ >= 0) retiredFds_.push_back(walFd_);  // another syncer may still use it
                walFd_ = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC);
                walIno_ = static_cast<unsigned long>(st.st_ino);
                // The WAL's directory entry must be durable too (SQLite does this on its own first sync).
                auto dir = std::filesystem::path(path_).parent_path().string();
                int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (dfd >= 0) {
                    ::fsync(dfd);
                    ::close(dfd);
                }
            }
            fd = walFd_;
        } else {
            // Checkpointed away: the database holds it.
            if (dbFd_ < 0) dbFd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            fd = dbFd_;
        }
    }
    syncFile(wal, fd);
    syncs_.fetch_add(1);
    auto took = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
    syncNanos_.fetch_add(took);
    raiseMax(maxSyncNanos_, took);
}

int SqliteStore::walHook(void* self, sqlite3*, const char*, int pages) {
    static_cast<SqliteStore*>(self)->walPages_ = pages;  // called by COMMIT, on the writer thread
    return SQLITE_OK;
}

// One PASSIVE checkpoint on `conn`: copies every frame that no reader still needs into the
// database (fsyncing the WAL before and the database after). Returns the frames now copied, or -1.
int SqliteStore::checkpoint(SqliteConn& conn, std::atomic<uint64_t>& count, std::atomic<uint64_t>& nanos,
                            std::atomic<uint64_t>& longest) {
    auto t0 = std::chrono::steady_clock::now();
    int logFrames = 0, copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(conn.db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    auto took = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
    count.fetch_add(1);
    nanos.fetch_add(took);
    raiseMax(longest, took);
    return rc == SQLITE_OK ? copied : -1;
}

void SqliteStore::checkpointIfDue() {
    const int pages = walPages_;
    const int copied = backgroundCopied_.load();
    const bool due = pages >= kCheckpointPages && (pages - copied <= kCatchUpPages || pages >= kForcedPages);
    if (due && !checkpointing_.load()) {
        // Between two batches nothing is written, so this copies the rest: the next batch then
        // starts the WAL from its beginning.
        int done = checkpoint(*writer_, checkpoints_, checkpointNanos_, maxCheckpointNanos_);
        if (done >= pages) {
            walPages_ = 0;
            backgroundCopied_ = 0;
            return;
        }
    }
    // Once the WAL is long enough to start again, the checkpointer runs pass after pass (each copies
    // what came during the one before, fewer frames every time) until the writer's part is small.
    const int lagAllowed = pages >= kCheckpointPages ? kCatchUpPages : kBackgroundPages;
    if (pages - copied > lagAllowed && !checkpointing_.exchange(true)) {
        {
            std::lock_guard lock(checkpointMutex_);
            checkpointWanted_ = true;
        }
        checkpointCv_.notify_one();
    }
}

void SqliteStore::checkpointerLoop() {
    while (true) {
        {
            std::unique_lock lock(checkpointMutex_);
            checkpointCv_.wait(lock, [&] { return checkpointWanted_ || checkpointStopping_; });
            if (checkpointStopping_) return;
            checkpointWanted_ = false;
        }
        auto t0 = std::chrono::steady_clock::now();
        std::atomic<uint64_t> ignoredNanos{0}, ignoredLongest{0};
        int done = checkpoint(*checkpointer_, backgroundCheckpoints_, ignoredNanos, ignoredLongest);
        // SQLite fsyncs the database only at the end of a checkpoint that reached the WAL's end,
        // which one beside a busy writer never does: the writer's closing checkpoint would then
        // flush every page copied since the last restart. Flush them here, beside the writer.
        if (done > 0) {
            writeBackInSteps(path_, checkpointDbFd_);
            syncFile(path_, checkpointDbFd_);
        }
        auto took = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
        backgroundCheckpointNanos_.fetch_add(took);
        raiseMax(maxBackgroundCheckpointNanos_, took);
        // Frames copied since the WAL last started again (0 after a restart that this pass
        // overtook: the writer then counts from its own figure).
        if (done > 0) backgroundCopied_ = done;
        checkpointing_ = false;
    }
}

void SqliteStore::close() {
    if (closed_.exchange(true)) return;
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueCv_.notify_all();
    if (writerThread_.joinable()) writerThread_.join();
    {
        std::lock_guard lock(syncMutex_);
        syncStopping_ = true;
    }
    syncCv_.notify_all();
    for (auto& t : syncerThreads_)
        if (t.joinable()) t.join();
    syncerThreads_.clear();
    for (int fd : retiredFds_) ::close(fd);
    retiredFds_.clear();
    {
        std::lock_guard lock(checkpointMutex_);
        checkpointStopping_ = true;
    }
    checkpointCv_.notify_all();
    if (checkpointerThread_.joinable()) checkpointerThread_.join();
    checkpointer_.reset();
    for (int* fd : {&walFd_, &dbFd_, &checkpointDbFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    {
        std::lock_guard lock(readersMutex_);
        readers_.clear();
    }
    if (writer_) {
        // Leave a small WAL behind, but never wait for another process that has the file open
        // (an operator command beside a running server).
        sqlite3_busy_timeout(writer_->db(), 0);
        sqlite3_wal_checkpoint_v2(writer_->db(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        writer_.reset();
    }
}

std::string SqliteStore::describeStats() const {
    uint64_t c = commits_.load(), j = jobsDone_.load();
    if (c == 0) return "sqlite writer: no commits";
    std::string out;
    auto add = [&out](const char* format, auto... values) {
        char piece[200];
        std::snprintf(piece, sizeof piece, format, values...);
        out += piece;
    };
    auto ms = [](uint64_t nanos, uint64_t n) { return n ? double(nanos) / 1e6 / double(n) : 0.0; };
    auto count = [](const std::atomic<uint64_t>& v) { return static_cast<unsigned long long>(v.load()); };
    uint64_t k = checkpoints_.load(), b = backgroundCheckpoints_.load(), n = syncs_.load();
    add("sqlite writer (%s): %llu commits, %llu jobs, %.1f jobs per commit, %.1f us SQL per job, %.3f ms per COMMIT, ",
        options_.sqliteSync == SqliteSync::Full ? "full" : "pipelined", count(commits_), count(jobsDone_),
        double(j) / double(c), ms(jobNanos_.load(), j) * 1e3, ms(commitNanos_.load(), c));
    add("%llu fsyncs of %.3f ms by the syncer, ", count(syncs_), ms(syncNanos_.load(), n));
    add("%llu checkpoints of %.3f ms in the background, %llu of %.3f ms by the writer, ", count(backgroundCheckpoints_),
        ms(backgroundCheckpointNanos_.load(), b), count(checkpoints_), ms(checkpointNanos_.load(), k));
    add("writer on CPU %.0f%% of %.1f s; ",
        writerWallNanos_.load() ? 100.0 * double(writerCpuNanos_.load()) / double(writerWallNanos_.load()) : 0.0,
        writerWallNanos_.load() / 1e9);
    add("longest batch %.1f ms, fsync %.1f ms, checkpoint %.1f ms (background %.1f ms); ", ms(maxCommitNanos_.load(), 1),
        ms(maxSyncNanos_.load(), 1), ms(maxCheckpointNanos_.load(), 1), ms(maxBackgroundCheckpointNanos_.load(), 1));
    add("per job: queued %.3f ms, in batch %.3f ms, waiting for fsync %.3f ms; ", ms(queueNanos_.load(), j),
        ms(batchNanos_.load(), j), ms(syncWaitNanos_.load(), j));
    add("%llu batches run again job by job", count(fastPassFailures_));
    return out;
}

} // namespace br
