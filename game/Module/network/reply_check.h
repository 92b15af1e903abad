#pragma once
// The checks a 200 reply of the game server gets after its caller has seen it. A reply can ask the
// client to log the player out (`forced_logout`), to show a server-described popup (`remote_popup`)
// or an advert (`ads_type`), or report that the token is no longer valid (`reason` "invalid token").
// What those do is installed once at boot (setReplyActions), so the network knows nothing of the
// account, the popup or the ads hub.
#include <functional>
#include <string>

#include "eng/json.h"

struct ReplyActions {
    std::function<void()> logout;
    std::function<void()> invalidToken;
    std::function<void(const eng::Json& url)> showRemotePopup;
    std::function<void(const eng::Json& slot)> showRemoteAds;
};

// Which checks a caller applies. A forced log-out always wins: nothing else runs after it.
struct ReplyChecks {
    bool remotePopup = true;
    bool adsType = false;
    bool invalidToken = false;
};
// The request client's checks (forced_logout, remote_popup, ads_type).
inline constexpr ReplyChecks kRequestReplyChecks{.remotePopup = true, .adsType = true, .invalidToken = false};
// The popup requests' checks (forced_logout, remote_popup, "invalid token").
inline constexpr ReplyChecks kPopupReplyChecks{.remotePopup = true, .adsType = false, .invalidToken = true};

void setReplyActions(ReplyActions actions);
const ReplyActions& replyActions();

// Runs the checks on a decoded reply body; a body that is not a JSON map is left alone.
void checkReply(const eng::Json& reply, ReplyChecks checks);
