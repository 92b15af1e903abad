/*
 * Sends the item, incentive and shop requests and passes their replies on. Most operations go
 * through call, which adds the account fields, posts the form, updates the held count from the
 * reply and then dispatches the operation's event. list takes its own path: it hands the reply to
 * a callback, dispatches nothing and leaves the held count alone. The count is shared through
 * userInfoData, so it is also affected by whatever else changes that map.
 */
#include "Model/shop_model.h"

#include "Model/user_model.h"
#include "Module/library/reader.h"
#include "Module/object/app_object.h"
#include "Module/main_config/main_config.h"
#include "Module/network/fnetwork.h"
#include "eng/device.h"

eng::Json accountRequestFields() {
    eng::Json fields = eng::Json::object();
    // Each pair is the request's field name and the userInfoData member it comes from: uid is
    // filled from "id". Absent or null members are left out of the request.
    for (auto [field, member] : {std::pair{"token", "token"}, std::pair{"uid", "id"}})
        if (userInfoData.contains(member) && !userInfoData[member].is_null()) fields[field] = userInfoData[member];
    return fields;
}

ShopModel& shop_model() { return AppObject<ShopModel>::get(); }

double heldHearts() { return Reader(userInfoData).number("item", 0); }

void applyHeldCount(const eng::Json& reply) {
    auto number = toNumber(Reader(reply).raw("my_item"));
    // Stores the converted number, so a count sent as the text "3" is kept as 3 and heldHearts can
    // read it as a number.
    if (number && number->get<double>() > 0) userInfoData["item"] = *number;
}

void ShopModel::call(const char* path, const char* eventName, eng::Json fields, eng::Json eventFields,
                     RequestOptions options) {
    eng::Json sent = accountRequestFields();
    // Copied over the account fields, so a caller's field with the same name would win.
    for (auto it = fields.begin(); it != fields.end(); ++it) sent[it.key()] = it.value();
    // The callback runs later and needs its own copy of the name.
    std::string name = eventName;
    fnetwork().request(g::urlBase + path, "POST",
                       life_.guard([this, name, eventFields](const eng::HttpResponse& event) {
                           // A reply that is not JSON becomes null here and carries on through the
                           // same steps.
                           eng::Json reply = eng::parseJson(event.response).value_or(eng::Json());
                           // Done before the event is dispatched, so listeners calling heldHearts
                           // already see the new count.
                           applyHeldCount(reply);
                           eng::Json record = eventFields;
                           // phase and data are set last and replace entries of those names in
                           // eventFields.
                           record["phase"] = Reader(reply).raw("result");
                           record["data"] = reply;
                           dispatchEvent(Event(name, std::move(record)));
                       }),
                       sent, std::move(options));
}

void ShopModel::consumeInit(const eng::Json& productId) {
    // The default argument only covers a call without an id; an explicit null is turned into
    // product 2 here.
    call("item/get_item.php", "shop_model-consumeInit",
         {{"product_id", productId.is_null() ? eng::Json(kDefaultProductId) : productId}});
}

void ShopModel::consumeUnmanaged(const eng::Json& productId, const eng::Json& transactionId, const eng::Json& dealToken,
                                 std::function<void()> afterGiveUp) {
    RequestOptions options;
    // The guard ties the caller's callback to this model's lifetime, as with replies; an empty
    // callback leaves the option unset.
    if (afterGiveUp) options.afterAlert = life_.guard(std::move(afterGiveUp));
    call("item/consume_unmanaged.php", "shop_model-consumeUnmanaged",
         {{"product_id", productId}, {"transaction_id", transactionId}, {"deal_token", dealToken}},
         {{"deal_token", dealToken}}, std::move(options));
}

void ShopModel::share(const std::optional<std::string>& type) {
    eng::Json fields = eng::Json::object();
    if (type) fields["type"] = *type;
    call("incentive/share.php", "shop_model-share", fields);
}

void ShopModel::reward(const eng::Json& productId) {
    // Returns before any request, so a null or empty id produces no event either and a caller must
    // not wait for one.
    if (productId.is_null() || (productId.is_string() && productId.get<std::string>().empty())) return;
    call("incentive/reward.php", "shop_model-reward", {{"product_id", productId}});
}

void ShopModel::list(std::function<void(const eng::Json& reply)> onReply) {
    eng::Json fields = accountRequestFields();
    fields["platform"] = eng::device().platformName();
    fnetwork().request(g::urlBase + "store/list.php", "POST",
                       life_.guard([onReply = std::move(onReply)](const eng::HttpResponse& event) {
                           onReply(eng::parseJson(event.response).value_or(eng::Json()));
                       }),
                       fields);
}

void ShopModel::review() { call("incentive/review.php", "shop_model-review", eng::Json::object()); }
