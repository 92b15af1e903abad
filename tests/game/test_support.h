#pragma once
// Shared fixture pieces: a fresh set of app folders per test, removed afterwards, and the screenshot
// of the stage that UI tests write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "eng/display_object.h"
#include "eng/native_ui.h"
#include "eng/renderer.h"
#include "eng/json.h"
#include "eng/storage.h"

// A reply body as the request client hands it on: decoded, null when it is not JSON.
inline eng::Json decoded(const std::string& body) { return eng::parseJson(body).value_or(eng::Json()); }

// Draws the stage (headless frames draw only the first frame) and writes
// build/screenshots/<name>.png.
inline std::filesystem::path writeStageScreenshot(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(BLOOMREAP_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / (name + ".png");
    eng::nativeUi().ensureTopLayer();
    eng::renderer().render(*eng::stage());
    EXPECT_TRUE(eng::renderer().saveScreenshot(file));
    return file;
}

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
