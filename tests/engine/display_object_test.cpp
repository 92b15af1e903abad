/*
 * Checks how display objects move between groups and how position, scale, rotation and reference
 * point turn into content coordinates.
 */
#include <gtest/gtest.h>

#include "eng/display_object.h"

namespace {

TEST(DisplayTree, InsertMovesBetweenGroupsAndToFront) {
    auto a = eng::Group::create(), b = eng::Group::create();
    auto r1 = eng::RectShape::create(0, 0, 10, 10), r2 = eng::RectShape::create(0, 0, 10, 10);
    a->insert(r1);
    a->insert(r2);
    r1->toFront();
    EXPECT_EQ(a->children().back(), r1);
    b->insert(r1);
    EXPECT_EQ(a->numChildren(), 1u);
    EXPECT_EQ(r1->parent(), b);
    std::weak_ptr<eng::DisplayObject> weak = r2;
    r2->removeSelf();
    // The group and r2 held the last references, so the object must be destroyed here; a reference
    // left in the tree would keep it alive.
    r2.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(DisplayTree, ReferencePointKeepsObjectInPlaceAndScalesAboutIt) {
    auto group = eng::Group::create();
    auto rect = eng::RectShape::create(100, 200, 40, 20);
    group->insert(rect);
    rect->setReferencePoint(0.5f, 0.5f);
    // x and y now name the centre: 100 + 40 / 2 and 200 + 20 / 2. Doubling the scale then spreads
    // the width of 80 evenly around 120, from 80 to 160.
    EXPECT_FLOAT_EQ(rect->x, 120);
    EXPECT_FLOAT_EQ(rect->y, 210);
    rect->xScale = rect->yScale = 2;
    eng::Bounds b = rect->contentBounds();
    EXPECT_FLOAT_EQ(b.xMin, 80);
    EXPECT_FLOAT_EQ(b.xMax, 160);
    EXPECT_FLOAT_EQ(b.yMin, 190);

    group->setReferencePoint(0.5f, 0.5f);  // centre of its content (80..160, 190..230)
    EXPECT_FLOAT_EQ(group->x, 120);
    EXPECT_FLOAT_EQ(group->y, 210);
    // A quarter turn about (120, 210) swaps the half sizes 40 and 20, so the left edge is 120 - 20
    // and the top 210 - 40.
    group->rotation = 90;
    b = rect->contentBounds();
    EXPECT_NEAR(b.xMin, 100, 1e-3);
    EXPECT_NEAR(b.yMin, 170, 1e-3);
}

TEST(DisplayTree, ContentToLocalRoundTrip) {
    auto group = eng::Group::create();
    group->x = 50;
    group->rotation = 30;
    auto rect = eng::RectShape::create(10, 10, 5, 5);
    group->insert(rect);
    eng::Vec2 p = rect->localToContent({2, 3});
    eng::Vec2 back = rect->contentToLocal(p);
    EXPECT_NEAR(back.x, 2, 1e-4);
    EXPECT_NEAR(back.y, 3, 1e-4);
}

} // namespace
