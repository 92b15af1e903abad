// HTTP client against a small programmable server on a loopback port chosen at run time.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "eng/http.h"
#include "eng/storage.h"
#include "loopback_server.h"

namespace fs = std::filesystem;

namespace {

// The stub's replies carry a header of their own, so a test can see the headers arrive.
loopback::Reply stub(int status, std::string body) {
    loopback::Reply reply = loopback::Reply::answer(status, std::move(body));
    // The header is added on top of whatever answer() set, so the first test can look for it among
    // the headers that come back.
    reply.headers.emplace_back("X-Stub", "yes");
    return reply;
}

using loopback::closedPort;

// The tests share the client behind eng::http(), so a request left by one would show up in the
// pending counts of the next. Listeners here also capture locals of their test by reference.
class HttpTest : public ::testing::Test {
protected:
    // An ASSERT that fails returns from the test early and can leave requests pending. Cancelling
    // them here keeps a later poll() from calling a listener whose captured locals are gone.
    void TearDown() override { eng::http().cancelAll(); }

    // Drives the client as the frame loop does until `done` holds or two seconds of real time pass.
    static bool runUntil(const std::function<bool()>& done, int maxMs = 2000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        // The condition is tested before the deadline, so a result that arrives during the last
        // wait still counts as success.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // The wait is capped at 20 ms because some conditions, such as the number of requests
            // the server has seen, can change without a reply reaching the client. poll() must
            // follow, since waiting runs no listener.
            eng::http().waitForActivity(20);
            eng::http().poll();
        }
        return true;
    }

    static fs::path freshDir(const std::string& name) {
        // The process id keeps test runs going on at the same time out of each other's directory.
        // The directory is emptied first, since an aborted run with the same id may have left
        // files that would upset the entry counts.
        fs::path dir = fs::temp_directory_path() / ("bloomreap_http_" + name + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }
};

TEST_F(HttpTest, PostCarriesMethodHeadersAndBodyAndReplyArrivesOnlyFromPoll) {
    loopback::Server server([](const loopback::Request& r, int) { return stub(201, "echo:" + r.body); });
    // The length is given because the text holds a zero byte that would otherwise end it: 5 + 2 +
    // 5 + 1 + 3 = 16 bytes. The body thus shows that neither direction treats it as a C string.
    const std::string body = std::string("line1\r\nline2\0end", 16);
    std::optional<eng::HttpResponse> got;
    std::thread::id listenerThread;
    int calls = 0;
    eng::HttpRequest request;
    request.method = "POST";
    request.url = server.url("/user/init.php");
    request.headers = {{"MIME-Version", "1.0"}, {"Content-Type", "multipart/form-data; boundary=B"}};
    request.body = body;
    // The listener notes its thread as well as the reply, to prove below that it runs on the
    // thread calling poll().
    uint64_t id = eng::http().request(request, [&](const eng::HttpResponse& r) {
        ++calls;
        listenerThread = std::this_thread::get_id();
        got = r;
    });
    EXPECT_EQ(eng::http().pending(), 1u);

    // Activity alone never runs the listener: only poll() does.
    ASSERT_TRUE(eng::http().waitForActivity(2000));
    // The reply is in by now, yet the request counts as pending until poll() hands it over.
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
    // The client keeps the spelling of reply header names, so the match is exact. The test
    // server's request headers are looked up in lower case further down.
    for (auto& [name, value] : got->headers) stubHeader |= name == "X-Stub" && value == "yes";
    EXPECT_TRUE(stubHeader);

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/user/init.php");
    EXPECT_EQ(seen[0].headers["mime-version"], "1.0");
    EXPECT_EQ(seen[0].headers["content-type"], "multipart/form-data; boundary=B");
    EXPECT_EQ(seen[0].headers["content-length"], std::to_string(body.size()));
    // A client that sends "Expect: 100-continue" may hold its body back until the server agrees,
    // so the request has to go out without that header.
    EXPECT_EQ(seen[0].headers.count("expect"), 0u);
    EXPECT_EQ(seen[0].body, body);

    // Nothing more arrives later.
    eng::http().poll();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, StatusCodesAreRepliesNotErrors) {
    loopback::Server server([](const loopback::Request& r, int) {
        // The path itself names the status to answer with: "/404" loses its slash and becomes 404.
        return stub(std::stoi(r.path.substr(1)), r.method + " " + r.path);
    });
    for (int status : {200, 404, 500}) {
        SCOPED_TRACE(status);
        std::optional<eng::HttpResponse> got;
        eng::HttpRequest request;
        // No method is set, and the echoed "GET /404" shows that GET is the default.
        request.url = server.url("/" + std::to_string(status));
        eng::http().request(request, [&](const eng::HttpResponse& r) { got = r; });
        ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
        EXPECT_FALSE(got->isError);
        EXPECT_EQ(got->status, status);
        EXPECT_EQ(got->response, "GET /" + std::to_string(status));
    }
}

TEST_F(HttpTest, TransportFailuresAreErrors) {
    // This server accepts the request and holds the reply, so the second case can end only through
    // its own timeout.
    loopback::Server silent([](const loopback::Request&, int) { return loopback::Reply::hold(); });
    struct Case {
        const char* name;
        std::string url;
        int64_t timeoutMs;
    };
    // The 150 ms timeout belongs to the held reply. The other three must fail by themselves, with
    // timeoutMs left at 0.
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
        // Even a request that is refused for its address reports through poll(), so one loop
        // serves the four cases. The longer cap leaves room for slow failures.
        ASSERT_TRUE(runUntil([&] { return got.has_value(); }, 5000));
        EXPECT_TRUE(got->isError);
        // Status 0 means that no HTTP reply was received, which tells these failures apart from a
        // 404 or 500.
        EXPECT_EQ(got->status, 0);
        EXPECT_TRUE(got->response.empty());
        EXPECT_FALSE(got->errorMessage.empty());
    }
}

