/*
 * Runs FNetwork against local servers that fail, drop or hold connections, and pins down how often
 * it tries again and after what pause. Bad statuses, refused replies and timeouts share a limit of
 * ten failures with 6 s pauses, while dropped connections have a limit of one hundred with 50 ms
 * pauses. At the limit the give-up handler runs and the listener is not called. A reply that
 * passes goes to the listener first, and then its forced_logout or remote_popup field is acted on.
 * Pauses are measured on the virtual clock that runFrames moves, with recorder() noting the time
 * of a call in a Calls.
 */
#include <gtest/gtest.h>

#include "Model/user_model.h"
#include "Module/main_config/main_config.h"
#include "Module/network/MultipartFormData.h"
#include "Module/network/fnetwork.h"
#include "Module/library/reader.h"
#include "eng/native_ui.h"
#include "main.h"
#include "game_fixture.h"

namespace {

// The client gets a handler that counts give-ups in place of the usual connection-error alert.
// giveUps is declared before client, so it is still alive for as long as the client can call the
// handler.
class RequestClient : public GameTest {
protected:
    void TearDown() override {
        // This client is separate from the app-wide fnetwork(), so it is cancelled here, before
        // the base class resets the game and gives the clock back to real time.
        client.cancelAll();
        GameTest::TearDown();
    }
    int giveUps = 0;
    FNetwork client{[this](std::function<void()>) { ++giveUps; }};
};

// atMillis stays -1 until the first call. Later calls overwrite the time and the reply, so a count
// above 1 is the sign that a listener was called again.
struct Calls {
    int count = 0;
    int64_t atMillis = -1;
    eng::HttpResponse last;
};

// The returned listener holds a reference, so the Calls must outlive the request.
NetworkListener recorder(Calls& calls) {
    return [&calls](const ServerReply& reply) {
        ++calls.count;
        calls.atMillis = eng::clock().millis();
        calls.last = reply.http;
    };
}

} // namespace

