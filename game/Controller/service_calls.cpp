/*
 * Thin forwarding layer between the screens and the platform, storage and shop code. Analytics and
 * advert calls only print. The share functions all end in openSocialPopup, which turns an options
 * record into the native popup's request and hands the popup's action back to the caller's
 * listener.
 */
#include "Controller/service_calls.h"

#include "Controller/playerInfo.h"
#include "Model/shop_model.h"
#include "Module/print/print.h"
#include "eng/clock.h"
#include "eng/native_ui.h"
#include "eng/scenes.h"
#include "eng/storage.h"

namespace services {

namespace {
// The share's picture as a path the sharing popup can read.
std::vector<std::string> sharePictures(const eng::Json& options) {
    // A missing image, or one without a filename, gives an empty list, so the share goes out
    // without a picture. A dir other than "documents" falls back to the resource folder.
    const eng::Json image = options.value("image", eng::Json());
    if (!image.is_object() || !image.contains("filename")) return {};
    const std::string dir = image.value("dir", "resource");
    const eng::Folder folder = dir == "documents" ? eng::Folder::Documents : eng::Folder::Resource;
    return {eng::storage().path(image["filename"].get<std::string>(), folder).string()};
}

void openSocialPopup(const eng::Json& options, ShareListener listener) {
    eng::SocialOptions social;
    social.service = options.value("service", "twitter");
    social.message = options.value("message", "");
    social.images = sharePictures(options);
    // A url that is present but null or not text is dropped, since get<std::string>() would throw
    // on it.
    if (options.contains("url") && options["url"].is_string()) social.urls = {options["url"].get<std::string>()};
    // The listener is captured by copy because this call's parameter is gone by the time a later
    // answer arrives; an empty one is tested first, as calling it would throw.
    eng::nativeUi().showSocialPopup(social, [listener](const eng::SocialEvent& event) {
        if (listener) listener(event.action);
    });
}
}  // namespace

void logEvent(const std::string& name, const eng::Json& params) { print("analytics", name, params); }

void showAd(const std::string& slot, const eng::Json& options) { print("ads: show", slot, options); }
void removeAd(const std::string& slot) { print("ads: remove", slot); }

void shareTwitter(const eng::Json& options, ShareListener listener) { openSocialPopup(options, std::move(listener)); }
void sharePost(const eng::Json& options, ShareListener listener) { openSocialPopup(options, std::move(listener)); }
void shareLine(const eng::Json& options, ShareListener listener) { openSocialPopup(options, std::move(listener)); }

void shareSave() {
    // Both values belong together: the boot sets is_share back to 1 only when the local date is
    // greater than share_date, so writing today's date keeps the chance closed until then.
    playerInfo().set("share_date", std::to_string(eng::clock().localDate()));
    playerInfo().set("is_share", 0);
}

EventObject& itemModel() { return shop_model(); }

void requestShareIncentive(const std::string& type) { shop_model().share(type); }

void openShop() {
    if (eng::scenes().isRegistered("shop")) eng::scenes().showOverlay("shop");
}

}  // namespace services
