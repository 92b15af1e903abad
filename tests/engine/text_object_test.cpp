/*
 * Draws text objects into an offscreen picture and reads pixels back to check place, colour,
 * sharpness and caching. A test puts objects under a root, renders, then samples content
 * coordinates or counts how often text was turned into a picture. Changing text, wrap width or
 * size lays the object out at once, while the picture is made only when a render needs it. The
 * glyph 一 is used for most pixel checks because it is a single long stroke that is easy to find.
 */
#include <gtest/gtest.h>

#include <functional>

#include "eng/text_object.h"
#include "render_fixture.h"

namespace {

using eng::Color;
using testfx::near;

class TextObjectTest : public testfx::OffscreenTest {};

// The brightest pixel of a content rectangle.
Color brightest(testfx::OffscreenTest& test, float x0, float y0, float x1, float y1,
                std::function<Color(float, float)> at) {
    (void)test;
    // Starts from black, so an area with nothing drawn in it, or an empty one, gives black. On a
    // tie the first pixel found stays.
    Color best{0, 0, 0, 255};
    for (float y = y0; y < y1; y += 1)
        for (float x = x0; x < x1; x += 1) {
            Color c = at(x, y);
            if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
        }
    return best;
}

// The stroke's exact row depends on the font, so the test takes the brightest pixel of a column
// strip through the glyph instead of a fixed point.
TEST_F(TextObjectTest, DrawsAtItsTopLeftInItsColourAndSizesFromTheLayout) {
    auto text = eng::TextObject::create("一", 100, 100, eng::TextStyle{eng::FontFace::Bold, 100}, Color{255, 0, 0, 255});
    root_->insert(text);
    render();
    EXPECT_NEAR(text->width(), 100, 2);
    EXPECT_GT(text->height(), 100);
    // The lambda has the same name as the fixture's method, so this-> is needed to reach the
    // method.
    auto at = [this](float x, float y) { return this->at(x, y); };
    // The horizontal stroke of 一 crosses the middle of the em box.
    Color stroke = brightest(*this, 140, 100, 160, 100 + text->height(), at);
    EXPECT_TRUE(near(stroke, Color{255, 0, 0, 255}, 10));
    // Stops 5 units short of the text's corner at 100,100, which shows that nothing is drawn above
    // and to the left of it.
    EXPECT_TRUE(near(brightest(*this, 0, 0, 95, 95, at), Color{0, 0, 0, 255}));

    text->setFillColor(Color{0, 0, 255, 255});
    text->alpha = 0.5f;
    render();
    // Blue 255 at half opacity over black is about 128.
    EXPECT_TRUE(near(brightest(*this, 140, 100, 160, 100 + text->height(), at), Color{0, 0, 128, 255}, 10));

    eng::Json out;
    text->describe(out);
    EXPECT_EQ(out["text"], "一");
    EXPECT_EQ(out["font"], "bold");
}

// Opens the renderer itself, at 640x1136 and then at twice that, so it does not use the offscreen
// fixture. pixelAt takes screen pixels, hence the content positions multiplied by scale.
TEST(TextOnScaledScreens, TextsAreRenderedAtTheScreensResolutionInTheSameContentBox) {
    // The stroke of 一 spans most of the em box: measure its extent in pixels at each scale.
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(eng::renderer().openOffscreen(640 * scale, 1136 * scale));
        auto root = eng::Group::create();
        auto text = eng::TextObject::create("一", 100, 100, eng::TextStyle{eng::FontFace::Bold, 100});
        root->insert(text);
        eng::renderer().render(*root);
        int first = -1, last = -1, row = -1;
        // Goes down the middle of the glyph, at content x 150, and stops at the first bright row.
        // That row is the stroke, measured across below.
        for (int y = 100 * scale; y < (100 + static_cast<int>(text->height())) * scale && row < 0; ++y)
            if (eng::renderer().pixelAt(150 * scale, y)->r > 200) row = y;
        ASSERT_GE(row, 0);
        // Starts and ends 10 units outside the em box, which runs from 100 to 200, so both ends of
        // the stroke lie inside the scan.
        for (int x = 90 * scale; x < 210 * scale; ++x)
            if (eng::renderer().pixelAt(x, row)->r > 128) {
                if (first < 0) first = x;
                last = x;
            }
        // About 90 content units wide, whatever the scale.
        EXPECT_NEAR((last - first) / static_cast<float>(scale), 90, 8);
        if (scale == 2) {
            // Rendered at the screen's resolution, not a 1:1 picture doubled: a doubled one comes in
            // identical pairs of pixels, a native one has edges that fall between them.
            int unevenPairs = 0;
            // Starting at 200, the text's top edge at scale 2, and stepping by 2 makes each pair
            // the two pixels of one content unit. Starting at an odd pixel would compare across
            // units and find differences even in a doubled picture.
            for (int y = 200; y < 200 + 2 * static_cast<int>(text->height()); y += 2)
                if (eng::renderer().pixelAt(300, y)->r != eng::renderer().pixelAt(300, y + 1)->r) ++unevenPairs;
            for (int x = 180; x < 420; x += 2)
                if (eng::renderer().pixelAt(x, row)->r != eng::renderer().pixelAt(x + 1, row)->r) ++unevenPairs;
            EXPECT_GT(unevenPairs, 0);
        }
        // Closed in each round so that the next one can open at its own size.
        eng::renderer().close();
    }
}

