#pragma once
// The HTTP/1.1 layer of bloomreap-server: an event loop (Boost.Beast over Asio) that holds every
// connection, reads requests under deadlines and limits, answers those it can without waiting
// (reads already on disk) itself, and hands every other complete request to a bounded pool of
// worker threads, where the database work runs. An idle or slow connection costs a little memory,
// never a thread.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access_log.h"

namespace br {

struct HttpLimits {
    int ioThreads = 0;                  // event-loop threads; 0: one per core the process may run on, at most 8
    int workerThreads = 256;            // threads that run requests (database work)
    int headerTimeoutSeconds = 5;       // from a request's first byte to the end of its header
    int bodyTimeoutSeconds = 10;        // from the end of the header to the end of the body
    int keepAliveTimeoutSeconds = 5;    // idle time allowed between two requests of a connection
    int writeTimeoutSeconds = 10;       // to send a reply to a client that reads slowly
    int maxConnections = 10000;         // open connections; past it a connection gets 503 and is closed
    size_t maxHeaderBytes = 8192;       // request line and header fields together
    size_t maxHeaderFields = 64;
    size_t maxBodyBytes = 64 * 1024;
    // Bodies over kSmallBodyBytes, summed over the connections that are reading one: past this a
    // newcomer's large body gets 503 before it is read (see HttpServer).
    size_t maxBodyBytesInFlight = 32 * 1024 * 1024;
    std::vector<std::string> trustedProxies;  // peers whose X-Forwarded-For is believed
};

struct HttpRequest {
    std::string method;                         // "GET", "POST" ...; HEAD: answered as GET, its body left out
    std::string path;                           // percent-decoded, without the query
    std::map<std::string, std::string> query;   // decoded; the first of repeated names
    std::string contentType;                    // "" when absent or sent more than once
    std::string acceptEncoding;                 // the Accept-Encoding header, "" when absent
    std::string body;
    std::string clientAddress;                  // the peer, or the client named by a trusted proxy
    std::chrono::steady_clock::time_point received;  // when the header was complete
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Runs on a worker thread; must not throw.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
// Runs on an event-loop thread, before the request would go to a worker: the reply, or nullopt to
// leave the request to the HttpHandler on a worker. Must neither throw nor wait (on the disk, the
// network or a busy lock): every other connection of its loop thread waits with it.
using InlineHandler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

// The JSON refusal `{"result":false,"reason":...}` with the given status.
HttpResponse refusalResponse(int status, const std::string& reason);

// Decodes %XX escapes (and '+' as a space when `plusIsSpace`); malformed escapes stay as they are.
std::string percentDecode(std::string_view s, bool plusIsSpace);
// Splits a request target into its decoded path and its query parameters.
void splitTarget(std::string_view target, std::string& path, std::map<std::string, std::string>& query);
// The client's address: the peer's, or, when the peer is a trusted proxy, the right-most address of
// X-Forwarded-For that is not itself a trusted proxy.
std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies);

// A body of at most this many bytes is read without asking the budget of bodies in flight: every
// body the game sends is far smaller, so only large ones can ever be refused for want of memory.
inline constexpr size_t kSmallBodyBytes = 4096;

class HttpServer {
public:
    // `withoutWaiting` may be empty: then every request goes to a worker.
    HttpServer(HttpLimits limits, HttpHandler handler, InlineHandler withoutWaiting, AccessLog& log);
    ~HttpServer();

    // Binds and listens on host:port (0: a free port); returns the port. Throws std::runtime_error.
    int bind(const std::string& host, int port);
    // Serves until stop(): then stops accepting, closes idle connections, finishes the requests in
    // flight (their replies carry "Connection: close") and returns.
    void run();
    // Safe from any thread, also before run().
    void stop();
    // How many replies the loop answered itself and the time workers spent putting theirs on the
    // wire ("" when nothing was sent).
    std::string describeStats() const;

private:
    struct Impl;
    friend struct Connection;
    std::unique_ptr<Impl> impl_;
};

} // namespace br
