// Hostile pages, pictures and replies against the real web view, picture loader, browser and
// request client, served by the loopback server: the process goes on, the work stays bounded, and
// a harmless page in the same view still shows afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "eng/app_events.h"
#include "eng/clock.h"
#include "eng/http.h"
#include "eng/image_object.h"
#include "eng/native_ui.h"
#include "eng/social.h"
#include "eng/timers.h"
#include "eng/web_view.h"
#include "loopback_server.h"
#include "render_fixture.h"

namespace {

namespace fs = std::filesystem;

// A GIF of 40-odd bytes whose logical screen is 16 x 16 but whose one frame claims w x h.
std::string gifBomb(int w, int h) {
    std::string gif = "GIF89a";
    gif += std::string("\x10\x00\x10\x00\x00\x00\x00", 7);  // screen 16 x 16, no colour table
    gif += ',';
    gif += std::string("\x00\x00\x00\x00", 4);               // at 0, 0
    gif += static_cast<char>(w & 255);
    gif += static_cast<char>(w >> 8);
    gif += static_cast<char>(h & 255);
    gif += static_cast<char>(h >> 8);
    gif += std::string("\x00\x02\x02\x4c\x01\x00;", 7);      // no local table, a tiny LZW stream
    return gif;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A chunked reply head; the loopback server then sends `chunk` until the client hangs up.
loopback::Reply endless(const std::string& contentType) {
    loopback::Reply reply;
    reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    std::string data(64 * 1024, 'a');
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    reply.repeat = size + data + "\r\n";
    return reply;
}

const char* const kHarmless = "<html><head><title>ok</title></head><body style='margin:0'>"
                              "<div style='height:200px;background:#d02040'></div></body></html>";

class HostilePages : public testfx::OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        eng::clock().useVirtual(1'700'000'000'000);
        eng::timers().cancelAll();
        server.setHandler([this](const loopback::Request& r, int) {
            auto it = routes.find(r.path);
            if (it == routes.end()) return loopback::Reply::answer(404, "");
            return it->second();
        });
        routes["/ok.html"] = [] { return loopback::Reply::answer(200, kHarmless); };
    }
    void TearDown() override {
        eng::http().cancelAll();
        eng::stage()->removeAll();
        eng::timers().cancelAll();
        OffscreenTest::TearDown();
    }
    // Frames of the loop (timers and network) until `done`, at most `frames` of them.
    bool pump(const std::function<bool()>& done, int frames = 400) {
        for (int i = 0; i < frames && !done(); ++i) {
            eng::http().waitForActivity(20);
            eng::http().poll();
            eng::clock().advance(16);
            eng::timers().update(eng::clock().millis());
        }
        return done();
    }
    std::shared_ptr<eng::WebView> view() {
        auto web = eng::WebView::create(0, 0, 640, 1136);
        root_->insert(web);
        web->setListener([this](const eng::WebViewEvent& e) {
            if (e.type == eng::WebViewEvent::Type::Loaded) ++loaded;
            if (e.type == eng::WebViewEvent::Type::Failed) failures.push_back(e.errorMessage);
        });
        return web;
    }
    // The harmless page shows in the same view: the process and the view both go on.
    void harmlessStillShows(const std::shared_ptr<eng::WebView>& web) {
        int before = loaded;
        web->request(server.url("/ok.html"));
        ASSERT_TRUE(pump([&] { return loaded > before; }));
        EXPECT_EQ(web->title(), "ok");
        render();
        EXPECT_TRUE(testfx::near(at(20, 20), {208, 32, 64, 255}));
    }

    loopback::Server server;
    std::map<std::string, std::function<loopback::Reply()>> routes;
    int loaded = 0;
    std::vector<std::string> failures;
};

