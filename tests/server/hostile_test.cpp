// bloomreap-server against hostile and broken clients, on raw sockets: compressed bodies, oversized
// headers, pipelining, slow senders and readers, request smuggling, too many connections, idle
// connections beside busy ones, and the client address behind a trusted proxy. Each case gets its
// refusal or its timeout while other clients are served as usual.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "support.h"

using namespace brtest;

namespace {

using Clock = std::chrono::steady_clock;

// A raw client connection that writes and reads exactly what the test says.
class Raw {
public:
    explicit Raw(int port, int receiveBuffer = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Raw() {
        if (fd_ >= 0) close(fd_);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    bool ok() const { return fd_ >= 0; }

    // False once the server has closed (or reset) the connection.
    bool send(const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

    // Reads one HTTP reply (status line, headers, Content-Length body; no body after a HEAD).
    // status -1: the connection closed or nothing came within the timeout.
    Reply reply(int timeoutMs = 20000, bool afterHead = false) {
        Reply r;
        r.status = -1;
        size_t end;
        while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(timeoutMs)) return r;
        std::string head = pending_.substr(0, end);
        pending_.erase(0, end + 4);
        std::smatch m;
        if (!std::regex_search(head, m, std::regex("^HTTP/1\\.[01] ([0-9]{3})"))) return r;
        r.status = std::stoi(m[1]);
        std::istringstream lines(head);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(value.begin());
            r.headers[line.substr(0, colon)] = value;
        }
        if (r.status == 100 || afterHead) return r;
        size_t length = r.headers.count("Content-Length") ? std::stoul(r.headers["Content-Length"]) : 0;
        while (pending_.size() < length)
            if (!fill(timeoutMs)) {
                r.status = -1;
                return r;
            }
        r.body = pending_.substr(0, length);
        pending_.erase(0, length);
        return r;
    }

    // True when the server closes the connection within the timeout (what it still sends is dropped).
    bool closedWithin(int timeoutMs) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
            char buf[65536];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return true;
        }
        return false;
    }

private:
    bool fill(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[65536];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        pending_.append(buf, static_cast<size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string pending_;
};

std::string get(const Server& s, const std::string& rel, const std::string& extraHeaders = "") {
    return "GET " + s.path() + rel + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

std::string postHead(const Server& s, const std::string& rel, const std::string& headers) {
    return "POST " + s.path() + rel + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

long residentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A server started with `config` (a JSON text) laid over the defaults.
std::unique_ptr<Server> serverWith(const std::string& config, std::vector<std::string> args = {}) {
    std::string dir = makeTempDir("bloomreap-hostile-config-");
    std::ofstream(dir + "/config.json") << config;
    args.insert(args.end(), {"--config", dir + "/config.json"});
    auto s = std::make_unique<Server>(args);
    std::filesystem::remove_all(dir);  // read at start-up only
    return s;
}

// Short deadlines (one second each) and two workers, so that a client holding a worker would be
// noticed at once.
std::unique_ptr<Server> shortDeadlineServer() {
    return serverWith(R"({"server": {"header_timeout_seconds": 1, "body_timeout_seconds": 1,
                          "keep_alive_timeout_seconds": 1, "write_timeout_seconds": 1}})",
                      {"--threads", "2", "--log", "off"});
}

bool healthy(const Server& s) { return s.get("health").status == 200; }

} // namespace

TEST(Hostile, CompressedBodiesAreRefusedBeforeTheyAreRead) {
    Server s({"--log", "off"});
    for (const char* encoding : {"gzip", "deflate", "br", "x-unknown"}) {
        Raw c(s.port());
        // The body is announced but never sent: the refusal must not wait for it.
        ASSERT_TRUE(c.send(postHead(s, "user/init.php",
                                    std::string("Content-Type: multipart/form-data; boundary=x\r\nContent-Encoding: ") +
                                        encoding + "\r\nContent-Length: 60000\r\n")));
        Reply r = c.reply();
        EXPECT_EQ(r.status, 415) << encoding;
        EXPECT_EQ(r.j()["result"], false);
        EXPECT_TRUE(c.closedWithin(20000));
    }
    EXPECT_TRUE(healthy(s));
}

