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

#include "eng/http.h"
#include "eng/json.h"
#include "eng/timers.h"

using NetworkListener = std::function<void(const eng::HttpResponse& event)>;

class FNetwork {
public:
    static constexpr int kMaxTransportFailures = 100;
    static constexpr int kMaxStatusFailures = 10;
    static constexpr int64_t kTransportRetryMs = 50;
    static constexpr int64_t kStatusRetryMs = 6000;
    static constexpr int64_t kWatchdogMs = 30000;

    // What runs after a 200 reply (the caller's listener, then the reply checks).
    using SuccessHandler = std::function<void(const eng::HttpResponse& event)>;
    // What runs when a request finally fails.
    using GiveUpHandler = std::function<void()>;

    explicit FNetwork(GiveUpHandler giveUp = {});
    ~FNetwork();

    // Sends `fields` (texts or numbers) to the URL; the listener must be given.
    void request(const std::string& url, const std::string& method, NetworkListener listener,
                 const eng::Json& fields = eng::Json::object());
    // The same retrying transport with a success step of the caller's own.
    void send(const std::string& url, const std::string& method, const eng::Json& fields,
              SuccessHandler onSuccess);

    // The checks every reply gets after its listener: forced_logout, remote_popup, ads_type.
    static void checkReply(const std::string& body);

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
    void retryLater(uint64_t requestId, int64_t delayMs);
    void finish(uint64_t requestId);
    void giveUp(uint64_t requestId);

    GiveUpHandler giveUp_;
    std::map<std::string, std::shared_ptr<RetryRecord>> retry_;
    std::map<uint64_t, std::unique_ptr<Request>> requests_;
    uint64_t nextRequestId_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The app-wide request client.
FNetwork& fnetwork();

// The connection-error alert of a request that cannot get through; also takes the loading layer down.
void showConnectionErrorAlert();
extern const char* const kConnectionErrorTitle;
extern const char* const kConnectionErrorMessage;
extern const char* const kConnectionErrorButton;
