// The web view's page: laid out by litehtml, painted in bands, scrolled, tapped, with pictures, and
// kept bounded by pages that try hard not to be.
#include <fstream>

#include "eng/clock.h"
#include "eng/driver.h"
#include "eng/input.h"
#include "eng/timers.h"
#include "eng/web_view.h"
#include "render_fixture.h"

namespace {

// Clock, timers and input are reached through shared accessors, so each test resets them after the
// base set-up. A leftover timer or touch from another test could otherwise reach the new page.
class WebViewTest : public testfx::OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        eng::clock().useVirtual(1'700'000'000'000);
        eng::timers().cancelAll();
        eng::input().reset();
    }
    void TearDown() override {
        eng::stage()->removeAll();
        eng::timers().cancelAll();
        OffscreenTest::TearDown();
    }
    // Moves the clock first and then runs the timers at the new time. It draws nothing, so a test
    // that looks at pixels still has to call render().
    void nextFrame() {
        eng::clock().advance(16);
        eng::timers().update(eng::clock().millis());
    }
    // The stream is a temporary and closes at the end of the statement, so the file is complete on
    // disk before a request can read it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / "res" / name) << text; }
    std::shared_ptr<eng::WebView> view(float x = 0, float y = 0, float w = 640, float h = 1136) {
        auto web = eng::WebView::create(x, y, w, h);
        root_->insert(web);
        return web;
    }
    // Takes the view's last child to be the group that holds the painted bands. The cast is
    // unchecked, so a child added behind that group would break the count.
    static size_t bandsKept(const eng::WebView& web) {
        return std::static_pointer_cast<eng::Group>(web.children().back())->numChildren();
    }
};

