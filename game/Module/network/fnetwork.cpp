#include "Module/network/fnetwork.h"

#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/network/MultipartFormData.h"
#include "Module/print/print.h"

const char* const kConnectionErrorTitle = "通信错误   ";
const char* const kConnectionErrorMessage = "请在信号好的地方再试。                  ";
const char* const kConnectionErrorButton = "OK";

namespace {
const char* const kNotFoundListener = "Error: Not found Listener ";

bool truthy(const eng::Json& value) { return !value.is_null() && !(value.is_boolean() && !value.get<bool>()); }
} // namespace

struct FNetwork::Request {
    std::string url;
    std::string method;
    eng::Json fields;
    SuccessHandler onSuccess;
    std::shared_ptr<RetryRecord> record;
    uint64_t httpId = 0;
    eng::TimerHandle watchdog;
    eng::TimerHandle retryTimer;
};

FNetwork::FNetwork(GiveUpHandler giveUp) : giveUp_(std::move(giveUp)) {
    if (!giveUp_) giveUp_ = showConnectionErrorAlert;
}

FNetwork::~FNetwork() {
    // The app-wide client outlives the engine's timers and HTTP client at exit, so nothing of
    // theirs is touched here; callbacks still pending see that this client is gone.
    *alive_ = false;
}

FNetwork& fnetwork() {
    static FNetwork client;
    return client;
}

void FNetwork::request(const std::string& url, const std::string& method, NetworkListener listener,
                       const eng::Json& fields) {
    if (!listener) fatal(kNotFoundListener);
    send(url, method, fields, [listener = std::move(listener)](const eng::HttpResponse& event) {
        listener(event);
        checkReply(event.response);
    });
}

void FNetwork::send(const std::string& url, const std::string& method, const eng::Json& fields,
                    SuccessHandler onSuccess) {
    auto& record = retry_[url];
    if (!record) record = std::make_shared<RetryRecord>();
    // A new request to a URL resets the counts it shares with any earlier one still in flight.
    record->transportFailures = 0;
    record->statusFailures = 0;

    auto request = std::make_unique<Request>();
    request->url = url;
    request->method = method;
    request->fields = fields.is_object() ? fields : eng::Json::object();
    request->onSuccess = std::move(onSuccess);
    request->record = record;
    uint64_t id = nextRequestId_++;
    requests_.emplace(id, std::move(request));
    attempt(id);
}

void FNetwork::attempt(uint64_t requestId) {
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    Request& request = *it->second;

    MultipartFormData form;
    for (auto field = request.fields.begin(); field != request.fields.end(); ++field)
        form.addField(field.key(), field.value());
    eng::HttpRequest http;
    http.method = request.method;
    http.url = request.url;
    http.body = form.getBody();
    http.headers = form.getHeaders();

    std::weak_ptr<bool> alive = alive_;
    request.httpId = eng::http().request(std::move(http), [this, alive, requestId](const eng::HttpResponse& reply) {
        if (alive.lock()) onReply(requestId, reply);
    });
    request.watchdog = eng::timers().performWithDelay(kWatchdogMs, [this, alive, requestId](const eng::TimerEvent&) {
        if (alive.lock()) onWatchdog(requestId);
    });
}

void FNetwork::onWatchdog(uint64_t requestId) {
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    Request& request = *it->second;
    request.watchdog = {};
    eng::http().cancel(request.httpId);
    request.httpId = 0;
    // A reply that never came is a transport failure like any other, so it is tried again.
    eng::HttpResponse timeout;
    timeout.isError = true;
    timeout.errorMessage = "no reply within 30 s";
    timeout.url = request.url;
    onReply(requestId, timeout);
}

void FNetwork::onReply(uint64_t requestId, const eng::HttpResponse& reply) {
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    Request& request = *it->second;
    request.httpId = 0;
    RetryRecord& record = *request.record;

    if (reply.isError || reply.status < 0) {
        ++record.transportFailures;
        print("request failed", request.url, reply.errorMessage, record.transportFailures);
        if (record.transportFailures >= kMaxTransportFailures) return giveUp(requestId);
        return retryLater(requestId, kTransportRetryMs);
    }
    if (reply.status != 200) {
        ++record.statusFailures;
        print("request status", request.url, reply.status, record.statusFailures);
        if (record.statusFailures >= kMaxStatusFailures) return giveUp(requestId);
        return retryLater(requestId, kStatusRetryMs);
    }
    // Take the request out before calling back: the listener may start new requests.
    SuccessHandler onSuccess = std::move(request.onSuccess);
    finish(requestId);
    if (onSuccess) onSuccess(reply);
}

void FNetwork::retryLater(uint64_t requestId, int64_t delayMs) {
    auto it = requests_.find(requestId);
    if (it == requests_.end()) return;
    Request& request = *it->second;
    if (request.watchdog) eng::timers().cancel(request.watchdog);
    request.watchdog = {};
    std::weak_ptr<bool> alive = alive_;
    request.retryTimer = eng::timers().performWithDelay(delayMs, [this, alive, requestId](const eng::TimerEvent&) {
        if (!alive.lock()) return;
        auto found = requests_.find(requestId);
        if (found == requests_.end()) return;
        found->second->retryTimer = {};
        attempt(requestId);
    });
}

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
    finish(requestId);
    if (giveUp_) giveUp_();
}

void FNetwork::cancelAll() {
    while (!requests_.empty()) finish(requests_.begin()->first);
}

void FNetwork::checkReply(const std::string& body) {
    auto reply = eng::parseJson(body);
    if (!reply || !reply->is_object()) return;
    if (truthy(reply->value("forced_logout", eng::Json()))) {
        user_model().logout();
        return;
    }
    if (reply->contains("remote_popup")) showRemotePopup((*reply)["remote_popup"]);
    if (reply->contains("ads_type")) showRemoteAds((*reply)["ads_type"]);
}
