// The game with a player who spends hearts on the gathering field, over and over, as fast as the
// server answers: the kill test starts it, kills it with SIGKILL at a random moment and starts it
// again. It boots exactly as the game does (main, the start scene, the journal check), then:
//   1. waits until the boot has settled (no request in flight, no journal record left);
//   2. empties the field (one write of the save file);
//   3. opens the field and prints "ready item=I" with the hearts of the get-item reply;
//   4. taps "consume", confirms, waits for the reply, closes the dialogs, and goes back to 2.
// Every refill the game gives for a spend is noted by its deal token in "refilled.json" (a set), as
// it happens: the field's refill on a success reply, with the token being spent, and the start-up's
// refill of a record marked as owed one, whose token it notes before the game starts (a kill in
// between notes the same token again at the next start, which refills it again: the set holds it
// once). The kill test holds that set against the server's spends.
// Only the client that holds the journal's lock does this; a second client on the same folder finds
// it held, prints "busy" and spends nothing, as the game's second window does.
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

// Adds a deal token to the set of refilled ones in the documents folder.
void noteRefill(const std::filesystem::path& documents, const std::string& token) {
    const std::filesystem::path file = documents / kRefilledFile;
    eng::Json tokens = eng::parseJson(eng::readFile(file).value_or("")).value_or(eng::Json::array());
    if (std::find(tokens.begin(), tokens.end(), token) != tokens.end()) return;
    tokens.push_back(token);
    eng::writeFileAtomic(file, tokens.dump());
}

// Before the game starts: takes the journal's lock (as the game would at its check) and notes the
// tokens of the records the start-up will refill. False when another client holds the journal.
bool noteOwedRefills(const std::filesystem::path& documents) {
    std::error_code ec;
    std::filesystem::create_directories(documents, ec);
    if (!eng::holdFileLock(documents / transaction::lockName)) return false;
    for (std::filesystem::directory_iterator it(documents / transaction::dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        // A mark cut short by a kill is a temporary file the start-up removes: no refill is owed.
        if (eng::isTemporaryName(it->path().filename().string())) continue;
        auto record = eng::parseJson(eng::readFile(it->path()).value_or("")).value_or(eng::Json());
        if (record.is_object() && record.value("refill_owed", false) && record["deal_token"].is_string())
            noteRefill(documents, record["deal_token"].get<std::string>());
    }
    return true;
}

struct Player {
    Step step = Step::Boot;
    int64_t frames = 0;
    int64_t stepStart = 0;
    eng::Json heldAtEntry;
    bool replied = false;
    std::string spending;  // the deal token of the spend out
    Subscription items, refills;
    bool ownsJournal = false;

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
        // An empty field that grows nothing, and no tutorial, prologue or review prompt in the way.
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
                !ownsJournal) {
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
                // A refill with no spend out would be one no heart paid for: noted as such.
                refills = charge_model().addEventListener([this](const Event& e) {
                    if (e.name == "charge_model-fullCharge-finish")
                        noteRefill(eng::storage().root(eng::Folder::Documents),
                                   spending.empty() ? "without a spend" : spending);
                });
                closeAlerts();
                enterField();
            }
            break;
        case Step::Entering:
            if (!heldAtEntry.is_null() && idle()) {
                auto* field = dynamic_cast<charge*>(eng::scenes().find(charge::kName));
                if (!field || !field->dealToken().is_string()) break;
                spending = field->dealToken().get<std::string>();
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
                spending.clear();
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
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--documents") player.ownsJournal = noteOwedRefills(argv[i + 1]);
    return game::run(argc, argv, [] {
        eng::app().addFrameListener([](const eng::FrameEvent&) { player.frame(); });
    });
}
