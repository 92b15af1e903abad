#pragma once
// The request log: one line per request with method, path, status, time taken, uid and the client's
// address, never a token, a transaction id or a query string. Lines are buffered and written by a background thread.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace br {

class AccessLog {
public:
    // path "-" writes to standard error, "" or "off" writes nothing.
    explicit AccessLog(const std::string& path);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    bool enabled() const { return file_ != nullptr; }
    // `client`: the client's address (the peer, or the one a trusted proxy names); "" leaves it out.
    void request(const std::string& method, const std::string& path, int status, double millis, int64_t uid,
                 const std::string& client = "");
    // A free-form line (start-up, errors); the text must not contain secrets.
    void note(const std::string& text);
    void flush();

private:
    void append(std::string line);
    void loop();

    FILE* file_ = nullptr;
    bool ownFile_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::string buffer_;
    bool stopping_ = false;
    std::thread thread_;
};

// Replaces control characters and caps the length, so a request cannot forge log lines.
std::string sanitizeForLog(const std::string& s, size_t maxLen = 200, bool keepSpaces = false);

} // namespace br
