#include "http_server.h"

#include <sched.h>
#include <sys/resource.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "fields.h"

namespace br {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

HttpResponse refusalResponse(int status, const std::string& reason) {
    HttpResponse r;
    r.status = status;
    r.body = refusal(reason).dump();
    return r;
}

std::string percentDecode(std::string_view s, bool plusIsSpace) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else if (s[i] == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

void splitTarget(std::string_view target, std::string& path, std::map<std::string, std::string>& query) {
    size_t q = target.find('?');
    path = percentDecode(target.substr(0, q), false);
    if (q == std::string_view::npos) return;
    std::string_view rest = target.substr(q + 1);
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos) rest = rest.substr(0, hash);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        std::string key = percentDecode(pair.substr(0, eq), true);
        std::string value = eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1), true);
        query.emplace(std::move(key), std::move(value));
    }
}

std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
    auto trusted = [&](std::string_view a) {
        for (const auto& p : trustedProxies)
            if (p == a) return true;
        return false;
    };
    if (forwardedFor.empty() || !trusted(peer)) return peer;
    std::string client = peer;
    // Right to left: each trusted hop vouches for the address before it.
    while (!forwardedFor.empty()) {
        size_t comma = forwardedFor.rfind(',');
        std::string_view hop = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        while (!hop.empty() && (hop.front() == ' ' || hop.front() == '\t')) hop.remove_prefix(1);
        while (!hop.empty() && (hop.back() == ' ' || hop.back() == '\t')) hop.remove_suffix(1);
        boost::system::error_code ec;
        auto addr = net::ip::make_address(std::string(hop), ec);
        if (ec) break;  // not an address: believe nothing further left
        client = addr.to_string();
        if (!trusted(client)) break;
    }
    return client;
}

namespace {

// A bounded set of threads that run requests; the queue holds at most one job per open connection.
// A job goes to the thread that became idle last, so that under a light load the same few threads
// (their stacks and caches warm) serve everything and the others sleep: 32 busy clients got a
// quarter more sign-ins a second than with the 256 threads woken in turn.
class WorkerPool {
public:
    explicit WorkerPool(int threads) {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
    }
    ~WorkerPool() { join(); }
    void post(std::function<void()> job) {
        Idle* worker = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                worker = idle_.back();
                idle_.pop_back();
                worker->job = std::move(job);
            } else {
                jobs_.push_back(std::move(job));
                ++queued_;
            }
        }
        if (worker) worker->wake.notify_one();
    }
    // True when no job waits for a thread.
    bool idle() const { return queued_.load(std::memory_order_relaxed) == 0; }
    // Runs what is queued, then ends the threads.
    void join() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (Idle* w : idle_) w->wake.notify_one();
        }
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
    }

private:
    // A thread waiting for work: post() hands it a job directly.
    struct Idle {
        std::condition_variable wake;
        std::function<void()> job;
    };

    void loop() {
        Idle me;
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                if (!jobs_.empty()) {
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                    --queued_;
                } else {
                    if (stopping_) return;
                    idle_.push_back(&me);
                    me.wake.wait(lock, [&] { return me.job || stopping_; });
                    if (!me.job) {  // stopping: leave the stack of idle threads
                        idle_.erase(std::find(idle_.begin(), idle_.end(), &me));
                        continue;  // runs what is still queued, else ends
                    }
                    job = std::move(me.job);
                    me.job = nullptr;
                }
            }
            job();
        }
    }
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    std::vector<Idle*> idle_;  // the last to become idle at the back
    std::atomic<size_t> queued_{0};
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }

// How long a worker waits for a busy client's next request, and how many it serves in a row.
constexpr int kWorkerWaitMs = 1;
constexpr int kMostServedOnWorker = 100;

