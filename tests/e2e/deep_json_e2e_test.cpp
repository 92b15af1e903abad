// JSON nested far deeper than anything the game stores or receives: the program treats it as not
// JSON and carries on, whether it comes from the server or from the player's own files.
#include <fstream>
#include <string>

#include "e2e_support.h"
#include "game/net_support.h"

using namespace e2e;

namespace {

std::string nestedArray(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(DeepJsonE2E, DeepNestingNeverCrashesTheGame) {
    const std::string token(64, 'a');
    struct Case {
        const char* name;
        const char* file;  // in the documents folder, "" for none
        std::string fileText;
        std::string reply;  // to every request
    };
    const Case cases[] = {
        {"a sign-up reply whose profile is 60,000 deep", "", "",
         R"({"result":true,"uid":1,"token":")" + token + R"(","profile":)" + nestedArray(60000) + "}"},
        {"a userInfo.text 50,000 deep", "userInfo.text",
         R"({"uid":1,"token":")" + token + R"(","x":)" + nestedArray(50000) + "}", R"({"result":true})"},
        {"a playerInfo.txt 100,000 deep", "playerInfo.txt", R"({"growth":)" + nestedArray(100000) + "}",
         R"({"result":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StubServer server([&c](const SeenRequest&, int, httplib::Response& res) {
            res.set_content(c.reply, "application/json");
        });
        TempDir dir;
        fs::create_directories(dir / "documents");
        if (*c.file) std::ofstream(dir / "documents" / c.file) << c.fileText;
        GameRun run = runGame(dir, server.base(), 3);
        EXPECT_EQ(run.exitCode, 0) << run.stderrText;
        EXPECT_TRUE(run.dump.is_object()) << "no dump at exit";
    }
}

} // namespace
