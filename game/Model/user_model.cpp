#include "Model/user_model.h"

#include "Model/account.h"
#include "Module/library/library.h"
#include "Module/library/reader.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "Module/object/app_object.h"
#include "Module/print/print.h"
#include "eng/device.h"
#include "eng/log.h"

namespace {

// The account's identity as the game reads it: `uid` a number or a text of digits, `token` a text.
// A profile without them would replace the stored account by one that can no longer sign in.
bool identityUsable(const eng::Json& profile) {
    const eng::Json uid = profile.value("uid", eng::Json()), token = profile.value("token", eng::Json());
    bool uidUsable = uid.is_number_integer() ||
                     (uid.is_string() && !uid.get_ref<const std::string&>().empty() &&
                      uid.get_ref<const std::string&>().find_first_not_of("0123456789") == std::string::npos);
    return uidUsable && token.is_string() && !token.get_ref<const std::string&>().empty();
}

} // namespace

UserModel& user_model() { return AppObject<UserModel>::get(); }

namespace {
// A sign-up or sign-in reply the game can use: JSON, and when it reports success, with a profile map
// whose identity has the types the game reads. Anything else is a failed attempt of the request,
// tried again like a bad status.
bool usableReply(const ServerReply& reply) {
    const eng::Json* map = reply.map();
    if (!map) return false;
    const eng::Json profile = map->value("profile", eng::Json());
    return !truthy(map->value("result", eng::Json())) || (profile.is_object() && identityUsable(profile));
}
} // namespace

void UserModel::signIn(const std::string& path, const eng::Json& fields) {
    RequestOptions options;
    options.accept = usableReply;
    // Until an account has been announced the game cannot leave the launch picture: there the
    // alert's button tries again. Once one has (a returning player's cache), the alert only informs.
    options.afterAlert = [this, path, fields] {
        if (announced_) return;
        showModal();  // waiting again, as at the first try (the start scene takes it down)
        signIn(path, fields);
    };
    fnetwork().request(
        g::urlBase + path, "POST", [this](const ServerReply& reply) { handleReply(reply.body); }, fields,
        std::move(options));
}

eng::Json UserModel::deviceFields(const char* deviceIdField) const {
    auto& device = eng::device();
    eng::Json fields = {
        {"app_ver", g::app_ver},
        {"platform", device.platformName()},
        {"model", device.model()},
        {"platform_ver", device.osVersion()},
    };
    if (!g::device_id.empty()) fields[deviceIdField] = g::device_id;
    return fields;
}

void UserModel::register_() { signIn("user/register.php", deviceFields("__device_id")); }

void UserModel::init(const std::string& uid, const std::string& token) {
    if (auto cached = readCache(); cached && cached->is_object()) acceptProfile(*cached, kCacheData);
    addSecret(token);
    eng::Json fields = deviceFields("device_id");
    fields["token"] = token;
    fields["uid"] = uid;
    signIn("user/init.php", fields);
}

void UserModel::handleReply(const eng::Json& reply) {
    if (!reply.is_object() || !truthy(reply.value("result", eng::Json()))) return;
    const eng::Json& profile = reply.value("profile", eng::Json());
    if (!profile.is_object()) {
        print("user_model: a reply without a profile is ignored");
        return;
    }
    acceptProfile(profile, reply.value("type", eng::Json()));
}

void UserModel::acceptProfile(const eng::Json& profile, const eng::Json& type) {
    if (!identityUsable(profile)) {
        eng::logWarning("user_model: a profile whose uid or token has the wrong type is ignored; the stored account stays");
        return;
    }
    setCache(profile);
    getCache();
    announced_ = true;
    dispatchEvent(Event(kInitListener, {{"type", type}, {"data", profile}}));
}

std::optional<eng::Json> UserModel::readCache() const { return readJsonDocument(g::userInfoDataFile); }

void UserModel::setCache(const eng::Json& profile) {
    if (profile.is_null()) fatal("Fatal Error : not found data");
    if (profile.contains("token") && profile["token"].is_string()) addSecret(profile["token"].get<std::string>());
    // The token is a credential: the cache file is readable by its owner only.
    writeText(g::userInfoDataFile, profile.dump(), eng::Folder::Documents, eng::WriteOptions{.ownerOnly = true});
    dispatchEvent(Event(UserModel::kSetCache, {{"data", profile}}));
}

void UserModel::getCache() {
    auto decoded = readCache();
    if (!decoded || !decoded->is_object()) return;
    const eng::Json& profile = *decoded;
    if (profile.contains("token") && profile["token"].is_string()) addSecret(profile["token"].get<std::string>());

    account::setFromProfile(profile);

    // Test mode, once on, stays on for the run.
    if (Reader(profile).isOn("is_tested")) g::isTested = true;
    dispatchEvent(Event(UserModel::kGetCache, {{"data", profile}}));
}

void UserModel::logout() {
    print("user_model: the server asked for a log-out; the player's data is kept");
    dispatchEvent(Event(UserModel::kLogout));
}

void UserModel::invalidToken() {
    print("user_model: the server reported an invalid token");
    dispatchEvent(Event(UserModel::kInvalidToken));
}