// A reply as it goes on the wire. `head`: the answer to a HEAD request (its length, not its body).
std::string serialize(const HttpResponse& r, unsigned version, bool keepAlive, bool head) {
    std::string out;
    out.reserve(160 + r.body.size());
    out += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    out += std::to_string(r.status);
    out += ' ';
    auto reason = http::obsolete_reason(static_cast<http::status>(r.status));
    out.append(reason.data(), reason.size());
    out += "\r\nContent-Type: ";
    out += r.contentType;
    out += "\r\nContent-Length: ";
    out += std::to_string(r.body.size());
    out += "\r\n";
    for (const auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
    if (version == 10 && keepAlive) out += "Connection: keep-alive\r\n";
    if (version != 10 && !keepAlive) out += "Connection: close\r\n";
    out += "\r\n";
    if (!head) out += r.body;
    return out;
}

// The event loops to run: as configured, or one per core this process may run on (its affinity: a
// server pinned to some cores counts those), at most kMostDefaultLoops. Past about eight loops, with
// the clients' load on the same machine, sign-ins got slower, not faster (15 loops on 15 cores: a
// tenth fewer than 8 in alternating runs), since every loop thread beyond the busy ones only adds
// wake-ups and contention on SQLite's shared-memory lock.
constexpr int kMostDefaultLoops = 8;
int loopThreads(int configured) {
    if (configured > 0) return configured;
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) cores = CPU_COUNT(&set);
    return std::min(cores, kMostDefaultLoops);
}

// Lets the process hold as many sockets as the hard limit allows (each connection is one).
void raiseFileLimit() {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
}

} // namespace

struct Connection;

struct HttpServer::Impl {
    Impl(HttpLimits l, HttpHandler h, InlineHandler w, AccessLog& lg)
        : limits(std::move(l)), handler(std::move(h)), withoutWaiting(std::move(w)), log(lg), ioc(1), acceptor(ioc),
          retryTimer(ioc) {
        for (int i = 1; i < loopThreads(limits.ioThreads); ++i) moreLoops.push_back(std::make_unique<net::io_context>(1));
    }

    HttpLimits limits;
    HttpHandler handler;
    InlineHandler withoutWaiting;
    AccessLog& log;
    // One event loop per io thread, each run by its own thread; `ioc` also holds the acceptor. A
    // connection stays on the loop it was given, so its handlers never meet another thread's on a
    // lock, and one wake-up of a loop serves every connection of it that is ready.
    net::io_context ioc;
    std::vector<std::unique_ptr<net::io_context>> moreLoops;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> loopGuards;  // until stop
    size_t nextLoop = 0;  // the acceptor's handler only
    tcp::acceptor acceptor;
    net::steady_timer retryTimer;
    std::unique_ptr<WorkerPool> pool;
    std::atomic<bool> stopping{false};
    std::atomic<bool> acceptorClosed{false};
    std::atomic<int> open{0};
    std::atomic<size_t> bodyBytesInFlight{0};  // reserved by the connections reading a large body
    std::atomic<uint64_t> repliesSent{0}, sendNanos{0};  // by workers: serialising and send()
    std::atomic<uint64_t> answeredOnLoop{0}, declinedOnLoop{0};  // tried without waiting: answered, left to a worker

    std::mutex connectionsMutex;
    std::unordered_set<Connection*> connections;

    void accept();
    void onStop();
    // The loops in turn, for each new connection.
    net::io_context& loopForNext() {
        size_t i = nextLoop++ % (moreLoops.size() + 1);
        return i == 0 ? ioc : *moreLoops[i - 1];
    }
};

// One client connection. Its reads, writes and deadlines run on the connection's event loop (one thread); a complete
// request is answered there when the InlineHandler can do it without waiting, else it runs on the
// worker pool, which sends the reply and hands the connection back to its loop.
struct Connection : std::enable_shared_from_this<Connection> {
    enum class State { Idle, Reading, Working, Writing, Closing };

    Connection(HttpServer::Impl& s, tcp::socket socket)
        : srv(s), stream(std::move(socket)), buffer(s.limits.maxHeaderBytes + s.limits.maxBodyBytes + 65536) {
        boost::system::error_code ec;
        auto ep = stream.socket().remote_endpoint(ec);
        if (!ec) peer = ep.address().to_string();
        stream.socket().set_option(tcp::no_delay(true), ec);
        ++srv.open;
    }
    ~Connection() {
        releaseBody();
        --srv.open;
    }

