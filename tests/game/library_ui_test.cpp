// The library's screen pieces: the loading layer, the connection-error alert, server popups and the
// launch picture, run on the engine's headless loop.
#include <gtest/gtest.h>

#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/remote_popup/remote_popup.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "View/start_view.h"
#include "eng/device.h"
#include "eng/driver.h"
#include "eng/image_object.h"
#include "eng/native_ui.h"
#include "eng/spinner.h"
#include "eng/text_object.h"
#include "eng/transition.h"
#include "eng/web_view.h"
#include "game_fixture.h"

namespace {

class Screen : public GameTest {};

// Counts direct children of the stage; objects nested inside groups are not searched.
size_t countOnStage(const std::string& name) {
    size_t n = 0;
    for (auto& child : eng::stage()->children()) n += child->name == name;
    return n;
}

} // namespace

TEST_F(Screen, LoadingLayerShowsOnceAndLetsTapsThrough) {
    showModal();
    // The global does not own the layer. Holding it here keeps the object alive after its removal,
    // so its state can still be checked at the end.
    auto first = g::loadingModalGroup.lock();
    showModal();
    ASSERT_TRUE(first);
    EXPECT_EQ(g::loadingModalGroup.lock(), first);
    size_t layers = 0;
    for (auto& child : eng::stage()->children()) layers += child == first;
    EXPECT_EQ(layers, 1u);
    ASSERT_TRUE(g::spinner.lock());
    EXPECT_TRUE(g::spinner.lock()->isRunning());
    EXPECT_EQ(eng::driver().findByText("读取中。。。").size(), 1u);

    runFrames(400);
    EXPECT_FLOAT_EQ(first->xScale, 1.0f);  // grown to full size

    // Taps reach what lies beneath the layer.
    auto button = eng::RectShape::create(0, 0, 640, 1136);
    // Index 0 puts the button at the very back, so the loading layer lies over it when the tap
    // comes.
    eng::stage()->insert(0, button);
    int taps = 0;
    // The comma expression counts the tap and then returns true.
    eng::input().addTapListener(button, [&](const eng::TapEvent&) { return ++taps, true; });
    eng::driver().tap(320, 568);
    EXPECT_EQ(taps, 1);

    hideModal();
    // hideModal only starts the fade. Until that ends the layer still counts as shown, so this
    // call must not build a second one.
    showModal();  // while the fade runs: nothing new
    EXPECT_EQ(g::loadingModalGroup.lock(), first);
    runFrames(400);
    // The test still owns the layer through its own pointer, so an empty result here means the
    // global was cleared, not that the object died.
    EXPECT_FALSE(g::loadingModalGroup.lock());
    EXPECT_FALSE(g::spinner.lock());
    EXPECT_FALSE(isModalShown());
    EXPECT_TRUE(first->isRemoved());
    EXPECT_TRUE(eng::driver().findByText("读取中。。。").empty());
    hideModal();  // not shown: nothing happens
}

TEST_F(Screen, ALoadingLayerRemovedDuringItsFadeCountsAsHidden) {
    showModal();
    runFrames(400);
    hideModal();
    // Short enough that the fade has begun but not finished when the stage is cleared.
    runFrames(50);
    // A scene change clears the stage while the layer fades; its fade never completes.
    eng::stage()->removeAll();
    runFrames(400);
    EXPECT_FALSE(isModalShown());
    EXPECT_FALSE(g::loadingModalGroup.lock());
    // Were the lost layer still counted as shown, this call would do nothing and the player would
    // get no loading layer again.
    showModal();
    EXPECT_TRUE(isModalShown());
    EXPECT_EQ(eng::driver().findByText("读取中。。。").size(), 1u);
    hideModal();
    runFrames(400);
    EXPECT_FALSE(isModalShown());
}

TEST_F(Screen, AFinalFailureShowsTheAlertAndTakesTheLoadingLayerDown) {
    // The server drops the connection without a reply, which the client sees as a transport
    // failure and not as an HTTP error.
    RawServer server([](int) { return RawServer::Decision{RawServer::Action::Drop, {}}; });
    showModal();
    int calls = 0;
    fnetwork().request(server.url(), "POST", [&](const ServerReply&) { ++calls; }, {{"uid", 1}});
    // Stops as soon as the alert is up; the 20 seconds are virtual time and just an upper limit.
    runFrames(20'000, [&] { return !eng::nativeUi().alerts().empty(); });
    auto alerts = eng::nativeUi().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "通信错误   ");
    // The trailing spaces belong to the expected text here and in the title.
    EXPECT_EQ(alerts[0].message, "请在信号好的地方再试。                  ");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    runFrames(500);
    EXPECT_FALSE(isModalShown());
    // Buttons are numbered from 1, so this is the single OK.
    EXPECT_TRUE(eng::nativeUi().pressAlertButton(1));
    runFrames(1000);
    // The reply callback is not run for a final failure, so a caller cannot rely on it to clean
    // up.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(eng::nativeUi().alerts().empty());
    // One request adds up to 100 connections: the first try and 99 repeats.
    EXPECT_EQ(server.connections(), 100);
}

