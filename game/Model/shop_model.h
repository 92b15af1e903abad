#pragma once
// The item model: the client's copy of the recovery hearts the server holds (`item` of
// userInfoData) and the server calls that read, spend and earn them. Every call is a form POST
// with the account's token and uid; its reply replaces the held count with a `my_item` above 0 and
// is announced as "shop_model-" + operation with phase = the reply's result and data = the reply.
// A request that finally fails announces nothing (the request client shows its own alert).
#include <functional>
#include <optional>
#include <string>

#include "Module/network/fnetwork.h"
#include "Module/object/lifetime.h"
#include "Module/object/object.h"
#include "eng/json.h"

class ShopModel : public EventObject {
public:
    static constexpr int kDefaultProductId = 2;
    static constexpr int kUnmanagedProductId = -1;

    // "item/get_item.php": the held count, consume_count and deal_token ("shop_model-consumeInit").
    void consumeInit(const eng::Json& productId = kDefaultProductId);
    // "item/consume_unmanaged.php": spends one heart ("shop_model-consumeUnmanaged"). Its event also
    // carries `deal_token`, the token this request was sent with, so that the reply settles the
    // record of its own spend whatever token the screen holds by then. `afterGiveUp` runs when the
    // request finally failed and the player closed the connection-error alert.
    void consumeUnmanaged(const eng::Json& productId, const eng::Json& transactionId, const eng::Json& dealToken,
                          std::function<void()> afterGiveUp = {});
    // "incentive/share.php": claims the share incentive; the type ("avatar3", "login_share20260101")
    // is sent only when given ("shop_model-share").
    void share(const std::optional<std::string>& type = std::nullopt);
    // "incentive/reward.php": claims a shop offer; nothing is sent without a product id
    // ("shop_model-reward").
    void reward(const eng::Json& productId);
    // "incentive/review.php" ("shop_model-review"). No screen calls it: the review prompt rewards locally.
    void review();

    // "store/list.php" with uid, token and the platform name: the shop's offers. The callback gets the
    // decoded reply (null when it is not JSON); a request that finally fails never calls it.
    void list(std::function<void(const eng::Json& reply)> onReply);

private:
    void call(const char* path, const char* eventName, eng::Json fields, eng::Json eventFields = eng::Json::object(),
              RequestOptions options = {});
    // Replies that arrive after the model is gone (a test's reset) are dropped.
    Lifetime life_;
};

ShopModel& shop_model();

// `token` and `uid` of the account (those it has), the fields every item and journal call sends.
eng::Json accountRequestFields();
// The held count as the game reads it: `item` of userInfoData, 0 when absent or not a number.
double heldHearts();
// A reply's `my_item` above 0 (a number or numeric text) replaces the held count; anything else
// leaves it as it was.
void applyHeldCount(const eng::Json& reply);
