/*
 * Turns requests and notes into text lines and collects them in a shared buffer that a background
 * thread writes out. Appending and swapping the buffer happen under mutex_, while the file write
 * runs outside it, so a slow disk does not hold up callers. A null file_ means logging is off: no
 * thread starts and lines are dropped.
 */
#include "access_log.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace br {

// The cap counts copied bytes and the dots come on top, so "abcd" with maxLen 3 gives "abc...".
// Spaces become "?" by default because they separate the fields of a request line.
std::string sanitizeForLog(const std::string& s, size_t maxLen, bool keepSpaces) {
    std::string out;
    out.reserve(std::min(s.size(), maxLen));
    for (char c : s) {
        if (out.size() >= maxLen) { out += "..."; break; }
        unsigned char u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7f || (c == ' ' && !keepSpaces) ? '?' : c);
    }
    return out;
}

namespace {
std::string timestamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}
} // namespace

AccessLog::AccessLog(const std::string& path) {
    if (path.empty() || path == "off") return;
    if (path == "-") {
        file_ = stderr;
    } else {
        auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        file_ = std::fopen(path.c_str(), "a");
        if (!file_) throw std::runtime_error("cannot open log file " + path);
        ownFile_ = true;
    }
    thread_ = std::thread([this] { loop(); });
}

// Joining first lets loop() write the last lines before the file is closed; standard error is left
// open.
AccessLog::~AccessLog() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    if (ownFile_) std::fclose(file_);
}

void AccessLog::append(std::string line) {
    if (!file_) return;
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    buffer_ += line;
    // Past 1 MiB the writer is woken early; smaller buffers wait for its 200 ms tick.
    if (buffer_.size() > (1 << 20)) cv_.notify_one();
}

void AccessLog::request(const std::string& method, const std::string& path, int status, double millis, int64_t uid,
                        const std::string& client) {
    if (!file_) return;
    char tail[96];
    if (uid > 0) std::snprintf(tail, sizeof tail, " %d %.3fms uid=%lld", status, millis, static_cast<long long>(uid));
    else std::snprintf(tail, sizeof tail, " %d %.3fms uid=-", status, millis);
    std::string line = timestamp() + " " + sanitizeForLog(method, 16) + " " + sanitizeForLog(path) + tail;
    if (!client.empty()) line += " from=" + sanitizeForLog(client, 64);
    append(std::move(line));
}

void AccessLog::note(const std::string& text) { append(timestamp() + " " + sanitizeForLog(text, 4000, true)); }

void AccessLog::flush() {
    std::string out;
    {
        std::lock_guard lock(mutex_);
        out.swap(buffer_);
    }
    if (!out.empty() && file_) {
        std::fwrite(out.data(), 1, out.size(), file_);
        std::fflush(file_);
    }
}

void AccessLog::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        cv_.wait_for(lock, std::chrono::milliseconds(200));
        // flush() takes the same non-recursive mutex, so it must be released here. A stop set
        // meanwhile is seen by the loop condition after relocking.
        lock.unlock();
        flush();
        lock.lock();
    }
    lock.unlock();
    flush();
}

} // namespace br