// Block heights add up to 300 + 100 + 1500 + 400 = 2300 with no body margin, so the tests can work
// out what lies at each height: red to 300, the link to 400, white to 1900, then blue.
const char* const kTallPage = R"(<html><head><title>tall</title><style>
body{margin:0;background:#fff}
#top{height:300px;background:#d02040}
#gap{height:1500px}
#bottom{height:400px;background:#2040d0}
a{display:block;height:100px;background:#20a040}
</style></head><body><div id="top"></div><a href="next.html">next</a><div id="gap"></div>
<div id="bottom"></div></body></html>)";

TEST_F(WebViewTest, PaintsItsPageAndScrollsItWithinBoundedBands) {
    write("tall.html", kTallPage);
    auto web = view();
    web->request("tall.html");
    EXPECT_EQ(web->title(), "tall");
    EXPECT_EQ(web->contentHeight(), 2300);
    render();
    EXPECT_TRUE(testfx::near(at(20, 20), {208, 32, 64, 255}));   // the red block
    EXPECT_TRUE(testfx::near(at(20, 350), {32, 160, 64, 255}));  // the link
    EXPECT_TRUE(testfx::near(at(20, 1000), {255, 255, 255, 255}));

    // Goes on past the furthest scroll position, 2300 - 1136 = 1164, so the later steps also check
    // that the view holds at the end. The cap of three bands must hold at each stop, which means
    // bands left behind are released.
    for (float y = 0; y <= 2300; y += 40) {
        web->scrollTo(y);
        EXPECT_LE(bandsKept(*web), 3u);
    }
    EXPECT_FLOAT_EQ(web->scrollY(), 2300 - 1136);  // kept at the page's end
    render();
    // Scrolled to 1164, screen row 1100 shows page row 2264, inside the blue block that starts at
    // 1900.
    EXPECT_TRUE(testfx::near(at(20, 1100), {32, 64, 208, 255}));  // the blue block at the bottom
    web->scrollTo(-50);
    EXPECT_FLOAT_EQ(web->scrollY(), 0);
}

TEST_F(WebViewTest, AFingerDragsThePageAndATapFollowsTheLinkUnderIt) {
    write("tall.html", kTallPage);
    write("next.html", "<title>next</title>");
    auto web = eng::WebView::create(0, 100, 640, 800);
    eng::stage()->insert(web);  // where the driver's fingers land
    std::vector<std::string> requests;
    // The handler sees direct requests as well as followed links, and true lets the load go on.
    // That is why the list below holds both pages.
    web->setRequestHandler([&](const eng::WebViewEvent& e) {
        requests.push_back((e.isLink ? "link:" : "") + e.url);
        return true;
    });
    web->request("tall.html");
    // The finger moves up by 300, from 800 to 500, and the page follows it one to one.
    eng::driver().touch(eng::TouchPhase::Began, 300, 800);
    eng::driver().touch(eng::TouchPhase::Moved, 300, 500);
    eng::driver().touch(eng::TouchPhase::Ended, 300, 500);
    EXPECT_FLOAT_EQ(web->scrollY(), 300);
    web->scrollTo(0);
    // With the scroll back at 0, view and page heights agree: 20 is in the red block and 350 in
    // the link.
    EXPECT_EQ(web->linkAt(10, 20), "");
    EXPECT_EQ(web->linkAt(10, 350), "next.html");
    eng::driver().tap(10, 100 + 350);  // the link sits 300 below the view's top
    EXPECT_EQ(requests, (std::vector<std::string>{"tall.html", "link:next.html"}));
    EXPECT_EQ(web->title(), "next");
}

TEST_F(WebViewTest, RefusedRequestsAndLinksToPartsOfThePageLoadNothing) {
    write("a.html", "<title>a</title><a href='#part'>p</a><a href='b.html'>b</a>");
    write("b.html", "<title>b</title>");
    auto web = view();
    int loads = 0;
    web->setListener([&](const eng::WebViewEvent& e) { loads += e.type == eng::WebViewEvent::Type::Loaded; });
    // Returning false refuses a request. Here that is anything with b.html in its address.
    web->setRequestHandler([](const eng::WebViewEvent& e) { return e.url.find("b.html") == std::string::npos; });
    web->request("a.html");
    web->followLink("a.html#part");
    web->followLink("b.html");
    // Only the first request loaded. The #part link stays on the page already shown, and the
    // refused one leaves title and address as they were.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(web->title(), "a");
    EXPECT_EQ(web->url(), "a.html");
}

TEST_F(WebViewTest, PicturesArriveAfterTheLayoutAndOversizedOnesAreLeftOut) {
    testfx::writePng(dir_ / "res" / "pic.png", 40, 40, {250, 200, 0, 255}, {250, 200, 0, 255});
    // A picture whose header claims 30000 x 30000: refused before decoding.
    std::string huge("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0u0\0\0u0\x08\x06\0\0\0", 33);
    huge += std::string(1000, 'x');
    write("huge.png", huge);
    write("pics.html", "<body style='margin:0'><img src='pic.png'><br><img src='huge.png' width=20 height=20>"
                       "<div style='height:40px;background:#000'></div></body>");
    auto web = view();
    web->request("pics.html");
    // A frame passes between request and render so that a picture delivered by a timer can land
    // before the pixels are read.
    nextFrame();
    render();
    EXPECT_TRUE(testfx::near(at(20, 20), {250, 200, 0, 255}));
    // The black block alone is 40 high, so a larger total shows that the rest of the page was laid
    // out too, refused picture or not.
    EXPECT_GT(web->contentHeight(), 40);
}

TEST_F(WebViewTest, BrokenHtmlAndThousandsOfLinksStayBounded) {
    // Nothing opened here is ever closed, so all the links below end up inside an unfinished table
    // cell.
    std::string page = "<html><body><div><p>unclosed <b>bold <table><tr><td>cell";
    for (int i = 0; i < 3000; ++i) page += "<a href='l" + std::to_string(i) + ".html'>link " + std::to_string(i) + "</a><br>";
    write("broken.html", page);
    auto web = view();
    web->request("broken.html");
    EXPECT_EQ(web->links().size(), 3000u);
    // Links are listed in page order, so the last index holds the last link written.
    EXPECT_EQ(web->links()[2999], "l2999.html");
    EXPECT_GT(web->contentHeight(), 3000);
    // A single jump from top to end. Painting the bands passed over on the way would push
    // paintedBands() beyond its limit.
    web->scrollTo(web->contentHeight());
    EXPECT_LE(bandsKept(*web), 3u);
    // Of the page's fifty-odd bands only those that came near the screen were painted.
    EXPECT_GT(web->contentHeight(), 20 * 1136);
    EXPECT_LE(web->paintedBands(), 4);
}

} // namespace
