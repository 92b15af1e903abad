/*
 * Runs SQL callbacks and single statements against PostgreSQL over a bounded set of reusable
 * connections. A call takes a connection from acquire(), wraps it in a PgTx that prepares and runs
 * each statement, and gives it back through release() or, if the link broke, drops it and frees
 * its slot. open_ counts idle, lent and still connecting connections together, so each path out of
 * a call must settle it exactly once; mutex_ guards it with idle_ and closed_. Callbacks may run
 * more than once, so they must tolerate repetition.
 */
#include "pg_store.h"

#include <pqxx/pqxx>

#include <chrono>
#include <unordered_map>

#include "schema.h"

namespace br {

namespace {
// '?' placeholders to '$1', '$2', ... (our SQL never has '?' inside literals).
std::string toDollar(std::string_view sql) {
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2"; numbering follows position, so params must be
    // given in the order of the marks.
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (char c : sql) {
        if (c == '?') out += "$" + std::to_string(++n);
        else out.push_back(c);
    }
    return out;
}

// Shared by all connections, so one SQL text has the same statement name on each of them. Entries
// are not removed: keep values in params rather than in the text, or the map grows with each new
// value.
std::mutex gNamesMutex;
std::unordered_map<std::string, std::string> gNames;  // SQL text -> statement name

const std::string& statementName(std::string_view sql) {
    std::lock_guard lock(gNamesMutex);
    auto it = gNames.find(std::string(sql));
    if (it != gNames.end()) return it->second;
    // The returned reference outlives the lock: unordered_map keeps its elements in place when it
    // rehashes, and nothing here erases or changes one.
    return gNames.emplace(std::string(sql), "s" + std::to_string(gNames.size() + 1)).first->second;
}
} // namespace

// One session plus the record of what was prepared on it. PostgreSQL keeps prepared statements per
// session, so the record has to end with the connection; a replacement starts empty and prepares
// again on first use.
class PgConn {
public:
    explicit PgConn(const std::string& url) : conn(url) {}
    pqxx::connection conn;
    std::unordered_map<std::string, bool> prepared;  // statement name -> prepared on this connection

    const std::string& prepare(std::string_view sql) {
        const std::string& name = statementName(sql);
        if (!prepared.count(name)) {
            // Recorded only after prepare succeeds; a statement that failed to prepare is tried
            // afresh next time.
            conn.prepare(name, toDollar(sql));
            prepared.emplace(name, true);
        }
        return name;
    }
};

namespace {
class PgTx final : public Tx {
public:
    PgTx(PgConn& c, pqxx::transaction_base& t) : c_(c), t_(t) {}

    Rows query(std::string_view sql, std::initializer_list<Param> params) override {
        pqxx::result r = run(sql, params);
        Rows rows;
        auto& out = rows.raw();
        out.reserve(r.size());
        for (const auto& row : r) {
            auto& o = out.emplace_back();
            o.reserve(row.size());
            for (const auto& f : row) {
                // NULL becomes nullopt, which keeps it distinct from an empty string.
                if (f.is_null()) o.emplace_back(std::nullopt);
                else o.emplace_back(std::string(f.c_str(), f.size()));
            }
        }
        return rows;
    }
    int64_t exec(std::string_view sql, std::initializer_list<Param> params) override {
        return run(sql, params).affected_rows();
    }
    std::string_view forUpdate() const override { return " FOR UPDATE"; }

private:
    pqxx::result run(std::string_view sql, std::initializer_list<Param> params) {
        const std::string& name = c_.prepare(sql);
        std::vector<std::string> values;
        values.reserve(params.size());
        for (const Param& p : params) {
            // Numbers travel as decimal text, and the order of values must match $1, $2, ... in
            // the prepared statement.
            if (auto* n = std::get_if<int64_t>(&p)) values.push_back(std::to_string(*n));
            else values.push_back(std::get<std::string>(p));
        }
        return t_.exec_prepared(name, pqxx::prepare::make_dynamic_params(values));
    }

