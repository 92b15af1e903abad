// The alert a request shows when its retries are used up.
#include <vector>

#include "Module/library/library.h"
#include "Module/network/fnetwork.h"
#include "eng/native_ui.h"

namespace {
// Several requests can give up in the same outage (sign-in, the ads configuration, the
// notification registration): the player sees one alert, and pressing it runs what each of them
// wanted to happen next.
struct OpenAlert {
    eng::AlertHandle handle;
    std::vector<std::function<void()>> afterAlert;
};
OpenAlert& openAlert() {
    static OpenAlert open;
    return open;
}

bool stillOpen(eng::AlertHandle handle) {
    for (const auto& alert : eng::nativeUi().alerts())
        if (alert.handle == handle) return true;
    return false;
}
} // namespace

void showConnectionErrorAlert(std::function<void()> afterAlert) {
    // A failed request ends any wait: the loading layer goes with it.
    hideModal();
    OpenAlert& open = openAlert();
    if (open.handle && stillOpen(open.handle)) {
        if (afterAlert) open.afterAlert.push_back(std::move(afterAlert));
        return;
    }
    open.afterAlert.clear();
    if (afterAlert) open.afterAlert.push_back(std::move(afterAlert));
    // Without a follow-up, dismissing it does nothing further: the request is abandoned.
    open.handle = eng::nativeUi().showAlert(
        kConnectionErrorTitle, kConnectionErrorMessage, {kConnectionErrorButton}, [](const eng::AlertEvent& event) {
            std::vector<std::function<void()>> next = std::move(openAlert().afterAlert);
            openAlert() = OpenAlert{};
            if (event.action != eng::AlertEvent::Action::Clicked) return;
            for (auto& call : next) call();
        });
}
