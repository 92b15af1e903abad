/*
 * Holds the account as one JSON object that setFromProfile fills and the accessors read back
 * through a fresh Reader. Defaults are applied on both sides: when a profile is copied in, and
 * again when a field is read, so the accessors also work before the first profile. Absent and null
 * count as the same thing throughout.
 */
#include "Model/account.h"

#include "Module/library/reader.h"

eng::Json userInfoData = eng::Json::object();

namespace account {

namespace {

const char* const kBanner = "banner";
const char* const kReward = "reward";

Reader read() { return Reader(userInfoData); }

eng::Json member(const char* name) {
    const eng::Json& value = read().raw(name);
    return value;
}

// Erasing on a missing value, rather than skipping, keeps a field of the previous profile from
// surviving into the next.
void setOrErase(const char* field, std::optional<eng::Json> value) {
    if (value && !value->is_null())
        userInfoData[field] = *value;
    else
        userInfoData.erase(field);
}

std::optional<eng::Json> memberOf(const eng::Json& profile, const char* name) {
    if (!profile.contains(name) || profile[name].is_null()) return std::nullopt;
    return profile[name];
}

} // namespace

eng::Json id() { return member("id"); }
eng::Json token() { return member("token"); }

eng::Json requestFields() {
    eng::Json fields = eng::Json::object();
    // Each pair is the request's field name and the account's own: the account's id goes out as
    // uid. Fields the account lacks are left out instead of being sent as null.
    for (auto [field, name] : {std::pair{"token", "token"}, std::pair{"uid", "id"}})
        if (read().has(name)) fields[field] = member(name);
    return fields;
}

eng::Json all() { return userInfoData; }

double hearts() { return read().number("item", 0); }

void setHearts(const eng::Json& count) {
    // Assigning by key throws on a JSON value that is neither an object nor null, so anything else
    // is replaced first.
    if (!userInfoData.is_object()) userInfoData = eng::Json::object();
    userInfoData["item"] = count;
}

bool incentiveOn() { return read().isOn("is_incentive"); }
std::string adsType() { return read().text("ads_type", kBanner); }
bool bannerAds() { return adsType() == kBanner; }
std::optional<int64_t> interstitial() { return read().integer("interstitial"); }
double adsStage() { return read().number("ads_stage", 0); }
std::string recoverType() { return read().text("recover_type", kReward); }

void setFromProfile(const eng::Json& profile) {
    if (!userInfoData.is_object()) userInfoData = eng::Json::object();
    const Reader in(profile);
    setOrErase("id", memberOf(profile, "uid"));
    setOrErase("token", memberOf(profile, "token"));
    // An item that toNumber cannot convert is erased, and hearts() then reads 0.
    setOrErase("item", toNumber(in.raw("item")));
    setOrErase("is_incentive", memberOf(profile, "is_incentive"));
    setOrErase("ads_type", memberOf(profile, "ads_type").value_or(kBanner));
    // Stored as 0 when the profile has none, so interstitial() is empty only while no profile has
    // been copied in.
    setOrErase("interstitial", toNumber(in.raw("interstitial")).value_or(0));
    setOrErase("ads_stage", toNumber(in.raw("ads_stage")).value_or(0));
    setOrErase("recover_type", memberOf(profile, "recover_type").value_or(kReward));
    setOrErase("is_tested", memberOf(profile, "is_tested"));
    // Copied without conversion or default; a flag the profile lacks is removed.
    for (const char* kept : {"is_share", "is_review", "is_debug", "is_block"}) setOrErase(kept, memberOf(profile, kept));
}

void forget() { userInfoData = eng::Json::object(); }

} // namespace account
