// HTTP client against a small programmable server on a loopback port chosen at run time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "eng/http.h"
#include "eng/storage.h"

namespace fs = std::filesystem;

namespace {

struct SeenRequest {
    std::string method, path, body;
    std::map<std::string, std::string> headers;  // names in lower case
};

struct StubReply {
    int status = 200;
    std::string body;
    bool never = false;  // keep the connection open and never answer
};

// One thread per connection; each connection carries one request and is closed after the reply.
class StubServer {
public:
    explicit StubServer(std::function<StubReply(const SeenRequest&)> handler) : handler_(std::move(handler)) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listenFd_, 16) != 0)
            throw std::runtime_error("stub server cannot listen");
        socklen_t length = sizeof address;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~StubServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        ::shutdown(listenFd_, SHUT_RDWR);
        ::close(listenFd_);
        acceptor_.join();
        for (auto& t : connections_) t.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    std::vector<SeenRequest> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void acceptLoop() {
        while (true) {
            int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) return;
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string data;
        char buffer[4096];
        size_t headerEnd;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return (void)::close(fd);
            data.append(buffer, static_cast<size_t>(n));
        }
        SeenRequest request;
        std::string head = data.substr(0, headerEnd);
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        request.method = first.substr(0, first.find(' '));
        request.path = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
        for (size_t pos = lineEnd + 2; lineEnd != std::string::npos && pos < head.size();) {
            size_t next = head.find("\r\n", pos);
            std::string line = head.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
            if (auto colon = line.find(':'); colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            if (next == std::string::npos) break;
            pos = next + 2;
        }
        size_t wanted = request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
        std::string body = data.substr(headerEnd + 4);
        while (body.size() < wanted) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            body.append(buffer, static_cast<size_t>(n));
        }
        request.body = body;
        StubReply reply = handler_(request);
        {
            std::unique_lock lock(mutex_);
            seen_.push_back(request);
            if (reply.never) released_.wait(lock, [this] { return stopping_; });
        }
        if (!reply.never) {
            std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Whatever\r\nContent-Length: " +
                              std::to_string(reply.body.size()) +
                              "\r\nX-Stub: yes\r\nConnection: close\r\n\r\n" + reply.body;
            ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }

    std::function<StubReply(const SeenRequest&)> handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::vector<SeenRequest> seen_;
};

// A port nobody listens on: bound once, then released.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class HttpTest : public ::testing::Test {
protected:
    void TearDown() override { eng::http().cancelAll(); }

    // Drives the client as the frame loop does until `done` holds or two seconds of real time pass.
    static bool runUntil(const std::function<bool()>& done, int maxMs = 2000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            eng::http().waitForActivity(20);
            eng::http().poll();
        }
        return true;
    }

    static fs::path freshDir(const std::string& name) {
        fs::path dir = fs::temp_directory_path() / ("bloomreap_http_" + name + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }
};

TEST_F(HttpTest, PostCarriesMethodHeadersAndBodyAndReplyArrivesOnlyFromPoll) {
    StubServer server([](const SeenRequest& r) { return StubReply{201, "echo:" + r.body}; });
    const std::string body = std::string("line1\r\nline2\0end", 16);
    std::optional<eng::HttpResponse> got;
    std::thread::id listenerThread;
    int calls = 0;
    eng::HttpRequest request;
    request.method = "POST";
    request.url = server.url("/user/init.php");
    request.headers = {{"MIME-Version", "1.0"}, {"Content-Type", "multipart/form-data; boundary=B"}};
    request.body = body;
    uint64_t id = eng::http().request(request, [&](const eng::HttpResponse& r) {
        ++calls;
        listenerThread = std::this_thread::get_id();
        got = r;
    });
    EXPECT_EQ(eng::http().pending(), 1u);

    // Activity alone never runs the listener: only poll() does.
    ASSERT_TRUE(eng::http().waitForActivity(2000));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(eng::http().hasPending());
    eng::http().poll();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(listenerThread, std::this_thread::get_id());
    EXPECT_FALSE(eng::http().hasPending());

    EXPECT_EQ(got->requestId, id);
    EXPECT_FALSE(got->isError);
    EXPECT_EQ(got->status, 201);
    EXPECT_EQ(got->response, "echo:" + body);
    EXPECT_EQ(got->url, request.url);
    bool stubHeader = false;
    for (auto& [name, value] : got->headers) stubHeader |= name == "X-Stub" && value == "yes";
    EXPECT_TRUE(stubHeader);

    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/user/init.php");
    EXPECT_EQ(seen[0].headers["mime-version"], "1.0");
    EXPECT_EQ(seen[0].headers["content-type"], "multipart/form-data; boundary=B");
    EXPECT_EQ(seen[0].headers["content-length"], std::to_string(body.size()));
    EXPECT_EQ(seen[0].headers.count("expect"), 0u);
    EXPECT_EQ(seen[0].body, body);

    // Nothing more arrives later.
    eng::http().poll();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, StatusCodesAreRepliesNotErrors) {
    StubServer server([](const SeenRequest& r) {
        return StubReply{std::stoi(r.path.substr(1)), r.method + " " + r.path};
    });
    for (int status : {200, 404, 500}) {
        SCOPED_TRACE(status);
        std::optional<eng::HttpResponse> got;
        eng::HttpRequest request;
        request.url = server.url("/" + std::to_string(status));
        eng::http().request(request, [&](const eng::HttpResponse& r) { got = r; });
        ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
        EXPECT_FALSE(got->isError);
        EXPECT_EQ(got->status, status);
        EXPECT_EQ(got->response, "GET /" + std::to_string(status));
    }
}

