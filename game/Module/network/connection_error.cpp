// The alert a request shows when its retries are used up.
#include "Module/library/library.h"
#include "Module/network/fnetwork.h"
#include "eng/native_ui.h"

void showConnectionErrorAlert() {
    // A failed request ends any wait: the loading layer goes with it.
    hideModal();
    // Several requests can give up in the same outage (sign-in, ads configuration, notification
    // registration): the player sees one alert for it, not a stack of the same one.
    for (const auto& open : eng::nativeUi().alerts())
        if (open.title == kConnectionErrorTitle && open.message == kConnectionErrorMessage) return;
    // Dismissing it does nothing further: the request is abandoned.
    eng::nativeUi().showAlert(kConnectionErrorTitle, kConnectionErrorMessage, {kConnectionErrorButton});
}
