#pragma once
// The request client: every call to the game server is a multipart POST sent through here.
// Failures are retried with fixed pauses; when the retries are used up the connection-error
// alert is shown and the caller is never called back. A caller's listener runs once, only for a
// reply with HTTP status 200.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Module/network/reply_check.h"
#include "Module/network/server_reply.h"
#include "Module/object/lifetime.h"
#include "eng/http.h"
#include "eng/json.h"
#include "eng/timers.h"

using NetworkListener = std::function<void(const ServerReply& reply)>;

// What a caller may add to the retry rules.
struct RequestOptions {
    // A 200 reply this refuses counts as a failed attempt of the bad-status kind (tried again after
    // 6000 ms, given up at the 10th); the listener only sees replies it accepts.
    std::function<bool(const ServerReply& reply)> accept;
    // Runs when the player presses the connection-error alert's button after the retries ran out.
    std::function<void()> afterAlert;
};

class FNetwork {
public:
    static constexpr int kMaxTransportFailures = 100;
    static constexpr int kMaxStatusFailures = 10;
    static constexpr int64_t kTransportRetryMs = 50;
    static constexpr int64_t kStatusRetryMs = 6000;
    static constexpr int64_t kWatchdogMs = 30000;

    // What runs after a 200 reply (the caller's listener, then the reply checks).
    using SuccessHandler = std::function<void(const ServerReply& reply)>;
    // What runs when a request finally fails; it is handed the request's afterAlert.
    using GiveUpHandler = std::function<void(std::function<void()> afterAlert)>;

    explicit FNetwork(GiveUpHandler giveUp = {});
    ~FNetwork();

    // Sends `fields` (texts or numbers) to the URL; the listener must be given. After the listener,
    // the reply gets the request client's checks (forced_logout, remote_popup, ads_type).
    void request(const std::string& url, const std::string& method, NetworkListener listener,
                 const eng::Json& fields = eng::Json::object(), RequestOptions options = {});
    // The same retrying transport with a success step of the caller's own (and no reply checks).
    void send(const std::string& url, const std::string& method, const eng::Json& fields,
              SuccessHandler onSuccess, RequestOptions options = {});

    // Requests still being tried (for tests and the headless driver).
    size_t inFlight() const { return requests_.size(); }
    void cancelAll();

private:
    struct RetryRecord {
        int transportFailures = 0;
        int statusFailures = 0;
    };
    struct Request;

    void attempt(uint64_t requestId);
    void onReply(uint64_t requestId, const eng::HttpResponse& reply);
    void onWatchdog(uint64_t requestId);
    void statusFailure(uint64_t requestId, const std::string& why);
    void retryLater(uint64_t requestId, int64_t delayMs);
    void finish(uint64_t requestId);
    void giveUp(uint64_t requestId);

    GiveUpHandler giveUp_;
    std::map<std::string, std::shared_ptr<RetryRecord>> retry_;
    std::map<uint64_t, std::unique_ptr<Request>> requests_;
    uint64_t nextRequestId_ = 1;
    // Replies, watchdogs and retries never reach a client that is gone.
    Lifetime life_;
};

// The app-wide request client.
FNetwork& fnetwork();

// The connection-error alert of a request that cannot get through; also takes the loading layer
// down. Its button runs afterAlert when one is given.
void showConnectionErrorAlert(std::function<void()> afterAlert = {});
extern const char* const kConnectionErrorTitle;
extern const char* const kConnectionErrorMessage;
extern const char* const kConnectionErrorButton;
