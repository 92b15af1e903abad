#include "asset_paths.h"

namespace assets_test {

std::filesystem::path assetsDir() { return BLOOMREAP_ASSETS_DIR; }

std::filesystem::path resource(const std::string& relative) { return assetsDir() / relative; }

// Backgrounds and full-screen panels are placed by their top-left corner and drawn 1386 tall, so that a
// 19.5 : 9 phone (640 x 1386 content units) shows no bar under them; a 1136 screen shows their top part.
constexpr int kTall = 1386;

std::vector<NamedPicture> pictures() {
    std::vector<NamedPicture> p = {
        // launch pictures: the start view names them at the resource root
        {"Default@2x.png", 640, 960},
        {"Default-568h@2x.png", 640, kTall},
        // home screen
        {"Images/play/bg.png", 640, kTall},
        {"Images/play/footer.png", 640, 108},
        {"Images/play/comment.png", 100, 64},
        {"Images/play/share.png", 34, 34},
        {"Images/play/fever.png", 130, 54},
        {"Images/shop/shop.png", 100, 100},
        {"Images/emitter/rose1.png", 44, 44},
        {"Images/emitter/star.png", 48, 48},
        // status bar: the gauge's centre is created 1 x 17 and stretched
        {"Images/status/status.png", 300, 110},
        {"Images/status/left.png", 8, 17},
        {"Images/status/metor.png", 1, 17},
        {"Images/status/right.png", 8, 17},
        {"Images/status/icon.png", 20, 26},
        // puzzle cards are one cell of the 3 x 3 grid (200 x 250)
        {"Images/play/card/0.png", 200, 250},
        {"Images/play/card/1.png", 200, 250},
        // tutorial
        {"Images/tutorial/1.png", 400, 300},
        {"Images/tutorial/2.png", 520, 110},
        {"Images/tutorial/3.png", 400, 300},
        {"Images/tutorial/4.png", 400, 300},
        // gathering screen
        {"Images/charge/bg.jpg", 640, kTall},
        {"Images/charge/review.png", 500, 100},
        {"Images/charge/limit.png", 200, 110},
        {"Images/charge/recover.png", 200, 110},
        {"Images/charge/footer.png", 640, 108},
        {"Images/share/btn.png", 220, 100},
        // story
        {"Images/story/bg.jpg", 640, kTall},
        {"Images/story/next.jpg", 220, 72},
        {"Images/story/popup.png", 520, 560},
        {"Images/story/popup_next.png", 160, 66},
        {"Images/story/share.png", 160, 66},
        {"Images/story/close.png", 64, 64},
        // album
        {"Images/album/bg.jpg", 640, kTall},
        {"Images/album/cell_bg.png", 300, 410},
        {"Images/album/cell_title.png", 270, 56},
        {"Images/album/lock_name.jpg", 240, 52},
        {"Images/footer.png", 640, 108},
        // shop and review prompt
        {"Images/shop/popup.png", 560, 720},
        {"Images/shop/reward.jpg", 520, 150},
        {"Images/ads/close.png", 64, 64},
        // house adverts
        {"Images/ads/popup.jpg", 630, 680},
        {"Plugin/ads/Images/closeIcon.png", 60, 60},
    };
    for (int phase = 1; phase <= 11; ++phase) {
        const std::string n = std::to_string(phase);
        p.push_back({"Images/play/puzzle/" + n + ".png", 600, 750});  // fills the 3 x 3 grid
        p.push_back({"Images/story/bg/" + n + ".jpg", 640, kTall});
        p.push_back({"Images/share/banner/" + n + ".jpg", 600, 315});
    }
    for (int kind = 1; kind <= 6; ++kind) p.push_back({"Images/charge/obje/" + std::to_string(kind) + ".png", 96, 96});
    for (int d = 0; d <= 9; ++d) {
        const std::string n = std::to_string(d) + ".png";
        p.push_back({"Images/badge/" + n, 16, 22});
        p.push_back({"Images/number/" + n, 26, 36});
        p.push_back({"Images/growth/" + n, 24, 34});
    }
    return p;
}

std::vector<std::string> loopingTracks() { return {"Audio/home.ogg", "Audio/charge.ogg", "Audio/story.ogg"}; }

std::vector<std::string> effects() {
    return {"Audio/capture.mp3", "Audio/heart.mp3", "Audio/push.mp3", "Audio/open.mp3", "Audio/text.mp3"};
}

}  // namespace assets_test
