/*
 * Resets the engine's shared objects around each test, because accessors such as eng::clock() and
 * eng::stage() return the same instances throughout the process. SetUp does not rely on the
 * previous test having cleaned up.
 */
#pragma once
// A clean headless engine for each test: virtual clock, empty stage, no scenes, alerts or listeners.
#include <gtest/gtest.h>

#include "eng/app.h"
#include "eng/clock.h"
#include "eng/display_object.h"
#include "eng/driver.h"
#include "eng/input.h"
#include "eng/native_ui.h"
#include "eng/scenes.h"
#include "eng/timers.h"
#include "eng/transition.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::clock().useVirtual(1'700'000'000'000);
        eng::scenes().resetForTesting();
        eng::nativeUi().resetForTesting();
        eng::app().resetForTesting();
        eng::timers().cancelAll();
        eng::transitions().cancelAll();
        eng::input().reset();
        eng::stage()->removeAll();
        eng::input().removeAllListeners(eng::stage());
    }
    void TearDown() override {
        // Listeners, timers and transitions may hold lambdas that capture locals of the finished
        // test, so they are dropped now instead of at the next SetUp.
        eng::input().removeAllListeners(eng::stage());
        eng::scenes().resetForTesting();
        eng::nativeUi().resetForTesting();
        eng::transitions().cancelAll();
        eng::timers().cancelAll();
        eng::stage()->removeAll();
    }
    static std::shared_ptr<eng::RectShape> rect(float x, float y, float w, float h,
                                                const std::shared_ptr<eng::Group>& parent = eng::stage()) {
        auto r = eng::RectShape::create(x, y, w, h);
        parent->insert(r);
        return r;
    }
};
