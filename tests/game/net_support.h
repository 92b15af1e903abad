#pragma once
// Loopback servers for the request-client tests and a frame pump for the virtual clock.
//  - StubServer: cpp-httplib, replies chosen per request by the test (500s, bodies that are not JSON).
//  - RawServer: a bare socket that can drop a connection or keep it open without a reply, the
//    transport failures a real server never produces on purpose.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "eng/app.h"
#include "eng/clock.h"
#include "eng/http.h"
#include "eng/timers.h"

struct SeenRequest {
    std::string method, path, body, contentType, contentLength;
    std::multimap<std::string, std::string> fields;  // parsed from the multipart body
};

class StubServer {
public:
    // Decides the reply to the n-th request (0-based) that reached this server.
    using Reply = std::function<void(const SeenRequest& request, int n, httplib::Response& response)>;

    explicit StubServer(Reply reply = {}) : reply_(std::move(reply)) {
        auto handler = [this](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
            SeenRequest seen;
            seen.method = req.method;
            seen.path = req.path;
            seen.contentType = req.get_header_value("Content-Type");
            seen.contentLength = req.get_header_value("Content-Length");
            if (req.is_multipart_form_data()) {
                std::string current;
                reader(
                    [&](const httplib::MultipartFormData& file) {
                        current = file.name;
                        seen.fields.emplace(current, "");
                        return true;
                    },
                    [&](const char* data, size_t size) {
                        auto it = seen.fields.find(current);
                        for (auto last = it; last != seen.fields.end() && last->first == current; ++last) it = last;
                        if (it != seen.fields.end()) it->second.append(data, size);
                        return true;
                    });
            } else {
                reader([&](const char* data, size_t size) {
                    seen.body.append(data, size);
                    return true;
                });
            }
            handle(std::move(seen), res);
        };
        server_.Post(".*", handler);
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            SeenRequest seen;
            seen.method = "GET";
            seen.path = req.path;
            handle(std::move(seen), res);
        });
        server_.set_tcp_nodelay(true);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StubServer() {
        server_.stop();
        thread_.join();
    }
    void setReply(Reply reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/side/bloomreap/"; }
    std::vector<SeenRequest> requests() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    size_t count(const std::string& path) const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (auto& r : seen_) n += r.path == path;
        return n;
    }

private:
    void handle(SeenRequest seen, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        int n = static_cast<int>(seen_.size());
        seen_.push_back(seen);
        // No kept-alive connections: stopping the server must not wait for an idle client.
        res.set_header("Connection", "close");
        if (reply_)
            reply_(seen_.back(), n, res);
        else
            res.set_content(R"({"result":true})", "application/json");
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    Reply reply_;
};

// Whole raw bodies are what the byte-for-byte test needs; httplib parses multipart bodies itself,
// so that test reads the request on a bare socket.
class RawServer {
public:
    enum class Action { Drop, Hold, Reply };
    struct Decision {
        Action action = Action::Drop;
        std::string reply;  // a complete HTTP response for Action::Reply
    };
    using Decide = std::function<Decision(int n)>;

    explicit RawServer(Decide decide) : decide_(std::move(decide)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 64);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~RawServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        for (int fd : held_) ::close(fd);
    }
    std::string url(const std::string& path = "side/bloomreap/raw") const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }
    int connections() const { return connections_; }
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    static std::string httpReply(int status, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void run() {
        while (!stopping_) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            int n = connections_++;
            Decision decision = decide_(n);
            std::string request = readRequest(fd);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            if (decision.action == Action::Hold) {
                held_.push_back(fd);
                continue;
            }
            if (decision.action == Action::Reply)
                (void)!::write(fd, decision.reply.data(), decision.reply.size());
            ::close(fd);
        }
    }
    // Reads the head and, when it names one, a body of Content-Length bytes.
    static std::string readRequest(int fd) {
        std::string data;
        char buffer[4096];
        size_t wanted = std::string::npos;
        while (wanted == std::string::npos || data.size() < wanted) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            data.append(buffer, static_cast<size_t>(n));
            size_t headEnd = data.find("\r\n\r\n");
            if (wanted == std::string::npos && headEnd != std::string::npos) {
                size_t at = data.find("Content-Length: ");
                size_t length = at == std::string::npos || at > headEnd ? 0 : std::stoul(data.substr(at + 16));
                wanted = headEnd + 4 + length;
            }
        }
        return data;
    }

    Decide decide_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::vector<int> held_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// Starts a headless test on the engine's virtual clock: the frame schedule begins now.
inline void useHeadlessClock(int64_t startEpochMillis = 1'700'000'000'000) {
    eng::clock().useVirtual(startEpochMillis);
    eng::app().resetForTesting();
}

// Runs the engine's headless frames until `ms` of virtual time have passed or `until` holds.
// Each frame waits (up to the engine's own real-time cap) for replies in flight on loopback.
inline void runFrames(int64_t ms, const std::function<bool()>& until = {}) {
    const int64_t end = eng::clock().millis() + ms;
    while (eng::clock().millis() < end) {
        if (until && until()) return;
        eng::app().step();
    }
}
