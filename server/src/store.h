#pragma once
// Storage backends behind one small interface. The economy rules (economy.cpp) are written once
// against `Tx`; SQLite and PostgreSQL run them with the same schema and the same semantics.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace br {

using Param = std::variant<int64_t, std::string>;

// Query results as text cells (NULL = nullopt), read back through typed accessors.
class Rows {
public:
    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    bool null(size_t r, size_t c) const { return !rows_.at(r).at(c).has_value(); }
    int64_t i(size_t r, size_t c) const;
    const std::string& s(size_t r, size_t c) const;
    std::vector<std::vector<std::optional<std::string>>>& raw() { return rows_; }

private:
    std::vector<std::vector<std::optional<std::string>>> rows_;
};

// One database transaction. SQL uses '?' placeholders (never inside literals); every value is bound.
class Tx {
public:
    virtual ~Tx() = default;
    virtual Rows query(std::string_view sql, std::initializer_list<Param> params = {}) = 0;
    // Runs a statement and returns the number of rows it changed.
    virtual int64_t exec(std::string_view sql, std::initializer_list<Param> params = {}) = 0;
    // " FOR UPDATE" where the dialect locks rows that way (PostgreSQL), "" for SQLite, whose write
    // transactions are serialised as a whole (BEGIN IMMEDIATE).
    virtual std::string_view forUpdate() const = 0;
};

// Thrown when the database cannot take the work now (locked, pool exhausted, connection lost):
// answered with HTTP 503 so that the client's request client retries.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Store {
public:
    virtual ~Store() = default;
    // Runs `fn` on a consistent read view, and returns once everything that view could show is on
    // disk: what a read finds may be sent to a client. `fn` may be run again on a transient failure.
    virtual void read(const std::function<void(Tx&)>& fn) { peek(fn); settle(); }
    // The same read without the wait: for checks whose findings are not sent anywhere (a token, or
    // whether a row exists before a write that decides again). Call settle() before sending any.
    virtual void peek(const std::function<void(Tx&)>& fn) = 0;
    // Waits until every write visible to reads so far is durable (a no-op where commits are
    // durable before they become visible).
    virtual void settle() {}
    // read() for a thread that must never wait (the event loop): runs `fn` and returns true when
    // everything its view could show is already on disk, so its findings may be sent at once.
    // Returns false, `fn` run or not, when the read would have to wait for an fsync, or always where
    // reads are network round trips (PostgreSQL): the caller then reads again with read() on a
    // thread that may wait. Never blocks on the disk or the network.
    virtual bool readWithoutWaiting(const std::function<void(Tx&)>& fn) {
        (void)fn;
        return false;
    }
    // Runs `fn` in one write transaction; when write() returns, the transaction is committed and on
    // disk (fsync). `fn` may be run again on a transient failure (PostgreSQL serialisation), so it
    // must assign its results, never accumulate them. An exception from `fn` rolls its work back.
    virtual void write(const std::function<void(Tx&)>& fn) = 0;
    // True where writeAlone() runs statements (PostgreSQL).
    virtual bool writesAlone() const { return false; }
    // A write that one statement of PostgreSQL's dialect makes atomically: where every statement
    // commits on its own (PostgreSQL), runs `sql` alone, outside any transaction, and returns its
    // rows once committed and durable: one round trip instead of a transaction's four. Returns
    // nullopt when it changed nothing because it met a unique key, or when the store has no such
    // path (SQLite, whose writer batches transactions anyway): the caller then makes the same
    // write with write().
    virtual std::optional<Rows> writeAlone(std::string_view sql, std::initializer_list<Param> params) {
        (void)sql;
        (void)params;
        return std::nullopt;
    }
    // Waits for writes in flight and closes the connections.
    virtual void close() = 0;
    virtual std::string describe() const = 0;
    // Counters for the log at shutdown ("" when the backend keeps none).
    virtual std::string describeStats() const { return ""; }
};

enum class SqliteSync {
    // SQLite's synchronous=FULL: every COMMIT fsyncs the WAL itself (one fsync per batch of jobs).
    Full,
    // synchronous=NORMAL for the COMMIT, and a syncer thread that fdatasyncs the WAL for every batch
    // that has been committed since its last fsync, while the writer already runs the next batch.
    // A caller is answered only after the fsync that covers its batch, and a read that may have seen
    // a batch waits for that batch's fsync too, so nothing not yet on disk ever leaves the server.
    Pipelined,
};

struct StoreOptions {
    int poolSize = 32;              // PostgreSQL connections
    int busyTimeoutMs = 5000;       // SQLite
    size_t maxBatch = 256;          // SQLite group commit: most write jobs in one transaction
    SqliteSync sqliteSync = SqliteSync::Pipelined;
};

// "sqlite:PATH" or "postgresql://..." / "postgres://..." / a libpq "key=value" string starting
// with "postgresql:". Creates the schema when missing.
std::unique_ptr<Store> openStore(const std::string& url, const StoreOptions& options = {});

} // namespace br
