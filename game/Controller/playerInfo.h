#pragma once
// The player's save file: the map playerInfoData and "playerInfo.txt" in the documents folder.
// Every key has a default; loading converts the stored values, and every change is written at once
// and announced with "playerInfo-reload".
#include <string>

#include "Module/library/reader.h"
#include "Module/object/object.h"
#include "eng/json.h"

// The player's progress. Modules read and write it through the typed accessors of Controller/save.h,
// which are built on saved() and savedInteger() (the one number rule, Module/library/reader.h).
extern eng::Json playerInfoData;

// playerInfoData as a reader.
Reader saved();
// A save key's number; anything else (absent included) reads as the key's default in the save
// file's table, so a stored "growth":"lots" reads 0. Nothing for a key without a number or a default.
std::optional<int64_t> savedInteger(const std::string& key);
std::optional<double> savedNumber(const std::string& key);

class PlayerInfo : public EventObject {
public:
    static constexpr const char* kReload = "playerInfo-reload";  // data = playerInfoData
    static constexpr const char* kFileName = "playerInfo.txt";

    // load; when there is nothing to load, save (which writes the defaults).
    void init();
    // 0 when the file was read, -1 when it is missing or not JSON.
    int load();
    // Sets every known key from data (converting and defaulting) and drops the rest, then reload.
    void setAll(const eng::Json& data);
    // Stores one key (false and null count as missing), then reload.
    void set(const std::string& key, const eng::Json& value);
    // save, then "playerInfo-reload" with data = playerInfoData.
    void reload();
    // Writes playerInfoData; an empty map is first filled with the defaults.
    int save();

    // The defaults of every key, as a first start writes them.
    static eng::Json defaults();
    // Empties playerInfoData (the tests' reset; nothing is written).
    static void forget();
};

PlayerInfo& playerInfo();
