#pragma once
// A programmable HTTP/1.1 server on a loopback port chosen at run time, for tests and benchmarks.
//
// Each connection gets a thread of its own; every complete request (head plus Content-Length bytes
// of body) is recorded and handed to the handler, which decides the reply: an answer, a connection
// dropped without one, or a connection held open without one until the server stops (the transport
// faults a real server never makes on purpose). A raw reply is sent byte for byte as it stands.
// Handler calls never overlap, so a handler may keep plain state.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace loopback {

struct Request {
    std::string method;
    std::string target;  // as the request line has it
    std::string path;    // the target up to its query
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string raw;  // the whole request, head and body
    // The header's value, "" when it is missing; the name in any case.
    std::string header(const std::string& name) const;
};

struct Reply {
    enum class Action { Answer, Drop, Hold };
    Action action = Action::Answer;
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
    std::string raw;         // when not empty, sent instead of status, headers and body
    // When not empty, sent after the reply again and again until the client closes the connection
    // or the server stops: an endless body (raw holds the head, e.g. a chunked one).
    std::string repeat;
    bool keepAlive = false;  // leave the connection open for the client's next request

    static Reply answer(int status, std::string body) {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static Reply drop() { return withAction(Action::Drop); }
    static Reply hold() { return withAction(Action::Hold); }

private:
    static Reply withAction(Action action) {
        Reply r;
        r.action = action;
        return r;
    }
};

class Server {
public:
    // Decides the reply to the n-th request (0-based) that reached this server.
    using Handler = std::function<Reply(const Request& request, int n)>;

    struct Options {
        bool keepRequests = true;  // false: requests() stays empty (long benchmark runs)
    };

    // Without a handler every request gets an empty 200.
    explicit Server(Handler handler = {}) : Server(std::move(handler), Options{}) {}
    Server(Handler handler, Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void setHandler(Handler handler);
    int port() const { return port_; }
    // "http://127.0.0.1:PORT", and that followed by a path that starts with "/".
    std::string origin() const;
    std::string url(const std::string& path) const { return origin() + path; }

    std::vector<Request> requests() const;
    int requestCount() const { return requestCount_; }
    int connections() const { return connections_; }
    // Bytes of `repeat` the clients took before they closed their connections.
    int64_t bytesRepeated() const { return bytesRepeated_; }

private:
    void acceptLoop();
    void serve(int fd);

    Options options_;
    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::mutex handlerMutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    Handler handler_;
    std::vector<std::thread> threads_;
    std::set<int> open_;
    std::vector<Request> requests_;
    std::atomic<int> requestCount_{0};
    std::atomic<int> connections_{0};
    std::atomic<int64_t> bytesRepeated_{0};
};

// The fields of a multipart/form-data body by name, in their order; empty for other bodies.
std::multimap<std::string, std::string> multipartFields(const std::string& contentType, const std::string& body);

// A loopback port nobody listens on (bound once, then released).
int closedPort();

} // namespace loopback
