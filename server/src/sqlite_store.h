#pragma once
// SQLite store: one file in WAL mode; a spend (any write) is on disk (fsync) before write() returns.
//
// Reads run on a pool of reader connections (one per worker thread at a time). Writes go to one
// writer thread that practises group commit: the write jobs that queue up while the previous batch
// is being made durable run together in the next transaction (BEGIN IMMEDIATE). Jobs of one batch
// run one after another, so the semantics are those of one transaction per job; only the fsync is
// shared. A batch first runs without savepoints; if a job fails, the transaction is rolled back and
// the batch runs again with each job inside its own SAVEPOINT, so that it alone is refused.
//
// Durability (StoreOptions::sqliteSync):
//   Full       synchronous=FULL: the COMMIT itself fsyncs the WAL; callers are released after it.
//   Pipelined  synchronous=NORMAL for the COMMIT; a syncer thread fdatasyncs the WAL file and only
//              then releases the callers of every batch committed before that fsync, while the
//              writer goes on with the next batch. A read waits, before it returns, for the fsync
//              of every batch it may have seen. Same guarantee, fsync no longer in the writer's path.
//
// Checkpoints: the writer thread itself checkpoints (PASSIVE) between batches once the WAL holds 4000
// pages. A checkpoint run beside a busy writer never catches up with it, and the WAL would grow
// without end; between two batches nothing is written, so the checkpoint completes and the WAL
// starts again from its beginning.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>

#include "store.h"

struct sqlite3;

namespace br {

class SqliteConn;

class SqliteStore final : public Store {
public:
    SqliteStore(std::string path, const StoreOptions& options);
    ~SqliteStore() override;

    void peek(const std::function<void(Tx&)>& fn) override;
    void settle() override;
    void write(const std::function<void(Tx&)>& fn) override;
    void close() override;
    std::string describe() const override { return "sqlite:" + path_; }
    std::string describeStats() const override;

private:
    struct Job {
        const std::function<void(Tx&)>* fn;
        std::exception_ptr error;
        std::binary_semaphore done{0};
        std::chrono::steady_clock::time_point queued{}, started{}, committed{};
    };
    struct Committed {
        uint64_t seq;
        std::vector<Job*> jobs;
    };

    std::unique_ptr<SqliteConn> openConnection(bool writer);
    std::unique_ptr<SqliteConn> acquireReader();
    void releaseReader(std::unique_ptr<SqliteConn> c);
    void writerLoop();
    // Returns true when the batch was committed (some jobs may still have failed on their own).
    bool runBatch(std::vector<Job*>& batch);
    void checkpointIfDue();
    void syncerLoop();
    void syncWal();
    void waitDurable(uint64_t seq);
    static int walHook(void* self, sqlite3*, const char*, int pages);

    std::string path_;
    StoreOptions options_;

    std::mutex readersMutex_;
    std::vector<std::unique_ptr<SqliteConn>> readers_;

    std::unique_ptr<SqliteConn> writer_;
    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::thread writerThread_;
    int walPages_ = 0;  // writer thread only
    uint64_t batchSeq_ = 0;  // writer thread only

    // Pipelined durability.
    std::atomic<uint64_t> committingSeq_{0};  // set before a batch's COMMIT makes it visible
    std::atomic<uint64_t> durableSeq_{0};     // every batch up to this one is on disk
    std::mutex syncMutex_;
    std::condition_variable syncCv_;          // syncer: committed batches waiting
    std::condition_variable durableCv_;       // readers: durableSeq_ moved
    std::deque<Committed> committed_;
    bool syncStopping_ = false;
    std::thread syncerThread_;
    int walFd_ = -1;
    unsigned long walIno_ = 0;

    std::atomic<uint64_t> commits_{0};
    std::atomic<uint64_t> jobsDone_{0};
    std::atomic<uint64_t> jobNanos_{0};     // running the jobs' SQL
    std::atomic<uint64_t> commitNanos_{0};  // COMMIT (with its fsync in Full mode)
    std::atomic<uint64_t> syncs_{0};
    std::atomic<uint64_t> syncNanos_{0};
    std::atomic<uint64_t> maxSyncNanos_{0};
    std::atomic<uint64_t> maxCommitNanos_{0};
    std::atomic<uint64_t> maxCheckpointNanos_{0};
    std::atomic<uint64_t> writerCpuNanos_{0};
    std::atomic<uint64_t> writerWallNanos_{0};
    std::atomic<uint64_t> checkpoints_{0};
    std::atomic<uint64_t> fastPassFailures_{0};  // batches run again with a SAVEPOINT per job
    // Where a write job's time goes: queued until its batch starts, in the batch until COMMIT
    // returns, then until the fsync that covers it (pipelined) releases it.
    std::atomic<uint64_t> queueNanos_{0};
    std::atomic<uint64_t> batchNanos_{0};
    std::atomic<uint64_t> syncWaitNanos_{0};
    std::atomic<uint64_t> checkpointNanos_{0};
    std::atomic<bool> closed_{false};
};

} // namespace br
