#pragma once
// A fresh game on the headless loop: the virtual clock from a given moment, fresh app folders and
// fresh app-wide objects (game::resetForTesting), all reset again afterwards.
#include <gtest/gtest.h>

#include "eng/ad_networks.h"
#include "main.h"
#include "net_support.h"
#include "test_support.h"

class GameTest : public ::testing::Test {
protected:
    explicit GameTest(int64_t startEpochMillis = 1'700'000'000'000) : start_(startEpochMillis) {}
    void SetUp() override {
        useHeadlessClock(start_);
        game::resetForTesting();
        eng::adStandIn::settings().fillRate = 1;  // every advert fills unless a test says otherwise
    }
    void TearDown() override {
        game::resetForTesting();
        eng::clock().useReal();
    }

    TempFolders folders;

private:
    int64_t start_;
};
