/*
 * Answers the game's HTTP requests, from the path to the finished reply and its log line. A
 * request enters through handle on a worker, or through handleWithoutWaiting on the event loop,
 * and both lead to serve, which picks the browser build, an endpoint or a page. Endpoints check
 * their form fields and call the economy, with exceptions turned into replies by guarded. Two
 * thread-local values carry the uid and the time marks from the endpoint back to serve. The
 * constructor builds the routes, but bind must run before run, because it makes the pages and
 * prepared replies that depend on the port.
 */
#include "app.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>

#include "economy.h"
#include "fields.h"
#include "http_server.h"
#include "multipart.h"
#include "pages.h"
#include "play_files.h"

namespace br {

namespace {
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The uid of the request being served, for its log line; each request runs on one worker thread.
thread_local int64_t t_uid = 0;
// When the request being served had its body read and its work done (see RouteTimes).
struct RequestMoments {
    // Both keep the clock's default value until onPost sets them; serve reads an unset worked as
    // "no endpoint finished".
    Clock::time_point parsed, worked;
};
thread_local RequestMoments t_times;

// The replace handler turns invalid UTF-8 into the replacement character; the library's default
// would throw while the reply is being built.
std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

HttpResponse jsonResponse(int status, const json& j) {
    HttpResponse res;
    res.status = status;
    res.body = dumpJson(j);
    return res;
}

HttpResponse pageResponse(const Page& p) {
    HttpResponse res;
    res.status = p.status;
    res.contentType = p.contentType;
    res.body = p.body;
    for (const auto& [k, v] : p.headers) res.headers.emplace_back(k, v);
    return res;
}

// HTTP requires a 405 reply to name the permitted methods in Allow.
HttpResponse methodNotAllowed(const char* allow) {
    HttpResponse res = refusalResponse(405, "method not allowed");
    res.headers.emplace_back("Allow", allow);
    return res;
}

// The pointer refers into req.query, so it must not outlive the request. Null means the parameter
// is absent, which differs from present but empty.
const std::string* param(const HttpRequest& req, const char* name) {
    auto it = req.query.find(name);
    return it == req.query.end() ? nullptr : &it->second;
}

// Records the uid before the token is checked, so the log line of a request with a rejected token
// still names the uid it claimed. If requireUid throws, t_uid stays 0 and the line shows "uid=-".
int64_t uidOf(const Form& f) {
    int64_t uid = requireUid(f);
    t_uid = uid;
    return uid;
}

// Works recursively on a copy and leaves the configuration untouched. Only a string directly under
// the key "url" is resolved: {"url": "a"} changes, while the strings in {"url": ["a"]} come back
// as they were, since the array's elements have no key.
json resolveUrls(const json& in, const std::string& base) {
    // Every "url" member of an object inside `in` becomes absolute.
    if (in.is_object()) {
        json out = json::object();
        for (auto it = in.begin(); it != in.end(); ++it) {
            if (it.key() == "url" && it->is_string()) out[it.key()] = resolveUrl(base, it->get<std::string>());
            else out[it.key()] = resolveUrls(*it, base);
        }
        return out;
    }
    if (in.is_array()) {
        json out = json::array();
        for (const auto& e : in) out.push_back(resolveUrls(e, base));
        return out;
    }
    return in;
}
} // namespace

// Where an endpoint's time goes, summed over its requests (the store's own split is in its stats):
// from the complete request to a worker taking it, reading the multipart body, the endpoint's
// work (field checks, economy, store), and building the reply (JSON and the log line).
struct RouteTimes {
    // Totals in nanoseconds, atomic because several threads add to them at once. describeTimes
    // divides them by requests.
    std::atomic<uint64_t> requests{0}, handOverNanos{0}, parseNanos{0}, workNanos{0}, replyNanos{0};
};

// b must not be earlier than a: a negative difference would wrap to a huge unsigned number and
// spoil the sum.
uint64_t nanosBetween(Clock::time_point a, Clock::time_point b) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count());
}

