// HTTP in the browser: the page's fetch. Replies arrive as callbacks of the browser's event loop,
// between frames; they wait in a queue and their listeners run from poll(), on the frame loop, as
// on the desktop. Same request description, same rules: only http:// and https:// addresses, a
// timeout of the request's own, downloads written atomically.
//
// Before a request leaves, the documents folder's writes so far are made durable (the browser's
// IndexedDB): whatever the game wrote before it spoke to the server survives a tab closed while
// the reply is on its way (see web/platform.js).
#include <emscripten.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "eng/http.h"
#include "eng/address.h"
#include "eng/json.h"
#include "eng/log.h"
#include "net/transfer_book.h"
#include "eng/storage.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

struct Transfer {
    uint64_t id = 0;
    HttpListener listener;
    std::optional<fs::path> downloadTarget;
    std::string url;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Starts the fetch; the page calls bloomreap_http_done when it ends (not when it was aborted).
EM_JS(void, startFetch, (double id, const char* method, const char* url, const char* headers, const char* body,
                         int bodyLength, double timeoutMs, int followRedirects, double maxBody), {
    Module.bloomreapFetch(id, UTF8ToString(method), UTF8ToString(url), JSON.parse(UTF8ToString(headers)),
                          bodyLength < 0 ? null : HEAPU8.slice(body, body + bodyLength), timeoutMs,
                          followRedirects !== 0, maxBody);
});
EM_JS(void, abortFetch, (double id), { Module.bloomreapAbortFetch(id); });

} // namespace

// Where the page's completions go: the instance's queue.
std::function<void(uint64_t, HttpResponse)>& fetchCompleted() {
    static std::function<void(uint64_t, HttpResponse)> completed;
    return completed;
}

struct Http::Impl : detail::TransferBook<Transfer> {
    uint64_t start(std::unique_ptr<Transfer> transfer, const HttpRequest& request) {
        uint64_t id = nextId++;
        transfer->id = id;
        transfer->url = request.url;
        if (!isWebAddress(request.url)) {
            HttpResponse response;
            response.requestId = id;
            response.url = request.url;
            response.isError = true;
            response.errorMessage = "only http:// and https:// addresses are fetched";
            finish(std::move(transfer), std::move(response));
            return id;
        }
        Json headers = Json::array();
        for (const auto& [name, value] : request.headers) headers.push_back(Json::array({name, value}));
        bool hasBody = request.method != "GET" && request.method != "HEAD";
        const std::string& body = request.body;
        startFetch(static_cast<double>(id), request.method.c_str(), request.url.c_str(), headers.dump().c_str(),
                   body.data(), hasBody ? static_cast<int>(body.size()) : -1,
                   static_cast<double>(request.timeoutMs), request.followRedirects ? 1 : 0,
                   static_cast<double>(maxBodyBytes(request.bodyKind)));
        running.emplace(id, std::move(transfer));
        return id;
    }

    void completed(uint64_t id, HttpResponse response) {
        auto it = running.find(id);
        if (it == running.end()) return;  // cancelled meanwhile
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        running.erase(it);
        response.requestId = id;
        response.url = response.url.empty() ? transfer->url : response.url;
        if (transfer->downloadTarget && !response.isError) saveDownload(*transfer->downloadTarget, response);
        finish(std::move(transfer), std::move(response));
    }

    // A download replaces the target only with a successful reply, and all at once.
    static void saveDownload(const fs::path& target, HttpResponse& response) {
        if (response.status < 200 || response.status > 299) {
            response.response.clear();
            return;
        }
        std::error_code ec;
        if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
        std::string error;
        if (!writeFileAtomic(target, response.response, &error)) {
            response.isError = true;
            response.status = 0;
            response.errorMessage = "download not saved: " + error;
            response.response.clear();
            return;
        }
        response.response = target.string();
    }

    static void abortTransfer(Transfer& transfer) { abortFetch(static_cast<double>(transfer.id)); }
};

Http& Http::instance() {
    static Http* http = new Http;
    return *http;
}

Http::Http() : impl_(new Impl) {
    fetchCompleted() = [impl = impl_](uint64_t id, HttpResponse response) { impl->completed(id, std::move(response)); };
}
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

void Http::cancel(uint64_t requestId) { impl_->cancel(requestId, Impl::abortTransfer); }

void Http::cancelAll() { impl_->cancelAll(Impl::abortTransfer); }

void Http::poll() {
    if (impl_->dispatching) return;
    impl_->dispatch();
}

size_t Http::pending() const { return impl_->pending(); }

int64_t Http::newestPendingAgeMs() const { return impl_->newestPendingAgeMs(); }

// Nothing can wait in a page: replies come from the browser's event loop between frames.
bool Http::waitForActivity(int) { return !impl_->finished.empty(); }

} // namespace eng

// Called by the page when a fetch ends. The texts are the page's allocations; they are taken over.
extern "C" EMSCRIPTEN_KEEPALIVE void bloomreap_http_done(double id, int status, int isError, char* body,
                                                          int bodyLength, char* headers, char* url, char* error) {
    eng::HttpResponse response;
    response.isError = isError != 0;
    response.status = response.isError ? 0 : status;
    if (body) response.response.assign(body, static_cast<size_t>(bodyLength));
    if (error) response.errorMessage = error;
    if (url) response.url = url;
    if (headers && !response.isError) {
        eng::Json list = eng::Json::parse(headers, nullptr, false);
        if (list.is_array())
            for (const auto& pair : list)
                if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
                    response.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    std::free(body);
    std::free(headers);
    std::free(url);
    std::free(error);
    // A reply that comes after a cancel finds nothing and is dropped.
    if (auto& completed = eng::fetchCompleted()) completed(static_cast<uint64_t>(id), std::move(response));
}
