#include <fstream>
#include <sstream>

#include "Module/display/display.h"
#include "Module/display/newSentence.h"
#include "eng/image_object.h"
#include "eng/text_object.h"
#include "net_support.h"
#include "ui_fixture.h"

namespace {

using DisplayTest = UiTest;

SentenceOptions sentence(std::string text, int64_t time = 80) {
    SentenceOptions o;
    o.text = std::move(text);
    o.time = time;
    return o;
}

std::string pngBytes() {
    std::ifstream in(std::string(BLOOMREAP_SOURCE_DIR) + "/assets/Images/play/share.png", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(DisplayTest, WebPictureIsDownloadedOnceAndCentredWhenMoved) {
    const std::string body = pngBytes();
    StubServer server([&](const SeenRequest&, int, httplib::Response& res) { res.set_content(body, "image/png"); });
    const std::string url = "http://127.0.0.1:" + server.base().substr(17, server.base().find('/', 17) - 17) +
                            "/pictures/icon.png";
    int completes = 0;
    NewImageOptions options;
    options.image = url;
    options.group = eng::stage();
    options.x = 10;
    options.y = 20;
    options.onComplete = [&] { ++completes; };
    auto placeholder = newImage(options);
    ASSERT_EQ(placeholder->kind(), "group");
    placeholder->x = 320;  // the caller centres it horizontally; y stays the corner
    runFrames(3000, [&] { return completes > 0; });
    ASSERT_EQ(completes, 1);
    auto group = std::static_pointer_cast<eng::Group>(placeholder);
    ASSERT_EQ(group->numChildren(), 1u);
    auto picture = group->children()[0];
    EXPECT_FLOAT_EQ(picture->x, -17);  // half of 34
    EXPECT_FLOAT_EQ(picture->y, 0);
    EXPECT_EQ(server.requests().size(), 1u);

    // Second request: drawn at once from the temporary folder, nothing downloaded.
    options.onComplete = [&] { ++completes; };
    auto second = newImage(options);
    EXPECT_EQ(second->kind(), "image");
    EXPECT_FLOAT_EQ(second->x, 10);
    EXPECT_EQ(completes, 1);  // onComplete goes through a 1 ms timer
    runFrames(20);
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DisplayTest, LocalNames) {
    auto plain = std::static_pointer_cast<eng::ImageObject>(newImage("Images/play/share.png"));
    auto prefixed = std::static_pointer_cast<eng::ImageObject>(newImage("local://Images/play/share.png"));
    EXPECT_EQ(plain->file(), prefixed->file());
    EXPECT_TRUE(prefixed->isLoaded());
    // "https://" is no web address: a local path that does not exist.
    auto secure = newImage(eng::stage(), "https://example.invalid/a.png", std::nullopt, 5, 6);
    EXPECT_EQ(secure->kind(), "image");
    EXPECT_FLOAT_EQ(secure->x, 5);
}

TEST_F(DisplayTest, SplittingByLeadBytes) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"花开了\n", {"花", "开", "了", "\n"}},
        {"aé", {"a", "é"}},
        {"\xF0\x9F\x8C\xB8!", {"\xF0\x9F\x8C\xB8", "!"}},
        {"x\xE8\x8A", {"x", "\xE8\x8A"}},  // cut short: ends at the end
        {"\x80z", {"\x80", "z"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitCharacters(c.text), c.expected) << c.text;
}

// A line after an explicit break sits one line below the one before it, as a wrapped line does, on
// every platform: the engine's text boxes are as tall as their lines everywhere.
TEST_F(DisplayTest, ExplicitAndWrappedBreaksKeepOneLineHeight) {
    for (const char* platform : {"iPhone OS", "Android"}) {
        SCOPED_TRACE(platform);
        eng::device().setPlatformName(platform);
        auto options = sentence("一二三四五六\n七\n\n八", 10);
        options.width = 50;  // the fourth character wraps
        auto s = newSentence(options);
        const float step = s->character(1)->height() + 5;
        EXPECT_FLOAT_EQ(s->character(4)->y, step);       // wrapped
        EXPECT_FLOAT_EQ(s->character(8)->x, 0);          // 七, after the break
        EXPECT_FLOAT_EQ(s->character(8)->y, 2 * step);
        EXPECT_FLOAT_EQ(s->character(11)->y, 4 * step);  // 八, after an empty line
    }
    eng::device().setPlatformName("iPhone OS");
}

TEST_F(DisplayTest, WrapsOnlyWhenAStartLiesBeyondTheLimit) {
    auto options = sentence("一二三四五六", 10);
    options.width = 50;
    auto s = newSentence(options);
    // Characters of ~24 units: the third starts at ~48 (within 50) and stays; the fourth wraps.
    auto c1 = s->character(1);
    EXPECT_FLOAT_EQ(s->character(3)->y, 0);
    EXPECT_FLOAT_EQ(s->character(4)->x, 0);
    EXPECT_FLOAT_EQ(s->character(4)->y, c1->height() + 5);
}

TEST_F(DisplayTest, TypewriterRevealAndShow) {
    int listened = 0;
    auto options = sentence("一二三四");
    options.group = eng::stage();
    options.x = 40;
    options.y = 300;
    options.listener = [&] { ++listened; };
    options.audioPath = "Audio/text.mp3";
    auto s = newSentence(options);
    EXPECT_FLOAT_EQ(s->character(1)->alpha, 0);
    advance(170);
    EXPECT_EQ(s->shownCount(), 2u);
    EXPECT_EQ(listened, 0);
    EXPECT_EQ(eng::audio().played().size(), 3u);  // a sound per started character
    s->show();
    EXPECT_EQ(listened, 1);
    for (size_t i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(s->character(i)->alpha, 1);
    for (const auto& played : eng::audio().played()) EXPECT_TRUE(played.stoppedMs || played.timeMs < 170);
    advance(1000);
    EXPECT_EQ(listened, 1);  // the chain was stopped
    s->show();
    EXPECT_EQ(listened, 2);  // a second show calls it again

    int empty = 0;
    auto none = sentence("");
    none.listener = [&] { ++empty; };
    newSentence(none);
    EXPECT_EQ(empty, 1);
    EXPECT_DEATH(newSentence({}), "Error: options.text not found!");
}

TEST_F(DisplayTest, TypewriterPageHalfRevealed) {
    std::string page = "很久很久以前，在一片开满花的原野上，住着一个喜欢种花的女孩。\n她每天都给花浇水，和它们说话。";
    auto options = sentence(page);
    options.group = eng::stage();
    options.x = 50;
    options.y = 200;
    auto s = newSentence(options);
    s->setFillColor({90, 60, 40, 255});
    auto background = eng::RectShape::create(0, 0, 640, 1136);
    background->fill = {255, 248, 236, 255};
    eng::stage()->insert(0, background);
    advance(80 * s->characterCount() / 2);
    EXPECT_NEAR(static_cast<double>(s->shownCount()), s->characterCount() / 2.0, 2);
    screenshot("sentence_half_revealed");
}

} // namespace