TEST_F(HostilePages, PagesOverABoundAreRefusedAndTheViewGoesOn) {
    struct Case {
        const char* name;
        std::string page;
        const char* why;  // part of the refusal's reason
    };
    std::string attributes = "<div";
    for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=1";
    attributes += ">x</div>";
    std::string reopened = "<div>";
    for (int i = 0; i < 90; ++i) reopened += "<b id=" + std::to_string(i) + ">";
    reopened += "</div>" + repeat("<div>x</div>", 5000);
    const Case cases[] = {
        {"a colspan of 2^31 - 1", "<table><tr><td colspan=2147483647>a</td></tr></table>", "colspan"},
        {"a negative rowspan", "<table><tr><td rowspan=-5>a</td></tr></table>", "rowspan"},
        {"20 nested tables", repeat("<table><tr><td>", 20) + "x" + repeat("</td></tr></table>", 20), "tables"},
        {"10,000 nested divs", repeat("<div>", 10000) + "x" + repeat("</div>", 10000), "nested"},
        {"200,000 nested spans", repeat("<span>", 200000), "nested"},
        {"100,000 attributes on one tag", attributes, "attributes"},
        {"formatting re-opened in every block", reopened, "elements"},
        {"nested inline blocks", "<style>div{display:inline-block}</style>" + repeat("<div>", 90) + "x", "layout"},
        {"300,000 words", repeat("word ", 300000), "words"},
        {"11,000 floats", repeat("<div style='float:left'>x</div>", 11000), "floats"},
        {"20,000 style rules over 4,000 elements", "<style>" + repeat(".a div span{color:red}", 20000) + "</style>" +
                                                        repeat("<div><span>x</span></div>", 4000), "style rules"},
    };
    auto web = view();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routes["/hostile.html"] = [&] { return loopback::Reply::answer(200, c.page); };
        size_t before = failures.size();
        web->request(server.url("/hostile.html"));
        ASSERT_TRUE(pump([&] { return failures.size() > before; }));
        EXPECT_NE(failures.back().find(c.why), std::string::npos) << failures.back();
        EXPECT_EQ(web->contentHeight(), 0);  // shown blank
        harmlessStillShows(web);
    }
}

// The resident memory of the process, in bytes.
int64_t residentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return int64_t{resident} * ::sysconf(_SC_PAGESIZE);
}

TEST_F(HostilePages, FontsOfEveryNameAndSizeDoNotGrowTheProcess) {
    auto web = view();
    auto pageOfFonts = [](int n) {
        std::string page;
        for (int k = 0; k < 20; ++k)
            page += "<div style='font-family:f" + std::to_string(n * 20 + k) + ";font-size:" + std::to_string(n * 20 + k) +
                    "px;font-weight:" + std::to_string(k * 37) + "'>x</div>";
        return page;
    };
    // What the fonts keep grows to a bound and stays there: 4,000 more font names and sizes after
    // the first 4,000 add nothing (kept, each would cost 10-20 KB for the rest of the run).
    for (int n = 0; n < 200; ++n) web->loadHtml(pageOfFonts(n), "http://fonts.test/");
    const int64_t before = residentBytes();
    for (int n = 200; n < 400; ++n) web->loadHtml(pageOfFonts(n), "http://fonts.test/");
    EXPECT_LT(residentBytes() - before, 8 * 1024 * 1024);
    harmlessStillShows(web);
}

TEST_F(HostilePages, AnEndlessPageIsCutOffAtItsCap) {
    routes["/endless.html"] = [] { return endless("text/html"); };
    auto web = view();
    web->request(server.url("/endless.html"));
    ASSERT_TRUE(pump([&] { return !failures.empty(); }, 2000));
    EXPECT_NE(failures.back().find("cap"), std::string::npos) << failures.back();
    // The client stopped reading at the page cap; what is left is the sockets' buffers.
    EXPECT_LT(server.bytesRepeated(), static_cast<int64_t>(eng::maxBodyBytes(eng::HttpBodyKind::Page)) + 16 * 1024 * 1024);
    harmlessStillShows(web);
}