TEST_F(Screen, APopupWhoseOnlyImageCannotBeDownloadedIsNeverShown) {
    RawServer unreachable([](int) { return RawServer::Decision{RawServer::Action::Drop, {}}; });
    eng::Json description = eng::Json::array({
        {{"type", "image"}, {"normalImage", unreachable.url("img/banner.png")}, {"x", 10}, {"y", 20}},
        {{"type", "text"}, {"str", "later"}},
    });
    // The popup object is returned at once, before its picture has arrived; showing it is a later
    // step.
    auto popup = ResourceManager::build(description);
    ASSERT_TRUE(popup);
    runFrames(10'000);
    EXPECT_FALSE(popup->isShown());
    EXPECT_FALSE(popup->group()->isVisible);
    EXPECT_TRUE(eng::driver().findByText("later", true).empty());  // held back behind the picture
    // A failed download must leave no file behind under the picture's name.
    EXPECT_FALSE(std::filesystem::exists(folders.temporary() / "banner.png"));
    EXPECT_GE(unreachable.connections(), 1);  // the download was tried
}

TEST_F(Screen, APopupAppearsOnceItsPicturesAreHere) {
    // A real picture from the assets, so that the downloaded file can be loaded as an image.
    const std::string png = *eng::readFile(BLOOMREAP_SOURCE_DIR "/assets/Default@2x.png");
    StubServer server([png](const SeenRequest& seen, int, httplib::Response& res) {
        if (seen.path.ends_with(".png")) res.set_content(png, "image/png");
        else res.set_content(R"({"result":true})", "application/json");
    });
    g::urlBase = server.base();
    eng::Json description = eng::Json::array({
        {{"type", "rect"}, {"x", 0}, {"y", 0}, {"width", 640}, {"height", 1136}, {"r", 0}, {"g", 0}, {"b", 0}, {"alpha", 128}},
        {{"type", "image"}, {"name", "banner"}, {"normalImage", server.base() + "img/banner.png"}, {"x", 40}, {"y", 100},
         {"releaseAction", eng::Json::array({{{"action", "openScheme"}, {"parameter", {{"url", "https://example.com/app"}}}}})}},
        {{"type", "text"}, {"str", "欢迎"}, {"x", 50}, {"y", 60}, {"size", 30}, {"r", 255}},
        {{"type", "rect"}, {"name", "closer"}, {"x", 500}, {"y", 100}, {"width", 80}, {"height", 80}, {"releaseAction", "close"}},
        {{"type", "ads"}},
    });
    // The "ads" entry in the description neither stops the build nor keeps the popup from
    // appearing.
    auto popup = ResourceManager::build(description);
    ASSERT_TRUE(popup);
    runFrames(3000, [&] { return popup->isShown(); });
    // runFrames returns in the same way on success and on timeout, so the condition is checked
    // again.
    ASSERT_TRUE(popup->isShown());
    // Gives the opening transition time to finish; alpha and scale are compared with their final
    // values below.
    runFrames(400);
    EXPECT_TRUE(std::filesystem::exists(folders.temporary() / "banner.png"));
    EXPECT_FLOAT_EQ(popup->group()->alpha, 1.0f);
    EXPECT_FLOAT_EQ(popup->group()->xScale, 1.0f);
    EXPECT_EQ(eng::driver().findByText("欢迎").size(), 1u);
    // The picture is looked up by the file name it was stored under in the temporary folder, not
    // by its address.
    auto images = eng::driver().findByImage("banner.png");
    ASSERT_EQ(images.size(), 1u);

    EXPECT_TRUE(eng::driver().tapObject(images[0]));
    EXPECT_EQ(eng::driver().openedUrls(), std::vector<std::string>{"https://example.com/app"});
    // The picture's releaseAction opens the link and nothing more, so the popup stays up.
    EXPECT_TRUE(popup->isShown());

    // The rectangle starts at 500,100 and is 80 on a side, so 540,140 is its middle.
    eng::driver().tap(540, 140);  // the closing rectangle
    EXPECT_TRUE(popup->isClosed());
    EXPECT_TRUE(popup->group()->isRemoved());
    // A closed popup must also leave the manager's list of open ones.
    EXPECT_TRUE(ResourceManager::open().empty());
}

TEST_F(Screen, PopupRequestElementCarriesTheAccountOnlyToOurServer) {
    StubServer ours;
    StubServer other;
    // Makes the first server the game's own. The second has a different base, so requests to it
    // must go out without token and uid.
    g::urlBase = ours.base();
    // The id is sent under the field name uid, as the checks below show.
    userInfoData = {{"id", 5}, {"token", "tk"}};
    eng::Json description = eng::Json::array({
        {{"type", "url"}, {"url", ours.base() + "popup/seen.php"}, {"method", "POST"},
         {"params", eng::Json::array({{{"key", "campaign"}, {"value", "spring"}}})}, {"endAction", "close"}},
        {{"type", "url"}, {"url", other.base() + "track"}, {"params", eng::Json::array({{{"key", "a"}, {"value", 1}}})}},
        {{"type", "web"}, {"x", 0}, {"y", 0}, {"width", 640}, {"height", 500}, {"url", "about.html"}},
    });
    auto popup = ResourceManager::build(description);
    // The two requests may finish in either order, so the wait is for both.
    runFrames(3000, [&] { return ours.requests().size() == 1 && other.requests().size() == 1; });
    // The request is recorded before its reply has been handled; these frames let the reply arrive
    // and endAction run.
    runFrames(500);
    auto seen = ours.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].fields.find("campaign")->second, "spring");
    EXPECT_EQ(seen[0].fields.find("token")->second, "tk");
    EXPECT_EQ(seen[0].fields.find("uid")->second, "5");
    auto elsewhere = other.requests();
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_FALSE(elsewhere[0].fields.count("token"));
    EXPECT_FALSE(elsewhere[0].fields.count("uid"));
    EXPECT_TRUE(popup->isClosed());  // endAction "close" after our reply
    // The account data is global, so it is emptied again for the tests that follow.
    userInfoData = eng::Json::object();
}