TEST_F(HttpTest, CancelledRequestNeverCallsItsListener) {
    loopback::Server server([](const loopback::Request& r, int) {
        return r.path == "/hold" ? loopback::Reply::hold() : stub(200, "ok");
    });
    int calls = 0;
    auto listener = [&](const eng::HttpResponse&) { ++calls; };

    // Cancelled while in flight.
    eng::HttpRequest held;
    held.url = server.url("/hold");
    // With nothing pending there is no age to give, and the answer is -1 rather than 0, which is a
    // valid age for a request just made.
    EXPECT_EQ(eng::http().newestPendingAgeMs(), -1);
    uint64_t inFlight = eng::http().request(held, listener);
    // Waiting until the server has seen the request makes sure that the cancel hits one in flight
    // and not one still unsent.
    ASSERT_TRUE(runUntil([&] { return server.requests().size() == 1; }));
    EXPECT_GE(eng::http().newestPendingAgeMs(), 0);
    eng::http().cancel(inFlight);
    EXPECT_FALSE(eng::http().hasPending());

    // Cancelled after the reply came in but before the frame ran its listener.
    eng::HttpRequest quick;
    quick.url = server.url("/quick");
    uint64_t arrived = eng::http().request(quick, listener);
    ASSERT_TRUE(eng::http().waitForActivity(2000));
    // No poll() has run since the wait, so the finished reply is still queued and cancel() has to
    // drop it from there.
    eng::http().cancel(arrived);

    // Two replies that may land in the same frame: whichever listener runs first cancels the other.
    int pairCalls = 0;
    // Both ids are declared first because each listener captures the other's by reference.
    // Listeners run only from poll(), so both are filled in before either is read.
    uint64_t a = 0, b = 0;
    a = eng::http().request(quick, [&](const eng::HttpResponse&) {
        ++pairCalls;
        eng::http().cancel(b);
    });
    b = eng::http().request(quick, [&](const eng::HttpResponse&) {
        ++pairCalls;
        eng::http().cancel(a);
    });
    // Four requests are /hold, the first /quick and the two of this pair.
    ASSERT_TRUE(runUntil([&] { return server.requests().size() == 4 && !eng::http().hasPending(); }));
    // One more poll() gives a cancelled listener a last chance to run wrongly before the counts
    // are checked.
    eng::http().poll();

    EXPECT_EQ(calls, 0);
    EXPECT_EQ(pairCalls, 1);
    EXPECT_FALSE(eng::http().hasPending());
}