TEST(Hostile, OversizedHeadersAreRefusedAndMemoryStaysBounded) {
    Server s({"--log", "off"});
    long before = residentKiB(s.pid());
    {
        Raw c(s.port());  // one field of a megabyte
        c.send(get(s, "health", "X-Big: " + std::string(1 << 20, 'a') + "\r\n"));
        EXPECT_EQ(c.reply().status, 431);
    }
    {
        Raw c(s.port());  // a thousand small fields
        std::string fields;
        for (int i = 0; i < 1000; ++i) fields += "X-F" + std::to_string(i) + ": v\r\n";
        c.send(get(s, "health", fields));
        EXPECT_EQ(c.reply().status, 431);
    }
    {
        Raw c(s.port());  // 65 fields within the byte cap: too many all the same
        std::string fields;
        for (int i = 0; i < 65; ++i) fields += "X-" + std::to_string(i) + ": v\r\n";
        c.send(get(s, "health", fields));
        EXPECT_EQ(c.reply().status, 431);
    }
    // A flood of header lines on many connections at once leaves the server no bigger than a few MB.
    std::vector<std::thread> flood;
    for (int t = 0; t < 8; ++t)
        flood.emplace_back([&] {
            Raw c(s.port());
            std::string lines;
            for (int i = 0; i < 20000; ++i) lines += "X-Flood: 0123456789\r\n";
            c.send(get(s, "health") .substr(0, get(s, "health").size() - 2) + lines);
        });
    for (auto& t : flood) t.join();
    EXPECT_TRUE(healthy(s));
    long after = residentKiB(s.pid());
    EXPECT_LT(after - before, 32 * 1024) << before << " KiB before, " << after << " KiB after";
}