TEST_F(HttpTest, TransportFailuresAreErrors) {
    StubServer silent([](const SeenRequest&) { return StubReply{200, "", true}; });
    struct Case {
        const char* name;
        std::string url;
        int64_t timeoutMs;
    };
    const Case cases[] = {
        {"connection refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/x", 0},
        {"reply never comes", silent.url("/slow"), 150},
        {"scheme other than http", "file:///etc/hostname", 0},
        {"malformed address", "http://[::1/", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<eng::HttpResponse> got;
        eng::HttpRequest request;
        request.url = c.url;
        request.timeoutMs = c.timeoutMs;
        eng::http().request(request, [&](const eng::HttpResponse& r) { got = r; });
        ASSERT_TRUE(runUntil([&] { return got.has_value(); }, 5000));
        EXPECT_TRUE(got->isError);
        EXPECT_EQ(got->status, 0);
        EXPECT_TRUE(got->response.empty());
        EXPECT_FALSE(got->errorMessage.empty());
    }
}

TEST_F(HttpTest, CancelledRequestNeverCallsItsListener) {
    StubServer server([](const SeenRequest& r) { return StubReply{200, "ok", r.path == "/hold"}; });
    int calls = 0;
    auto listener = [&](const eng::HttpResponse&) { ++calls; };

    // Cancelled while in flight.
    eng::HttpRequest held;
    held.url = server.url("/hold");
    EXPECT_EQ(eng::http().newestPendingAgeMs(), -1);
    uint64_t inFlight = eng::http().request(held, listener);
    ASSERT_TRUE(runUntil([&] { return server.seen().size() == 1; }));
    EXPECT_GE(eng::http().newestPendingAgeMs(), 0);
    eng::http().cancel(inFlight);
    EXPECT_FALSE(eng::http().hasPending());

    // Cancelled after the reply came in but before the frame ran its listener.
    eng::HttpRequest quick;
    quick.url = server.url("/quick");
    uint64_t arrived = eng::http().request(quick, listener);
    ASSERT_TRUE(eng::http().waitForActivity(2000));
    eng::http().cancel(arrived);

    // Two replies that may land in the same frame: whichever listener runs first cancels the other.
    int pairCalls = 0;
    uint64_t a = 0, b = 0;
    a = eng::http().request(quick, [&](const eng::HttpResponse&) {
        ++pairCalls;
        eng::http().cancel(b);
    });
    b = eng::http().request(quick, [&](const eng::HttpResponse&) {
        ++pairCalls;
        eng::http().cancel(a);
    });
    ASSERT_TRUE(runUntil([&] { return server.seen().size() == 4 && !eng::http().hasPending(); }));
    eng::http().poll();

    EXPECT_EQ(calls, 0);
    EXPECT_EQ(pairCalls, 1);
    EXPECT_FALSE(eng::http().hasPending());
}

TEST_F(HttpTest, DownloadWritesTheFileAtomically) {
    StubServer server([](const SeenRequest& r) {
        if (r.path == "/pic.png") return StubReply{200, std::string("\x89PNG\r\n\x1a\n\0data", 13)};
        return StubReply{404, "not here"};
    });
    fs::path dir = freshDir("download");
    fs::path target = dir / "sub" / "pic.png";

    std::optional<eng::HttpResponse> got;
    eng::http().download(server.url("/pic.png"), target, [&](const eng::HttpResponse& r) { got = r; });
    ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->isError);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->response, target.string());
    EXPECT_EQ(eng::readFile(target), std::string("\x89PNG\r\n\x1a\n\0data", 13));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST_F(HttpTest, FailedDownloadLeavesNothingAndKeepsAnOldFile) {
    StubServer server([](const SeenRequest&) { return StubReply{404, "not here"}; });
    fs::path dir = freshDir("failed");
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/a.png";

    std::optional<eng::HttpResponse> got;
    eng::http().download(refused, dir / "a.png", [&](const eng::HttpResponse& r) { got = r; });
    ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->isError);

    got.reset();
    eng::http().download(server.url("/b.png"), dir / "b.png", [&](const eng::HttpResponse& r) { got = r; });
    ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->isError);
    EXPECT_EQ(got->status, 404);
    EXPECT_TRUE(got->response.empty());
    EXPECT_TRUE(fs::is_empty(dir));

    // An error page never replaces a file that is already there.
    ASSERT_TRUE(eng::writeFileAtomic(dir / "c.png", "old picture"));
    got.reset();
    eng::http().download(server.url("/c.png"), dir / "c.png", [&](const eng::HttpResponse& r) { got = r; });
    ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
    EXPECT_EQ(eng::readFile(dir / "c.png"), "old picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST_F(HttpTest, AListenerCanStartTheNextRequest) {
    StubServer server([](const SeenRequest&) { return StubReply{200, "ok"}; });
    int replies = 0;
    eng::HttpRequest request;
    request.url = server.url("/again");
    std::function<void(const eng::HttpResponse&)> retry = [&](const eng::HttpResponse&) {
        if (++replies < 3) eng::http().request(request, retry);
    };
    eng::http().request(request, retry);
    ASSERT_TRUE(runUntil([&] { return replies == 3; }));
    EXPECT_FALSE(eng::http().hasPending());
    EXPECT_EQ(server.seen().size(), 3u);
}

TEST_F(HttpTest, WaitForActivityReturnsAtOnceWhenNothingIsPending) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(eng::http().waitForActivity(5000));
    // Generous bound: only catches a wait that sleeps out the whole cap.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
