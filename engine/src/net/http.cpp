/*
 * Runs HTTP requests on one curl multi handle without blocking the caller. start sets up a
 * transfer and keeps it in running; perform lets curl work and moves what completed to finished;
 * poll then calls the listeners. A listener therefore runs only inside poll, never inside request
 * or download. Bodies are gathered in memory under a cap, and a download is written to disk only
 * once its reply is complete.
 */
#include "eng/http.h"
#include "net/transfer_book.h"

#include <curl/curl.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "eng/log.h"
#include "eng/storage.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

// Addresses come from the server (popups, adverts): never let one reach file:// or other schemes.
constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 5;

// curl keeps raw pointers to this object and its error buffer, so it must not move while in use;
// it is held by unique_ptr, and only the pointer changes hands.
struct Transfer {
    uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpListener listener;
    std::string requestBody;  // kept alive for CURLOPT_POSTFIELDS
    std::string body;
    size_t maxBody = maxBodyBytes(HttpBodyKind::Reply);
    bool overCap = false;  // the body or the header block went past its cap: the transfer was cut off
    // Counted for the current header block only; onHeader starts them again at each status line.
    size_t headerBytes = 0, headerLines = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<fs::path> downloadTarget;
    std::string url;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The easy handle goes before the header list it refers to. It must already be out of the
    // multi handle by then.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    // The body never grows past maxBody, so the subtraction cannot wrap. With a cap of 100 and 90
    // held, a chunk of 10 fits and one of 11 is refused.
    if (bytes > transfer->maxBody - transfer->body.size()) {
        transfer->overCap = true;
        return 0;  // curl stops the transfer with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // curl's header data is not null-terminated, so its length has to come from size * count.
    std::string_view line(data, size * count);
    transfer->headerBytes += line.size();
    if (++transfer->headerLines > kMaxHeaderLines || transfer->headerBytes > kMaxHeaderBytes) {
        transfer->overCap = true;
        return 0;
    }
    // A new status line (redirect, 100-continue) starts a fresh header block.
    if (line.starts_with("HTTP/")) {
        // Only the headers of the final reply reach the listener; those of a redirect are dropped
        // here.
        transfer->headers.clear();
        transfer->headerBytes = line.size();
        transfer->headerLines = 1;
        return size * count;
    }
    auto colon = line.find(':');
    // The blank line that ends a block has no colon and is passed over.
    if (colon == std::string_view::npos) return size * count;
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        return std::string(s);
    };
    // "Content-Type: text/html\r\n" is stored as "Content-Type" and "text/html". Repeated names
    // stay as separate entries, in the order received.
    transfer->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    return size * count;
}

} // namespace

struct Http::Impl : detail::TransferBook<Transfer> {
    CURLM* multi = nullptr;