    void start() {
        {
            std::lock_guard lock(srv.connectionsMutex);
            srv.connections.insert(this);
        }
        registered = true;
        if (srv.stopping) return close();
        waitForRequest();
    }

    void unregister() {
        if (!registered) return;
        std::lock_guard lock(srv.connectionsMutex);
        srv.connections.erase(this);
        registered = false;
    }

    // Between requests: wait for the first byte under the keep-alive deadline. The socket is
    // watched without a read (a read now would only find nothing, since the client is reading
    // our reply), and a request that comes whole in its first bytes, as a busy client's does, is
    // taken at once; anything else is read under the header and body deadlines.
    void waitForRequest() {
        if (buffer.size() > 0) {
            // Pipelined: the next request is here already. Posted, so that a long burst is served
            // one request per handler instead of by a recursion as deep as the burst.
            return net::post(stream.get_executor(), [self = shared_from_this()] {
                if (self->takeWholeRequest()) return self->dispatch();
                self->readHeader();
            });
        }
        if (srv.stopping) return close();
        if (buffer.capacity() > 16384) buffer.shrink_to_fit();  // idle connections stay small
        state = State::Idle;
        idleSince = Clock::now();
        armIdleTimer();
        watchSocket();
    }

    void watchSocket() {
        stream.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            self->onReadable(ec);
        });
    }

    void onReadable(beast::error_code ec) {
        if (ec || state != State::Idle) return close();  // closed by the idle deadline, or stopping
        auto space = buffer.prepare(4096);
        ssize_t n = ::recv(stream.socket().native_handle(), space.data(), space.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return watchSocket();  // still idle
        if (n <= 0) return close();  // the client went away
        buffer.commit(static_cast<size_t>(n));
        if (takeWholeRequest()) return dispatch();
        readHeader();
    }

    // The keep-alive deadline without a timer operation per request: one wait at a time, which
    // closes the connection if it has been idle that long by then, and else waits for the rest.
    void armIdleTimer() {
        if (idleTimerArmed) return;
        idleTimerArmed = true;
        idleTimer.expires_at(idleSince + std::chrono::seconds(srv.limits.keepAliveTimeoutSeconds));
        idleTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
            self->idleTimerArmed = false;
            if (ec || self->state != State::Idle) return;  // closed, or busy: armed again once idle
            if (Clock::now() >= self->idleSince + std::chrono::seconds(self->srv.limits.keepAliveTimeoutSeconds))
                return self->close();
            self->armIdleTimer();
        });
    }

    void readHeader() {
        state = State::Reading;
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(srv.limits.maxHeaderBytes));
        parser->body_limit(srv.limits.maxBodyBytes);
        // One deadline for the whole header, however slowly its bytes trickle in.
        stream.expires_after(std::chrono::seconds(srv.limits.headerTimeoutSeconds));
        http::async_read_header(stream, buffer, *parser, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->onHeader(ec);
        });
    }

    // The checks of a complete header beyond the parser's own: 0 when it may be served, else the
    // refusal's status (and `reason`).
    int checkHeader(std::string& reason) const {
        const auto& req = parser->get();
        size_t fields = 0, lengths = 0;
        for (const auto& f : req) {
            ++fields;
            if (f.name() == http::field::content_length) ++lengths;
        }
        auto refusal = [&](int status, const char* why) {
            reason = why;
            return status;
        };
        if (fields > srv.limits.maxHeaderFields) return refusal(431, "too many header fields");
        if (auto enc = req[http::field::content_encoding]; !enc.empty() && !beast::iequals(enc, "identity"))
            return refusal(415, "content encoding not supported");
        if (auto te = req[http::field::transfer_encoding]; !te.empty() && !beast::iequals(te, "chunked"))
            return refusal(400, "transfer encoding not supported");
        if (lengths > 1) return refusal(400, "bad request");
        return 0;
    }

    void onHeader(beast::error_code ec) {
        if (ec) return refuseReadError(ec, "header");
        std::string reason;
        if (int status = checkHeader(reason)) return refuse(status, reason);
        auto& req = parser->get();
        if (parser->is_done()) return dispatch();
        if (!reserveBody()) return refuse(503, "server busy, try again", true);
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            // The client waits for this before it sends the body.
            auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, req.version());
            stream.expires_after(std::chrono::seconds(srv.limits.writeTimeoutSeconds));
            http::async_write(stream, *cont, [self = shared_from_this(), cont](beast::error_code wec, size_t) {
                if (wec) return self->close();
                self->readBody();
            });
            return;
        }
        readBody();
    }

    // A large body (over kSmallBodyBytes, as announced, or any chunked one, up to the cap) is held
    // in memory while it arrives: it takes its size from the server's budget of bodies in flight
    // first, so that ten thousand connections part-way through a body cannot use gigabytes.
    bool reserveBody() {
        auto length = parser->content_length();
        size_t need = length ? static_cast<size_t>(*length) : srv.limits.maxBodyBytes;
        if (need <= kSmallBodyBytes) return true;
        size_t before = srv.bodyBytesInFlight.fetch_add(need);
        if (before + need > srv.limits.maxBodyBytesInFlight) {
            srv.bodyBytesInFlight.fetch_sub(need);
            return false;
        }
        bodyReserved = need;
        return true;
    }
    void releaseBody() {
        if (bodyReserved == 0) return;
        srv.bodyBytesInFlight.fetch_sub(bodyReserved);
        bodyReserved = 0;
    }

    void readBody() {
        stream.expires_after(std::chrono::seconds(srv.limits.bodyTimeoutSeconds));
        http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->refuseReadError(ec, "body");
            self->dispatch();
        });
    }

    void refuseReadError(beast::error_code ec, const char* part) {
        if (ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::connection_reset ||
            ec == net::error::operation_aborted)
            return close();  // the client went away
        if (ec == beast::error::timeout) {
            // The stream has closed the socket already: a slow client gets no reply, only the log sees it.
            srv.log.note(std::string("closed a connection whose request ") + part + " was too slow");
            return close();
        }
        if (ec == http::error::header_limit) return refuse(431, "request header too large");
        if (ec == http::error::body_limit) return refuse(413, "request body too large");
        if (ec == http::error::partial_message) return close();
        refuse(400, "bad request");
    }

    // The parsed request, for the handler; notes what its reply needs (keep-alive, version, HEAD).
    std::shared_ptr<HttpRequest> takeRequest() {
        auto& msg = parser->get();
        auto req = std::make_shared<HttpRequest>();
        req->method = std::string(msg.method_string());
        head = msg.method() == http::verb::head;
        splitTarget(view(msg.target()), req->path, req->query);
        size_t types = 0;
        for (const auto& f : msg)
            if (f.name() == http::field::content_type) {
                ++types;
                req->contentType = std::string(f.value());
            }
        if (types > 1) req->contentType.clear();
        req->acceptEncoding = std::string(msg[http::field::accept_encoding]);
        req->body = std::move(msg.body());
        req->clientAddress = clientAddress(peer, view(msg["X-Forwarded-For"]), srv.limits.trustedProxies);
        req->received = Clock::now();
        keepAlive = msg.keep_alive();
        version = msg.version();
        parser.reset();
        releaseBody();
        return req;
    }

    void dispatch() {
        state = State::Working;
        stream.expires_never();
        auto req = takeRequest();
        if (srv.withoutWaiting) {
            std::optional<HttpResponse> res;
            try {
                res = srv.withoutWaiting(*req);
            } catch (...) {  // it answers its own errors; a worker runs the request the usual way
            }
            if (res) {
                srv.answeredOnLoop.fetch_add(1, std::memory_order_relaxed);
                bool keep = keepAlive && !srv.stopping;
                auto wire = std::make_shared<std::string>(serialize(*res, version, keep, head));
                return afterSend(wire, sendNow(*wire), keep);
            }
            srv.declinedOnLoop.fetch_add(1, std::memory_order_relaxed);
        }
        // The guard keeps the event loop running while the request is on the pool (at shutdown
        // nothing else may be left for it to wait on).
        srv.pool->post([self = shared_from_this(), req = std::move(req), guard = net::make_work_guard(stream.get_executor())] {
            self->serveOnWorker(*req);
        });
    }

    // Puts as much of a reply on the wire as the socket takes at once (the usual small reply fits
    // its buffer whole): the bytes sent, or -1 when the connection failed.
    ssize_t sendNow(const std::string& wire) {
        ssize_t n = ::send(stream.socket().native_handle(), wire.data(), wire.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return n;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    }

    // On the loop, after sendNow: the rest of the reply under the write deadline, then the next request.
    void afterSend(const std::shared_ptr<std::string>& wire, ssize_t sent, bool keep) {
        if (sent < 0) return close();
        if (static_cast<size_t>(sent) == wire->size()) return afterWrite({}, keep);
        sendWire(wire, static_cast<size_t>(sent), keep);
    }

    HttpResponse run(const HttpRequest& req) {
        try {
            return srv.handler(req);
        } catch (...) {  // the handler answers its own errors; this is the last resort
            return refusalResponse(500, "server error");
        }
    }

    // Nothing else touches the socket while its request is on the pool, so the worker sends the
    // reply itself (the usual small reply fits the socket's buffer at once), serves the next
    // request too when it follows at once (see nextRequestArrived), and leaves the event loop only
    // the rest of a reply, if any, and the wait for the next request.
    void serveOnWorker(const HttpRequest& first) {
        HttpResponse res = run(first);
        for (int served = 1;; ++served) {
            bool keep = keepAlive && !srv.stopping;
            auto t0 = Clock::now();
            auto wire = std::make_shared<std::string>(serialize(res, version, keep, head));
            ssize_t sent = sendNow(*wire);
            srv.repliesSent.fetch_add(1, std::memory_order_relaxed);
            srv.sendNanos.fetch_add(
                static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count()),
                std::memory_order_relaxed);
            if (sent != static_cast<ssize_t>(wire->size()) || !keep || served >= kMostServedOnWorker ||
                !nextRequestArrived()) {
                net::post(stream.get_executor(),
                          [self = shared_from_this(), wire, sent, keep] { self->afterSend(wire, sent, keep); });
                return;
            }
            res = run(*takeRequest());
        }
    }

    // A busy client sends its next request a moment after its reply. While no other request waits
    // for a worker, the worker waits that moment (kWorkerWaitMs at most) and takes the request if it
    // has come whole and passes the header checks: that spares a hand-over to the loop and back.
    // Anything else (nothing yet, half a request, one to refuse) is left in the buffer for the loop,
    // which reads it again under its deadlines.
    bool nextRequestArrived() {
        if (!srv.pool->idle()) return false;
        int fd = stream.socket().native_handle();
        if (buffer.size() == 0) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kWorkerWaitMs) <= 0 || !(p.revents & POLLIN)) return false;
            auto space = buffer.prepare(4096);
            ssize_t n = ::recv(fd, space.data(), space.size(), MSG_DONTWAIT);
            if (n <= 0) return false;  // the end or an error: the loop's read meets it again
            buffer.commit(static_cast<size_t>(n));
        }
        return takeWholeRequest();
    }

    // Parses a request from what the buffer holds, if it is there whole and passes the header
    // checks; else leaves the buffer as it is (for readHeader, which reads it again under the
    // deadlines and refuses what must be refused) and returns false.
    bool takeWholeRequest() {
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(srv.limits.maxHeaderBytes));
        parser->body_limit(srv.limits.maxBodyBytes);
        parser->eager(true);
        beast::error_code ec;
        size_t used = 0;
        auto data = buffer.data();
        while (!parser->is_done()) {
            size_t n = parser->put(net::buffer(static_cast<const char*>(data.data()) + used, data.size() - used), ec);
            used += n;
            if (ec || n == 0) break;
        }
        std::string reason;
        if (ec || !parser->is_done() || checkHeader(reason) != 0) {
            parser.reset();
            return false;
        }
        buffer.consume(used);
        return true;
    }

    // Sends a reply from the loop.
    void write(const HttpResponse& r, bool closeAfter) {
        bool keep = keepAlive && !closeAfter && !srv.stopping;
        sendWire(std::make_shared<std::string>(serialize(r, version, keep, head)), 0, keep);
    }

    // Sends what is left of a reply (from byte `sent` on) under the write deadline.
    void sendWire(std::shared_ptr<std::string> wire, size_t sent, bool keep) {
        state = State::Writing;
        stream.expires_after(std::chrono::seconds(srv.limits.writeTimeoutSeconds));
        net::async_write(stream, net::buffer(wire->data() + sent, wire->size() - sent),
                         [self = shared_from_this(), wire, keep](beast::error_code ec, size_t) {
                             self->afterWrite(ec, keep);
                         });
    }

    void afterWrite(beast::error_code ec, bool keep) {
        if (ec) return close();
        if (!keep) return lingerAndClose();
        parser.reset();
        waitForRequest();
    }

    // A refusal ends the connection: what follows in the stream cannot be trusted. `retryLater`:
    // the refusal is for now only (503, Retry-After).
    void refuse(int status, const std::string& reason, bool retryLater = false) {
        std::string method = "-", path = "-";
        if (parser) {
            method = std::string(parser->get().method_string());
            auto target = parser->get().target();
            path = std::string(target.substr(0, std::min<size_t>(target.find('?'), 200)));
        }
        srv.log.request(method, path, status, 0, 0, peer);
        if (parser) version = parser->get().version();
        head = false;
        HttpResponse r = refusalResponse(status, reason);
        if (retryLater) r.headers.emplace_back("Retry-After", "1");
        write(r, true);
    }

    // After the last reply, read (and drop) what the client still sends for a moment, so that
    // closing with unread bytes does not reset the connection before the client has read the reply.
    void lingerAndClose() {
        state = State::Closing;
        boost::system::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return close();
        buffer.consume(buffer.size());
        stream.expires_after(std::chrono::seconds(2));
        drain(0);
    }
    void drain(size_t total) {
        if (total > (1u << 20)) return close();
        stream.async_read_some(buffer.prepare(16384), [self = shared_from_this(), total](beast::error_code ec, size_t n) {
            if (ec) return self->close();
            self->buffer.consume(self->buffer.size());
            self->drain(total + n);
        });
    }

    void close() {
        state = State::Closing;
        idleTimer.cancel();
        releaseBody();
        boost::system::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream.close();
        unregister();
    }

    // Shutdown: a connection between requests is closed now; any other finishes its request first.
    void onStop() {
        if (state == State::Idle) close();
    }

    HttpServer::Impl& srv;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::string peer;
    State state = State::Idle;
    net::steady_timer idleTimer{stream.get_executor()};
    Clock::time_point idleSince;
    bool idleTimerArmed = false;
    bool keepAlive = false;
    bool head = false;
    bool registered = false;
    unsigned version = 11;
    size_t bodyReserved = 0;  // taken from the budget of bodies in flight
};