TEST_F(Screen, NothingToShowForAnEmptyOrBrokenDescription) {
    // Text that does not parse becomes a null value, so the builder meets an empty array, an
    // object, a string and null, and returns no popup for them.
    for (const char* text : {"[]", "{}", "not json", "\"x\"", ""}) EXPECT_FALSE(ResourceManager::build(eng::parseJson(text).value_or(eng::Json()))) << text;
    EXPECT_EQ(countOnStage("remotePopup"), 0u);
}

TEST_F(Screen, LaunchPictureFitsTheScreen) {
    struct Case {
        float height;
        std::string platform;
        float sh;
        const char* image;
        float y;
    } cases[] = {
        {1136, "iPhone OS", 0, "Default-568h@2x.png", 0},
        {1300, "iPhone OS", 82, "Default-568h@2x.png", 0},
        {960, "iPhone OS", -88, "Default@2x.png", 0},
        {1136, "Android", 45, "Default-568h@2x.png", 45},
        {1000, "Android", 45, "Default@2x.png", 45},
    };
    const std::string platform = eng::device().platformName();
    // Heights of 960 and 1000 take the shorter picture, 1136 and 1300 the taller. SH moves the
    // picture down on Android alone: with SH 45 it sits at y 45, while on iPhone OS SH 82 and -88
    // both leave it at 0.
    for (const Case& c : cases) {
        g::H = c.height;
        g::SH = c.sh;
        eng::device().setPlatformName(c.platform);
        auto group = start_view().create();
        ASSERT_TRUE(group);
        EXPECT_FALSE(start_view().create()) << "a second create builds nothing";
        // The order matters: the black background comes first and so lies behind the picture.
        ASSERT_EQ(group->numChildren(), 2u);
        auto background = std::dynamic_pointer_cast<eng::RectShape>(group->children()[0]);
        ASSERT_TRUE(background);
        EXPECT_EQ(background->fill, (eng::Color{0, 0, 0, 255}));
        EXPECT_FLOAT_EQ(background->height(), c.height);
        auto image = std::dynamic_pointer_cast<eng::ImageObject>(group->children()[1]);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->path(), c.image) << c.height;
        EXPECT_FLOAT_EQ(image->y, c.y);
        EXPECT_FLOAT_EQ(image->x, 0);
        eng::stage()->insert(group);
        start_view().destroy();
        // The view lets go of its group at once, although the group is still on the stage fading
        // out.
        EXPECT_FALSE(start_view().group());
        runFrames(300);
        // The local pointer keeps the group alive past the fade, so its removal can be read from
        // it.
        EXPECT_TRUE(group->isRemoved());
    }
    // The platform name is device-wide state and the loop changed it, so the saved one is put
    // back.
    eng::device().setPlatformName(platform);
}
