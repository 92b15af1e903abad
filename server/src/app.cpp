#include "app.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "economy.h"
#include "fields.h"
#include "multipart.h"
#include "pages.h"

namespace br {

namespace {
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Per-request facts for the log line, kept on the worker thread that serves the request.
thread_local Clock::time_point t_start;
thread_local bool t_started = false;
thread_local int64_t t_uid = 0;

// cpp-httplib parses multipart bodies itself and offers no raw access to them. The pre-routing
// handler (which runs before the body is read) moves Content-Type to this header, so the body
// arrives untouched in req.body and our own parser reads it.
const char* kMovedContentType = "X-Bloomreap-Content-Type";

class HttpServer : public httplib::Server {
public:
    int socketFd() const { return static_cast<int>(svr_sock_); }
};

std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

void sendJson(httplib::Response& res, int status, const json& j) {
    res.status = status;
    res.set_content(dumpJson(j), "application/json; charset=utf-8");
}

void sendPage(httplib::Response& res, const Page& p) {
    res.status = p.status;
    for (const auto& [k, v] : p.headers) res.set_header(k, v);
    res.set_content(p.body, p.contentType);
}

const std::string* param(const httplib::Request& req, const char* name) {
    auto it = req.params.find(name);
    return it == req.params.end() ? nullptr : &it->second;
}

int64_t uidOf(const Form& f) {
    int64_t uid = requireUid(f);
    t_uid = uid;
    return uid;
}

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

struct App::Impl {
    Impl(const Config& c, Store& s, AppOptions o, AccessLog& l)
        : cfg(c), store(s), opt(std::move(o)), log(l), economy(s, c) {}

    const Config& cfg;
    Store& store;
    AppOptions opt;
    AccessLog& log;
    Economy economy;
    HttpServer http;
    std::unique_ptr<Pages> pages;
    std::string baseUrl;
    std::string publicBase;
    std::string adsReply;
    json storeReward;
    std::unordered_map<std::string, std::function<json(const Form&)>> post;

    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stopRequested = false;
    bool runFinished = false;