void HttpServer::Impl::accept() {
    acceptor.async_accept(loopForNext(), [this](beast::error_code ec, tcp::socket socket) {
        if (stopping) return;
        if (ec) {
            // Out of descriptors or a transient error: try again shortly instead of spinning.
            if (ec != net::error::operation_aborted) {
                retryTimer.expires_after(std::chrono::milliseconds(50));
                retryTimer.async_wait([this](beast::error_code) { accept(); });
            }
            return;
        }
        auto c = std::make_shared<Connection>(*this, std::move(socket));
        if (open > limits.maxConnections) {
            // A clear refusal instead of a silent stall; the client may come back later.
            net::post(c->stream.get_executor(), [c] {
                c->registered = false;
                HttpResponse r = refusalResponse(503, "too many connections");
                r.headers.emplace_back("Retry-After", "1");
                c->write(r, true);
            });
        } else {
            net::post(c->stream.get_executor(), [c] { c->start(); });
        }
        accept();
    });
}

void HttpServer::Impl::onStop() {
    stopping = true;
    if (acceptorClosed.exchange(true)) return;
    boost::system::error_code ec;
    acceptor.close(ec);
    retryTimer.cancel();
    for (auto& g : loopGuards) g.reset();
    std::vector<std::shared_ptr<Connection>> live;
    {
        std::lock_guard lock(connectionsMutex);
        for (Connection* c : connections)
            if (auto sp = c->weak_from_this().lock()) live.push_back(std::move(sp));
    }
    for (auto& c : live) net::post(c->stream.get_executor(), [c] { c->onStop(); });
}