struct App::Impl {
    Impl(const Config& c, Store& s, AppOptions o, AccessLog& l)
        : cfg(c), store(s), opt(std::move(o)), log(l), economy(s, c) {}

    enum class Kind { None, Endpoint, Page };

    // The configuration, the store and the log are held by reference, so they must outlive the
    // App.
    const Config& cfg;
    Store& store;
    AppOptions opt;
    AccessLog& log;
    Economy economy;
    std::unique_ptr<HttpServer> http;
    // Null until App::bind, yet route and onGet use it without a check, so no request may be
    // served before then.
    std::unique_ptr<Pages> pages;
    PlayFiles play{opt.playFolder.empty() ? PlayFiles::besideBinary() : std::filesystem::path(opt.playFolder)};
    std::string baseUrl;
    std::string publicBase;
    // Serialized once in bind and sent as it stands for ads/init.php.
    std::string adsReply;
    // Null when the configuration has no reward object; store/list.php then leaves the member out.
    json storeReward;
    std::unordered_map<std::string, std::function<json(const Form&)>> post;
    // The endpoints that may be answered on the event loop itself: each returns nullopt where it
    // would have to wait (see Economy::initWithoutWaiting), and the request then goes to a worker.
    // Left empty when the store's reads are never answered without waiting (PostgreSQL).
    std::unordered_map<std::string, std::function<std::optional<json>(const Form&)>> postWithoutWaiting;
    // Filled in the constructor before the server exists and not resized afterwards, so threads
    // can search it without a lock; just the counters inside change.
    std::unordered_map<std::string, std::unique_ptr<RouteTimes>> times;  // one per endpoint, made at start

    void setupRoutes();
    HttpLimits limits() const;
    std::string relative(const std::string& path) const;
    bool isPage(const std::string& rel) const;
    Kind kindOf(const std::string& rel) const;
    HttpResponse handle(const HttpRequest& req);
    // On the event loop: the reply, or nullopt when the request must go to a worker.
    std::optional<HttpResponse> handleWithoutWaiting(const HttpRequest& req);
    // Shared path of both entries. With mayWait true it always yields a reply, which handle relies
    // on when it dereferences the result.
    std::optional<HttpResponse> serve(const HttpRequest& req, bool mayWait);
    HttpResponse route(const HttpRequest& req, const std::string& rel);
    // Runs a route; field refusals, an unavailable store and errors become their replies. Where the
    // route may not wait, an unavailable store leaves the request to a worker (nullopt).
    std::optional<HttpResponse> guarded(const std::string& rel, const std::function<std::optional<HttpResponse>()>& fn,
                                        bool mayWait = true);
    std::optional<HttpResponse> onPost(const HttpRequest& req, const std::string& rel, bool mayWait);
    HttpResponse onGet(const HttpRequest& req, const std::string& rel);
    std::string describeTimes() const;
};

std::string App::Impl::relative(const std::string& path) const {
    if (path.rfind(kPathPrefix, 0) != 0) {
        // The prefix without its final slash counts as the index page, the same as the full
        // prefix.
        if (path + "/" == kPathPrefix) return "";
        return "\x01";  // outside our prefix: never a route
    }
    size_t i = kPathPrefix.size();
    // urlBase ends in "/" and the game appends "/assets/review.jpg": "//" is answered like "/".
    while (i < path.size() && path[i] == '/') ++i;
    return path.substr(i);
}

