// In a real window, addresses opened outside go to the system browser (xdg-open), and the
// bloomreap:// addresses the desktop hands back come in as "opened through an address".
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eng/app.h"
#include "eng/app_events.h"
#include "eng/native_ui.h"
#include "eng/run_app.h"
#include "eng/social.h"
#include "eng/storage.h"
#include "engine/xvfb.h"
#include "engine_fixture.h"

namespace fs = std::filesystem;

namespace {

class BrowserWindowTest : public EngineTest {};

TEST_F(BrowserWindowTest, OpensTheSystemBrowserAndTakesBackOurAddresses) {
    XvfbDisplay x;
    if (!x.ok()) GTEST_SKIP() << x.why();
    fs::path dir = fs::temp_directory_path() / ("bloomreap-browser-" + std::to_string(::getpid()));
    fs::create_directories(dir / "bin");
    // A stand-in xdg-open that writes down the address it was given.
    {
        std::ofstream script(dir / "bin" / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << (dir / "opened.txt").string() << "\"\n";
    }
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);

    std::vector<std::string> received;
    int listener = eng::appEvents().addListener([&](const eng::AppEvent& e) {
        if (e.type == eng::AppEvent::Type::OpenUrl) received.push_back(e.url);
    });
    std::vector<std::string> args = {"bloomreap", "--documents", (dir / "docs").string(), "--temporary",
                                     (dir / "tmp").string(), "--run-for", "1.5"};
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    const std::string page = "http://127.0.0.1:9/side/bloomreap/ads/video.php?session=abc1234&x=1 2";
    int code = eng::runApp(eng::AppConfig{}, static_cast<int>(argv.size()), argv.data(), [&] {
        eng::nativeUi().openUrl(page);
        // The desktop's handler has written two addresses back, one of them not ours.
        std::ofstream(eng::storage().path("incoming-urls", eng::Folder::Temporary))
            << "bloomreap://reward?solt=s&hash=h&session=abc1234\nhttp://elsewhere/\n";
    });
    eng::appEvents().removeListener(listener);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(code, 0);
    std::ifstream opened(dir / "opened.txt");
    std::string line;
    std::getline(opened, line);
    EXPECT_EQ(line, page);  // one argument, whatever the address holds
    EXPECT_EQ(received, std::vector<std::string>{"bloomreap://reward?solt=s&hash=h&session=abc1234"});
    EXPECT_FALSE(fs::exists(dir / "tmp" / "incoming-urls"));
    eng::browserStandIn::reset();
    fs::remove_all(dir);
}

} // namespace
