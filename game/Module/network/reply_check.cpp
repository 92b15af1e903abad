/*
 * Maps fields of a decoded server reply to actions held in one static, which setReplyActions
 * replaces as a whole. The caller's ReplyChecks switch the checks on or off, except the forced
 * log-out, and an action left empty is only logged.
 */
#include "Module/network/reply_check.h"

#include "Module/library/reader.h"
#include "Module/print/print.h"

namespace {
ReplyActions& installed() {
    static ReplyActions actions;
    return actions;
}

template <typename Action, typename... Args>
void run(const Action& action, const char* what, Args&&... args) {
    if (action)
        action(std::forward<Args>(args)...);
    else
        print("reply check: nothing installed for", what);
}
} // namespace

void setReplyActions(ReplyActions actions) { installed() = std::move(actions); }
const ReplyActions& replyActions() { return installed(); }

void checkReply(const eng::Json& body, ReplyChecks checks) {
    if (!body.is_object()) return;
    const Reader reply(body);
    const ReplyActions& actions = installed();
    if (reply.truthy("forced_logout")) return run(actions.logout, "forced_logout");
    // The key's presence is enough here: a remote_popup of null still reaches the action, while
    // forced_logout has to be truthy.
    if (checks.remotePopup && reply.json().contains("remote_popup"))
        run(actions.showRemotePopup, "remote_popup", reply.raw("remote_popup"));
    if (checks.adsType && reply.json().contains("ads_type")) run(actions.showRemoteAds, "ads_type", reply.raw("ads_type"));
    if (checks.invalidToken && reply.raw("reason") == "invalid token") run(actions.invalidToken, "invalid token");
}
