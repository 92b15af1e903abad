/*
 * Exercises the scroll view, web view, spinner and activity indicator with simulated touches and
 * simulated time. The objects go onto the stage, the driver or the app clock moves them on, and
 * their state is read back at once. Storage roots are shared by the whole process, so the web test
 * swaps the resource folder for its own and puts the old one back at the end.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "eng/scroll_view.h"
#include "eng/spinner.h"
#include "eng/storage.h"
#include "eng/web_view.h"

namespace fs = std::filesystem;

namespace {

class NativeWidgetsTest : public EngineTest {};

TEST_F(NativeWidgetsTest, ScrollViewDragsWithinItsBoundsAndKeepsTapsForItsContent) {
    auto view = eng::ScrollView::create({0, 145, 640, 800, 0, true, {}});
    eng::stage()->insert(view);
    // The cell's position is in content coordinates. With the view's top at 145 and no scrolling,
    // it covers y 245 to 445 on screen.
    auto cell = eng::RectShape::create(100, 100, 200, 200);
    view->content()->insert(cell);
    view->content()->insert(eng::RectShape::create(0, 1500, 10, 100));  // content 1600 high
    int taps = 0;
    eng::input().addTapListener(cell, [&](const eng::TapEvent&) { return ++taps, true; });

    eng::driver().tap(200, 145 + 200);
    EXPECT_EQ(taps, 1);

    // Drag up by 300 starting on the cell: the content follows, no tap.
    eng::driver().touch(eng::TouchPhase::Began, 200, 400);
    // The finger goes from 400 to 100 in two moves, and the content follows by the same -300. The
    // release must not count as a tap, although the touch began on the cell.
    eng::driver().touch(eng::TouchPhase::Moved, 200, 250);
    eng::driver().touch(eng::TouchPhase::Moved, 200, 100);
    eng::driver().touch(eng::TouchPhase::Ended, 200, 100);
    EXPECT_EQ(view->scrollY(), -300);
    EXPECT_EQ(taps, 1);

    // Scrolled so the cell lies partly above the view: that part is clipped and cannot be tapped.
    view->scrollTo(-150);
    // At scroll -150 the cell spans y 95 to 295 on screen (145 + 100 - 150 = 95). The point 120 is
    // on the cell but above the view's top edge at 145; the later point 200 is inside both.
    eng::driver().tap(200, 120);
    EXPECT_EQ(taps, 1);
    eng::driver().tap(200, 200);
    EXPECT_EQ(taps, 2);

    // Far past either end, the content stops at its bounds.
    view->scrollTo(-5000);
    // The lowest scroll position is the view height minus the content height, here 800 - 1600 =
    // -800. The upper limit is 0.
    EXPECT_EQ(view->scrollY(), 800 - 1600);
    view->scrollTo(400);
    EXPECT_EQ(view->scrollY(), 0);
    // A set height replaces the measured 1600 in the limit, so the lowest position becomes 800 -
    // 2400 = -1600.
    view->setScrollHeight(2400);  // 1.5 times the content, as the album asks
    view->scrollTo(-5000);
    EXPECT_EQ(view->scrollY(), 800 - 2400);
}

TEST_F(NativeWidgetsTest, WebViewLoadsAResourcePageAndReportsEveryRequest) {
    // The process id in the folder name keeps test runs at the same time out of each other's
    // files.
    fs::path res = fs::temp_directory_path() / ("bloomreap-web-" + std::to_string(::getpid()));
    fs::create_directories(res / "pages");
    // The unnamed stream closes at the end of the statement, so the page is complete on disk
    // before the view loads it.
    std::ofstream(res / "pages" / "wall.html")
        << "<html><head><title> The wall </title></head><body><a href=\"http://x/store/1\">s</a>"
           "<a href='close.html'>c</a></body></html>";
    auto oldResources = eng::storage().root(eng::Folder::Resource);
    eng::storage().setRoots(res, "", "");

    auto web = eng::WebView::create(20, 100, 600, 800);
    eng::stage()->insert(web);
    std::vector<std::string> seen;
    // `web` is captured by reference, so the listener stored in the view holds no shared pointer
    // back to it. The local pointer keeps the view alive after removeSelf(), which lets the checks
    // below read it.
    web->setListener([&](const eng::WebViewEvent& e) {
        const char* type = e.type == eng::WebViewEvent::Type::Request ? "request"
                         : e.type == eng::WebViewEvent::Type::Loaded  ? "loaded"
                                                                      : "failed";
        seen.push_back(std::string(type) + (e.isLink ? ":link:" : ":") + e.url);
        if (e.isLink && e.url.find("store") != std::string::npos) web->removeSelf();
    });
    web->request("pages/wall.html");
    // The page is read during request(), without any time passing. The title comes back without
    // the blanks around it.
    EXPECT_EQ(web->title(), "The wall");
    // Links come resolved against the page's address, as a tap follows them.
    EXPECT_EQ(web->links(), (std::vector<std::string>{"http://x/store/1", "pages/close.html"}));
    // A page that cannot be read still becomes the current address, and its request is followed by
    // "failed" instead of "loaded".
    web->request("pages/missing.html");
    web->followLink("http://x/store/1");  // the listener closes the view: nothing loads
    EXPECT_EQ(seen, (std::vector<std::string>{"request:pages/wall.html", "loaded:pages/wall.html",
                                              "request:pages/missing.html", "failed:pages/missing.html",
                                              "request:link:http://x/store/1"}));
    // The link was reported but not followed, since the listener removed the view during the
    // request. The address therefore stays at the previous page, and no load is left pending.
    EXPECT_EQ(web->url(), "pages/missing.html");
    EXPECT_FALSE(web->isLoading());

    eng::storage().setRoots(oldResources, "", "");
    fs::remove_all(res);
}

TEST_F(NativeWidgetsTest, SpinnerTurnsOnlyWhileStartedAndIndicatorTakesInput) {
    auto spinner = eng::Spinner::create(270, 500, 100);
    eng::stage()->insert(spinner);
    eng::app().advance(500);
    EXPECT_EQ(spinner->step(), 0);
    spinner->start();
    eng::app().advance(500);
    int turned = spinner->step();
    EXPECT_GT(turned, 0);
    spinner->stop();
    eng::app().advance(500);
    // Stopping freezes the step where it was and does not set it back to 0.
    EXPECT_EQ(spinner->step(), turned);

    auto below = rect(0, 0, 640, 1136);
    int taps = 0;
    eng::input().addTapListener(below, [&](const eng::TapEvent&) { return ++taps, true; });
    // While the indicator is on, it swallows taps across the screen, even where nothing of it need
    // be drawn. Turning it off lets the same tap through.
    eng::nativeUi().setActivityIndicator(true);
    eng::driver().tap(10, 10);
    EXPECT_EQ(taps, 0);
    eng::nativeUi().setActivityIndicator(false);
    eng::driver().tap(10, 10);
    EXPECT_EQ(taps, 1);
}

} // namespace
