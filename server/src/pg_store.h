#pragma once
// PostgreSQL store through libpqxx: a pool of connections shared by the worker threads. Each write
// runs in its own READ COMMITTED transaction that locks the account row first (SELECT ... FOR
// UPDATE), so the writes of one account are serialised across any number of server processes;
// unique keys (transaction ids, deal tokens, grant keys) catch the rest, and a transaction that
// loses such a race is run again. PostgreSQL's own group commit batches the WAL flushes of
// concurrent commits; synchronous_commit stays on, so a commit is durable before write() returns.
#include <condition_variable>
#include <mutex>

#include "store.h"

namespace br {

class PgConn;

class PgStore final : public Store {
public:
    PgStore(std::string url, const StoreOptions& options);
    ~PgStore() override;

    void peek(const std::function<void(Tx&)>& fn) override;
    void write(const std::function<void(Tx&)>& fn) override;
    bool writesAlone() const override { return true; }
    std::optional<Rows> writeAlone(std::string_view sql, std::initializer_list<Param> params) override;
    void close() override;
    std::string describe() const override;

private:
    std::unique_ptr<PgConn> acquire();
    void release(std::unique_ptr<PgConn> c);

    std::string url_;
    StoreOptions options_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<PgConn>> idle_;
    int open_ = 0;
    bool closed_ = false;
};

} // namespace br