HttpServer::HttpServer(HttpLimits limits, HttpHandler handler, InlineHandler withoutWaiting, AccessLog& log)
    : impl_(std::make_unique<Impl>(std::move(limits), std::move(handler), std::move(withoutWaiting), log)) {}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port) {
    Impl& m = *impl_;
    raiseFileLimit();
    boost::system::error_code ec;
    tcp::endpoint endpoint;
    auto address = net::ip::make_address(host.empty() ? "0.0.0.0" : host, ec);
    if (!ec) {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
    } else {
        tcp::resolver resolver(m.ioc);
        auto results = resolver.resolve(host, std::to_string(port), ec);
        if (ec || results.empty()) throw std::runtime_error("cannot resolve " + host);
        endpoint = results.begin()->endpoint();
    }
    auto fail = [&](const char* what) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + " (" + what + ": " +
                                 ec.message() + ")");
    };
    m.acceptor.open(endpoint.protocol(), ec);
    if (ec) fail("open");
    m.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    m.acceptor.bind(endpoint, ec);
    if (ec) fail("bind");
    // A deep backlog: a burst of clients connecting at once is queued, not dropped.
    m.acceptor.listen(4096, ec);
    if (ec) fail("listen");
    return m.acceptor.local_endpoint().port();
}

void HttpServer::run() {
    Impl& m = *impl_;
    m.pool = std::make_unique<WorkerPool>(m.limits.workerThreads);
    if (!m.stopping) m.accept();
    std::vector<std::thread> io;
    // The other loops may have no connection yet: they run until stop, then until theirs end.
    for (auto& loop : m.moreLoops) {
        m.loopGuards.push_back(net::make_work_guard(*loop));
        io.emplace_back([&l = *loop] { l.run(); });
    }
    m.ioc.run();  // returns once the acceptor is closed and every connection of its own has ended
    for (auto& t : io) t.join();
    m.pool->join();
}

std::string HttpServer::describeStats() const {
    uint64_t n = impl_->repliesSent.load(), onLoop = impl_->answeredOnLoop.load();
    if (n == 0 && onLoop == 0) return "";
    char line[240];
    std::snprintf(line, sizeof line,
                  "%llu requests answered on the event loop (%llu more tried there and left to a worker); "
                  "%llu replies put on the wire by workers, %.3f ms each (serialise and send)",
                  static_cast<unsigned long long>(onLoop), static_cast<unsigned long long>(impl_->declinedOnLoop.load()),
                  static_cast<unsigned long long>(n), n ? double(impl_->sendNanos.load()) / 1e6 / double(n) : 0.0);
    return line;
}

void HttpServer::stop() {
    Impl& m = *impl_;
    net::post(m.ioc, [&m] { m.onStop(); });
    // Before run(), the posted call waits for the loop; the flag makes run() return at once.
    m.stopping = true;
}

} // namespace br
