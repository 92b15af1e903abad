#pragma once
// The routes of bloomreap-server: every endpoint the game calls and every page, served by the
// event-driven HTTP layer (http_server.h).
#include <memory>
#include <string>
#include <string_view>

#include "access_log.h"
#include "config.h"
#include "store.h"

namespace br {

inline constexpr std::string_view kPathPrefix = "/side/bloomreap/";

struct AppOptions {
    std::string host = "127.0.0.1";
    int port = 0;     // 0: a free port
    int threads = 0;  // worker threads that run requests; 0: from the configuration
    std::string playFolder;  // the browser build served at /play/ (play_files.h); "" beside the binary
};

class App {
public:
    App(const Config& config, Store& store, AppOptions options, AccessLog& log);
    ~App();

    // Binds and listens; returns the port. Throws std::runtime_error when that fails.
    int bind();
    // The base address, ending in "side/bloomreap/" (valid after bind()).
    const std::string& baseUrl() const;
    // Serves until stop(); requests in flight are finished before it returns.
    void run();
    // Safe from any thread, also before run() has started.
    void stop();
    // Where the endpoints' time went, for the log at shutdown ("" when nothing was served).
    std::string describeStats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace br
