#pragma once
// Shared fixture pieces: a fresh set of app folders per test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "eng/storage.h"

class TempFolders {
public:
    TempFolders() {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/bloomreap-test-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ / "documents");
        fs::create_directories(root_ / "temporary");
        eng::storage().setRoots(BLOOMREAP_SOURCE_DIR "/assets", root_ / "documents", root_ / "temporary");
    }
    ~TempFolders() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path documents() const { return root_ / "documents"; }
    std::filesystem::path temporary() const { return root_ / "temporary"; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};