TEST_F(HostilePages, PictureBombsAreNotDecodedAndThePageStillShows) {
    // Each claims a frame far over the budget in a few dozen bytes; the last one never ends.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\xff\xff\0\0\xff\xff\x08\x06\0\0\0", 33);
    std::string jpeg("\xff\xd8\xff\xc0\0\x11\x08\xff\xf0\xff\xf0\x03\x01\x22\0\x02\x11\x01\x03\x11\x01\xff\xd9", 24);
    std::string bmp("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x30\x75\0\0\x30\x75\0\0\x01\0\x20\0", 32);
    // Found by the fuzzer: a first frame the decoder gives up on, after which it finds a 65535 x
    // 65535 frame in what the blocks say is picture data.
    const std::string resync("\x47\x49\x46\x38\x39\x61\x10\x00\x76\x00\x69\x6e\x00\x00\x10\x00\x69\x6e\x00\x00\x00\x2c\x00\x00\x01\x00\x28\x00\x04\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x1d\x00\x00\x02\x02\x4c\x00\x00\x2c\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x8d\x02\x02\x4c\x00\x3b", 100);
    routes["/resync.gif"] = [resync] { return loopback::Reply::answer(200, resync); };
    routes["/gif30000.gif"] = [] { return loopback::Reply::answer(200, gifBomb(30000, 30000)); };
    routes["/gif65535.gif"] = [] { return loopback::Reply::answer(200, gifBomb(65535, 65535)); };
    routes["/png.png"] = [png] { return loopback::Reply::answer(200, png); };
    routes["/jpeg.jpg"] = [jpeg] { return loopback::Reply::answer(200, jpeg); };
    routes["/bmp.bmp"] = [bmp] { return loopback::Reply::answer(200, bmp); };
    routes["/endless.png"] = [] { return endless("image/png"); };
    routes["/pictures.html"] = [] {
        return loopback::Reply::answer(200, "<title>pictures</title><body style='margin:0'>"
                                            "<img src='gif30000.gif'><img src='gif65535.gif'><img src='png.png'>"
                                            "<img src='jpeg.jpg'><img src='bmp.bmp'><img src='endless.png'><img src='resync.gif'>"
                                            "<div style='height:50px;background:#2040d0'></div></body>");
    };
    auto web = view();
    web->request(server.url("/pictures.html"));
    ASSERT_TRUE(pump([&] { return loaded == 1; }));
    // Every picture was asked for and answered (the endless one cut off at its cap) ...
    ASSERT_TRUE(pump([&] { return server.requestCount() == 8; }));
    for (int i = 0; i < 100; ++i) pump([] { return false; }, 1);
    // ... and none took any room: the blue block stays at the top.
    EXPECT_EQ(web->title(), "pictures");
    render();
    EXPECT_TRUE(testfx::near(at(20, 20), {32, 64, 208, 255}));
    EXPECT_LT(server.bytesRepeated(), static_cast<int64_t>(eng::maxBodyBytes(eng::HttpBodyKind::Picture)) + 16 * 1024 * 1024);
    harmlessStillShows(web);

    // The same files as pictures of the game itself (downloads, documents) are refused too, and a
    // good picture loads after them.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"a.gif", gifBomb(30000, 30000)}, {"b.gif", gifBomb(65535, 65535)}, {"c.png", png},
             {"d.jpg", jpeg}, {"e.bmp", bmp}, {"f.gif", resync}}) {
        std::ofstream(dir_ / "doc" / name, std::ios::binary) << bytes;
        auto picture = eng::ImageObject::create(name, eng::Folder::Documents);
        EXPECT_EQ(picture->width(), 0) << name;
    }
    testfx::writePng(dir_ / "doc" / "good.png", 12, 8, {1, 2, 3, 255}, {1, 2, 3, 255});
    EXPECT_EQ(eng::ImageObject::create("good.png", eng::Folder::Documents)->width(), 12);
}

TEST_F(HostilePages, AddressesResolveOnlyToTheWebAndTheAppsOwnFiles) {
    // A picture beside the resource folder, which a page must not reach, and a device file.
    testfx::writePng(dir_ / "secret.png", 100, 100, {0, 200, 0, 255}, {0, 200, 0, 255});
    std::ofstream(dir_ / "res" / "page.html")
        << "<html><head><base href='x:'><title>based</title></head><body style='margin:0'>"
           "<img src='/dev/zero'><img src='../secret.png'><img src='" + (dir_ / "secret.png").string() + "'>"
           "<a href='/etc/passwd'>passwd</a> <a href='file:///etc/passwd'>file</a></body></html>";
    auto web = view();
    web->request("page.html");
    ASSERT_EQ(loaded, 1);
    for (int i = 0; i < 5; ++i) pump([] { return false; }, 1);
    render();
    EXPECT_TRUE(testfx::near(at(5, 5), {255, 255, 255, 255}));  // no secret picture drawn
    ASSERT_EQ(web->links().size(), 2u);
    const std::vector<std::string> links = web->links();
    for (const auto& link : links) {
        SCOPED_TRACE(link);
        web->followLink(link);
        EXPECT_NE(failures.back().find("not a web address"), std::string::npos);
        EXPECT_EQ(web->contentHeight(), 0);
        web->request("page.html");
    }
    EXPECT_EQ(server.requestCount(), 0);
    harmlessStillShows(web);
}

