#pragma once
// The services' tests: the game's app-wide objects fresh for each test, an offscreen screen, the
// virtual clock, and the real bloomreap-server on a loopback port (one per test suite, started with
// the suite's own configuration when it gives one).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "../e2e/e2e_support.h"
#include "Controller/playerInfo.h"
#include "Model/user_model.h"
#include "Module/main_config/main_config.h"
#include "eng/app.h"
#include "eng/device.h"
#include "eng/driver.h"
#include "eng/native_ui.h"
#include "eng/renderer.h"
#include "eng/scenes.h"
#include "game_fixture.h"

class ServicesTest : public GameTest {
protected:
    ServicesTest() : GameTest(1'767'225'600'000) {}  // 2026-01-01 00:00 UTC
    // A suite that needs another server configuration overrides this (a JSON patch of the defaults).
    static void startServer(const eng::Json& configPatch = eng::Json()) {
        serverDir_ = std::make_unique<e2e::TempDir>();
        server_ = std::make_unique<e2e::ServerProcess>(serverDir_->path() / "server");
        std::vector<std::string> args;
        if (!configPatch.is_null()) {
            std::filesystem::path file = serverDir_->path() / "config.json";
            std::ofstream(file) << configPatch.dump();
            args = {"--config", file.string()};
        }
        std::string why;
        if (!server_->start(&why, args)) {
            serverError_ = why;
            server_.reset();
        }
    }
    static void stopServer() {
        server_.reset();
        serverDir_.reset();
    }
    static void SetUpTestSuite() { startServer(); }
    static void TearDownTestSuite() { stopServer(); }

    void SetUp() override {
        ASSERT_TRUE(server_) << serverError_;
        setenv("TZ", "UTC", 1);
        tzset();
        GameTest::SetUp();
        eng::device().setPlatformName("Android");
        eng::device().setOsVersion("12");
        ASSERT_TRUE(eng::renderer().openOffscreen(640, 1136));
        g::W = 640;
        g::H = 1136;
        g::urlBase = server_->base();
        g::share_data = eng::Json();
        g::isDeveloped = true;
    }

    void TearDown() override {
        GameTest::TearDown();
        eng::renderer().close();
        eng::device().setPlatformName("Linux");
        eng::device().setOsVersion("");
    }

    void advance(int64_t ms) { runFrames(ms); }
    // Runs frames until the condition holds; true when it did. It gives up only once `ms` of virtual
    // time and 20 s of real time have both gone by, so a loaded machine's slow loopback reply still
    // arrives (frames go on polling the network meanwhile).
    bool advanceUntil(const std::function<bool()>& until, int64_t ms = 30000) {
        const int64_t end = eng::clock().millis() + ms;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!until()) {
            if (eng::clock().millis() >= end) {
                if (std::chrono::steady_clock::now() > deadline) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            eng::app().step();
        }
        return true;
    }

    std::filesystem::path screenshot(const std::string& name) { return writeStageScreenshot(name); }

    static std::string base() { return server_ ? server_->base() : std::string(); }

private:
    static inline std::unique_ptr<e2e::TempDir> serverDir_;
    static inline std::unique_ptr<e2e::ServerProcess> server_;
    static inline std::string serverError_;
};