    void setupRoutes();
    void setupHttp();
    std::string relative(const std::string& path) const;
    bool isPage(const std::string& rel) const;
    void onPost(const httplib::Request& req, httplib::Response& res);
    void onGet(const httplib::Request& req, httplib::Response& res);
    void onOther(const httplib::Request& req, httplib::Response& res);
};

std::string App::Impl::relative(const std::string& path) const {
    if (path.rfind(kPathPrefix, 0) != 0) {
        if (path + "/" == kPathPrefix) return "";
        return "\x01";  // outside our prefix: never a route
    }
    size_t i = kPathPrefix.size();
    // urlBase ends in "/" and the game appends "/assets/review.jpg": "//" is answered like "/".
    while (i < path.size() && path[i] == '/') ++i;
    return path.substr(i);
}

bool App::Impl::isPage(const std::string& rel) const {
    static const char* fixed[] = {"",           "index.html",     "sc.php",           "scheme.php",
                                  "store.php",  "line.php",       "assets/review.jpg", "offer.php",
                                  "health",     "ads/video.php",  "ads/video_end.php", "ads/house/wall.html",
                                  "ads/house/affiliate.html",     "ads/house/interstitial.html"};
    for (const char* f : fixed)
        if (rel == f) return true;
    if (rel.rfind("ads/demo/", 0) == 0 && rel.size() > 14 && rel.compare(rel.size() - 5, 5, ".html") == 0) {
        std::string slot = rel.substr(9, rel.size() - 14);
        return isAlnum(slot, 48) || isIdentifier(slot, 48);
    }
    return false;
}

void App::Impl::setupRoutes() {
    post["user/register.php"] = [this](const Form& f) {
        DeviceInfo d;
        d.appVer = optionalDeviceText(f, "app_ver", 32).value_or("");
        d.platform = optionalDeviceText(f, "platform", 64).value_or("");
        d.model = optionalDeviceText(f, "model", 128).value_or("");
        d.platformVer = optionalDeviceText(f, "platform_ver", 64).value_or("");
        d.deviceId = optionalDeviceText(f, "__device_id", 128).value_or("");
        if (d.deviceId.empty()) d.deviceId = optionalDeviceText(f, "device_id", 128).value_or("");
        json reply = economy.registerAccount(d);
        t_uid = reply["profile"]["uid"].get<int64_t>();
        return reply;
    };
    post["user/init.php"] = [this](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
        for (auto [name, len] : {std::pair{"app_ver", 32}, {"platform", 64}, {"model", 128}, {"platform_ver", 64},
                                 {"device_id", 128}})
            optionalDeviceText(f, name, static_cast<size_t>(len));
        return economy.init(uid, token);
    };
    post["item/get_item.php"] = [this](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
        optionalInteger(f, "product_id", -1000000, 1000000);
        return economy.getItem(uid, token);
    };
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
        return economy.share(uid, token, type, std::time(nullptr));
    };
    post["incentive/reward.php"] = [this](const Form& f) {
        int64_t uid = uidOf(f);
        std::string token = requireToken(f);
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
        optionalDeviceText(f, "platform", 64);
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
    post["ads/init.php"] = [this](const Form& f) {
        optionalDeviceText(f, "platform", 64);
        optionalIdentifier(f, "language", 35);
        if (const std::string* h = f.get("height"); h && !isDecimalNumber(*h, 0, 100000)) refuseInvalid("height");
        optionalInteger(f, "ver", 0, 1000000);
        optionalInteger(f, "login_num", 0, 1000000);
        return json();  // answered from the prepared reply (see onPost)
    };
    post["notification/init.php"] = [this](const Form& f) {
        std::string platform = optionalDeviceText(f, "platform", 64).value_or("");
        std::string language = optionalIdentifier(f, "language", 35).value_or("");
        std::string appVer = optionalDeviceText(f, "app_ver", 32).value_or("");
        auto id = optionalIdentifier(f, "id", 64);
        std::optional<int64_t> userId;
        if (f.has("user_id")) {
            userId = requireUid(f, "user_id");
            t_uid = *userId;
        }
        return economy.notificationInit(id, userId, platform, language, appVer);
    };
}

void App::Impl::onPost(const httplib::Request& req, httplib::Response& res) {
    const std::string rel = relative(req.path);
    auto it = post.find(rel);
    if (it == post.end()) {
        if (isPage(rel)) {
            res.set_header("Allow", "GET, HEAD");
            sendJson(res, 405, refusal("method not allowed"));
        } else {
            sendJson(res, 404, refusal("not found"));
        }
        return;
    }
    std::string boundary;
    MultipartError err = parseMultipartContentType(req.get_header_value(kMovedContentType), boundary);
    Form form;
    if (err == MultipartError::None) err = parseMultipartBody(req.body, boundary, form);
    if (err != MultipartError::None) {
        sendJson(res, 400, refusal(describe(err)));
        return;
    }
    try {
        json reply = it->second(form);
        if (rel == "ads/init.php") {
            res.status = 200;
            res.set_content(adsReply, "application/json; charset=utf-8");
            return;
        }
        sendJson(res, 200, reply);
    } catch (const FieldRefusal& r) {
        sendJson(res, 200, r.reply);
    } catch (const StoreUnavailable& e) {
        log.note(std::string("store unavailable on ") + rel + ": " + e.what());
        res.set_header("Retry-After", "1");
        sendJson(res, 503, refusal("server busy, try again"));
    } catch (const std::exception& e) {
        log.note(std::string("error on ") + rel + ": " + e.what());
        sendJson(res, 500, refusal("server error"));
    }
}

void App::Impl::onGet(const httplib::Request& req, httplib::Response& res) {
    const std::string rel = relative(req.path);
    if (post.count(rel)) {
        res.set_header("Allow", "POST");
        sendJson(res, 405, refusal("method not allowed"));
        return;
    }
    if (!isPage(rel)) {
        sendPage(res, pages->notFound());
        return;
    }
    try {
        if (rel.empty() || rel == "index.html") sendPage(res, pages->index());
        else if (rel == "sc.php") sendPage(res, pages->sc());
        else if (rel == "scheme.php") sendPage(res, pages->scheme());
        else if (rel == "store.php") sendPage(res, pages->store());
        else if (rel == "line.php") sendPage(res, pages->line(param(req, "line_message")));
        else if (rel == "assets/review.jpg") sendPage(res, pages->reviewJpg());
        else if (rel == "offer.php") sendPage(res, pages->offer(param(req, "id")));
        else if (rel == "ads/video.php") sendPage(res, pages->video(param(req, "session"), param(req, "format")));
        else if (rel == "ads/video_end.php") sendPage(res, pages->videoEnd(param(req, "session")));
        else if (rel == "health") {
            store.read([](Tx& tx) { tx.query("SELECT 1"); });
            sendJson(res, 200, json{{"result", true}});
        } else if (rel.rfind("ads/house/", 0) == 0) sendPage(res, pages->house(rel.substr(10, rel.size() - 15)));
        else sendPage(res, pages->demoAd(rel.substr(9, rel.size() - 14)));
    } catch (const StoreUnavailable& e) {
        res.set_header("Retry-After", "1");
        sendJson(res, 503, refusal("server busy, try again"));
    } catch (const std::exception& e) {
        log.note(std::string("error on ") + rel + ": " + e.what());
        sendJson(res, 500, refusal("server error"));
    }
}

void App::Impl::onOther(const httplib::Request& req, httplib::Response& res) {
    const std::string rel = relative(req.path);
    if (post.count(rel)) {
        res.set_header("Allow", "POST");
        sendJson(res, 405, refusal("method not allowed"));
    } else if (isPage(rel)) {
        res.set_header("Allow", "GET, HEAD");
        sendJson(res, 405, refusal("method not allowed"));
    } else {
        sendJson(res, 404, refusal("not found"));
    }
}

void App::Impl::setupHttp() {
    int threads = opt.threads > 0 ? opt.threads : cfg.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(100000);
    http.set_keep_alive_timeout(cfg.keepAliveTimeoutSeconds);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    http.set_payload_max_length(cfg.maxBodyBytes);

    http.set_pre_routing_handler([](const httplib::Request& rq, httplib::Response&) {
        t_start = Clock::now();
        t_started = true;
        t_uid = 0;
        auto& req = const_cast<httplib::Request&>(rq);  // the Request object itself is not const
        auto range = req.headers.equal_range("Content-Type");
        std::vector<std::string> values;
        for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
        req.headers.erase(range.first, range.second);
        req.headers.erase(kMovedContentType);
        if (!values.empty()) req.headers.emplace(kMovedContentType, values.size() == 1 ? values[0] : std::string());
        // HTTP/1.1: a request without Content-Length or Transfer-Encoding has an empty body
        // (cpp-httplib would otherwise wait for the client to close the connection).
        if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
            req.headers.emplace("Content-Length", "0");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        double ms = 0;
        if (t_started) ms = std::chrono::duration<double, std::milli>(Clock::now() - t_start).count();
        t_started = false;
        log.request(req.method, req.path, res.status, ms, t_uid);
        t_uid = 0;
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            json j = refusal(res.status == 413 ? "request body too large" : "bad request");
            res.set_content(dumpJson(j), "application/json; charset=utf-8");
        }
    });
    http.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            log.note(std::string("unhandled error: ") + e.what());
        } catch (...) {
        }
        sendJson(res, 500, refusal("server error"));
    });

    auto onPostFn = [this](const httplib::Request& q, httplib::Response& r) { onPost(q, r); };
    auto onGetFn = [this](const httplib::Request& q, httplib::Response& r) { onGet(q, r); };
    auto onOtherFn = [this](const httplib::Request& q, httplib::Response& r) { onOther(q, r); };
    http.Post(".*", onPostFn);
    http.Get(".*", onGetFn);
    http.Put(".*", onOtherFn);
    http.Patch(".*", onOtherFn);
    http.Delete(".*", onOtherFn);
    http.Options(".*", onOtherFn);
}

