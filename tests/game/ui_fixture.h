#pragma once
// A headless game screen for the toolkit's tests: the shipped assets as resources, fresh documents
// and temporary folders, an offscreen renderer, a virtual clock and an empty stage.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Controller/playerInfo.h"
#include "Module/main_config/main_config.h"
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
        eng::nativeUi().resetForTesting();
        eng::timers().cancelAll();
        eng::transitions().cancelAll();
        eng::input().reset();
        eng::stage()->removeAll();
        eng::audio().open(true);
        eng::audio().clearPlayed();
        ASSERT_TRUE(eng::renderer().openOffscreen(640, 1136));
        g::W = 640;
        g::H = 1136;
        playerInfoData = eng::Json::object();
        playerInfo().init();
    }
    void TearDown() override {
        eng::transitions().cancelAll();
        eng::timers().cancelAll();
        eng::stage()->removeAll();
        eng::nativeUi().resetForTesting();
        eng::app().resetForTesting();
        eng::renderer().close();
        eng::device().setPlatformName("Linux");
    }
    // Draws the stage and writes build/screenshots/<name>.png.
    std::filesystem::path screenshot(const std::string& name) {
        std::filesystem::path dir = std::filesystem::path(BLOOMREAP_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(dir);
        std::filesystem::path file = dir / (name + ".png");
        // The loop's renderer link is not wired up yet, so the renderer draws the stage itself.
        eng::nativeUi().ensureTopLayer();
        eng::renderer().render(*eng::stage());
        EXPECT_TRUE(eng::renderer().saveScreenshot(file));
        return file;
    }
    void advance(int64_t ms) { eng::driver().advance(ms); }

    TempFolders folders;
};
