#pragma once
// Test support: the real bloomreap-server as a child process, request bodies built exactly as
// the game's client builds them, and a throw-away PostgreSQL cluster.
#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace brtest {

using nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The client's body: a preamble of two CR LF; per field "--" boundary CR LF, the disposition line,
// CR LF CR LF, the value and CR LF, except that the last value has no line end of its own and every
// CR LF inside it is deleted; then CR LF "--" boundary "--" CR LF. Each piece has its line ends
// (CR, LF, CR LF, LF CR) normalised to CR LF first.
std::string clientBody(const Fields& fields, const std::string& boundary);
// The boundary the client makes: "MPFD-" and 40 hex digits of a SHA-1.
std::string clientBoundary();
// The standard form (what curl sends): no preamble, every value followed by CR LF.
std::string standardBody(const Fields& fields, const std::string& boundary);

struct Reply {
    int status = 0;  // -1 when no HTTP reply came
    std::string body;
    std::map<std::string, std::string> headers;
    json j() const;  // the body as JSON (null when it is not)
};

class Server {
public:
    // Starts build/server/bloomreap-server --port 0 --data DIR [extra args] and reads its first line.
    explicit Server(const std::vector<std::string>& extraArgs = {}, const std::string& dataDir = "");
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    const std::string& base() const { return base_; }       // http://127.0.0.1:PORT/side/bloomreap/
    const std::string& path() const { return path_; }       // /side/bloomreap/
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::string& dataDir() const { return dataDir_; }
    pid_t pid() const { return pid_; }

    // POST a multipart body built by the client's algorithm.
    Reply post(const std::string& endpoint, const Fields& fields) const;
    // POST anything.
    Reply postRaw(const std::string& endpoint, const std::string& body, const std::string& contentType) const;
    Reply get(const std::string& pathAndQuery) const;  // relative to path()
    Reply request(const std::string& method, const std::string& pathAndQuery, const std::string& body = "",
                  const std::string& contentType = "") const;

    // SIGTERM and wait; returns the exit status (or -1).
    int stop(int timeoutMs = 20000);
    std::string readLog() const;
    // The log's error lines (after a short wait for the log writer).
    std::string errorLines() const;

private:
    pid_t pid_ = -1;
    std::string base_, path_, host_, dataDir_;
    int port_ = 0;
    bool ownDir_ = false;
};

// Runs `bloomreap-server admin ...`; returns the exit status and fills `out` with stdout.
int admin(const std::vector<std::string>& args, std::string& out);

// A PostgreSQL cluster in a temporary folder, started with initdb/pg_ctl from /usr/lib/postgresql
// (as the `postgres` user through runuser when running as root). url() is empty when none could be
// started; why() says what went wrong.
class PgCluster {
public:
    static PgCluster& instance();
    const std::string& url() const { return url_; }
    const std::string& why() const { return why_; }
    // A fresh database in the cluster; returns its URL.
    std::string createDatabase(const std::string& name);
    ~PgCluster();

private:
    PgCluster();
    std::string dir_, bin_, url_, why_;
    int port_ = 0;
    bool started_ = false;
};

std::string makeTempDir(const std::string& prefix);
std::string sha256Hex(const std::string& s);
std::string randomHex(size_t bytes);

} // namespace brtest