App::App(const Config& config, Store& store, AppOptions options, AccessLog& log)
    : impl_(std::make_unique<Impl>(config, store, std::move(options), log)) {
    impl_->setupRoutes();
    impl_->setupHttp();
}

App::~App() = default;

const std::string& App::baseUrl() const { return impl_->baseUrl; }

int App::bind() {
    Impl& m = *impl_;
    int port = m.opt.port;
    if (port == 0) port = m.http.bind_to_any_port(m.opt.host);
    else if (!m.http.bind_to_port(m.opt.host, port)) port = -1;
    if (port <= 0) throw std::runtime_error("cannot listen on " + m.opt.host + ":" + std::to_string(m.opt.port));
    // cpp-httplib listens with a backlog of 5; a burst of clients connecting at once would see
    // dropped SYNs (a one-second stall each). A second listen() only raises the backlog.
    ::listen(m.http.socketFd(), 4096);

    std::string host = m.opt.host;
    if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
    if (host == "::") host = "::1";
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    m.baseUrl = "http://" + host + ":" + std::to_string(port) + std::string(kPathPrefix);
    m.publicBase = m.cfg.publicBaseUrl.empty() ? m.baseUrl : m.cfg.publicBaseUrl;
    if (m.publicBase.back() != '/') m.publicBase.push_back('/');
    m.pages = std::make_unique<Pages>(m.cfg, m.publicBase);

    // The ads configuration reply, made once: page addresses resolved against the base.
    const json& ads = m.cfg.doc["ads"];
    json reply = json::object();
    for (auto it = ads.begin(); it != ads.end(); ++it) reply[it.key()] = resolveUrls(*it, m.publicBase);
    reply["result"] = true;
    reply["share"] = resolveUrls(m.cfg.doc["share"], m.publicBase);
    m.adsReply = dumpJson(reply);
    const json& reward = m.cfg.doc["shop"]["reward"];
    m.storeReward = reward.is_object() ? resolveUrls(reward, m.publicBase) : json();
    return port;
}

void App::run() {
    Impl& m = *impl_;
    // stop() may come from a signal thread at any moment, even before listening starts; this
    // watcher keeps asking the server to stop until the accept loop has ended.
    std::thread watcher([&m] {
        std::unique_lock lock(m.stopMutex);
        m.stopCv.wait(lock, [&] { return m.stopRequested || m.runFinished; });
        while (!m.runFinished) {
            // stop() acts only while the server runs, and must be called once.
            if (m.http.is_running()) {
                lock.unlock();
                m.http.stop();
                return;
            }
            m.stopCv.wait_for(lock, std::chrono::milliseconds(10), [&] { return m.runFinished; });
        }
    });
    bool stop;
    {
        std::lock_guard lock(m.stopMutex);
        stop = m.stopRequested;
    }
    if (!stop) m.http.listen_after_bind();  // returns once every worker has finished its requests
    {
        std::lock_guard lock(m.stopMutex);
        m.runFinished = true;
    }
    m.stopCv.notify_all();
    watcher.join();
}

void App::stop() {
    {
        std::lock_guard lock(impl_->stopMutex);
        impl_->stopRequested = true;
    }
    impl_->stopCv.notify_all();
}

} // namespace br