    PgConn& c_;
    pqxx::transaction_base& t_;
};
} // namespace

PgStore::PgStore(std::string url, const StoreOptions& options) : url_(std::move(url)), options_(options) {
    if (url_.rfind("postgres:", 0) == 0) url_ = "postgresql:" + url_.substr(9);
    auto c = std::make_unique<PgConn>(url_);
    // Counted by hand because this connection does not come from acquire(); release() below then
    // files it as the first idle one.
    ++open_;
    {
        pqxx::work w(c->conn);
        // Several processes may start at once against one database.
        w.exec("SELECT pg_advisory_xact_lock(7461232)");
        // Runs at each start, under the advisory lock, which PostgreSQL drops when this
        // transaction ends. A version row already present is left as it is.
        for (const auto& ddl : postgresSchema()) w.exec(ddl);
        w.exec_params("INSERT INTO meta (meta_key, meta_value) VALUES ('schema_version', $1) ON CONFLICT DO NOTHING",
                      std::to_string(kSchemaVersion));
        w.commit();
    }
    release(std::move(c));
}

PgStore::~PgStore() { close(); }

std::string PgStore::describe() const {
    // Never print credentials: keep the scheme and what follows the last '@' or '/'.
    auto at = url_.rfind('@');
    if (at != std::string::npos) return "postgresql://…@" + url_.substr(at + 1);
    return "postgresql";
}

std::unique_ptr<PgConn> PgStore::acquire() {
    std::unique_lock lock(mutex_);
    // One deadline for the whole call: being woken and losing the connection to another thread
    // does not restart the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.busyTimeoutMs);
    while (true) {
        if (closed_) throw StoreUnavailable("store closed");
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
        if (open_ < options_.poolSize) {
            // The slot is claimed before unlocking, so other threads cannot exceed poolSize while
            // this one connects, and the slow connect does not hold them up.
            ++open_;
            lock.unlock();
            try {
                return std::make_unique<PgConn>(url_);
            } catch (const std::exception& e) {
                lock.lock();
                // Gives the claimed slot back and wakes a waiter, which may now try to connect
                // itself.
                --open_;
                cv_.notify_one();
                throw StoreUnavailable(std::string("cannot connect to PostgreSQL: ") + e.what());
            }
        }
        if (cv_.wait_until(lock, deadline) == std::cv_status::timeout)
            throw StoreUnavailable("no database connection free");
    }
}

void PgStore::release(std::unique_ptr<PgConn> c) {
    std::lock_guard lock(mutex_);
    // A closed store or a dead connection is dropped rather than pooled, which frees its slot.
    // Either way one waiter can proceed, hence the notify in both cases.
    if (c && !closed_ && c->conn.is_open()) idle_.push_back(std::move(c));
    else --open_;
    cv_.notify_one();
}

void PgStore::peek(const std::function<void(Tx&)>& fn) {
    for (int attempt = 0;; ++attempt) {
        auto c = acquire();
        try {
            {
                // No BEGIN is sent, so each statement of fn stands alone and two reads may see
                // different committed states.
                pqxx::nontransaction n(c->conn);
                PgTx tx(*c, n);
                fn(tx);
            }  // the transaction object ends before the connection goes back to the pool
            release(std::move(c));
            return;
        } catch (const pqxx::broken_connection& e) {
            { std::lock_guard lock(mutex_); --open_; cv_.notify_one(); }
            // A connection lost on the first run gets one more run on another connection; fn then
            // starts from the beginning.
            if (attempt >= 1) throw StoreUnavailable(e.what());
        } catch (...) {
            release(std::move(c));
            throw;
        }
    }
}

void PgStore::write(const std::function<void(Tx&)>& fn) {
    for (int attempt = 0;; ++attempt) {
        auto c = acquire();
        bool committing = false;
        try {
            {
                pqxx::work w(c->conn);
                PgTx tx(*c, w);
                fn(tx);
                // Set just before commit to tell a link lost during fn, where nothing was
                // committed and a rerun is possible, from one lost during commit, where the
                // outcome is unknown and a rerun could apply the write twice.
                committing = true;
                w.commit();
            }  // the transaction object ends before the connection goes back to the pool
            release(std::move(c));
            return;
        } catch (const pqxx::in_doubt_error& e) {
            { std::lock_guard lock(mutex_); --open_; cv_.notify_one(); }
            throw StoreUnavailable(e.what());  // the client retries with the same key: idempotent
        } catch (const pqxx::broken_connection& e) {
            { std::lock_guard lock(mutex_); --open_; cv_.notify_one(); }
            if (committing || attempt >= 1) throw StoreUnavailable(e.what());
        } catch (const pqxx::transaction_rollback& e) {
            release(std::move(c));
            // Covers serialization failures and deadlocks. Attempts count from 0, so the ninth
            // failed run is the last; the count is shared with the other retry cases.
            if (attempt >= 8) throw StoreUnavailable(e.what());
        } catch (const pqxx::unique_violation& e) {
            // Lost a race for a key another transaction inserted: run again, it will see that row.
            release(std::move(c));
            if (attempt >= 8) throw;
        } catch (...) {
            release(std::move(c));
            throw;
        }
    }
}

std::optional<Rows> PgStore::writeAlone(std::string_view sql, std::initializer_list<Param> params) {
    auto c = acquire();
    try {
        std::optional<Rows> rows;
        {
            // Outside a transaction the statement commits by itself, its WAL flushed before the
            // reply (synchronous_commit), and a statement that fails changes nothing.
            pqxx::nontransaction n(c->conn);
            PgTx tx(*c, n);
            rows = tx.query(sql, params);
        }
        release(std::move(c));
        return rows;
    } catch (const pqxx::unique_violation&) {
        release(std::move(c));
        // nullopt means a unique key already existed, unlike a Rows without rows. There is no
        // rerun here: the caller decides what a duplicate means.
        return std::nullopt;
    } catch (const pqxx::broken_connection& e) {
        // Committed or not: the client's retry with the same key finds out.
        { std::lock_guard lock(mutex_); --open_; cv_.notify_one(); }
        throw StoreUnavailable(e.what());
    } catch (...) {
        release(std::move(c));
        throw;
    }
}

void PgStore::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Only idle connections are subtracted; lent ones are subtracted as they come back, since
    // release() sees closed_. A second close() finds idle_ empty and changes nothing.
    open_ -= static_cast<int>(idle_.size());
    idle_.clear();
    // Wakes all waiters in acquire(), which then see closed_ and throw instead of waiting out
    // their deadline.
    cv_.notify_all();
}

} // namespace br
