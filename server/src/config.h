#pragma once
// The operator's configuration: a JSON file laid over documented defaults (defaultConfigJson()).
// Objects merge key by key; any other value (a list, a text, a number) replaces the default.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace br {

struct Config {
    nlohmann::json doc;  // the merged document

    // Typed views of the values read on every request.
    int64_t startingHearts = 3;
    int64_t heartsPerIncentive = 1;
    int64_t avatarPhases = 11;
    int64_t loginShareWindowDays = 1;
    std::string rewardProductId;
    int64_t rewardHearts = 1;
    std::string publicBaseUrl;  // empty: the address the server prints at start-up
    int threads = 256;
    int ioThreads = 0;  // event-loop threads; 0: one per core the process may run on, at most 8
    int headerTimeoutSeconds = 5;
    int bodyTimeoutSeconds = 10;
    int keepAliveTimeoutSeconds = 5;
    int writeTimeoutSeconds = 10;
    int maxConnections = 10000;
    size_t maxHeaderBytes = 8192;
    size_t maxHeaderFields = 64;
    std::vector<std::string> trustedProxies;  // addresses whose X-Forwarded-For is believed
    int dbPoolSize = 32;
    size_t maxBodyBytes = 64 * 1024;
    size_t maxBodyBytesInFlight = 32 * 1024 * 1024;
    bool sqliteSyncFull = false;  // server.sqlite_sync: "full" or "pipelined" (see sqlite_store.h)
};

// The defaults, as a JSON text (also printed by --print-default-config).
const std::string& defaultConfigJson();
// Defaults merged with the file at `path` (none when empty). Throws std::runtime_error with a
// message naming the bad key.
Config loadConfig(const std::string& path);
// Merges `overlay` into `base` (objects key by key, everything else replaced).
void mergeJson(nlohmann::json& base, const nlohmann::json& overlay);

} // namespace br
