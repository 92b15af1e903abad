#pragma once
// HTTP on libcurl's multi interface, polled from the frame loop: replies arrive as ordinary
// callbacks on the loop's thread, never on another thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace eng {

// What a reply's body is for. Each kind caps the body's size as it arrives: a reply that goes past
// its cap (or announces a larger Content-Length) is cut off and fails as a transport error, so an
// endless or huge reply never grows the app or reaches the disk.
enum class HttpBodyKind { Reply, Page, Picture, Download };

constexpr size_t maxBodyBytes(HttpBodyKind kind) {
    switch (kind) {
    case HttpBodyKind::Reply: return 1024 * 1024;          // the game server's JSON replies
    case HttpBodyKind::Page: return 2 * 1024 * 1024;       // a web view's page
    case HttpBodyKind::Picture: return 8 * 1024 * 1024;    // a picture of a page
    case HttpBodyKind::Download: return 16 * 1024 * 1024;  // a file written into a folder
    }
    return 0;
}

// Pages and their pictures give up after this long (real time).
constexpr int64_t kPageTimeoutMs = 30000;
// A reply's header block is cut off past this many bytes or lines.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxHeaderLines = 256;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int64_t timeoutMs = 0;  // 0: no limit of our own
    bool followRedirects = true;  // false: a 3xx reply comes back as it is, with its Location header
    HttpBodyKind bodyKind = HttpBodyKind::Reply;  // caps the reply's body
};
// Only http:// and https:// addresses are fetched (also when following redirects); any other
// scheme fails at once as a transport error, so an address from outside cannot read local files.

struct HttpResponse {
    uint64_t requestId = 0;
    bool isError = false;   // transport failure: no HTTP reply at all
    int status = 0;         // HTTP status, 0 when isError
    std::string response;   // the body (for a download: the file path)
    std::string errorMessage;
    std::string url;
    // Reply headers as received (names as the server wrote them); empty when isError.
    std::vector<std::pair<std::string, std::string>> headers;
};

using HttpListener = std::function<void(const HttpResponse&)>;

class Http {
public:
    static Http& instance();

    // Starts a request; the listener runs from a later poll(). Returns the request's id.
    uint64_t request(HttpRequest request, HttpListener listener);
    // Downloads into a file (written atomically); the response carries the file path on success.
    // The body is capped as bodyKind says.
    uint64_t download(const std::string& url, const std::filesystem::path& target, HttpListener listener,
                      HttpBodyKind bodyKind = HttpBodyKind::Download);
    // Cancels a request in flight; its listener is never called.
    void cancel(uint64_t requestId);
    void cancelAll();

    // Moves transfers forward and runs the listeners of finished ones. Called once per frame.
    void poll();
    // Number of requests in flight, counting finished ones whose listener has not run yet.
    size_t pending() const;
    bool hasPending() const { return pending() > 0; }
    // Waits up to maxMs of real time for network activity (used by the headless loop so virtual
    // time never runs ahead of a loopback reply). Returns true if something finished.
    bool waitForActivity(int maxMs);
    // Real milliseconds since the most recently started request still in flight was sent; -1 when
    // none is. Lets the headless loop stop waiting for a request that hangs (its watchdog is the
    // game's, in virtual time) instead of waiting the cap out on every frame.
    int64_t newestPendingAgeMs() const;

private:
    Http();
    ~Http();
    struct Impl;
    Impl* impl_;
};

inline Http& http() { return Http::instance(); }

} // namespace eng
