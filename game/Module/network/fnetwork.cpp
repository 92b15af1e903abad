/*
 * Sends form requests to the server and repeats failed ones until they succeed or reach a failure
 * limit. send stores a request under an id and attempt posts it; each attempt then ends in onReply
 * or onWatchdog, which finish it, schedule another through retryLater, or give up. Callbacks carry
 * the id rather than a pointer and look it up again, so one that arrives after the request is gone
 * does nothing. Failure counts belong to the URL and are shared by all requests to it.
 */
#include "Module/network/fnetwork.h"

#include "Module/network/MultipartFormData.h"
#include "Module/object/app_object.h"
#include "Module/print/print.h"

const char* const kConnectionErrorTitle = "通信错误   ";
const char* const kConnectionErrorMessage = "请在信号好的地方再试。                  ";
const char* const kConnectionErrorButton = "OK";

namespace {
const char* const kNotFoundListener = "Error: Not found Listener ";
} // namespace

// One request over all its attempts. httpId is 0 and the timer handles are empty when nothing is
// running, and finish relies on this to know what to cancel.
struct FNetwork::Request {
    std::string url;
    std::string method;
    eng::Json fields;
    SuccessHandler onSuccess;
    RequestOptions options;
    std::shared_ptr<RetryRecord> record;
    uint64_t httpId = 0;
    eng::TimerHandle watchdog;
    eng::TimerHandle retryTimer;
};

FNetwork::FNetwork(GiveUpHandler giveUp) : giveUp_(std::move(giveUp)) {
    // Without a handler from the caller, giving up shows the connection alert.
    if (!giveUp_) giveUp_ = [](std::function<void()> afterAlert) { showConnectionErrorAlert(std::move(afterAlert)); };
}

FNetwork::~FNetwork() { cancelAll(); }

FNetwork& fnetwork() { return AppObject<FNetwork>::get(); }

void FNetwork::request(const std::string& url, const std::string& method, NetworkListener listener,
                       const eng::Json& fields, RequestOptions options) {
    if (!listener) fatal(kNotFoundListener);
    send(
        url, method, fields,
        [listener = std::move(listener)](const ServerReply& reply) {
            // The listener sees the reply before the general reply checks run on it.
            listener(reply);
            checkReply(reply.body, kRequestReplyChecks);
        },
        std::move(options));
}

void FNetwork::send(const std::string& url, const std::string& method, const eng::Json& fields,
                    SuccessHandler onSuccess, RequestOptions options) {
    // The record is kept by URL and shared by pointer, so two requests to one address add to the
    // same counts.
    auto& record = retry_[url];
    if (!record) record = std::make_shared<RetryRecord>();
    // A new request to a URL resets the counts it shares with any earlier one still in flight.
    record->transportFailures = 0;
    record->statusFailures = 0;

    auto request = std::make_unique<Request>();
    request->url = url;
    request->method = method;
    // Anything but a map of fields is sent as an empty form.
    request->fields = fields.is_object() ? fields : eng::Json::object();
    request->onSuccess = std::move(onSuccess);
    request->options = std::move(options);
    request->record = record;
    uint64_t id = nextRequestId_++;
    // Has to be stored before the first attempt, which finds the request by its id.
    requests_.emplace(id, std::move(request));
    attempt(id);
}

void FNetwork::attempt(uint64_t requestId) {
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    Request& request = *it->second;

    // The form is rebuilt for each attempt, so every retry carries a new boundary.
    MultipartFormData form;
    for (auto field = request.fields.begin(); field != request.fields.end(); ++field)
        form.addField(field.key(), field.value());
    eng::HttpRequest http;
    http.method = request.method;
    http.url = request.url;
    http.body = form.getBody();
    http.headers = form.getHeaders();

    request.httpId = eng::http().request(
        std::move(http), life_.guard([this, requestId](const eng::HttpResponse& reply) { onReply(requestId, reply); }));
    // Covers this attempt only; retryLater or finish cancels it, and the next attempt starts its
    // own.
    request.watchdog = life_.after(kWatchdogMs, [this, requestId] { onWatchdog(requestId); });
}

