#include "Controller/director.h"

#include <algorithm>
#include <filesystem>

#include "Controller/point.h"
#include "Controller/save.h"
#include "Controller/watch.h"
#include "Model/puzzle_model.h"
#include "Model/account.h"
#include "Module/main_config/main_config.h"
#include "Module/object/app_object.h"
#include "Module/print/print.h"
#include "eng/native_ui.h"
#include "eng/random.h"
#include "eng/renderer.h"
#include "eng/storage.h"

namespace {
const char* const kNotFoundNum = "Fatal error : not found num";
const char* const kNotFoundGroup = "Fatal error : not found gorup";
const char* const kDebugModeMessage = "Debug Mode";
const char* const kDebugModeButton = "OK";
const char* const kInterstitial = "interstitial";

void showDebugModeAlert() {
    eng::nativeUi().showAlert("", kDebugModeMessage, {kDebugModeButton});
}

AdsHubLink placeholderHub() {
    AdsHubLink link;
    link.show = [](const std::string& slot) { ksprint("ads: no ads hub installed, \"" + slot + "\" is not shown"); };
    link.showingAds = [] { return eng::Json::object(); };
    link.unreveal = [](const std::string& slot) { ksprint("ads: no ads hub installed, \"" + slot + "\" stays"); };
    link.reveal = [](const std::string& slot, const eng::Json&) {
        ksprint("ads: no ads hub installed, \"" + slot + "\" is not shown again");
    };
    return link;
}
} // namespace

// Every row is its first entry times the step, except the last entry of phase 10.
const std::array<std::array<int, Director::kSteps>, Director::kPhases> Director::storyTime = {{
    {3, 6, 9, 12, 15, 18, 21, 24, 27, 30},
    {6, 12, 18, 24, 30, 36, 42, 48, 54, 60},
    {9, 18, 27, 36, 45, 54, 63, 72, 81, 90},
    {18, 36, 54, 72, 90, 108, 126, 144, 162, 180},
    {27, 54, 81, 108, 135, 162, 189, 216, 243, 270},
    {45, 90, 135, 180, 225, 270, 315, 360, 405, 450},
    {63, 126, 189, 252, 315, 378, 441, 504, 567, 630},
    {108, 216, 324, 432, 540, 648, 756, 864, 972, 1080},
    {144, 288, 432, 576, 720, 864, 1008, 1152, 1296, 1440},
    {162, 324, 486, 648, 810, 972, 1134, 1296, 1458, 1680},
    {180, 360, 540, 720, 900, 1080, 1260, 1440, 1620, 1800},
}};

// Each row names every cell once, so every card of a phase's picture goes: in rows 3 and 10 the
// step that would repeat a cell reveals the one left out (phase 3 step 6 cell 8, phase 10 step 5
// cell 4).
const std::array<std::array<int, Director::kPieces>, Director::kPhases> Director::puzzlePosition = {{
    {9, 6, 3, 1, 8, 7, 4, 5, 2},
    {9, 7, 3, 6, 8, 1, 4, 2, 5},
    {7, 9, 2, 3, 1, 8, 6, 4, 5},
    {7, 8, 3, 9, 4, 6, 1, 5, 2},
    {5, 2, 8, 7, 9, 4, 1, 6, 3},
    {3, 8, 6, 9, 1, 7, 4, 5, 2},
    {9, 8, 7, 3, 2, 6, 1, 4, 5},
    {4, 6, 8, 9, 5, 3, 7, 1, 2},
    {9, 7, 3, 6, 5, 1, 4, 8, 2},
    {9, 3, 6, 8, 4, 1, 7, 2, 5},
    {7, 3, 6, 1, 4, 9, 2, 8, 5},
}};

Director::Director() : adsHub_(placeholderHub()) {}

int Director::getStage() const {
    // A damaged save file's phase (0, -1) reads as the first one.
    return std::clamp(save::storyPhase(), 1, kPhases);
}

std::optional<int> Director::storyTimeAt(int stage, int step) {
    if (stage < 1 || stage > kPhases || step < 1 || step > kSteps) return std::nullopt;
    return storyTime[stage - 1][step - 1];
}

std::optional<int> Director::puzzlePositionAt(int stage, int step) {
    if (stage < 1 || stage > kPhases || step < 1 || step > kPieces) return std::nullopt;
    return puzzlePosition[stage - 1][step - 1];
}

int Director::growthLimit(int stage) {
    if (stage < 1) stage = 1;
    if (stage > kPhases) stage = kPhases;
    return storyTime[stage - 1][kSteps - 1];
}

void Director::createAds(std::optional<int> n) {
    if (!n) fatal(kNotFoundNum);
    int64_t r = eng::random().range(1, 100);
    // No multiple of 0 or of a negative step is ever drawn.
    if (*n <= 0 || r % *n != 0) return;
    // An account without the field shows no interstitial.
    auto threshold = account::interstitial();
    if (!threshold || *threshold >= save::storyPhase()) return;
    // Nor does the tutorial: a full-screen advert would cover its pages.
    if (save::tutorial() < save::kTutorialDone) return;
    adsHub_.show(kInterstitial);
}

void Director::adsUnreveal() {
    eng::Json shown = adsHub_.showingAds();
    if (!shown.is_object()) return;
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        rememberedAds_[it.key()] = it.value();
        adsHub_.unreveal(it.key());
    }
}

void Director::adsReveal() {
    eng::Json remembered = std::move(rememberedAds_);
    rememberedAds_ = eng::Json::object();
    for (auto it = remembered.begin(); it != remembered.end(); ++it) adsHub_.reveal(it.key(), it.value());
}

bool Director::saveImage(const std::shared_ptr<eng::DisplayObject>& group) {
    if (!group) fatal(kNotFoundGroup);
    // Captured beside the target and renamed over it, so a share never posts half a picture.
    std::filesystem::path target = eng::storage().path(kShareImage, eng::Folder::Documents);
    std::filesystem::path partial = target;
    partial += ".part";
    // The photo is what the screen shows: the background's part below a short screen stays out.
    const eng::Bounds screen{0, 0, g::W, g::H};
    if (!eng::renderer().isOpen() || !eng::renderer().captureToJpeg(*group, partial, 90, screen)) {
        ksprint("director: could not capture share.jpg");
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(partial, target, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return false;
    }
    return true;
}

void Director::next() { dispatchEvent(Event(kNextFinish, {{"id", save::storyPhase()}})); }

void Director::init() {
    if (!g::isTested) return;
    g::HitTestAlpha = 0.3f;
    showDebugModeAlert();
    growth().count = kTestGrowthStep;
}

void Director::setAdsHub(AdsHubLink link) {
    AdsHubLink fallback = placeholderHub();
    if (!link.show) link.show = fallback.show;
    if (!link.showingAds) link.showingAds = fallback.showingAds;
    if (!link.unreveal) link.unreveal = fallback.unreveal;
    if (!link.reveal) link.reveal = fallback.reveal;
    adsHub_ = std::move(link);
}

Director& director() { return AppObject<Director>::get(); }

void bootProgression() {
    melo().init();
    puzzle_model().init();
    Point& counter = growth();
    counter.count = 3;
    counter.limit = Director::growthLimit(director().getStage());
    counter.is_limited = true;
    counter.init();
}
