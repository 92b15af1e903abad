// The boot list: teardowns run in reverse of boot, the tests' reset clears the flags and maps that
// live beside the objects, and in the app an object read before boot stops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Controller/play.h"
#include "Controller/review.h"
#include "Model/account.h"
#include "Model/user_model.h"
#include "Module/object/app_object.h"
#include "main.h"
#include "test_support.h"

namespace {
struct Probe {};
struct Other {};
} // namespace

TEST(BootList, TeardownsRunInReverseOfBootAndOnlyOnce) {
    app_objects::tearDown();
    std::vector<std::string> order;
    app_objects::onTeardown([&] { order.push_back("first"); });
    AppObject<Probe>::create();
    app_objects::onTeardown([&] { order.push_back("last"); });
    app_objects::tearDown();
    EXPECT_EQ(order, (std::vector<std::string>{"last", "first"}));
    EXPECT_FALSE(AppObject<Probe>::exists());
    app_objects::tearDown();
    EXPECT_EQ(order.size(), 2u);
}

TEST(BootList, TheTestResetClearsTheFlagsAndMapsBesideTheObjects) {
    game::resetForTesting();
    is_published = true;
    is_review = true;
    userInfoData["item"] = 4;
    game::resetForTesting();
    EXPECT_FALSE(is_published);
    EXPECT_FALSE(is_review);
    EXPECT_EQ(account::hearts(), 0);
}

TEST(BootListDeathTest, InTheAppAnObjectReadBeforeBootIsAnError) {
    EXPECT_DEATH(
        {
            app_objects::requireBoot();
            AppObject<Other>::get();
        },
        "app object read before boot made it");
}