void FNetwork::onWatchdog(uint64_t requestId) {
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    Request& request = *it->second;
    // This timer has just fired, so its handle is dropped to keep retryLater from cancelling it.
    request.watchdog = {};
    eng::http().cancel(request.httpId);
    request.httpId = 0;
    // A server that takes the connection and never answers is failing, not unreachable: the attempt
    // counts like a bad status, so a hanging server gives up within minutes rather than an hour.
    statusFailure(requestId, "no reply within 30 s");
}

// Common path for a missing reply, a status other than 200 and a reply the caller's accept test
// refuses.
void FNetwork::statusFailure(uint64_t requestId, const std::string& why) {
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    Request& request = *it->second;
    RetryRecord& record = *request.record;
    ++record.statusFailures;
    print("request failed", request.url, why, record.statusFailures);
    // The count includes the failure just added: with a limit of 3, the third failure gives up,
    // after two retries.
    if (record.statusFailures >= kMaxStatusFailures) return giveUp(requestId);
    retryLater(requestId, kStatusRetryMs);
}

void FNetwork::onReply(uint64_t requestId, const eng::HttpResponse& reply) {
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    Request& request = *it->second;
    // The exchange is over, so finish must not try to cancel it.
    request.httpId = 0;
    RetryRecord& record = *request.record;

    // Transport failures have their own count, limit and delay, apart from bad statuses.
    if (reply.isError || reply.status < 0) {
        ++record.transportFailures;
        print("request failed", request.url, reply.errorMessage, record.transportFailures);
        if (record.transportFailures >= kMaxTransportFailures) return giveUp(requestId);
        return retryLater(requestId, kTransportRetryMs);
    }
    if (reply.status != 200) return statusFailure(requestId, "status " + std::to_string(reply.status));
    // The body is decoded here, once, for everything that reads the reply after this.
    const ServerReply decoded = ServerReply::decode(reply);
    // Even a reply with status 200 is retried when the caller's test turns it down.
    if (request.options.accept && !request.options.accept(decoded)) return statusFailure(requestId, "reply refused");
    // Take the request out before calling back: the listener may start new requests.
    SuccessHandler onSuccess = std::move(request.onSuccess);
    // Destroys the request, so the reference above is dead from here on; only the moved handler
    // and the decoded reply are used afterwards.
    finish(requestId);
    if (onSuccess) onSuccess(decoded);
}

void FNetwork::retryLater(uint64_t requestId, int64_t delayMs) {
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    Request& request = *it->second;
    // Left running, the watchdog could fire during the wait and count a second failure for the
    // same attempt.
    if (request.watchdog) eng::timers().cancel(request.watchdog);
    request.watchdog = {};
    request.retryTimer = life_.after(delayMs, [this, requestId] {
        auto found = requests_.find(requestId);
        if (found == requests_.end()) return;
        found->second->retryTimer = {};
        attempt(requestId);
    });
}

// Ends a request without calling any handler. Timers and the HTTP exchange are cancelled before
// the entry that holds their handles is erased.
void FNetwork::finish(uint64_t requestId) {
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    Request& request = *it->second;
    if (request.watchdog) eng::timers().cancel(request.watchdog);
    if (request.retryTimer) eng::timers().cancel(request.retryTimer);
    if (request.httpId) eng::http().cancel(request.httpId);
    requests_.erase(it);
}

void FNetwork::giveUp(uint64_t requestId) {
    auto it = requests_.find(requestId);
    // Copied out first because finish destroys the options it lives in.
    std::function<void()> afterAlert = it == requests_.end() ? nullptr : it->second->options.afterAlert;
    finish(requestId);
    // Called last, when the request is already gone, so the handler may start a new one.
    if (giveUp_) giveUp_(std::move(afterAlert));
}

void FNetwork::cancelAll() {
    while (!requests_.empty()) finish(requests_.begin()->first);
}