TEST_F(HostilePages, OnlyWebStoreAndLineAddressesLeaveTheApp) {
    eng::appEvents().clearOpenedUrls();
    std::vector<std::string> cameBack;
    auto listener = eng::appEvents().addListener([&](const eng::AppEvent& e) {
        if (e.type == eng::AppEvent::Type::OpenUrl) cameBack.push_back(e.url);
    });
    eng::browserStandIn::setFollowPages(false);
    for (const char* refused : {"javascript:alert(1)", "JavaScript:alert(1)", "file:///etc/passwd", "smb://host/share",
                                "bloomreap://reward?solt=a&hash=b&session=c", "/etc/passwd", "data:text/html,x", ""})
        eng::nativeUi().openUrl(refused);
    EXPECT_TRUE(eng::appEvents().openedUrls().empty());
    EXPECT_TRUE(cameBack.empty());  // an advert's own-scheme link is no reward return
    const std::vector<std::string> opened{"https://shop.test/a", "http://x.test/", "market://details?id=x",
                                          "itms-apps://itunes.apple.com/app/id1", "line://msg/text/hi"};
    for (const auto& url : opened) eng::nativeUi().openUrl(url);
    EXPECT_EQ(eng::appEvents().openedUrls(), opened);
    eng::appEvents().removeListener(listener);
    eng::browserStandIn::reset();
}

class HostileReplies : public ::testing::Test {
protected:
    void TearDown() override { eng::http().cancelAll(); }
    eng::HttpResponse fetch(eng::HttpRequest request) {
        std::optional<eng::HttpResponse> got;
        eng::http().request(std::move(request), [&](const eng::HttpResponse& r) { got = r; });
        for (int i = 0; i < 2000 && !got; ++i) {
            eng::http().waitForActivity(20);
            eng::http().poll();
        }
        EXPECT_TRUE(got);
        return got.value_or(eng::HttpResponse{});
    }
};

TEST_F(HostileReplies, EveryBodyIsCappedByItsKindAsItArrives) {
    loopback::Server server([](const loopback::Request& r, int) {
        if (r.path == "/endless") return endless("application/json");
        if (r.path == "/announced") {
            loopback::Reply reply;
            reply.raw = "HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n";
            reply.repeat = std::string(64 * 1024, ' ');
            return reply;
        }
        if (r.path == "/headers") {
            loopback::Reply reply;
            reply.raw = "HTTP/1.1 200 OK\r\n";
            reply.repeat = "X-Filler: " + std::string(100, 'h') + "\r\n";
            return reply;
        }
        // Exactly at the cap of an API reply: still a reply.
        return loopback::Reply::answer(200, std::string(eng::maxBodyBytes(eng::HttpBodyKind::Reply), 'x'));
    });
    for (const char* path : {"/endless", "/announced", "/headers"}) {
        SCOPED_TRACE(path);
        int64_t before = server.bytesRepeated();
        eng::HttpRequest request;
        request.method = "POST";
        request.url = server.url(path);
        eng::HttpResponse reply = fetch(request);
        EXPECT_TRUE(reply.isError);
        EXPECT_NE(reply.errorMessage.find("cap"), std::string::npos) << reply.errorMessage;
        EXPECT_TRUE(reply.response.empty());
        EXPECT_LT(server.bytesRepeated() - before, 1024 * 1024 + 16 * 1024 * 1024);
    }
    eng::HttpRequest atCap;
    atCap.url = server.url("/at-cap");
    eng::HttpResponse reply = fetch(atCap);
    EXPECT_FALSE(reply.isError);
    EXPECT_EQ(reply.response.size(), eng::maxBodyBytes(eng::HttpBodyKind::Reply));
    // A page may be larger than an API reply.
    atCap.bodyKind = eng::HttpBodyKind::Page;
    EXPECT_FALSE(fetch(atCap).isError);
}

TEST_F(HostileReplies, AnEndlessDownloadLeavesTheOldFileAsItWas) {
    loopback::Server server([](const loopback::Request&, int) { return endless("image/png"); });
    fs::path dir = fs::temp_directory_path() / ("bloomreap_hostile_dl" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "picture.png") << "old";
    std::optional<eng::HttpResponse> got;
    eng::http().download(server.url("/picture.png"), dir / "picture.png", [&](const eng::HttpResponse& r) { got = r; });
    for (int i = 0; i < 4000 && !got; ++i) {
        eng::http().waitForActivity(20);
        eng::http().poll();
    }
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isError);
    std::ifstream in(dir / "picture.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary file left
    fs::remove_all(dir);
}

} // namespace
