/*
 * Keeps the player's progress as one JSON map in memory and mirrors it to a text file. The table
 * behind keys() drives everything: which keys survive a load, how each is converted, and what a
 * reader gets when the stored value is unusable. A load runs through setAll, which rebuilds the
 * map, then reload, which saves and announces. set changes a single key and ends in the same
 * reload, so file and listeners follow both paths.
 */
#include "Controller/playerInfo.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "Module/library/library.h"
#include "Module/object/app_object.h"
#include "Module/print/print.h"

// Empty means nothing has been loaded or set yet; save treats that state as a request for the
// defaults.
eng::Json playerInfoData = eng::Json::object();

namespace {

enum class Rule {
    AsStored,  // the stored value unchanged when present
    Number,    // converted to a number; absent or not a number gives the default
};

struct Key {
    const char* name;
    eng::Json fallback;  // null: no default (the key stays absent)
    Rule rule;
};

// In the order a load copies them.
const std::vector<Key>& keys() {
    // Built on the first call and kept for the whole run, so the pointers findKey returns into it
    // stay valid.
    static const std::vector<Key> table = {
        {"beganTime", 0, Rule::AsStored},     {"rank", 0, Rule::AsStored},
        {"melo", 0, Rule::AsStored},          {"growth", 0, Rule::AsStored},
        {"potion", 20, Rule::AsStored},       {"potionLimit", 20, Rule::AsStored},
        {"recoveryTime", nullptr, Rule::Number}, {"feverTime", 0, Rule::Number},
        {"feverShare", 0, Rule::Number},      {"shortStory", 1, Rule::Number},
        {"storyPhase", 1, Rule::Number},      {"prologue", 0, Rule::Number},
        {"epilogue", 0, Rule::AsStored},      {"tutorial", 0, Rule::Number},
        {"storyView", 1, Rule::Number},       {"twitter", 0, Rule::AsStored},
        {"review", 0, Rule::AsStored},        {"stage_share", 1, Rule::Number},
        {"share_data", nullptr, Rule::AsStored}, {"share_date", 0, Rule::Number},
        {"is_share", 1, Rule::Number},        {"is_fever", 0, Rule::Number},
        {"fevering", 0, Rule::Number},        {"shareing", 0, Rule::Number},
        {"charge_diff", 3600, Rule::Number},  {"chargeShare", 0, Rule::Number},
    };
    return table;
}


const Key* findKey(const std::string& name) {
    for (const Key& key : keys())
        if (name == key.name) return &key;
    return nullptr;
}

} // namespace

Reader saved() { return Reader(playerInfoData); }

std::optional<double> savedNumber(const std::string& key) {
    // The table's default is consulted at read time too, because an AsStored key can hold a text:
    // "potion":"abc" survives a load unchanged and still reads as 20 here.
    if (auto number = saved().number(key)) return number;
    const Key* known = findKey(key);
    return known ? numberOf(known->fallback) : std::nullopt;
}

std::optional<int64_t> savedInteger(const std::string& key) {
    auto number = savedNumber(key);
    return number ? integerOf(*number) : std::nullopt;
}

PlayerInfo& playerInfo() { return AppObject<PlayerInfo>::get(); }

eng::Json PlayerInfo::defaults() {
    eng::Json out = eng::Json::object();
    for (const Key& key : keys())
        if (!key.fallback.is_null()) out[key.name] = key.fallback;
    return out;
}

void PlayerInfo::forget() { playerInfoData = eng::Json::object(); }

void PlayerInfo::init() {
    // A successful load has already written the file through setAll, so only the failed case needs
    // a save.
    if (load() == -1) save();
}

int PlayerInfo::load() {
    // A save file that does not parse is kept aside; the defaults then replace it.
    auto data = readJsonDocument(kFileName);
    if (!data) return -1;
    // Anything but a map (an empty "[]" included) holds no keys.
    setAll(data->is_object() ? *data : eng::Json::object());
    return 0;
}

void PlayerInfo::setAll(const eng::Json& data) {
    if (data.is_null()) fatal("Fatal error : not found data");
    eng::Json result = eng::Json::object();
    for (const Key& key : keys()) {
        const eng::Json stored = data.is_object() && data.contains(key.name) ? data[key.name] : eng::Json();
        std::optional<eng::Json> value;
        // For a Number key, a text such as "abc" converts to nothing and falls through to the
        // default below; an AsStored key keeps it.
        if (!stored.is_null()) value = key.rule == Rule::Number ? toNumber(stored) : std::optional(stored);
        if (!value && !key.fallback.is_null()) value = key.fallback;
        if (value) result[key.name] = *value;
    }
    // The new map is built aside and swapped in after the loop, so data may be playerInfoData
    // itself.
    playerInfoData = std::move(result);
    reload();
}

void PlayerInfo::set(const std::string& key, const eng::Json& value) {
    if (key.empty()) fatal("Fatal error : not found key");
    // false counts as missing, 0 does not.
    if (!truthy(value)) fatal("Fatal error : not found value");
    if (!playerInfoData.is_object()) playerInfoData = eng::Json::object();
    // A key outside the table is accepted and written, but the next setAll drops it.
    playerInfoData[key] = value;
    reload();
}

void PlayerInfo::reload() {
    save();
    dispatchEvent(Event(kReload, {{"data", playerInfoData}}));
}

int PlayerInfo::save() {
    if (!playerInfoData.is_object() || playerInfoData.empty()) {
        // setAll ends in reload, which calls save again with a filled map, and that inner call
        // does the writing. The table has non-null defaults, so the recursion stops there.
        setAll(eng::Json::object());
        return 0;
    }
    writeText(kFileName, playerInfoData.dump());
    return 0;
}
