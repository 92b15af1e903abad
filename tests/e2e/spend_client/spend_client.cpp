// The game with a player who spends hearts on the gathering field, over and over, as fast as the
// server answers: the kill test starts it, kills it with SIGKILL at a random moment and starts it
// again. It boots exactly as the game does (main, the start scene, the journal check), then:
//   1. waits until the boot has settled (no request in flight, no journal record left);
//   2. counts a full field (20 flowers: the last spend refilled it) into the save key "rank" and
//      empties the field, in one write of the save file, so a kill never loses or doubles a count;
//      the deal token of the spend that refilled it goes into "refilled.json" first (a set: a kill
//      before the save's write counts the same field, and the same token, again);
//   3. opens the field and prints "ready item=I" with the hearts of the get-item reply;
//   4. writes the deal token it spends with into "spending.txt", taps "consume", confirms, waits
//      for the reply, closes the dialogs, and goes back to 2.
// A second client on the same documents folder finds the journal held by the first: it prints
// "busy" and spends nothing, as the game's second window does.
// With SPEND_CLIENT_SETTLE set it stops after the first count: the boot has settled the journal.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Controller/charge.h"
#include "Controller/playerInfo.h"
#include "Model/charge_model.h"
#include "Model/shop_model.h"
#include "Model/user_model.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "Plugin/transaction/transaction.h"
#include "View/charge_view.h"
#include "eng/app.h"
#include "eng/input.h"
#include "eng/native_ui.h"
#include "eng/scenes.h"
#include "eng/storage.h"
#include "main.h"

namespace {

enum class Step { Boot, Entering, Spending, Idle };

const char* const kRefilledFile = "refilled.json";
const char* const kSpendingFile = "spending.txt";

std::string documentText(const char* name) { return eng::readFile(eng::storage().path(name)).value_or(""); }

struct Player {
    Step step = Step::Boot;
    int64_t frames = 0;
    int64_t stepStart = 0;
    eng::Json heldAtEntry;
    bool replied = false;
    Subscription items;

    static bool journalEmpty() {
        std::error_code ec;
        auto dir = eng::storage().path(transaction::dir);
        return !std::filesystem::exists(dir, ec) || std::filesystem::is_empty(dir, ec);
    }
    static bool idle() { return fnetwork().inFlight() == 0; }
    static void closeAlerts() {
        while (!eng::nativeUi().alerts().empty()) eng::nativeUi().pressAlertButton(1);
    }

    void enterField() {
        // The count and the empty field go into one write: "rank" is carried in the save file and
        // read by nothing in the game. No tutorial, prologue or review prompt in the way.
        const bool refilled = playerInfoData.value("potion", eng::Json()) == 20;
        if (refilled) {
            eng::Json tokens = eng::parseJson(documentText(kRefilledFile)).value_or(eng::Json::array());
            const std::string token = documentText(kSpendingFile);
            if (std::find(tokens.begin(), tokens.end(), token) == tokens.end()) {
                tokens.push_back(token);
                eng::writeFileAtomic(eng::storage().path(kRefilledFile), tokens.dump());
            }
        }
        playerInfoData["rank"] = playerInfoData.value("rank", 0) + (refilled ? 1 : 0);
        playerInfoData.erase("recoveryTime");
        playerInfoData["potion"] = 0;
        playerInfoData["tutorial"] = 4;
        playerInfoData["prologue"] = 1;
        playerInfoData["review"] = 1;
        playerInfo().save();
        if (std::getenv("SPEND_CLIENT_SETTLE")) {
            eng::app().quit(0);
            return;
        }
        heldAtEntry = eng::Json();
        eng::scenes().removeAll();
        eng::scenes().gotoScene(charge::kName);
        step = Step::Entering;
        stepStart = frames;
    }

    void frame() {
        ++frames;
        switch (step) {
        case Step::Boot:
            if (frames > 10 && idle() && eng::scenes().currentName() != "start" && userInfoData.contains("id") &&
                !transaction::ownsJournal()) {
                std::printf("busy\n");
                std::fflush(stdout);
                step = Step::Idle;
                break;
            }
            if (frames > 10 && idle() && journalEmpty() && eng::scenes().currentName() != "start" &&
                userInfoData.contains("id")) {
                items = shop_model().addEventListener([this](const Event& e) {
                    if (e.name == "shop_model-consumeInit") heldAtEntry = e["data"].value("my_item", eng::Json());
                    if (e.name == "shop_model-consumeUnmanaged") replied = true;
                });
                closeAlerts();
                enterField();
            }
            break;
        case Step::Entering:
            if (!heldAtEntry.is_null() && idle()) {
                auto* field = dynamic_cast<charge*>(eng::scenes().find(charge::kName));
                if (!field || !field->dealToken().is_string()) break;
                eng::writeFileAtomic(eng::storage().path(kSpendingFile), field->dealToken().get<std::string>());
                std::printf("ready item=%s\n", heldAtEntry.dump().c_str());
                std::fflush(stdout);
                closeAlerts();
                auto consume = charge_view().control("consume");
                if (!consume) break;
                auto box = consume->contentBounds();
                replied = false;
                eng::input().tap((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
                eng::nativeUi().pressAlertButton(1);  // "是   "
                step = Step::Spending;
                stepStart = frames;
            }
            break;
        case Step::Spending:
            if (replied && idle()) {
                closeAlerts();
                enterField();
            }
            break;
        case Step::Idle:
            break;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    static Player player;
    return game::run(argc, argv, [] {
        eng::app().addFrameListener([](const eng::FrameEvent&) { player.frame(); });
    });
}