// Decides which paths onGet may see. A name added here needs its own branch there, because
// whatever onGet does not recognise is cut up as a demo ad address.
bool App::Impl::isPage(const std::string& rel) const {
    static const char* fixed[] = {"",           "index.html",     "sc.php",           "scheme.php",
                                  "store.php",  "line.php",       "assets/review.jpg", "assets/offer_icon.png", "offer.php",
                                  "health",     "ads/video.php",  "ads/video_end.php", "ads/house/wall.html",
                                  "ads/house/affiliate.html",     "ads/house/interstitial.html"};
    for (const char* f : fixed)
        if (rel == f) return true;
    // "ads/demo/" has 9 characters and ".html" has 5, so a length above 14 leaves at least one for
    // the slot. For "ads/demo/ab.html", 16 long, substr(9, 2) gives "ab".
    if (rel.rfind("ads/demo/", 0) == 0 && rel.size() > 14 && rel.compare(rel.size() - 5, 5, ".html") == 0) {
        std::string slot = rel.substr(9, rel.size() - 14);
        return isAlnum(slot, 48) || isIdentifier(slot, 48);
    }
    return false;
}

// Fills the endpoint tables. Handlers check their fields before they touch the economy, and a
// failed check leaves by exception, so the order of the checks decides which refusal a form with
// several bad fields gets.
void App::Impl::setupRoutes() {
    post["user/register.php"] = [this](const Form& f) {
        DeviceInfo d;
        d.appVer = optionalText(f, "app_ver", 32).value_or("");
        d.platform = optionalText(f, "platform", 64).value_or("");
        d.model = optionalText(f, "model", 128).value_or("");
        d.platformVer = optionalText(f, "platform_ver", 64).value_or("");
        d.deviceId = optionalText(f, "__device_id", 128).value_or("");
        // An empty "__device_id" is treated like a missing one, and "device_id" is tried in its
        // place.
        if (d.deviceId.empty()) d.deviceId = optionalText(f, "device_id", 128).value_or("");
        json reply = economy.registerAccount(d);
        // A new account has no uid in its form, so the log line takes it from the reply.
        t_uid = reply["profile"]["uid"].get<int64_t>();
        return reply;
    };
    // The fields of a sign-in and of get_item, checked alike on a worker and on the event loop.
    auto signInFields = [](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
        // The values are thrown away: the calls are here so that a malformed field is refused,
        // although the sign-in itself uses just the uid and token.
        for (auto [name, len] : {std::pair{"app_ver", 32}, {"platform", 64}, {"model", 128}, {"platform_ver", 64},
                                 {"device_id", 128}})
            optionalText(f, name, static_cast<size_t>(len));
        return std::pair{uid, token};
    };
    auto getItemFields = [](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
        optionalInteger(f, "product_id", -1000000, 1000000);
        return std::pair{uid, token};
    };
    // A read endpoint in both forms: on a worker, and on the event loop without waiting.
    using Call = std::optional<json> (Economy::*)(int64_t, const std::string&, Economy::Wait);
    // Registers one Economy method under the same name in both tables with the same field checks,
    // so a request gets the same refusals whichever thread answers it.
    auto readEndpoint = [this](const std::string& rel, auto fields, Call call) {
        post[rel] = [this, fields, call](const Form& f) {
            auto [uid, token] = fields(f);
            // The dereference requires the method to return a value whenever it is called with
            // Wait::Yes.
            return *(economy.*call)(uid, token, Economy::Wait::Yes);
        };
        postWithoutWaiting[rel] = [this, fields, call](const Form& f) {
            auto [uid, token] = fields(f);
            // An empty result here travels up through onPost and serve and sends the request to a
            // worker.
            return (economy.*call)(uid, token, Economy::Wait::No);
        };
    };
    readEndpoint("user/init.php", signInFields, &Economy::init);
    readEndpoint("item/get_item.php", getItemFields, &Economy::getItem);
    post["item/consume_unmanaged.php"] = [this](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
        int64_t product = requireInteger(f, "product_id", -1000000, 1000000);
        std::string tx = requireTransactionId(f);
        std::string deal = requireDealToken(f);
        return economy.consume(uid, token, product, tx, deal);
    };
    post["incentive/share.php"] = [this](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
        auto type = optionalIdentifier(f, "type", 40);
        // The current time is passed in as an argument, in whole seconds since the epoch.
        return economy.share(uid, token, type, std::time(nullptr));
    };
    post["incentive/reward.php"] = [this](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
        // Here product_id is an identifier, not the integer that consume_unmanaged.php takes. The
        // two refuse calls must not return, since the next lines use the pointer and then the
        // value.
        const std::string* p = f.get("product_id");
        if (!p) refuseMissing("product_id");
        if (!isIdentifier(*p, 64)) refuseInvalid("product_id");
        return economy.reward(uid, token, *p);
    };
    post["incentive/review.php"] = [this](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
        return economy.review(uid, token);
    };
    post["store/list.php"] = [this](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
        optionalText(f, "platform", 64);
        // This endpoint makes no economy call that checks the token along the way, so it
        // authenticates explicitly before answering.
        if (!economy.authenticate(uid, token)) return Economy::invalidToken();
        json reply{{"result", true}};
        if (!storeReward.is_null()) reply["reward"] = storeReward;
        return reply;
    };
    post["deal/restore.php"] = [this](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
        std::string tx = requireTransactionId(f);
        std::string deal = requireDealToken(f);
        return economy.restore(uid, token, tx, deal);
    };
    // Needs neither uid nor token. The handler exists for its field checks; the null value it
    // returns still counts as a reply, so onPost goes on to send the prepared text.
    post["ads/init.php"] = [this](const Form& f) {
        optionalText(f, "platform", 64);
        optionalIdentifier(f, "language", 35);
        // A missing height is accepted; one that is present must be a decimal number from 0 to
        // 100000.
        if (const std::string* h = f.get("height"); h && !isDecimalNumber(*h, 0, 100000)) refuseInvalid("height");
        optionalInteger(f, "ver", 0, 1000000);
        optionalInteger(f, "login_num", 0, 1000000);
        return json();  // answered from the prepared reply (see onPost)
    };
    post["notification/init.php"] = [this](const Form& f) {
        std::string platform = optionalText(f, "platform", 64).value_or("");
        std::string language = optionalIdentifier(f, "language", 35).value_or("");
        std::string appVer = optionalText(f, "app_ver", 32).value_or("");
        auto id = optionalIdentifier(f, "id", 64);
        std::optional<int64_t> userId;
        // The uid is optional here, so requireUid runs only when the field exists; without it the
        // log line shows no uid.
        if (f.has("user_id")) {
            userId = requireUid(f, "user_id");
            t_uid = *userId;
        }
        return economy.notificationInit(id, userId, platform, language, appVer);
    };
}