TEST_F(RequestClient, SendsTheExampleBodyByteForByte) {
    RawServer server([](int) { return RawServer::Decision{RawServer::Action::Reply, RawServer::httpReply(200, "{}")}; });
    Calls calls;
    client.request(server.url(), "POST", recorder(calls), {{"token", "t"}, {"uid", 7}});
    runFrames(2000, [&] { return calls.count > 0; });
    ASSERT_EQ(calls.count, 1);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& raw = requests[0];
    size_t headEnd = raw.find("\r\n\r\n");
    // The body itself opens with a blank line. Cutting at the first blank line and skipping its
    // four characters leaves that second one in the body, where the expected text has it too.
    std::string head = raw.substr(0, headEnd), body = raw.substr(headEnd + 4);
    EXPECT_EQ(head.rfind("POST /side/bloomreap/raw HTTP/1.1\r\n", 0), 0u) << head;
    size_t at = head.find("boundary=MPFD-");
    ASSERT_NE(at, std::string::npos) << head;
    // Skips the 9 characters of "boundary=" and takes 45: the prefix "MPFD-" and 40 more. The
    // boundary is read from the request, and the expected body is then built around it.
    std::string boundary = head.substr(at + 9, 45);
    std::string expected = "\r\n\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nt\r\n--" +
                           boundary + "\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n7\r\n--" + boundary +
                           "--\r\n";
    EXPECT_EQ(body, expected);
    // The head was cut before its last line break, so one is put back in case this header comes
    // last. The line break in the searched text keeps a length of 12 from matching 120.
    EXPECT_NE((head + "\r\n").find("Content-Length: " + std::to_string(expected.size()) + "\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("MIME-Version: 1.0\r\n"), std::string::npos) << head;
}

TEST_F(RequestClient, StatusFailuresAreRetriedEverySixSeconds) {
    StubServer server([](const SeenRequest&, int n, httplib::Response& res) {
        // n counts from 0, so nine tries fail and the tenth succeeds, the last one allowed before
        // the client would give up.
        if (n < 9) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        } else {
            res.set_content(R"({"result":true})", "application/json");
        }
    });
    Calls calls;
    const int64_t start = eng::clock().millis();
    client.request(server.base() + "user/init.php", "POST", recorder(calls), {{"uid", 1}});
    runFrames(120'000, [&] { return calls.count > 0; });
    // Longer than one 6 s pause, so a stray retry or a second call of the listener would show in
    // the counts below.
    runFrames(10'000);  // nothing more may happen
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(server.count("/side/bloomreap/user/init.php"), 10u);
    EXPECT_EQ(calls.last.status, 200);
    // Nine pauses of six seconds, plus the frames the replies took.
    EXPECT_GE(calls.atMillis - start, 54'000);
    EXPECT_LT(calls.atMillis - start, 55'000);
    EXPECT_EQ(giveUps, 0);
    // Every attempt carried the same fields in a fresh body.
    for (auto& seen : server.requests()) EXPECT_EQ(seen.fields.find("uid")->second, "1");
}

TEST_F(RequestClient, TheTenthStatusFailureGivesUp) {
    StubServer server([](const SeenRequest&, int, httplib::Response& res) { res.status = 503; });
    Calls calls;
    client.request(server.base() + "user/init.php", "POST", recorder(calls), {{"uid", 1}});
    // Runs the full time with no early stop. The ten failures need about 54 s, and the rest shows
    // that no eleventh request follows and that the request has left the client's list.
    runFrames(200'000);
    EXPECT_EQ(calls.count, 0);
    EXPECT_EQ(giveUps, 1);
    EXPECT_EQ(server.count("/side/bloomreap/user/init.php"), 10u);
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(RequestClient, NinetyNineTransportFailuresThenSuccess) {
    RawServer server([](int n) {
        // Connections 0 to 98 are dropped and number 99, the hundredth, is answered: one failure
        // short of the limit.
        if (n < 99) return RawServer::Decision{RawServer::Action::Drop, {}};
        return RawServer::Decision{RawServer::Action::Reply, RawServer::httpReply(200, R"({"result":true})")};
    });
    Calls calls;
    const int64_t start = eng::clock().millis();
    client.request(server.url(), "POST", recorder(calls), {{"a", "b"}});
    runFrames(60'000, [&] { return calls.count > 0; });
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(server.connections(), 100);
    EXPECT_EQ(giveUps, 0);
    // That is 4,950 ms. There is a lower bound only, because the frames that the hundred tries
    // take come on top.
    EXPECT_GE(calls.atMillis - start, 99 * 50);  // one 50 ms pause after each failure
}

TEST_F(RequestClient, TheHundredthTransportFailureGivesUpAndTheListenerIsNeverCalled) {
    RawServer server([](int) { return RawServer::Decision{RawServer::Action::Drop, {}}; });
    Calls calls;
    client.request(server.url(), "POST", recorder(calls));
    runFrames(60'000);
    EXPECT_EQ(calls.count, 0);
    EXPECT_EQ(giveUps, 1);
    EXPECT_EQ(server.connections(), 100);
}

TEST_F(RequestClient, AReplyThatNeverComesIsCancelledAfterThirtySecondsAndTriedAgainLikeABadStatus) {
    RawServer server([](int n) {
        // A held connection must count as a bad status and not as a dropped one. With the 50 ms
        // pause of a dropped connection the second try would be answered soon after 30 s, well
        // before the 36 s expected below.
        if (n == 0) return RawServer::Decision{RawServer::Action::Hold, {}};
        return RawServer::Decision{RawServer::Action::Reply, RawServer::httpReply(200, "{}")};
    });
    Calls calls;
    const int64_t start = eng::clock().millis();
    client.request(server.url(), "POST", recorder(calls));
    runFrames(40'000, [&] { return calls.count > 0; });
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(server.connections(), 2);
    // The watchdog at 30 s, then the status-failure pause of 6 s.
    EXPECT_GE(calls.atMillis - start, 36'000);
    EXPECT_LT(calls.atMillis - start, 37'000);
}

TEST_F(RequestClient, AServerThatNeverAnswersGivesUpAtTheTenthWatchdog) {
    RawServer server([](int) { return RawServer::Decision{RawServer::Action::Hold, {}}; });
    Calls calls;
    const int64_t start = eng::clock().millis();
    client.request(server.url(), "POST", recorder(calls));
    runFrames(400'000, [&] { return giveUps > 0; });
    EXPECT_EQ(giveUps, 1);
    EXPECT_EQ(calls.count, 0);
    EXPECT_EQ(server.connections(), 10);
    // Ten watchdogs of 30 s and nine pauses of 6 s: about six minutes.
    EXPECT_GE(eng::clock().millis() - start, 10 * 30'000 + 9 * 6'000);
    // The sum is 354 s. The tenth watchdog gives up at once; a tenth pause would bring it to 360 s
    // and break this 355 s bound.
    EXPECT_LT(eng::clock().millis() - start, 10 * 30'000 + 9 * 6'000 + 1'000);
}

TEST_F(RequestClient, AReplyTheCallerRefusesIsRetriedLikeABadStatus) {
    StubServer server([](const SeenRequest&, int n, httplib::Response& res) {
        res.set_content(n < 2 ? "not json" : R"({"ok":1})", "application/json");
    });
    Calls calls;
    RequestOptions options;
    // Both kinds of reply have status 200, so the accept predicate alone tells them apart: "not
    // json" has no map and is refused. Tries 0 and 1 fail that way, the third passes after two
    // pauses, 12 s in all, and the listener hears of that one only.
    options.accept = [](const ServerReply& reply) { return reply.map() != nullptr; };
    const int64_t start = eng::clock().millis();
    client.request(server.base() + "x", "POST", recorder(calls), {{"uid", 1}}, options);
    runFrames(20'000, [&] { return calls.count > 0; });
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.last.response, R"({"ok":1})");
    EXPECT_EQ(server.count("/side/bloomreap/x"), 3u);
    EXPECT_GE(calls.atMillis - start, 2 * 6'000);
}

TEST_F(RequestClient, TheAlertsButtonRunsTheRequestsAfterAlert) {
    StubServer server([](const SeenRequest&, int, httplib::Response& res) { res.status = 500; });
    FNetwork alerting;  // the real connection-error alert
    int again = 0;
    RequestOptions options;
    options.afterAlert = [&] { ++again; };
    alerting.request(server.base() + "x", "POST", [](const ServerReply&) {}, {}, options);
    // Ten failures with nine pauses take about 54 s, so the alert opens within this minute.
    runFrames(60'000, [&] { return !eng::nativeUi().alerts().empty(); });
    ASSERT_EQ(eng::nativeUi().alerts().size(), 1u);
    EXPECT_EQ(eng::nativeUi().alerts()[0].title, kConnectionErrorTitle);
    // The callback belongs to the button press: opening the alert must not run it.
    EXPECT_EQ(again, 0);
    EXPECT_TRUE(eng::nativeUi().pressAlertButton(1));
    runFrames(100);
    EXPECT_EQ(again, 1);
    // The fixture cancels its own client only, so this local one is cancelled here, while the
    // counter its callback refers to still exists.
    alerting.cancelAll();
}

TEST_F(RequestClient, AReplyThatIsNotJsonStillReachesTheListener) {
    StubServer server([](const SeenRequest&, int, httplib::Response& res) { res.set_content("<html>hi", "text/html"); });
    Calls calls;
    // Without an accept predicate the body is not judged: a 200 with HTML goes to the listener at
    // the first try and is not marked as an error.
    client.request(server.base() + "x", "POST", recorder(calls), {{"uid", 1}});
    runFrames(5000, [&] { return calls.count > 0; });
    ASSERT_EQ(calls.count, 1);
    EXPECT_FALSE(calls.last.isError);
    EXPECT_EQ(calls.last.response, "<html>hi");
}

TEST_F(RequestClient, ForcedLogoutWinsOverRemotePopup) {
    StubServer server;
    const std::string popup = server.base() + "popup/description.php";
    // The handler is set after construction because the popup address contains the server's own
    // base, which is not known before the server exists.
    server.setReply([popup](const SeenRequest& seen, int, httplib::Response& res) {
        if (seen.path == "/side/bloomreap/x") res.set_content(eng::Json{{"forced_logout", true}, {"remote_popup", popup}}.dump(), "application/json");
        else res.set_content("[]", "application/json");
    });
    int logouts = 0;
    auto onLogout = makeListener([&](const Event& e) { logouts += e.name == "user_model-logout"; });
    Subscription listening = user_model().addEventListener(onLogout);
    Calls calls;
    client.request(server.base() + "x", "POST", recorder(calls), {{"uid", 1}});
    runFrames(5000, [&] { return calls.count > 0; });
    // The popup would be requested after the listener has run, so two more seconds are given for
    // it to arrive before the count of 0 means anything.
    runFrames(2000);
    listening.reset();
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(server.count("/side/bloomreap/popup/description.php"), 0u);
}

TEST_F(RequestClient, RemotePopupIsFetchedAfterTheListener) {
    StubServer server;
    const std::string popup = server.base() + "popup/description.php";
    server.setReply([popup](const SeenRequest& seen, int, httplib::Response& res) {
        if (seen.path == "/side/bloomreap/x") res.set_content(eng::Json{{"remote_popup", popup}, {"ads_type", "banner"}}.dump(), "application/json");
        else res.set_content("[]", "application/json");
    });
    int logouts = 0;
    // Counts whatever event the user model sends, not just the logout, so the 0 below is stricter
    // than in the test before.
    auto onLogout = makeListener([&](const Event&) { ++logouts; });
    Subscription listening = user_model().addEventListener(onLogout);
    Calls calls;
    // The recorder is called inside a wrapper so that the server's count can be read at the very
    // moment the listener runs.
    client.request(
        server.base() + "x", "POST",
        [&](const ServerReply& reply) {
            recorder(calls)(reply);
            EXPECT_EQ(server.count("/side/bloomreap/popup/description.php"), 0u);  // listener first
        },
        {{"uid", 1}});
    runFrames(5000, [&] { return server.count("/side/bloomreap/popup/description.php") > 0; });
    listening.reset();
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(logouts, 0);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const SeenRequest& popupRequest = requests[1];
    EXPECT_EQ(popupRequest.method, "POST");
    EXPECT_EQ(popupRequest.fields.find("width")->second, "640");
    // The expected height goes through the form's own number formatting, so the test does not
    // depend on how a number such as 1136 is written.
    EXPECT_EQ(popupRequest.fields.find("height")->second, MultipartFormData::fieldText(g::H));
    EXPECT_TRUE(popupRequest.fields.count("platform"));
    EXPECT_FALSE(popupRequest.contentLength.empty());
}

TEST_F(RequestClient, ALaterRequestToTheSameUrlResetsTheSharedCounts) {
    StubServer server([](const SeenRequest&, int n, httplib::Response& res) {
        // Failures 0 to 4 come before the second request and 5 to 13 after it. Counted on from the
        // start that makes 14, past the limit of ten; counted afresh when the second request
        // joins, it is nine, the most that can pass.
        if (n < 14) res.status = 500;  // the first request fails 5 times, the second joins after that
        else res.set_content("{}", "application/json");
    });
    Calls first, second;
    client.request(server.base() + "same", "POST", recorder(first), {{"n", 1}});
    // The tries fall at about 0, 6, 12, 18 and 24 s, so the fifth failure is in by 24.5 s and the
    // sixth try is still waiting.
    runFrames(4 * 6000 + 500);  // five failures of the first
    client.request(server.base() + "same", "POST", recorder(second), {{"n", 2}});
    runFrames(200'000, [&] { return first.count && second.count; });
    // Without the reset the first would have reached ten failures and given up.
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(giveUps, 0);
}

TEST(RequestClientDeathTest, AListenerMustBeGiven) {
    // The statement runs in a child process, so ending the program there does not end the test
    // run. The message is matched as a pattern against what the child wrote to its error output.
    EXPECT_DEATH(fnetwork().request("http://127.0.0.1:1/", "POST", nullptr), "Error: Not found Listener ");
}
