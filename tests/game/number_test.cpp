/*
 * Checks numbers drawn as a row of digit images. newImage turns the value into text and builds one
 * child image per character; a later text() call swaps in a new row around the same centre.
 */
#include "Module/number/number.h"
#include "eng/image_object.h"
#include "ui_fixture.h"

namespace {

using NumberTest = UiTest;

TEST_F(NumberTest, RedrawnNumberStaysCentred) {
    auto image = number::newImage(eng::stage(), 5, "Images/growth", 320, 400);
    auto centreOf = [](const eng::DisplayObject& o) {
        eng::Bounds b = o.contentBounds();
        return eng::Vec2{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    };
    // "5" has one digit and "120" three, so a row that grew from a fixed left edge would shift its
    // centre. Measuring before and after catches that.
    eng::Vec2 before = centreOf(*image->digits());
    image->text(120);
    auto digits = image->digits();
    ASSERT_EQ(digits->numChildren(), 3u);
    auto& children = digits->children();
    for (size_t i = 1; i < children.size(); ++i)
        EXPECT_FLOAT_EQ(children[i]->x, children[i - 1]->x + children[i - 1]->width() + 2);
    EXPECT_EQ(std::static_pointer_cast<eng::ImageObject>(children[2])->path(), "Images/growth/0.png");
    eng::Vec2 after = centreOf(*digits);
    EXPECT_NEAR(after.x, before.x, 0.01);
    EXPECT_NEAR(after.y, before.y, 0.01);
    EXPECT_NEAR(after.x, 320, 0.01);
    EXPECT_EQ(image->numChildren(), 1u);  // the old row is gone
    number::newImage(eng::stage(), "12", "Images/number", 320, 500);
    screenshot("number_120");
}

// A whole double loses its fraction, while a string passes through unchanged and keeps its leading
// zero.
TEST_F(NumberTest, TextForms) {
    EXPECT_EQ(number::textForm(12), "12");
    EXPECT_EQ(number::textForm(12.0), "12");
    EXPECT_EQ(number::textForm("07"), "07");
    auto image = number::newImage(nullptr, "12", "Images/number");
    EXPECT_EQ(image->digits()->numChildren(), 2u);
}

} // namespace