// The endpoint table is consulted first, so a name found in both places would be an endpoint.
App::Impl::Kind App::Impl::kindOf(const std::string& rel) const {
    if (post.count(rel)) return Kind::Endpoint;
    return isPage(rel) ? Kind::Page : Kind::None;
}

// The first matching handler wins, so the two specific types must stay ahead of std::exception.
std::optional<HttpResponse> App::Impl::guarded(const std::string& rel,
                                              const std::function<std::optional<HttpResponse>()>& fn, bool mayWait) {
    try {
        return fn();
    } catch (const FieldRefusal& r) {
        // A field refusal is an ordinary answer to the game: its own JSON goes out with status
        // 200, not as an HTTP error.
        return jsonResponse(200, r.reply);
    } catch (const StoreUnavailable& e) {
        if (!mayWait) return std::nullopt;  // a worker tries again, and answers 503 if it must
        log.note(std::string("store unavailable on ") + rel + ": " + e.what());
        HttpResponse res = refusalResponse(503, "server busy, try again");
        res.headers.emplace_back("Retry-After", "1");
        return res;
    } catch (const std::exception& e) {
        log.note(std::string("error on ") + rel + ": " + e.what());
        return refusalResponse(500, "server error");
    }
}

HttpResponse App::Impl::handle(const HttpRequest& req) { return *serve(req, true); }

std::optional<HttpResponse> App::Impl::handleWithoutWaiting(const HttpRequest& req) {
    // Unlisted paths and other methods go to a worker, where route does the 404 and 405 checks.
    // This path skips route, so both conditions must hold before serve is called. With the table
    // emptied by the constructor, everything is declined.
    if (req.method != "POST" || !postWithoutWaiting.count(relative(req.path))) return std::nullopt;
    return serve(req, false);
}

