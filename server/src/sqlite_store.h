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
//              writer goes on with the next batch. Two syncers, so that a batch committed while
//              one fsyncs starts its own fsync at once instead of waiting for that one to end. A read waits, before it returns, for the fsync
//              of every batch it may have seen. Same guarantee, fsync no longer in the writer's path.
//
// Checkpoints: a checkpointer thread copies the WAL into the database and fsyncs it beside the
// writer (the long part); a checkpoint beside a busy writer never catches up with it, so once the
// WAL holds 16000 pages the writer copies the few frames written since, between two batches, where
// nothing else is written: that checkpoint completes and the WAL starts again from its beginning.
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
    bool readWithoutWaiting(const std::function<void(Tx&)>& fn) override;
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
    void checkpointerLoop();
    static int checkpoint(SqliteConn& conn, std::atomic<uint64_t>& count, std::atomic<uint64_t>& nanos,
                          std::atomic<uint64_t>& longest);
    void syncerLoop();
    void syncWal();
    // fdatasyncs `path` through `fd` (opened on first use); aborts the process when that fails.
    static void syncFile(const std::string& path, int& fd);
    // Writes the file's dirty pages back one range after the other (errors: see the fsync after it).
    static void writeBackInSteps(const std::string& path, int& fd);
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
    std::atomic<size_t> queued_{0};  // queue_.size(), read without the lock while the writer spins
    bool stopping_ = false;
    std::thread writerThread_;
    int walPages_ = 0;  // writer thread only

    // The checkpointer thread (see checkpointIfDue).
    std::unique_ptr<SqliteConn> checkpointer_;
    std::thread checkpointerThread_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointCv_;
    bool checkpointWanted_ = false;
    bool checkpointStopping_ = false;
    std::atomic<bool> checkpointing_{false};  // a pass is asked for or running
    std::atomic<int> backgroundCopied_{0};    // frames its last pass copied
    uint64_t batchSeq_ = 0;  // writer thread only

    // Pipelined durability.
    std::atomic<uint64_t> committingSeq_{0};  // set before a batch's COMMIT makes it visible
    std::atomic<uint64_t> durableSeq_{0};     // every batch up to this one is on disk
    std::mutex syncMutex_;
    std::condition_variable syncCv_;          // syncer: committed batches waiting
    std::condition_variable durableCv_;       // readers: durableSeq_ moved
    std::deque<Committed> committed_;
    std::atomic<size_t> toSync_{0};  // committed_.size(), read without the lock while a syncer spins
    bool syncStopping_ = false;
    std::vector<std::thread> syncerThreads_;
    std::mutex fdMutex_;              // walFd_, walIno_, dbFd_, retiredFds_
    std::vector<int> retiredFds_;     // WAL descriptors replaced while a syncer may use them
    int walFd_ = -1;
    int dbFd_ = -1;            // the syncer's, once the WAL is checkpointed away
    int checkpointDbFd_ = -1;  // the checkpointer's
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
    std::atomic<uint64_t> backgroundCheckpoints_{0};
    std::atomic<uint64_t> backgroundCheckpointNanos_{0};
    std::atomic<uint64_t> maxBackgroundCheckpointNanos_{0};
    std::atomic<bool> closed_{false};
};

} // namespace br
