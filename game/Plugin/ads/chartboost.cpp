/*
 * Translates the hub's slot names into the video network's own kinds and passes load, show and
 * close requests to it. init must come first: prepare and show go through checkedKind, which until
 * then prints a message and returns the empty text, and the request is dropped. Network events are
 * sent on to listeners with their names and fields unchanged.
 */
#include "Plugin/ads/chartboost.h"

#include "Module/object/app_object.h"
#include "Module/print/print.h"
#include "Plugin/ads/ad_page.h"

namespace {
const char* const kNotInitialised = "ERROR : ads.init() をして下さい";
const char* const kNoSlot = "ERROR : ads_typeが指定されていません";
const char* const kUnknownKind = "ERROR : 存在しないads_typeです";
const char* const kFailed = "chartboost : 失败了。         ";

std::string credential(const eng::Json& record, const char* key) {
    if (record.is_object() && record.contains(key) && record[key].is_string()) return record[key].get<std::string>();
    return "";
}
} // namespace

std::string Chartboost::kindOf(const std::string& slot) {
    if (slot == "wall") return "moreApps";
    if (slot == "interstitial" || slot == "rewardedVideo") return slot;
    return {};
}

void Chartboost::init(const eng::Json& credentials) {
    // Missing or non-text credentials become the empty text, and the session is started all the
    // same.
    appId_ = credential(credentials, "chartboost_appID");
    appSignature_ = credential(credentials, "chartboost_appSignature");
    // The plug-in and its session both start with the same two values.
    eng::videoAdNetwork().start(appId_, appSignature_, life_.guard([this](const eng::AdEvent& event) { onNetworkEvent(event); }));
    initialized_ = true;
}

std::string Chartboost::checkedKind(const std::string& slot) const {
    if (!initialized_) {
        print(kNotInitialised);
        return {};
    }
    if (slot.empty()) {
        print(kNoSlot);
        return {};
    }
    std::string kind = kindOf(slot);
    if (kind.empty()) print(kUnknownKind);
    return kind;
}

void Chartboost::prepare(const std::string& slot) {
    std::string kind = checkedKind(slot);
    if (!kind.empty()) eng::videoAdNetwork().cache(kind);
}

void Chartboost::show(const std::string& slot) {
    std::string kind = checkedKind(slot);
    if (kind.empty()) return;
    ksprint("chartboost : " + kind);
    eng::videoAdNetwork().show(kind);
}

// The close request names no slot, so there is no kind to check first.
void Chartboost::remove() { eng::videoAdNetwork().closeImpression(); }

void Chartboost::onNetworkEvent(const eng::AdEvent& network) {
    // ad_page::kFailed is the event's name, while the kFailed being printed is the message text
    // defined above.
    if (network.name == ad_page::kFailed) ksprint(kFailed + network.fields.dump());
    dispatchEvent(Event(network.name, network.fields));
}

Chartboost& chartboost() { return AppObject<Chartboost>::get(); }
