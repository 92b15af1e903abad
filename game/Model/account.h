#pragma once
// One typed reader per account value of userInfoData (the latest profile, Model/user_model.h),
// each with its default. The profile's members are copied into userInfoData here, in one place,
// with the conversions and defaults the game reads them with.
#include <cstdint>
#include <optional>
#include <string>

#include "eng/json.h"

// The account fields the game reads: id, token, item, ads_type, interstitial ... (the latest
// profile, kept by Model/user_model.h). Modules read them through the accessors below.
extern eng::Json userInfoData;

namespace account {

// `id` (the profile's `uid`) and `token`, as received; null when absent.
eng::Json id();
eng::Json token();
// `token` and `uid` of the account (those it has), the fields every item and journal call sends.
eng::Json requestFields();
// The whole account, as the server-described popup signs its requests with it.
eng::Json all();

// `item`: recovery hearts held on the server (0 when absent or not a number).
double hearts();
// A new held count from an item or incentive reply's `my_item`.
void setHearts(const eng::Json& count);

// `is_incentive`: the home screen offers the daily login share.
bool incentiveOn();
// `ads_type`: "banner" (a footer banner) or anything else (a row of advert icons).
std::string adsType();
bool bannerAds();
// `interstitial`: interstitials show only while this is below the story phase; nothing before the
// first profile (then none shows).
std::optional<int64_t> interstitial();
// `ads_stage`: screen adverts show only while the story phase is above this (0).
double adsStage();
// `recover_type`: "reward" (a reward video refills the field) or anything else (a share).
std::string recoverType();

// Copies a profile's members into userInfoData (converting and defaulting as above).
void setFromProfile(const eng::Json& profile);
// Empties userInfoData (the tests' reset).
void forget();

} // namespace account