TEST_F(TextObjectTest, UnchangedTextIsRasterisedOnce) {
    const eng::TextStyle style{eng::FontFace::Regular, 31};  // a size no other test uses
    // The counter covers the whole process and pictures are cached, so the test compares with the
    // starting count and needs a size that is not in the cache yet.
    uint64_t before = eng::textRasterisations();
    auto first = eng::TextObject::create("缓存测试", 0, 0, style);
    root_->insert(first);
    EXPECT_EQ(eng::textRasterisations(), before);  // laying out does not render
    render();
    render();
    EXPECT_EQ(eng::textRasterisations(), before + 1);

    auto second = eng::TextObject::create("缓存测试", 0, 100, style);  // same text elsewhere
    root_->insert(second);
    // Setting the text it already has must not cost a new picture.
    first->setText("缓存测试");
    first->alpha = 0.5f;  // opacity is applied when drawing
    render();
    EXPECT_EQ(eng::textRasterisations(), before + 1);

    first->setFillColor(Color{10, 200, 30, 255});  // a new colour is a new picture ...
    render();
    EXPECT_EQ(eng::textRasterisations(), before + 2);
    // White is the colour both texts began with, so its picture is found again and the count stays
    // at 2.
    first->setFillColor(Color{255, 255, 255, 255});  // ... and an earlier one is still cached
    render();
    EXPECT_EQ(eng::textRasterisations(), before + 2);

    first->setText("缓存测试2");
    render();
    render();
    EXPECT_EQ(eng::textRasterisations(), before + 3);

    // The size is part of what identifies a picture, so the same text at 32 is drawn anew.
    first->setFontSize(32);
    render();
    EXPECT_EQ(eng::textRasterisations(), before + 4);
}

TEST_F(TextObjectTest, SetTextLaysOutAgain) {
    auto text = eng::TextObject::create("一", 0, 0, eng::TextStyle{eng::FontFace::Regular, 20});
    float one = text->width();
    text->setText("一二三");
    // Three full-width characters are three times as wide as one; the tolerance leaves room for
    // rounding.
    EXPECT_NEAR(text->width(), 3 * one, 1.5);
    // 45 holds two characters of about 20, so the third goes to a second line. The width then
    // reports the wrap width, not the longest line.
    text->setWrapWidth(45);
    EXPECT_FLOAT_EQ(text->width(), 45);
    EXPECT_EQ(text->layout().lines.size(), 2u);
    float twoLines = text->height();
    text->setText("一");
    EXPECT_LT(text->height(), twoLines);
}

TEST_F(TextObjectTest, EmbossedTextShowsHighlightAndShadow) {
    auto text = eng::EmbossedText::create("一", 100, 100, eng::TextStyle{eng::FontFace::Bold, 100}, Color{0, 0, 0, 255});
    text->highlight = Color{0, 255, 0, 255};
    text->shadow = Color{255, 0, 0, 255};
    // y grows downwards, so +4 puts the highlight below the text and -4 puts the shadow above it.
    text->highlightOffset = {0, 4};
    text->shadowOffset = {0, -4};
    // The background is black like the text, so without a blue plate behind it the scan would find
    // "text" everywhere. The plate is inserted first so that it lies underneath.
    auto plate = eng::RectShape::create(50, 50, 300, 300);
    plate->fill = Color{0, 0, 255, 255};
    root_->insert(plate);
    root_->insert(text);
    render();
    // Scan down the middle of the stroke: shadow above, black text, highlight below.
    bool sawShadow = false, sawText = false, sawHighlight = false;
    for (float y = 100; y < 100 + text->height(); y += 1) {
        Color c = at(150, y);
        if (near(c, Color{255, 0, 0, 255}, 20)) sawShadow = true;
        if (near(c, Color{0, 0, 0, 255}, 20)) sawText = true;
        // The highlight counts only after shadow and text were seen, so the scan checks the order
        // from top to bottom as well as the colours.
        if (near(c, Color{0, 255, 0, 255}, 20)) sawHighlight = sawShadow && sawText;
    }
    EXPECT_TRUE(sawShadow);
    EXPECT_TRUE(sawText);
    EXPECT_TRUE(sawHighlight);
    EXPECT_EQ(text->kind(), "embossedText");
}

TEST_F(TextObjectTest, MissingFontIsReportedOnceAndItsTextsDrawNothing) {
    auto emptyDir = dir_ / "nofonts";
    std::filesystem::create_directories(emptyDir);
    eng::setFontDirectory(emptyDir);
    // The capture starts before the texts are created, because layout already needs the font and
    // may report it missing.
    testing::internal::CaptureStderr();
    auto a = eng::TextObject::create("没有字体", 0, 0, eng::TextStyle{eng::FontFace::Regular, 20});
    // Another size, and two renders below, give the message several chances to repeat.
    auto b = eng::TextObject::create("没有字体", 0, 0, eng::TextStyle{eng::FontFace::Regular, 22});
    root_->insert(a);
    root_->insert(b);
    render();
    render();
    std::string err = testing::internal::GetCapturedStderr();
    // An empty path goes back to the usual font folder, which the last text here and the tests
    // after it need.
    eng::setFontDirectory({});

    EXPECT_EQ(a->width(), 0);
    size_t count = 0;
    // Searching on from one past the last hit counts each mention, so a repeated message would
    // show as 2 or more.
    for (size_t at = err.find("NotoSansCJK-Regular.ttc"); at != std::string::npos;
         at = err.find("NotoSansCJK-Regular.ttc", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << err;
    EXPECT_TRUE(near(at(5, 5), Color{0, 0, 0, 255}));

    // The earlier failure must not stick: once the folder is back, a new text finds its font.
    auto back = eng::TextObject::create("有字体", 0, 0, eng::TextStyle{eng::FontFace::Regular, 20});
    EXPECT_GT(back->width(), 0);
}

} // namespace
