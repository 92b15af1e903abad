#pragma once
// A proxy between the game and the real server that loses requests or replies of one endpoint on
// demand, the faults of a bad connection: a request lost on its way (the server never sees it), or
// a reply lost on its way back (the server applied the request; the game sees a dropped connection
// and tries again). Everything else is passed through as it stands.
#include <httplib.h>

#include <map>
#include <mutex>
#include <string>

#include "loopback_server.h"

class FaultProxy {
public:
    enum class Fault { None, LoseRequest, LoseReply };

    // `serverBase` is the real server's base address ("http://127.0.0.1:PORT/side/bloomreap/").
    explicit FaultProxy(const std::string& serverBase)
        : server_([this](const loopback::Request& request, int) { return pass(request); }) {
        const std::string scheme = "http://";
        const size_t hostStart = scheme.size();
        const size_t pathStart = serverBase.find('/', hostStart);
        const std::string hostPort = serverBase.substr(hostStart, pathStart - hostStart);
        const size_t colon = hostPort.find(':');
        host_ = hostPort.substr(0, colon);
        port_ = std::stoi(hostPort.substr(colon + 1));
        prefix_ = serverBase.substr(pathStart);
    }

    std::string base() const { return server_.url(prefix_); }

    // The fault for requests to an endpoint ("item/consume_unmanaged.php") from now on.
    void set(const std::string& endpoint, Fault fault) {
        std::lock_guard<std::mutex> lock(mutex_);
        faults_[endpoint] = fault;
    }
    // How many requests to an endpoint reached the server.
    int forwarded(const std::string& endpoint) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = forwarded_.find(endpoint);
        return it == forwarded_.end() ? 0 : it->second;
    }

private:
    loopback::Reply pass(const loopback::Request& request) {
        const std::string endpoint =
            request.path.rfind(prefix_, 0) == 0 ? request.path.substr(prefix_.size()) : request.path;
        Fault fault = Fault::None;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (auto it = faults_.find(endpoint); it != faults_.end()) fault = it->second;
        }
        if (fault == Fault::LoseRequest) return loopback::Reply::drop();
        httplib::Client client(host_, port_);
        client.set_read_timeout(30, 0);
        auto result = request.method == "POST"
                          ? client.Post(request.target.c_str(), request.body, request.header("Content-Type").c_str())
                          : client.Get(request.target.c_str());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++forwarded_[endpoint];
        }
        if (!result || fault == Fault::LoseReply) return loopback::Reply::drop();
        loopback::Reply reply = loopback::Reply::answer(result->status, result->body);
        reply.headers.emplace_back("Content-Type", result->get_header_value("Content-Type"));
        return reply;
    }

    std::string host_, prefix_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, int> forwarded_;
    loopback::Server server_;  // last: its thread may call pass() until it is gone
};
