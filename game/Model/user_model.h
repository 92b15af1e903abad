#pragma once
// The player's account on the game server. A new player is registered silently; a returning one is
// signed in. The latest profile is kept in "userInfo.text" (readable by its owner only) and in
// userInfoData, and a usable account is announced with "user_model-initListener".
#include <string>

#include "Model/account.h"
#include "Module/library/reader.h"
#include "Module/object/object.h"
#include "eng/http.h"
#include "eng/json.h"


class UserModel : public EventObject {
public:
    static constexpr const char* kInitListener = "user_model-initListener";  // type, data = the profile
    static constexpr const char* kSetCache = "user_model-setCache";
    static constexpr const char* kGetCache = "user_model-getCache";
    static constexpr const char* kLogout = "user_model-logout";
    static constexpr const char* kInvalidToken = "user_model-invalidToken";

    // Asks the server for a new account ("user/register.php").
    void register_();
    // Announces the cached profile at once (when there is one), then signs in ("user/init.php").
    void init(const std::string& uid, const std::string& token);
    // Writes the profile to the cache file and announces it.
    void setCache(const eng::Json& profile);
    // Reads the cache file into userInfoData and announces it.
    void getCache();
    // The cache file's content (any JSON); nothing when it is missing. A file that does not parse is
    // kept aside as damaged and reads as missing, so a new account is registered.
    std::optional<eng::Json> readCache() const;

    // The server asked for a log-out (forced_logout). The player's files and account stay as they
    // are; the event "user_model-logout" lets the game react.
    void logout();
    // A reply said the token is no longer valid ("invalid token"); announced as "user_model-invalidToken".
    void invalidToken();

    // A decoded sign-up or sign-in reply: a successful one with a profile map is accepted.
    void handleReply(const eng::Json& reply);

private:
    // The reply type of the profile announced from the cache file.
    static constexpr const char* kCacheData = "cacheData";
    // Writes the profile to the cache, reads it into userInfoData and announces the account.
    void acceptProfile(const eng::Json& profile, const eng::Json& type);
    // Sends a sign-up or sign-in; a reply that is not JSON, or a success without a profile map,
    // counts as a failed attempt. While no account has been announced yet, the connection-error
    // alert's button sends it again.
    void signIn(const std::string& path, const eng::Json& fields);
    eng::Json deviceFields(const char* deviceIdField) const;

    bool announced_ = false;  // "user_model-initListener" has been dispatched in this run
};

UserModel& user_model();
