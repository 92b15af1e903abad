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
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unordered_map>

#include "schema.h"

namespace br {

namespace {
void raiseMax(std::atomic<uint64_t>& m, uint64_t v) {
    uint64_t cur = m.load();
    while (v > cur && !m.compare_exchange_weak(cur, v)) {
    }
}

// WAL size (pages, 16 MiB) at which the writer checkpoints. A checkpoint's pause is mostly its two
// fsyncs (WAL, then database file), nearly the same for 500 pages as for 4000 (the batches keep
// rewriting the same pages): fewer, larger checkpoints leave the writer far more of its time.
constexpr int kCheckpointPages = 4000;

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
    sqlite3_stmt* prepare(std::string_view sql) {
        auto it = cache_.find(std::string(sql));
        if (it != cache_.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                               nullptr) != SQLITE_OK)
            fail(db_, "prepare");
        cache_.emplace(std::string(sql), st);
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
};

SqliteStore::SqliteStore(std::string path, const StoreOptions& options) : path_(std::move(path)), options_(options) {
    auto parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    writer_ = openConnection(true);
    writer_->run("PRAGMA journal_mode=WAL");
    writer_->run("PRAGMA synchronous=FULL");  // the schema's own commit is durable whatever the mode
    writer_->run("PRAGMA wal_autocheckpoint=0");  // see checkpointIfDue()
    writer_->run("PRAGMA journal_size_limit=67108864");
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
    if (options_.sqliteSync == SqliteSync::Pipelined) {
        syncerThread_ = std::thread([this] { syncerLoop(); });
        pthread_setname_np(syncerThread_.native_handle(), "br-sqlite-sync");
    }
}

SqliteStore::~SqliteStore() { close(); }

std::unique_ptr<SqliteConn> SqliteStore::openConnection(bool writer) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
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
        {
            std::unique_lock lock(syncMutex_);
            syncCv_.wait(lock, [&] { return !committed_.empty() || syncStopping_; });
            if (committed_.empty()) return;
            while (!committed_.empty()) {
                work.push_back(std::move(committed_.front()));
                committed_.pop_front();
            }
        }
        syncWal();  // one fsync for every batch committed so far
        {
            std::lock_guard lock(syncMutex_);
            durableSeq_.store(work.back().seq);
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

void SqliteStore::syncWal() {
    auto t0 = std::chrono::steady_clock::now();
    const std::string wal = path_ + "-wal";
    struct stat st{};
    bool exists = ::stat(wal.c_str(), &st) == 0;
    if (exists && (walFd_ < 0 || static_cast<unsigned long>(st.st_ino) != walIno_)) {
        if (walFd_ >= 0) ::close(walFd_);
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
    int fd = walFd_;
    int own = -1;
    if (!exists) fd = own = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);  // checkpointed away: the database holds it
    if (fd < 0 || ::fdatasync(fd) != 0) {
        // The data of answered requests could be lost: stop, as PostgreSQL does on an fsync failure.
        std::fprintf(stderr, "bloomreap-server: fdatasync of %s failed: %s\n", wal.c_str(), std::strerror(errno));
        std::abort();
    }
    if (own >= 0) ::close(own);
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

void SqliteStore::checkpointIfDue() {
    if (walPages_ < kCheckpointPages) return;
    auto t0 = std::chrono::steady_clock::now();
    // PASSIVE, on the writer thread between two batches: no write runs beside it, so it copies
    // every frame that no reader still needs (readers are short), without waiting for any. Once all
    // frames are copied, the next write transaction starts the WAL again from its beginning; until
    // then this runs again after each batch and copies the rest.
    int logFrames = 0, done = 0;
    int rc = sqlite3_wal_checkpoint_v2(writer_->db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
    if (rc == SQLITE_OK && logFrames >= 0 && done >= logFrames) walPages_ = 0;
    checkpoints_.fetch_add(1);
    auto took = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
    checkpointNanos_.fetch_add(took);
    raiseMax(maxCheckpointNanos_, took);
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
    if (syncerThread_.joinable()) syncerThread_.join();
    if (walFd_ >= 0) ::close(walFd_);
    walFd_ = -1;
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
    char buf[900];
    uint64_t k = checkpoints_.load(), n = syncs_.load();
    std::snprintf(buf, sizeof buf,
                  "sqlite writer (%s): %llu commits, %llu jobs, %.1f jobs per commit, %.1f us SQL per job, %.3f ms "
                  "per COMMIT, %llu fsyncs of %.3f ms by the syncer, %llu checkpoints of %.3f ms, writer on CPU "
                  "%.0f%% of %.1f s; longest batch %.1f ms, fsync %.1f ms, checkpoint %.1f ms; per job: queued %.3f ms, in batch %.3f ms, "
                  "waiting for fsync %.3f ms; %llu batches run again job by job",
                  options_.sqliteSync == SqliteSync::Full ? "full" : "pipelined", static_cast<unsigned long long>(c),
                  static_cast<unsigned long long>(j), double(j) / double(c), j ? jobNanos_.load() / 1e3 / double(j) : 0.0,
                  commitNanos_.load() / 1e6 / double(c), static_cast<unsigned long long>(n),
                  n ? syncNanos_.load() / 1e6 / double(n) : 0.0, static_cast<unsigned long long>(k),
                  k ? checkpointNanos_.load() / 1e6 / double(k) : 0.0,
                  writerWallNanos_.load() ? 100.0 * double(writerCpuNanos_.load()) / double(writerWallNanos_.load()) : 0.0,
                  writerWallNanos_.load() / 1e9, maxCommitNanos_.load() / 1e6, maxSyncNanos_.load() / 1e6,
                  maxCheckpointNanos_.load() / 1e6, j ? queueNanos_.load() / 1e6 / double(j) : 0.0,
                  j ? batchNanos_.load() / 1e6 / double(j) : 0.0, j ? syncWaitNanos_.load() / 1e6 / double(j) : 0.0,
                  static_cast<unsigned long long>(fastPassFailures_.load()));
    return buf;
}

} // namespace br
