#pragma once
// A headless game screen for the toolkit's and the screens' tests: the shipped assets as resources,
// fresh documents and temporary folders, an offscreen renderer, a virtual clock, an empty stage and
// fresh app-wide objects with the defaults of the save file loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Controller/playerInfo.h"
#include "Module/main_config/main_config.h"
#include "main.h"
#include "eng/app.h"
#include "eng/audio.h"
#include "eng/clock.h"
#include "eng/device.h"
#include "eng/driver.h"
#include "eng/input.h"
#include "eng/native_ui.h"
#include "eng/renderer.h"
#include "eng/timers.h"
#include "eng/transition.h"
#include "test_support.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::clock().useVirtual(1'700'000'000'000);
        eng::app().resetForTesting();
        game::resetForTesting();
        eng::audio().open(true);
        eng::audio().clearPlayed();
        ASSERT_TRUE(eng::renderer().openOffscreen(640, 1136));
        playerInfo().init();
    }
    void TearDown() override {
        game::resetForTesting();
        eng::app().resetForTesting();
        eng::renderer().close();
        eng::device().setPlatformName("Linux");
    }
    std::filesystem::path screenshot(const std::string& name) { return writeStageScreenshot(name); }
    void advance(int64_t ms) { eng::driver().advance(ms); }

    TempFolders folders;
};