std::optional<HttpResponse> App::Impl::serve(const HttpRequest& req, bool mayWait) {
    // Threads serve many requests, so both values are cleared first; otherwise a request without a
    // uid would be logged with its predecessor's.
    t_uid = 0;
    t_times = {};
    const auto start = Clock::now();
    const std::string rel = relative(req.path);
    std::optional<HttpResponse> played;
    if (mayWait) played = play.serve(req);  // the browser build, at /play/
    // A reply from the browser build wins, and route is not asked. On the event loop that step is
    // skipped and onPost is called directly, since handleWithoutWaiting has already matched the
    // path.
    std::optional<HttpResponse> answer = played ? std::move(played)
                                         : mayWait ? route(req, rel)
                                                   : guarded(rel, [&] { return onPost(req, rel, false); }, false);
    if (!answer) return std::nullopt;  // nothing logged or counted: a worker serves it again
    HttpResponse& res = *answer;
    // Counted from when the request was received, so the logged time includes the wait for a
    // worker and any declined attempt on the event loop.
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - req.received).count();
    log.request(req.method, req.path, res.status, ms, t_uid, req.clientAddress);
    t_uid = 0;
    // Pages have no entry in times, and worked stays unset when the body is malformed or the
    // endpoint throws, so the averages cover just the requests whose endpoint returned a reply.
    if (auto it = times.find(rel); it != times.end() && t_times.worked != Clock::time_point{}) {
        RouteTimes& t = *it->second;
        t.requests.fetch_add(1, std::memory_order_relaxed);
        t.handOverNanos.fetch_add(nanosBetween(req.received, start), std::memory_order_relaxed);
        t.parseNanos.fetch_add(nanosBetween(start, t_times.parsed), std::memory_order_relaxed);
        t.workNanos.fetch_add(nanosBetween(t_times.parsed, t_times.worked), std::memory_order_relaxed);
        // Measured after log.request, so that the cost of the log line is part of the reply time.
        t.replyNanos.fetch_add(nanosBetween(t_times.worked, Clock::now()), std::memory_order_relaxed);
    }
    return answer;
}

// Gives averages since the start: 3,000,000 ns over 2 requests prints as 1.500 ms. Endpoints
// without requests are left out, which also avoids a division by zero. Counters are read one by
// one while others may be adding, so figures can be slightly out of step.
std::string App::Impl::describeTimes() const {
    std::string out;
    for (const auto& [rel, t] : times) {
        uint64_t n = t->requests.load();
        if (n == 0) continue;
        auto ms = [n](const std::atomic<uint64_t>& v) { return double(v.load()) / 1e6 / double(n); };
        char line[300];
        std::snprintf(line, sizeof line,
                      "%stime per request of %s (%llu): hand-over to a worker %.3f ms, multipart %.3f ms, "
                      "work %.3f ms, reply and log %.3f ms",
                      out.empty() ? "" : "; ", rel.c_str(), static_cast<unsigned long long>(n), ms(t->handOverNanos),
                      ms(t->parseNanos), ms(t->workNanos), ms(t->replyNanos));
        out += line;
    }
    return out;
}

// Sorts out unknown paths and wrong methods before any handler runs. An unknown path gets the HTML
// not-found page for GET and HEAD, and a plain 404 refusal for other methods.
HttpResponse App::Impl::route(const HttpRequest& req, const std::string& rel) {
    const Kind kind = kindOf(rel);
    const bool isPost = req.method == "POST", isGet = req.method == "GET" || req.method == "HEAD";
    if (kind == Kind::None) return isGet ? pageResponse(pages->notFound()) : refusalResponse(404, "not found");
    if (kind == Kind::Endpoint && !isPost) return methodNotAllowed("POST");
    if (kind == Kind::Page && !isGet) return methodNotAllowed("GET, HEAD");
    // guarded may wait here by default, so it returns a reply and the dereference holds.
    return *guarded(rel, [&] { return kind == Kind::Endpoint ? onPost(req, rel, true) : onGet(req, rel); });
}