TEST_F(HttpTest, DownloadWritesTheFileAtomically) {
    loopback::Server server([](const loopback::Request& r, int) {
        // The 13 bytes include a zero after the eight-byte PNG signature, so a download that
        // stopped at a zero byte would come out short.
        if (r.path == "/pic.png") return stub(200, std::string("\x89PNG\r\n\x1a\n\0data", 13));
        return stub(404, "not here");
    });
    fs::path dir = freshDir("download");
    // freshDir() does not make "sub", so the download has to create the missing parent directory.
    fs::path target = dir / "sub" / "pic.png";

    std::optional<eng::HttpResponse> got;
    eng::http().download(server.url("/pic.png"), target, [&](const eng::HttpResponse& r) { got = r; });
    ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->isError);
    EXPECT_EQ(got->status, 200);
    // For a download the response holds the path of the written file, not its bytes.
    EXPECT_EQ(got->response, target.string());
    EXPECT_EQ(eng::readFile(target), std::string("\x89PNG\r\n\x1a\n\0data", 13));
    // A single entry shows that no temporary file stays beside the finished one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST_F(HttpTest, FailedDownloadLeavesNothingAndKeepsAnOldFile) {
    loopback::Server server([](const loopback::Request&, int) { return stub(404, "not here"); });
    fs::path dir = freshDir("failed");
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/a.png";

    std::optional<eng::HttpResponse> got;
    eng::http().download(refused, dir / "a.png", [&](const eng::HttpResponse& r) { got = r; });
    ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->isError);

    got.reset();
    eng::http().download(server.url("/b.png"), dir / "b.png", [&](const eng::HttpResponse& r) { got = r; });
    ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
    // A 404 is a reply and not an error for downloads too. A caller must look at the status, or at
    // the empty response, to learn that no file was written.
    EXPECT_FALSE(got->isError);
    EXPECT_EQ(got->status, 404);
    EXPECT_TRUE(got->response.empty());
    EXPECT_TRUE(fs::is_empty(dir));

    // An error page never replaces a file that is already there.
    ASSERT_TRUE(eng::writeFileAtomic(dir / "c.png", "old picture"));
    // Without the reset runUntil() would see the previous reply and return before this download
    // had finished.
    got.reset();
    eng::http().download(server.url("/c.png"), dir / "c.png", [&](const eng::HttpResponse& r) { got = r; });
    ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
    EXPECT_EQ(eng::readFile(dir / "c.png"), "old picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST_F(HttpTest, AListenerCanStartTheNextRequest) {
    loopback::Server server([](const loopback::Request&, int) { return stub(200, "ok"); });
    int replies = 0;
    eng::HttpRequest request;
    request.url = server.url("/again");
    // The listener is a named std::function so that it can pass itself on by reference. Replies 1
    // and 2 start another request from inside poll(), and the third does not, which makes three in
    // total.
    std::function<void(const eng::HttpResponse&)> retry = [&](const eng::HttpResponse&) {
        if (++replies < 3) eng::http().request(request, retry);
    };
    eng::http().request(request, retry);
    ASSERT_TRUE(runUntil([&] { return replies == 3; }));
    EXPECT_FALSE(eng::http().hasPending());
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(HttpTest, WaitForActivityReturnsAtOnceWhenNothingIsPending) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(eng::http().waitForActivity(5000));
    // Generous bound: only catches a wait that sleeps out the whole cap.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
