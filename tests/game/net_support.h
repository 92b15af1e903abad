#pragma once
// Loopback servers for the request-client tests and a frame pump for the virtual clock, over the
// shared loopback server of tests/support:
//  - StubServer: replies chosen per request by the test (500s, bodies that are not JSON), written
//    into a cpp-httplib response; multipart bodies arrive as their fields.
//  - RawServer: whole raw requests and raw replies, or a connection dropped or kept open without a
//    reply, the transport failures a real server never produces on purpose.
#include <httplib.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "eng/app.h"
#include "eng/clock.h"
#include "eng/http.h"
#include "eng/timers.h"
#include "loopback_server.h"

struct SeenRequest {
    std::string method, path, body, contentType, contentLength;
    std::multimap<std::string, std::string> fields;  // parsed from the multipart body
};

class StubServer {
public:
    // Decides the reply to the n-th request (0-based) that reached this server.
    using Reply = std::function<void(const SeenRequest& request, int n, httplib::Response& response)>;

    explicit StubServer(Reply reply = {}) : server_(handlerFor(std::move(reply))) {}
    void setReply(Reply reply) { server_.setHandler(handlerFor(std::move(reply))); }
    std::string base() const { return server_.url("/side/bloomreap/"); }
    std::vector<SeenRequest> requests() const {
        std::vector<SeenRequest> out;
        for (const auto& request : server_.requests()) out.push_back(seen(request));
        return out;
    }
    size_t count(const std::string& path) const {
        size_t n = 0;
        for (const auto& request : server_.requests()) n += request.path == path;
        return n;
    }

private:
    static SeenRequest seen(const loopback::Request& request) {
        SeenRequest s;
        s.method = request.method;
        s.path = request.path;
        s.contentType = request.header("Content-Type");
        s.contentLength = request.header("Content-Length");
        s.fields = loopback::multipartFields(s.contentType, request.body);
        if (s.contentType.rfind("multipart/form-data", 0) != 0) s.body = request.body;
        return s;
    }
    static loopback::Server::Handler handlerFor(Reply reply) {
        return [reply = std::move(reply)](const loopback::Request& request, int n) {
            httplib::Response response;
            if (reply)
                reply(seen(request), n, response);
            else
                response.set_content(R"({"result":true})", "application/json");
            loopback::Reply out = loopback::Reply::answer(response.status < 0 ? 200 : response.status, response.body);
            for (const auto& [name, value] : response.headers)
                if (name != "Content-Length" && name != "Connection") out.headers.emplace_back(name, value);
            return out;
        };
    }

    loopback::Server server_;
};

class RawServer {
public:
    enum class Action { Drop, Hold, Reply };
    struct Decision {
        Action action = Action::Drop;
        std::string reply;  // a complete HTTP response for Action::Reply
    };
    using Decide = std::function<Decision(int n)>;

    explicit RawServer(Decide decide)
        : server_([decide = std::move(decide)](const loopback::Request&, int n) {
              Decision d = decide(n);
              if (d.action == Action::Hold) return loopback::Reply::hold();
              if (d.action == Action::Drop) return loopback::Reply::drop();
              loopback::Reply reply;
              reply.raw = d.reply;
              return reply;
          }) {}
    std::string url(const std::string& path = "side/bloomreap/raw") const { return server_.url("/" + path); }
    int connections() const { return server_.connections(); }
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        for (const auto& request : server_.requests()) out.push_back(request.raw);
        return out;
    }
    static std::string httpReply(int status, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    loopback::Server server_;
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
