#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "eng/display_object.h"
#include "eng/physics.h"

namespace {

using eng::BodyOptions;
using eng::BodyType;
using eng::physics;

constexpr float kFrame = 1.0f / 60.0f;

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        physics().stop();
        physics().setGravity(0, 0);
        physics().start();
        field = eng::Group::create();
    }
    void TearDown() override {
        physics().stop();
        physics().setGravity(0, 9.8f);
    }

    // A centred square, like a flower on the field.
    std::shared_ptr<eng::RectShape> square(float cx, float cy, float size) {
        auto r = eng::RectShape::create(0, 0, size, size);
        r->setAnchor(0.5f, 0.5f);
        r->x = cx;
        r->y = cy;
        field->insert(r);
        return r;
    }
    // A static wall given by its edges, as the gathering field builds them.
    eng::PhysicsBody wall(float left, float top, float right, float bottom) {
        auto r = eng::RectShape::create(left, top, right - left, bottom - top);
        r->x = left;
        r->y = top;
        field->insert(r);
        BodyOptions options;
        options.type = BodyType::Static;
        options.friction = 0.5f;
        options.bounce = 1;
        return physics().addBody(r, options);
    }
    static BodyOptions flower(float halfSize) {
        BodyOptions options;
        options.friction = 0.3f;
        options.bounce = 1;
        options.fixedRotation = true;
        options.shape.halfWidth = options.shape.halfHeight = halfSize;
        return options;
    }

    std::shared_ptr<eng::Group> field;
};

TEST_F(PhysicsTest, ForceMovesABodyAndAStaticWallBouncesItBack) {
    wall(600, 0, 610, 1136);
    auto object = square(300, 500, 60);
    eng::PhysicsBody body = physics().addBody(object, flower(18));
    ASSERT_TRUE(body);
    // 1.2 m square at 1 kg/m²: the mass follows the box, not the picture.
    EXPECT_NEAR(physics().mass(body), 1.44f, 1e-3f);

    physics().applyForce(body, 600, 0);
    physics().step(kFrame);
    float speed = physics().linearVelocity(body).x;
    EXPECT_NEAR(speed, 600 / 1.44f * kFrame * 30, 1.0f);  // units per second after one step
    EXPECT_GT(object->x, 300);

    // The force acted for one step only: the speed stays, without gravity nothing pulls it down.
    physics().step(kFrame);
    EXPECT_NEAR(physics().linearVelocity(body).x, speed, 1e-3f);

    float farthest = 0;
    for (int i = 0; i < 120; ++i) {
        physics().step(kFrame);
        farthest = std::max(farthest, object->x);
    }
    EXPECT_LE(farthest + 18, 600.5f);  // never into the wall
    EXPECT_GT(farthest + 18, 590);     // but it did reach it
    EXPECT_NEAR(physics().linearVelocity(body).x, -speed, speed * 0.02f);  // full bounce
    EXPECT_LT(object->x, 500);
    EXPECT_FLOAT_EQ(object->y, 500);
    EXPECT_FLOAT_EQ(object->rotation, 0);
}

TEST_F(PhysicsTest, FixedRotationKeepsTheAngleWhereAFreeBodySpins) {
    // Two lanes; in each a body runs into the corner of a low obstacle, off its centre.
    auto run = [&](float lane, bool fixed) {
        wall(400, lane + 10, 440, lane + 100);
        auto object = square(200, lane, 36);
        BodyOptions options = flower(18);
        options.fixedRotation = fixed;
        eng::PhysicsBody body = physics().addBody(object, options);
        physics().setLinearVelocity(body, {600, 0});
        for (int i = 0; i < 60; ++i) physics().step(kFrame);
        return object->rotation;
    };
    EXPECT_FLOAT_EQ(run(200, true), 0);
    EXPECT_GT(std::abs(run(700, false)), 5);
}

TEST_F(PhysicsTest, ObjectFollowsItsBodyInsideAMovedGroupAndCanBeMovedByHand) {
    physics().setGravity(0, 9.8f);
    field->x = 100;
    field->y = 50;
    auto object = square(10, 20, 30);
    eng::PhysicsBody body = physics().addBody(object, BodyOptions{});
    for (int i = 0; i < 60; ++i) physics().step(kFrame);
    // Free fall for one second: about 4.9 m, in the group's own coordinates.
    EXPECT_NEAR(object->y - 20, 4.9f * 30, 10);
    EXPECT_FLOAT_EQ(object->x, 10);

    object->x = 250;
    object->y = 20;
    physics().setLinearVelocity(body, {0, 0});
    physics().step(kFrame);
    EXPECT_NEAR(object->x, 250, 1e-3f);
    EXPECT_NEAR(object->y, 20, 1);
}

TEST_F(PhysicsTest, BodiesOfRemovedOrDroppedObjectsGoAtTheNextStep) {
    auto removed = square(100, 100, 20);
    eng::PhysicsBody a = physics().addBody(removed, BodyOptions{});
    eng::PhysicsBody b = physics().addBody(square(200, 100, 20), BodyOptions{});
    auto kept = square(300, 100, 20);
    eng::PhysicsBody c = physics().addBody(kept, BodyOptions{});
    field->remove(field->children()[1]);  // nobody else holds the second object
    removed->removeSelf();
    EXPECT_EQ(physics().bodyCount(), 3u);

    physics().step(kFrame);
    EXPECT_EQ(physics().bodyCount(), 1u);
    EXPECT_FALSE(physics().isValid(a));
    EXPECT_FALSE(physics().isValid(b));
    EXPECT_EQ(physics().bodyOf(*kept), c);

    // A stale id stays refused after its slot is reused.
    eng::PhysicsBody d = physics().addBody(square(0, 0, 20), BodyOptions{});
    EXPECT_TRUE(physics().isValid(d));
    EXPECT_FALSE(physics().isValid(a));
    physics().applyForce(a, 1000, 0);  // ignored, not a crash

    physics().removeBody(*kept);
    EXPECT_FALSE(physics().isValid(c));
    physics().stop();
    EXPECT_EQ(physics().bodyCount(), 0u);
    EXPECT_FALSE(physics().isValid(d));
    EXPECT_FALSE(physics().addBody(kept, BodyOptions{}));  // no world, no body
}

TEST_F(PhysicsTest, EdgeWallsHoldABodyAgainstGravity) {
    physics().setGravity(0, 9.8f);
    auto floor = eng::RectShape::create(0, 0, 640, 1);
    field->insert(floor);
    BodyOptions edge;
    edge.type = BodyType::Static;
    edge.shape.kind = eng::BodyShape::Kind::Edge;
    edge.shape.from = {0, 900};
    edge.shape.to = {640, 900};
    ASSERT_TRUE(physics().addBody(floor, edge));
    auto object = square(320, 800, 40);
    physics().addBody(object, BodyOptions{});
    for (int i = 0; i < 180; ++i) physics().step(kFrame);
    EXPECT_NEAR(object->y + 20, 900, 1);
}

} // namespace