// Parses the multipart body, runs the endpoint and builds the reply. A bad content type or body
// ends in a 400 before any endpoint code; an empty result means that the endpoint declined to
// wait.
std::optional<HttpResponse> App::Impl::onPost(const HttpRequest& req, const std::string& rel, bool mayWait) {
    std::string boundary;
    MultipartError err = parseMultipartContentType(req.contentType, boundary);
    Form form;
    if (err == MultipartError::None) err = parseMultipartBody(req.body, boundary, form);
    if (err != MultipartError::None) return refusalResponse(400, describe(err));
    t_times.parsed = Clock::now();
    // at() throws for an unknown name, so callers look the path up in the matching table first.
    std::optional<json> reply = mayWait ? post.at(rel)(form) : postWithoutWaiting.at(rel)(form);
    if (!reply) return std::nullopt;
    t_times.worked = Clock::now();
    // The endpoint has checked the fields by now; its null result is dropped and the text made in
    // bind is sent instead of serializing the configuration again.
    if (rel == "ads/init.php") {
        HttpResponse res;
        res.body = adsReply;
        return res;
    }
    return jsonResponse(200, *reply);
}

// Expects a path that isPage accepted; the substr arithmetic at the end depends on that.
HttpResponse App::Impl::onGet(const HttpRequest& req, const std::string& rel) {
    if (rel.empty() || rel == "index.html") return pageResponse(pages->index());
    if (rel == "sc.php") return pageResponse(pages->sc());
    if (rel == "scheme.php") return pageResponse(pages->scheme());
    if (rel == "store.php") return pageResponse(pages->store());
    if (rel == "line.php") return pageResponse(pages->line(param(req, "line_message")));
    if (rel == "assets/review.jpg") return pageResponse(pages->reviewJpg());
    if (rel == "assets/offer_icon.png") return pageResponse(pages->offerIconPng());
    if (rel == "offer.php") return pageResponse(pages->offer(param(req, "id")));
    if (rel == "ads/video.php") return pageResponse(pages->video(param(req, "session"), param(req, "format")));
    if (rel == "ads/video_end.php") return pageResponse(pages->videoEnd(param(req, "session")));
    if (rel == "health") {
        // Runs a real query, so a store failure that throws becomes a 503 or 500 in guarded
        // instead of a healthy answer.
        store.read([](Tx& tx) { tx.query("SELECT 1"); });
        return jsonResponse(200, json{{"result", true}});
    }
    // "ads/house/" has 10 characters and ".html" has 5: for "ads/house/wall.html", 19 long,
    // substr(10, 4) gives "wall".
    if (rel.rfind("ads/house/", 0) == 0) return pageResponse(pages->house(rel.substr(10, rel.size() - 15)));
    // What remains is a demo ad, cut as in isPage: "ads/demo/x.html", 15 long, gives "x".
    return pageResponse(pages->demoAd(rel.substr(9, rel.size() - 14)));
}

HttpLimits App::Impl::limits() const {
    HttpLimits l;
    l.ioThreads = cfg.ioThreads;
    // A positive thread count in the options overrides the configured one; zero or less keeps the
    // configuration's.
    l.workerThreads = opt.threads > 0 ? opt.threads : cfg.threads;
    l.headerTimeoutSeconds = cfg.headerTimeoutSeconds;
    l.bodyTimeoutSeconds = cfg.bodyTimeoutSeconds;
    l.keepAliveTimeoutSeconds = cfg.keepAliveTimeoutSeconds;
    l.writeTimeoutSeconds = cfg.writeTimeoutSeconds;
    l.maxConnections = cfg.maxConnections;
    l.maxHeaderBytes = cfg.maxHeaderBytes;
    l.maxHeaderFields = cfg.maxHeaderFields;
    l.maxBodyBytes = cfg.maxBodyBytes;
    l.maxBodyBytesInFlight = cfg.maxBodyBytesInFlight;
    l.trustedProxies = cfg.trustedProxies;
    return l;
}