TEST(Hostile, PipelinedRequestsAreAllAnsweredInOrder) {
    Server s({"--log", "off"});
    Raw c(s.port());
    std::string burst;
    const int n = 500;
    for (int i = 0; i < n; ++i) burst += get(s, "line.php?line_message=m" + std::to_string(i));
    // A POST with a body in the middle, and the client's own multipart form.
    std::string b = clientBoundary();
    std::string body = clientBody({{"platform", "Android"}}, b);
    burst += postHead(s, "ads/init.php", "Content-Type: multipart/form-data; boundary=" + b +
                                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
             body;
    burst += "HEAD " + s.path() + "sc.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    burst += get(s, "line.php?line_message=last");
    ASSERT_TRUE(c.send(burst));
    for (int i = 0; i < n; ++i) {
        Reply r = c.reply();
        ASSERT_EQ(r.status, 302) << "reply " << i;
        EXPECT_EQ(r.headers["Location"], "line://msg/text/m" + std::to_string(i));
    }
    Reply ads = c.reply();
    EXPECT_EQ(ads.status, 200);
    EXPECT_EQ(ads.j()["result"], true);
    Reply head = c.reply(20000, true);  // the page's length, without the page
    EXPECT_EQ(head.status, 200);
    EXPECT_GT(std::stoul(head.headers["Content-Length"]), 100u);
    EXPECT_EQ(c.reply().headers["Location"], "line://msg/text/last");

    // Sign-ins and get_item (answered on the event loop when their read is on disk) pipelined
    // between spends (on a worker): every reply in its place, each showing the spends before it.
    json account = s.post("user/register.php", {}).j()["profile"];
    const std::string uid = std::to_string(account["uid"].get<int64_t>()), token = account["token"];
    const std::string deal = s.post("item/get_item.php", {{"uid", uid}, {"token", token}}).j()["deal_token"];
    auto form = [&](const std::string& rel, const Fields& fields) {
        std::string fb = clientBoundary(), fbody = clientBody(fields, fb);
        return postHead(s, rel, "Content-Type: multipart/form-data; boundary=" + fb +
                                    "\r\nContent-Length: " + std::to_string(fbody.size()) + "\r\n") +
               fbody;
    };
    const Fields who{{"uid", uid}, {"token", token}};
    Raw e(s.port());
    ASSERT_TRUE(e.send(form("user/init.php", who) +
                       form("item/consume_unmanaged.php", {{"uid", uid}, {"token", token}, {"product_id", "-1"},
                                                           {"transaction_id", randomHex(32)}, {"deal_token", deal}}) +
                       form("item/get_item.php", who) + form("user/init.php", who) +
                       form("user/init.php", {{"uid", uid}, {"token", std::string(64, 'a')}}) +
                       get(s, "line.php?line_message=after")));
    EXPECT_EQ(e.reply().j()["profile"]["item"], 3);
    json spent = e.reply().j();
    ASSERT_EQ(spent["result"], "success");
    json item = e.reply().j();
    EXPECT_EQ(item["my_item"], 2);
    EXPECT_EQ(item["deal_token"], spent["next_deal_token"]);
    EXPECT_EQ(e.reply().j()["profile"]["item"], 2);
    EXPECT_EQ(e.reply().j()["reason"], "invalid token");
    EXPECT_EQ(e.reply().headers["Location"], "line://msg/text/after");

    // A request to refuse in the middle of a burst: those before it are answered, then its refusal,
    // then the connection ends (what follows it is never read as a request).
    Raw d(s.port());
    ASSERT_TRUE(d.send(get(s, "line.php?line_message=a") + get(s, "line.php?line_message=b") +
                       postHead(s, "user/init.php", "Content-Encoding: gzip\r\nContent-Length: 3\r\n") + "abc" +
                       get(s, "line.php?line_message=never")));
    EXPECT_EQ(d.reply().headers["Location"], "line://msg/text/a");
    EXPECT_EQ(d.reply().headers["Location"], "line://msg/text/b");
    EXPECT_EQ(d.reply().status, 415);
    EXPECT_TRUE(d.closedWithin(20000));
}

TEST(Hostile, SmugglingAndImpossibleLengthsAreRefused) {
    Server s({"--log", "off"});
    const std::string mp = "Content-Type: multipart/form-data; boundary=x\r\n";
    struct Case {
        const char* what;
        std::string headers;
        int status;
    } cases[] = {
        {"length and chunked", mp + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", 400},
        {"chunked and length", mp + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", 400},
        {"two lengths", mp + "Content-Length: 5\r\nContent-Length: 6\r\n", 400},
        {"a length twice", mp + "Content-Length: 5\r\nContent-Length: 5\r\n", 400},
        {"another coding", mp + "Transfer-Encoding: gzip, chunked\r\n", 400},
        {"length 2^64", mp + "Content-Length: 18446744073709551616\r\n", 400},
        {"length 2^64-1", mp + "Content-Length: 18446744073709551615\r\n", 413},
        {"a terabyte", mp + "Content-Length: 1000000000000\r\n", 413},
        {"negative", mp + "Content-Length: -1\r\n", 400},
    };
    for (const auto& c : cases) {
        Raw r(s.port());
        ASSERT_TRUE(r.send(postHead(s, "user/init.php", c.headers)));
        EXPECT_EQ(r.reply().status, c.status) << c.what;  // at once: no body is awaited
    }
    // Ten thousand fields do not fit in the body cap; a chunked body over the cap is cut off too.
    std::string many;
    for (int i = 0; i < 10000; ++i) many += "--x\r\nContent-Disposition: form-data; name=\"f" + std::to_string(i) + "\"\r\n\r\nv\r\n";
    many += "--x--\r\n";
    {
        Raw r(s.port());
        r.send(postHead(s, "user/init.php", mp + "Content-Length: " + std::to_string(many.size()) + "\r\n"));
        EXPECT_EQ(r.reply().status, 413);
    }
    {
        Raw r(s.port());
        r.send(postHead(s, "user/init.php", mp + "Transfer-Encoding: chunked\r\n"));
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", many.size());
        r.send(size + many + "\r\n0\r\n\r\n");
        EXPECT_EQ(r.reply().status, 413);
    }
    // A chunked body within the cap is read as any other.
    {
        Raw r(s.port());
        std::string b = clientBoundary();
        std::string body = clientBody({{"platform", "Android"}}, b);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", body.size());
        r.send(postHead(s, "ads/init.php", "Content-Type: multipart/form-data; boundary=" + b +
                                               "\r\nTransfer-Encoding: chunked\r\n") +
               size + body + "\r\n0\r\n\r\n");
        EXPECT_EQ(r.reply().j()["result"], true);
    }
    EXPECT_TRUE(healthy(s));
}

TEST(Hostile, SlowAndStalledClientsAreClosedWhileOthersAreServed) {
    auto s = shortDeadlineServer();
    // A header trickling in one byte at a time (slowloris), a body that stops half-way, a body that
    // trickles, a connection that stays idle after a reply, and one that never sends a byte.
    Raw loris(s->port()), halfBody(s->port()), slowBody(s->port()), idle(s->port()), silent(s->port());
    ASSERT_TRUE(loris.send("GET " + s->path() + "health HTTP/1.1\r\n"));
    ASSERT_TRUE(halfBody.send(postHead(*s, "user/init.php", "Content-Type: multipart/form-data; boundary=x\r\n"
                                                             "Content-Length: 1000\r\n") +
                              std::string(500, 'a')));
    ASSERT_TRUE(slowBody.send(postHead(*s, "user/init.php", "Content-Type: multipart/form-data; boundary=x\r\n"
                                                             "Content-Length: 1000\r\n")));
    ASSERT_TRUE(idle.send(get(*s, "health")));
    EXPECT_EQ(idle.reply().status, 200);
    // Meanwhile every other client is answered at once (two workers, five connections held), the
    // sign-ins (answered by the event loop itself) as well as the rest.
    json account = s->post("user/register.php", {}).j()["profile"];
    const Fields who{{"uid", std::to_string(account["uid"].get<int64_t>())}, {"token", account["token"]}};
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(healthy(*s));
        EXPECT_EQ(s->post("user/init.php", who).j()["profile"]["item"], 3);
    }
    // A client signing in every 250 ms on one connection is busy, not idle: the one-second
    // keep-alive deadline never closes it.
    Raw steady(s->port());
    std::string b = clientBoundary(), body = clientBody(who, b);
    const std::string signIn = postHead(*s, "user/init.php", "Content-Type: multipart/form-data; boundary=" + b +
                                                                  "\r\nContent-Length: " + std::to_string(body.size()) +
                                                                  "\r\n") +
                               body;
    bool lorisCut = false, slowCut = false;
    for (int i = 0; i < 60 && (i < 12 || !(lorisCut && slowCut)); ++i) {
        if (!lorisCut && !loris.send("X")) lorisCut = true;
        if (!slowCut && !slowBody.send("a")) slowCut = true;
        ASSERT_TRUE(steady.send(signIn));
        ASSERT_EQ(steady.reply(2000).status, 200) << "sign-in " << i << " on the steady connection";
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // One-second deadlines against fifteen seconds of trickling.
    EXPECT_TRUE(lorisCut || loris.closedWithin(100));
    EXPECT_TRUE(slowCut || slowBody.closedWithin(100));
    EXPECT_TRUE(halfBody.closedWithin(15000));
    EXPECT_TRUE(idle.closedWithin(15000));
    EXPECT_TRUE(silent.closedWithin(15000));
    EXPECT_TRUE(healthy(*s));
}

TEST(Hostile, AClientThatNeverReadsItsRepliesIsClosed) {
    auto s = shortDeadlineServer();
    Raw reader(s->port(), 4096);
    std::string burst;
    for (int i = 0; i < 2000; ++i) burst += get(*s, "assets/review.jpg");
    // Sent from a thread: once the server stops reading, our send blocks until it closes.
    std::thread sender([&] { reader.send(burst); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(healthy(*s));
    // The write deadline (one second) ends it; reading now drains what was sent, then the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_TRUE(reader.closedWithin(20000));
    reader.shutdownWrite();
    sender.join();
    EXPECT_TRUE(healthy(*s));
}

TEST(Hostile, IdleConnectionsDoNotLockOthersOut) {
    // Two workers and three hundred idle keep-alive connections: a new player is served at once.
    Server s({"--threads", "2", "--log", "off"});
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 300; ++i) {
        held.push_back(std::make_unique<Raw>(s.port()));
        ASSERT_TRUE(held.back()->ok());
        if (i % 3 == 0) {  // some have had a request answered and stay open
            held.back()->send(get(s, "health"));
            ASSERT_EQ(held.back()->reply().status, 200);
        } else if (i % 3 == 1) {  // some are half-way through a header
            held.back()->send("GET " + s.path());
        }
    }
    json reg = s.post("user/register.php", {{"app_ver", "1"}}).j();
    EXPECT_EQ(reg["result"], true);
}

TEST(Hostile, PastTheConnectionCapAClientIsRefusedClearly) {
    auto server = serverWith(R"({"server": {"max_connections": 4}})", {"--log", "off"});
    Server& s = *server;
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<Raw>(s.port()));
        held.back()->send(get(s, "health"));
        ASSERT_EQ(held.back()->reply().status, 200);
    }
    Raw extra(s.port());
    extra.send(get(s, "health"));
    Reply r = extra.reply();
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.headers["Retry-After"], "1");
    EXPECT_EQ(r.j()["reason"], "too many connections");
    // Once one goes, a newcomer is served again (its close is noticed a moment later).
    held.pop_back();
    int status = 0;
    for (int i = 0; i < 200 && status != 200; ++i) {
        Raw again(s.port());
        again.send(get(s, "health"));
        status = again.reply().status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
}

TEST(Hostile, LargeBodiesInFlightShareABoundedBudget) {
    // Room for two bodies of 60,000 bytes in flight; the game's own small bodies never ask.
    auto server = serverWith(R"({"server": {"max_body_bytes_in_flight": 131072}})", {"--log", "off"});
    Server& s = *server;
    const std::string largeHead =
        postHead(s, "user/init.php", "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 60000\r\n");
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < 2; ++i) {
        slow.push_back(std::make_unique<Raw>(s.port()));
        ASSERT_TRUE(slow.back()->send(largeHead + std::string(1000, 'x')));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // both headers read
    Raw third(s.port());
    third.send(largeHead + std::string(1000, 'x'));
    Reply refused = third.reply();
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.headers["Retry-After"], "1");
    EXPECT_EQ(refused.j()["reason"], "server busy, try again");
    EXPECT_TRUE(third.closedWithin(2000));
    // The game's requests go on meanwhile.
    EXPECT_EQ(s.post("user/register.php", {{"app_ver", "1"}}).status, 200);
    // Once a slow body is gone, a large body is read again (and refused for what it is).
    slow.pop_back();
    int status = 0;
    for (int i = 0; i < 100 && status != 400; ++i) {
        Raw again(s.port());
        again.send(largeHead + std::string(60000, 'x'));
        status = again.reply().status;
        if (status != 400) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 400);
}

TEST(Hostile, ExpectContinueIsAnswered) {
    Server s({"--log", "off"});
    Raw c(s.port());
    std::string b = clientBoundary();
    std::string body = clientBody({{"platform", "Android"}}, b);
    ASSERT_TRUE(c.send(postHead(s, "ads/init.php", "Content-Type: multipart/form-data; boundary=" + b +
                                                       "\r\nExpect: 100-continue\r\nContent-Length: " +
                                                       std::to_string(body.size()) + "\r\n")));
    EXPECT_EQ(c.reply().status, 100);
    ASSERT_TRUE(c.send(body));
    EXPECT_EQ(c.reply().j()["result"], true);
}

TEST(Hostile, ForwardedForIsBelievedOnlyFromTrustedProxies) {
    auto logOf = [](const std::string& config) {
        auto s = serverWith(config);
        Raw c(s->port());
        c.send(get(*s, "sc.php", "X-Forwarded-For: 198.51.100.9, 203.0.113.7\r\n"));
        EXPECT_EQ(c.reply().status, 200);
        EXPECT_EQ(s->stop(), 0);
        return s->readLog();
    };
    std::string untrusted = logOf("{}");
    EXPECT_NE(untrusted.find("sc.php 200"), std::string::npos) << untrusted;
    EXPECT_NE(untrusted.find(" from=127.0.0.1"), std::string::npos) << untrusted;
    EXPECT_EQ(untrusted.find("203.0.113.7"), std::string::npos) << untrusted;
    std::string trusted = logOf(R"({"server": {"trusted_proxies": ["127.0.0.1"]}})");
    EXPECT_NE(trusted.find(" from=203.0.113.7"), std::string::npos) << trusted;
    EXPECT_EQ(trusted.find("198.51.100.9"), std::string::npos) << trusted;
}

TEST(Hostile, SigtermDoesNotWaitForIdleConnections) {
    auto server = serverWith(R"({"server": {"keep_alive_timeout_seconds": 3600}})", {"--log", "off"});
    Server& s = *server;
    Raw idle(s.port());
    idle.send(get(s, "health"));
    ASSERT_EQ(idle.reply().status, 200);
    Raw silent(s.port());
    // An hour of keep-alive would hold a stop up; it exits 0 and closes them instead.
    EXPECT_EQ(s.stop(15000), 0);
    EXPECT_TRUE(idle.closedWithin(1000));
}