    Impl() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
    }

    ~Impl() {
        // Transfers leave the multi handle and are destroyed first, then the multi handle goes,
        // and curl's global state last.
        cancelAll(removeFromMulti());
        curl_multi_cleanup(multi);
        curl_global_cleanup();
    }

    uint64_t start(std::unique_ptr<Transfer> transfer, const HttpRequest& request) {
        uint64_t id = nextId++;
        transfer->id = id;
        transfer->url = request.url;
        transfer->maxBody = maxBodyBytes(request.bodyKind);
        CURL* easy = curl_easy_init();
        transfer->easy = easy;

        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        // Keeps curl from using signals for its timeouts, which would be a problem in a program
        // with threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        // Lets perform find its way back from a finished easy handle to the transfer.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        // A Content-Length over the cap fails before any of the body is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->maxBody));
        // With 0 or less no limit is set for the whole transfer.
        if (request.timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));

        const std::string& method = request.method;
        if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            // A HEAD reply has no body, and curl must be told not to wait for one.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            // curl does not copy POSTFIELDS, and request may be gone once start returns, so the
            // transfer keeps its own copy.
            transfer->requestBody = request.body;
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer->requestBody.size()));
            // POSTFIELDS already makes it a POST; this only changes the method name that is sent.
            if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        for (const auto& [name, value] : request.headers)
            transfer->headerList = curl_slist_append(transfer->headerList, (name + ": " + value).c_str());
        // No "Expect: 100-continue" round trip before larger bodies.
        transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);

        if (CURLMcode rc = curl_multi_add_handle(multi, easy); rc != CURLM_OK) {
            HttpResponse response;
            response.requestId = id;
            response.url = request.url;
            response.isError = true;
            response.errorMessage = curl_multi_strerror(rc);
            // Even a transfer that could not start is reported through the finished queue, so the
            // caller has the id before its listener runs.
            finish(std::move(transfer), std::move(response));
            return id;
        }
        running.emplace(id, std::move(transfer));
        return id;
    }

    // Runs curl and moves every completed transfer to `finished`. Returns how many completed.
    size_t perform() {
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        size_t completed = 0;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
            // Read before the handle is removed, because the message is no longer valid after
            // that.
            CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, message->easy_handle);
            auto it = running.find(raw->id);
            if (it == running.end()) continue;
            // Moved out before the erase, which would otherwise destroy the transfer while it is
            // still needed.
            std::unique_ptr<Transfer> transfer = std::move(it->second);
            running.erase(it);
            HttpResponse response;
            complete(*transfer, result, response);
            finish(std::move(transfer), std::move(response));
            ++completed;
        }
        return completed;
    }

    void complete(Transfer& transfer, CURLcode result, HttpResponse& response) {
        response.requestId = transfer.id;
        response.url = transfer.url;
        if (result != CURLE_OK) {
            response.isError = true;
            // A cut-off by onBody or onHeader reaches here as a plain write error, so overCap is
            // what tells it from other failures.
            if (transfer.overCap || result == CURLE_FILESIZE_EXCEEDED) {
                response.errorMessage = "reply over its cap of " + std::to_string(transfer.maxBody) +
                                        " body bytes or " + std::to_string(kMaxHeaderBytes) + " header bytes";
                // The query is dropped, so an address is logged once whatever its parameters.
                std::string where = transfer.url.substr(0, transfer.url.find('?')).substr(0, 200);
                warnOnce("http-cap:" + where, "http: " + where + ": " + response.errorMessage);
            } else {
                // The buffer holds curl's more exact message when it wrote one; otherwise the
                // general text for the code is used.
                response.errorMessage = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(result);
            }
            return;
        }
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        response.headers = std::move(transfer.headers);
        // For a download the body is not handed over: after a status such as 404, response stays
        // empty and the caller has to look at status.
        if (!transfer.downloadTarget) {
            response.response = std::move(transfer.body);
            return;
        }
        // A download replaces the target only with a successful reply, and all at once.
        if (status < 200 || status > 299) return;
        const fs::path& target = *transfer.downloadTarget;
        std::error_code ec;
        // The error code is not looked at, since a folder that could not be made shows up as a
        // failed write below.
        if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
        std::string error;
        if (!writeFileAtomic(target, transfer.body, &error)) {
            response.isError = true;
            // The reply itself was good, but its status is cleared so that the result does not
            // look like a success.
            response.status = 0;
            response.errorMessage = "download not saved: " + error;
            return;
        }
        // A finished download gives the path of the saved file in place of the body.
        response.response = target.string();
    }

    // curl must let go of a handle before its Transfer is destroyed, so both ways of cancelling
    // pass this as their abort step.
    std::function<void(Transfer&)> removeFromMulti() {
        return [this](Transfer& transfer) { curl_multi_remove_handle(multi, transfer.easy); };
    }
};

Http& Http::instance() {
    // Never destroyed: other singletons may still call it while the program exits.
    static Http* http = new Http;
    return *http;
}

Http::Http() : impl_(new Impl) {}

Http::~Http() { delete impl_; }

uint64_t Http::request(HttpRequest request, HttpListener listener) {
    auto transfer = std::make_unique<Transfer>();
    transfer->listener = std::move(listener);
    return impl_->start(std::move(transfer), request);
}

uint64_t Http::download(const std::string& url, const fs::path& target, HttpListener listener,
                        HttpBodyKind bodyKind) {
    auto transfer = std::make_unique<Transfer>();
    transfer->listener = std::move(listener);
    transfer->downloadTarget = target;
    HttpRequest request;
    request.url = url;
    request.bodyKind = bodyKind;
    return impl_->start(std::move(transfer), request);
}

void Http::cancel(uint64_t requestId) { impl_->cancel(requestId, impl_->removeFromMulti()); }

void Http::cancelAll() { impl_->cancelAll(impl_->removeFromMulti()); }

void Http::poll() {
    // A listener that calls poll again returns here, before curl runs a second time inside the
    // dispatch.
    if (impl_->dispatching) return;
    if (!impl_->running.empty()) impl_->perform();
    impl_->dispatch();
}

size_t Http::pending() const { return impl_->pending(); }

int64_t Http::newestPendingAgeMs() const { return impl_->newestPendingAgeMs(); }

// Waits until something is ready for poll, without calling any listener. False means that nothing
// is in flight or the time ran out.
bool Http::waitForActivity(int maxMs) {
    if (!impl_->finished.empty()) return true;
    if (impl_->running.empty()) return false;
    using SteadyClock = std::chrono::steady_clock;
    // A negative wait counts as 0, which still gives curl one turn in the loop below.
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(maxMs > 0 ? maxMs : 0);
    while (true) {
        if (impl_->perform() > 0) return true;
        if (impl_->running.empty()) return false;
        // Worked out anew each round, as curl may wake many times before a transfer completes.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) return false;
        // Wakes on socket activity or when curl's own timers (connect, timeout) are due.
        curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(left), nullptr);
    }
}

} // namespace eng