App::App(const Config& config, Store& store, AppOptions options, AccessLog& log)
    : impl_(std::make_unique<Impl>(config, store, std::move(options), log)) {
    // The order matters: the counters are made from the names in post, and the server comes last
    // because its handlers use both.
    impl_->setupRoutes();
    for (const auto& [rel, fn] : impl_->post) impl_->times.emplace(rel, std::make_unique<RouteTimes>());
    // Asked once: a store whose reads are network round trips declines every read that may not wait.
    InlineHandler withoutWaiting;
    // The empty read is a probe. If the store declines it, no inline handler is passed to the
    // server and the second table is cleared.
    if (store.readWithoutWaiting([](Tx&) {}))
        withoutWaiting = [m = impl_.get()](const HttpRequest& req) { return m->handleWithoutWaiting(req); };
    else
        impl_->postWithoutWaiting.clear();
    // The handlers capture the raw Impl pointer. It stays valid because Impl lives on the heap and
    // itself owns the server that holds them.
    impl_->http = std::make_unique<HttpServer>(
        impl_->limits(), [m = impl_.get()](const HttpRequest& req) { return m->handle(req); },
        std::move(withoutWaiting), log);
}

// Defined here because destroying the unique_ptr needs the complete Impl, which is declared in
// this source.
App::~App() = default;

// Empty until bind has run.
const std::string& App::baseUrl() const { return impl_->baseUrl; }

int App::bind() {
    Impl& m = *impl_;
    // The returned port, not the requested one, goes into the addresses below, so binding has to
    // come first.
    int port = m.http->bind(m.opt.host, m.opt.port);

    std::string host = m.opt.host;
    // A wildcard address is for listening, not for connecting, so the base address names the
    // loopback host instead.
    if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
    if (host == "::") host = "::1";
    // An IPv6 host needs brackets to keep its colons apart from the port: "::" has become "::1"
    // and now turns into "[::1]".
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    m.baseUrl = "http://" + host + ":" + std::to_string(port) + std::string(kPathPrefix);
    m.publicBase = m.cfg.publicBaseUrl.empty() ? m.baseUrl : m.cfg.publicBaseUrl;
    // A configured base may lack the final slash. The string cannot be empty here, because an
    // empty setting was replaced by baseUrl.
    if (m.publicBase.back() != '/') m.publicBase.push_back('/');
    m.pages = std::make_unique<Pages>(m.cfg, m.publicBase);

    // The ads configuration reply, made once: page addresses resolved against the base.
    const json& ads = m.cfg.doc["ads"];
    json reply = json::object();
    for (auto it = ads.begin(); it != ads.end(); ++it) reply[it.key()] = resolveUrls(*it, m.publicBase);
    // Set after the copy, so result and share replace members of the same name in the ads
    // settings.
    reply["result"] = true;
    reply["share"] = resolveUrls(m.cfg.doc["share"], m.publicBase);
    m.adsReply = dumpJson(reply);
    // The document is const here, so operator[] cannot add a missing key: "ads", "share" and
    // "shop" with its "reward" must be present. A reward that is not an object is allowed and
    // becomes null.
    const json& reward = m.cfg.doc["shop"]["reward"];
    m.storeReward = reward.is_object() ? resolveUrls(reward, m.publicBase) : json();
    return port;
}

// Requires an earlier bind, which creates the pages that requests use.
void App::run() { impl_->http->run(); }

std::string App::describeStats() const {
    std::string times = impl_->describeTimes();
    std::string http = impl_->http->describeStats();
    // With one part empty, joining them gives the other alone, without a stray separator.
    if (times.empty() || http.empty()) return times + http;
    return times + "; " + http;
}

void App::stop() { impl_->http->stop(); }

} // namespace br
