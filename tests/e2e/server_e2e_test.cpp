// The game against the real bloomreap-server: a first start registers, a later one signs in, and a
// returning player still gets past the launch picture when the server is down.
#include <sys/stat.h>

#include "Controller/playerInfo.h"
#include "Module/network/MultipartFormData.h"
#include "e2e_support.h"
#include "game/net_support.h"

using namespace e2e;

namespace {

// Forwards every form to the real server and counts what went by.
class CountingProxy {
public:
    explicit CountingProxy(const std::string& serverBase) {
        // "http://127.0.0.1:PORT/side/bloomreap/"
        std::string rest = serverBase.substr(std::string("http://").size());
        size_t slash = rest.find('/');
        hostPort_ = rest.substr(0, slash);
        stub_.setReply([this](const SeenRequest& seen, int, httplib::Response& res) { forward(seen, res); });
    }
    std::string base() const { return stub_.base(); }
    size_t count(const std::string& endpoint) const { return stub_.count("/side/bloomreap/" + endpoint); }
    std::vector<SeenRequest> requests() const { return stub_.requests(); }

private:
    void forward(const SeenRequest& seen, httplib::Response& res) {
        MultipartFormData form;
        for (const auto& [name, value] : seen.fields) form.addField(name, value);
        std::string body = form.getBody();
        httplib::Headers headers;
        for (const auto& [name, value] : form.getHeaders())
            if (name != "Content-Type" && name != "Content-Length") headers.emplace(name, value);
        httplib::Client client("http://" + hostPort_);
        client.set_connection_timeout(5);
        auto reply = client.Post(seen.path, headers, body, ("multipart/form-data; boundary=" + form.boundary()).c_str());
        if (!reply) {
            res.status = 502;
            return;
        }
        res.status = reply->status;
        res.set_content(reply->body, reply->get_header_value("Content-Type").c_str());
    }

    std::string hostPort_;
    StubServer stub_;
};

const char* const kMoveReported = "start: the scene \"screen\" is not registered";

// The boot moved on to the story scene (or reported that it is missing), with no parameters.
void expectMovedOnWithoutParams(const GameRun& run) {
    if (run.dump.value("scene", "") == "screen") return;
    size_t at = run.stderrText.find(kMoveReported);
    ASSERT_NE(at, std::string::npos) << run.stderrText;
    EXPECT_NE(run.stderrText.find("(params null)", at), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stderrText.find(kMoveReported, at + 1), std::string::npos) << "moved on twice";
}

eng::Json jsonFile(const fs::path& file) { return eng::parseJson(readAll(file)).value_or(eng::Json()); }

} // namespace

TEST(ServerE2E, FirstStartRegistersLaterStartsSignInAndTheCacheCarriesAnOutage) {
    TempDir dir;
    ServerProcess server(dir / "server");
    std::string why;
    if (!server.start(&why)) GTEST_SKIP() << why;
    CountingProxy proxy(server.base());

    // First start: one sign-up, the profile cached, the defaults on disk.
    auto first = runGame(dir, proxy.base(), 5.0);
    ASSERT_EQ(first.exitCode, 0) << first.stderrText;
    EXPECT_EQ(proxy.count("user/register.php"), 1u);
    EXPECT_EQ(proxy.count("user/init.php"), 0u);
    const fs::path cacheFile = dir / "documents" / "userInfo.text";
    eng::Json profile = jsonFile(cacheFile);
    ASSERT_TRUE(profile.is_object()) << readAll(cacheFile);
    ASSERT_TRUE(profile.contains("uid"));
    ASSERT_TRUE(profile.contains("token"));
    struct stat info {};
    ASSERT_EQ(::stat(cacheFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(jsonFile(dir / "documents" / "playerInfo.txt"), PlayerInfo::defaults());
    EXPECT_TRUE(first.dump["alerts"].empty());
    expectMovedOnWithoutParams(first);
    const std::string token = profile["token"].get<std::string>();
    EXPECT_EQ(first.stdoutText.find(token), std::string::npos);
    EXPECT_EQ(first.stderrText.find(token), std::string::npos);

    // Second start: signs in with the cached account, no new sign-up.
    auto second = runGame(dir, proxy.base(), 5.0);
    ASSERT_EQ(second.exitCode, 0) << second.stderrText;
    EXPECT_EQ(proxy.count("user/register.php"), 1u);
    EXPECT_EQ(proxy.count("user/init.php"), 1u);
    for (const auto& seen : proxy.requests())
        if (seen.path.ends_with("user/init.php")) {
            EXPECT_EQ(seen.fields.find("token")->second, token);
            EXPECT_EQ(seen.fields.find("uid")->second, MultipartFormData::fieldText(profile["uid"]));
        }
    EXPECT_EQ(jsonFile(cacheFile).value("uid", eng::Json()), profile["uid"]);
    EXPECT_TRUE(second.dump["alerts"].empty());
    expectMovedOnWithoutParams(second);

    // Third start with the server stopped: on from the cache, then the connection-error alert.
    const std::string deadServer = server.base();
    server.stop();
    auto third = runGame(dir, deadServer, 10.0);
    ASSERT_EQ(third.exitCode, 0) << third.stderrText;
    expectMovedOnWithoutParams(third);
    ASSERT_EQ(third.dump["alerts"].size(), 1u);
    EXPECT_EQ(third.dump["alerts"][0]["title"], "通信错误   ");
    EXPECT_EQ(jsonFile(cacheFile).value("uid", eng::Json()), profile["uid"]);  // the cache survives the outage
}
